# Writes the ids of resource.h as a Python module, for the end-to-end tests:
#   cmake -DHEADER=resource.h -DOUTPUT=resource_ids.py -P resource_ids.cmake
file(STRINGS ${HEADER} defines REGEX "^#define [A-Z_0-9]+ [0-9]+$")
set(text "# Written by the build from resource.h; not to be edited.\n")
foreach(line ${defines})
  string(REGEX REPLACE "^#define ([A-Z_0-9]+) ([0-9]+)$" "\\1 = \\2\n" assignment "${line}")
  string(APPEND text "${assignment}")
endforeach()
file(WRITE ${OUTPUT} "${text}")
