# Install-time part of the program's installation (run by `cmake --install`).
# Set by the caller: CALEPIN_EXECUTABLE (the built program). Sets CALEPIN_EXEC,
# the launcher's Exec value.
#
# The program keeps its data file beside itself, so it goes into a folder of its
# own, outside the prefix: $CALEPIN_HOME at install time, ~/Calepin by default.
# The prefix gets a link bin/calepin to it. Both go through coreutils, not
# install(TARGETS): CMake's file commands read a backslash in the folder's
# name (the user's choice) as a separator, and replace a file by writing it
# where a rename keeps a running copy's file and leaves no half program.

if(NOT "$ENV{CALEPIN_HOME}" STREQUAL "")
  set(home "$ENV{CALEPIN_HOME}")
else()
  set(home "$ENV{HOME}/Calepin")
endif()
# Taken as given: CMake's path functions would read a backslash as a separator.
if(NOT IS_ABSOLUTE "${home}")
  message(FATAL_ERROR "CALEPIN_HOME must be an absolute path: ${home}")
endif()
set(program "${home}/calepin")
set(folder "$ENV{DESTDIR}${home}")
set(bin "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")

function(calepin_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Install step failed: ${ARGN}")
  endif()
endfunction()

# Replace by a rename, never by writing into the file: a running copy keeps
# its own program, and the new one is complete or absent.
function(calepin_replace path)
  calepin_run(mv -fT "${path}.new" "${path}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${path}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
  message(STATUS "Installing: ${path}")
endfunction()

# A personal agenda: a folder the install creates is the user's alone (mkdir
# gives the mode to the last folder, and only when it creates it). An existing
# folder keeps its mode.
calepin_run(mkdir -p -m 700 "${folder}")
calepin_run(install -m 755 "${CALEPIN_EXECUTABLE}" "${folder}/calepin.new")
calepin_replace("${folder}/calepin")

# `calepin` from a terminal. The program finds its data file through its real
# path, so the link needs no data file beside it.
calepin_run(mkdir -p "${bin}")
calepin_run(ln -sfn "${program}" "${bin}/calepin.new")
calepin_replace("${bin}/calepin")

# Exec holds the program's path as one quoted argument. Inside the quotes ", `,
# $ and \ take a backslash; then the value as a whole is a string whose own
# escapes double every backslash. A % is a field code unless doubled.
set(exec "${program}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(exec "\"${exec}\"")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\n" "\\n" exec "${exec}")
string(REPLACE "\t" "\\t" exec "${exec}")
string(REPLACE "\r" "\\r" exec "${exec}")
set(CALEPIN_EXEC "${exec}")
