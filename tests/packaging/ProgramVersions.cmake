# Each program answers --version with one line, "NAME VERSION", and status 0,
# before it opens a window, a data directory or a browser:
# cmake -DVERSION=1.0 -DPROGRAMS=path|path -P ProgramVersions.cmake
string(REPLACE "|" ";" programs "${PROGRAMS}")
foreach(program IN LISTS programs)
  get_filename_component(name "${program}" NAME)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM= TESSARO_HOME=/nonexistent
                          "${program}" --version
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result TIMEOUT 30)
  if(NOT result EQUAL 0 OR NOT out STREQUAL "${name} ${VERSION}\n" OR NOT err STREQUAL "")
    message(FATAL_ERROR "${name} --version: status ${result}, output '${out}', errors '${err}'")
  endif()
endforeach()
