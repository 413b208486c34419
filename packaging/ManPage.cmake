# Writes the man page of tessaro-cli from the program's own help texts:
# `tessaro-cli --help` for the description and `tessaro-cli COMMAND --help`
# for each command the overview lists, so the page never says anything the
# program does not.
#
#   cmake -DCLI=path/to/tessaro-cli -DOUTPUT=tessaro-cli.1 -DVERSION=1.0 -P ManPage.cmake

# The help of `tessaro-cli ARGS --help`; empty for a command the program
# lists but does not offer in this build.
function(run_help out)
  execute_process(COMMAND ${CLI} ${ARGN} --help
    OUTPUT_VARIABLE text ERROR_QUIET RESULT_VARIABLE result ENCODING UTF-8)
  if(NOT result EQUAL 0)
    set(text "")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as roff: backslashes doubled, a leading dot or quote made harmless.
function(as_roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

run_help(overview)
if(overview STREQUAL "")
  message(FATAL_ERROR "${CLI} --help failed")
endif()
string(REGEX MATCHALL "\n  ([a-z]+)  " listed "${overview}")
set(commands "")
foreach(line IN LISTS listed)
  string(STRIP "${line}" name)
  list(APPEND commands "${name}")
endforeach()

as_roff(overview_roff "${overview}")
set(page ".TH TESSARO-CLI 1 \"\" \"tessaro-cli ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\ntessaro-cli \\- Tessaro without a window\n")
string(APPEND page ".SH SYNOPSIS\n.B tessaro-cli\n.I COMMAND\n[\\fIOPTIONS\\fR]\n")
string(APPEND page ".SH DESCRIPTION\n.nf\n${overview_roff}.fi\n")
foreach(command IN LISTS commands)
  run_help(help ${command})
  if(help STREQUAL "")
    continue()
  endif()
  as_roff(help_roff "${help}")
  string(TOUPPER "${command}" title)
  string(APPEND page ".SH ${title}\n.nf\n${help_roff}.fi\n")
endforeach()
file(WRITE "${OUTPUT}" "${page}")
