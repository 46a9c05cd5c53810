# One static library per folder of src/ (a room), built from the folder's own files (not its
# subfolders). A room sees only the headers of the rooms it lists, and of theirs: its include
# root is a tree of links to those headers alone, so an include that crosses the layers (an
# engine reaching for a view, a lower room for a higher one) fails to compile. An engine room
# links Qt Core alone, so a widget's header is out of its reach as well.
#
#   wrenpad_room(NAME DIR folder-under-src [USES room...] [QT component...] [EXTRA source...])
function(wrenpad_room name)
  cmake_parse_arguments(R "" "DIR" "USES;QT;EXTRA" ${ARGN})
  set(target wrenpad_${name})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/src/${R_DIR}/*.cpp ${CMAKE_SOURCE_DIR}/src/${R_DIR}/*.h)
  add_library(${target} STATIC ${sources} ${R_EXTRA})

  # What this room may see: itself, the rooms it uses, and what those may see.
  set(visible ${name})
  foreach(use IN LISTS R_USES)
    get_property(theirs GLOBAL PROPERTY WRENPAD_ROOM_SEES_${use})
    if(NOT theirs)
      message(FATAL_ERROR "room ${name} uses ${use}, which is not defined before it")
    endif()
    list(APPEND visible ${theirs})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_property(GLOBAL PROPERTY WRENPAD_ROOM_SEES_${name} ${visible})
  set_property(GLOBAL PROPERTY WRENPAD_ROOM_DIR_${name} ${R_DIR})

  # Links are made once and kept, so that configuring again rebuilds nothing.
  set(root ${CMAKE_BINARY_DIR}/rooms/${name})
  set(wanted)
  foreach(room IN LISTS visible)
    get_property(dir GLOBAL PROPERTY WRENPAD_ROOM_DIR_${room})
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.h)
    foreach(header IN LISTS headers)
      get_filename_component(file ${header} NAME)
      set(link ${root}/${dir}/${file})
      list(APPEND wanted ${link})
      if(NOT EXISTS ${link})
        file(MAKE_DIRECTORY ${root}/${dir})
        file(CREATE_LINK ${header} ${link} SYMBOLIC COPY_ON_ERROR)
      endif()
    endforeach()
  endforeach()
  file(GLOB_RECURSE present ${root}/*)
  foreach(link IN LISTS present)
    if(NOT link IN_LIST wanted)
      file(REMOVE ${link})
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${root})

  set(qt)
  foreach(component IN LISTS R_QT)
    list(APPEND qt Qt6::${component})
  endforeach()
  foreach(use IN LISTS R_USES)
    list(APPEND qt wrenpad_${use})
  endforeach()
  target_link_libraries(${target} PUBLIC ${qt})
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  endif()
  set_property(GLOBAL APPEND PROPERTY WRENPAD_ROOMS ${target})
endfunction()
