cmake_minimum_required(VERSION 3.25)

# Runs the script SCRIPT through VBSRUN once for every line of the form
#   '! FUNCTION [ARG ...]
# (arguments split like a shell command line; %SCRIPT% stands for the script's own path)
# and compares what the runs print with the file next to the script ending in ".out".
# Each run adds its standard output, its standard error and, when it fails, "exit N".
file(READ "${SCRIPT}" bom LIMIT 2 HEX)
if(bom STREQUAL "fffe")
  set(encoding UTF-16LE)
else()
  set(encoding UTF-8)
endif()
file(STRINGS "${SCRIPT}" runs REGEX "^'! " ENCODING ${encoding})
get_filename_component(dir "${SCRIPT}" DIRECTORY)
get_filename_component(name "${SCRIPT}" NAME_WE)
set(actual "")
foreach(run IN LISTS runs)
  string(SUBSTRING "${run}" 3 -1 command)
  string(REPLACE "%SCRIPT%" "${SCRIPT}" command "${command}")
  separate_arguments(args UNIX_COMMAND "${command}")
  execute_process(COMMAND "${VBSRUN}" "${SCRIPT}" ${args}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  string(APPEND actual "${out}${err}")
  if(NOT rc EQUAL 0)
    string(APPEND actual "exit ${rc}\n")
  endif()
endforeach()
set(actualFile "${WORK_DIR}/${name}.actual")
file(WRITE "${actualFile}" "${actual}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files --ignore-eol "${dir}/${name}.out" "${actualFile}"
  RESULT_VARIABLE differ)
if(differ)
  file(READ "${dir}/${name}.out" expected)
  message(FATAL_ERROR "${name}: output differs\n--- expected\n${expected}--- actual\n${actual}")
endif()
