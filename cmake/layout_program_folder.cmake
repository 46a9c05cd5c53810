# Copies dist/bin and dist/function beside the executable; run at every build.
foreach(sub bin function)
  file(MAKE_DIRECTORY "${PROGRAM_DIR}/${sub}")
  if(EXISTS "${SOURCE_DIR}/dist/${sub}")
    file(COPY "${SOURCE_DIR}/dist/${sub}/" DESTINATION "${PROGRAM_DIR}/${sub}")
  endif()
endforeach()
