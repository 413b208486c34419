# Writes the man page of one program from its own help texts: `PROGRAM
# --help` for the description and, with COMMANDS, `PROGRAM COMMAND --help`
# for each command the overview lists, so the page never says anything the
# program does not. The page declares its encoding (the help has Chinese
# text) so that man converts it for the reader's locale, and is
# written compressed, without a name or date in the gzip header. EXTRA
# names a roff file whose sections follow: what no help text holds (files,
# signals, the security model, examples).
#
#   cmake -DPROGRAM=path/to/tessaro-cli -DNAME=tessaro-cli -DSUMMARY="…" -DCOMMANDS=ON
#         -DVERSION=1.0 -DOUTPUT=tessaro-cli.1.gz [-DEXTRA=tessaro-cli.man] -P ManPage.cmake

# The help of `PROGRAM ARGS --help`; empty for a command the program lists
# but does not offer in this build.
function(run_help out)
  execute_process(COMMAND ${PROGRAM} ${ARGN} --help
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
  message(FATAL_ERROR "${PROGRAM} --help failed")
endif()
set(commands "")
if(COMMANDS)
  string(REGEX MATCHALL "\n  ([a-z]+)  " listed "${overview}")
  foreach(line IN LISTS listed)
    string(STRIP "${line}" command)
    list(APPEND commands "${command}")
  endforeach()
endif()

string(TOUPPER "${NAME}" title)
string(REPLACE "-" "\\-" name_roff "${NAME}")
as_roff(overview_roff "${overview}")
set(page ".\\\" -*- coding: UTF-8 -*-\n")
# On a terminal without UTF-8 (an ASCII device) the Chinese characters have
# no glyphs; the ASCII names beside them remain, without a troff warning for
# every character that cannot be drawn.
string(APPEND page [=[.if !'\*[.T]'utf8' .warn (\n[.warn] - (\n[.warn] % 2))]=] "\n")
string(APPEND page ".TH ${title} 1 \"\" \"${NAME} ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\n${name_roff} \\- ${SUMMARY}\n")
if(COMMANDS)
  string(APPEND page ".SH SYNOPSIS\n.B ${name_roff}\n.I COMMAND\n[\\fIOPTIONS\\fR]\n")
else()
  string(APPEND page ".SH SYNOPSIS\n.B ${name_roff}\n[\\fIOPTIONS\\fR]\n")
endif()
string(APPEND page ".SH DESCRIPTION\n.nf\n${overview_roff}.fi\n")
foreach(command IN LISTS commands)
  run_help(help ${command})
  if(help STREQUAL "")
    continue()
  endif()
  as_roff(help_roff "${help}")
  string(TOUPPER "${command}" section)
  string(APPEND page ".SH ${section}\n.nf\n${help_roff}.fi\n")
endforeach()

if(EXTRA)
  file(READ "${EXTRA}" extra_roff)
  string(APPEND page "${extra_roff}")
endif()

string(REGEX REPLACE "\\.gz$" "" plain "${OUTPUT}")
file(WRITE "${plain}" "${page}")
execute_process(COMMAND gzip -9 -n -f "${plain}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip ${plain} failed")
endif()
