# Writes wrenpad.desktop into the installed program folder, its Exec and Icon pointing there.
# A relative --prefix is taken from where the install runs; the entry needs the full path.
get_filename_component(folder "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
file(READ "${DESKTOP_ENTRY}" entry)
# Exec takes the path in double quotes, where \ " ` $ are escaped and % is doubled.
string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" quoted "${folder}")
string(REPLACE "%" "%%" quoted "${quoted}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "Exec=wrenpad " "Exec=\"${quoted}/wrenpad\" " entry "${entry}")
string(REPLACE "Icon=wrenpad" "Icon=${folder}/wrenpad.png" entry "${entry}")
file(WRITE "$ENV{DESTDIR}${folder}/wrenpad.desktop" "${entry}")
message(STATUS "Installing: $ENV{DESTDIR}${folder}/wrenpad.desktop")
