# cmake -DLUPDATE=<lupdate> -DLIST=<lupdate-sources.lst> -DTS=<Translation_en.ts> -DWORK=<dir>
#       [-DOPTIONS=<;-list>] -P CheckTranslation.cmake
# Runs lupdate over the sources into a copy of the translation file and fails when the copy has an
# unfinished entry: a source text without its English form, or one whose form lupdate only guessed.
# The committed file is never written.
file(MAKE_DIRECTORY ${WORK})
set(copy ${WORK}/Translation_check.ts)
configure_file(${TS} ${copy} COPYONLY)
execute_process(COMMAND ${LUPDATE} ${OPTIONS} @${LIST} -ts ${copy}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${rc}):\n${out}\n${err}")
endif()
string(REGEX MATCH "Found [0-9]+ source text\\(s\\) \\([0-9]+ new and [0-9]+ already existing\\)" found "${out}")
message(STATUS "lupdate: ${found}")

file(READ ${copy} ts)
string(REGEX MATCHALL "type=\"unfinished\"" marks "${ts}")
list(LENGTH marks missing)
# CMake lists split at semicolons; the report below needs none inside a text.
string(REPLACE ";" "," ts "${ts}")
# One <context> at a time, so that each unfinished text is reported with its context.
string(REGEX MATCHALL "<context>.*</context>" all "${ts}")
string(REPLACE "</context>" "</context>;" contexts "${all}")
foreach(context IN LISTS contexts)
  string(REGEX MATCH "<name>([^<]*)</name>" _ "${context}")
  set(name "${CMAKE_MATCH_1}")
  string(REGEX MATCHALL "<message[^>]*>[^<]*<source>[^<]*</source>([^<]|<[^/]|</[^m])*<translation type=\"unfinished\"" hits "${context}")
  foreach(hit IN LISTS hits)
    string(REGEX MATCH "<source>([^<]*)</source>" _ "${hit}")
    message("unfinished: ${name}: \"${CMAKE_MATCH_1}\"")
  endforeach()
endforeach()
if(missing GREATER 0)
  message(FATAL_ERROR "${missing} source text(s) without a finished English entry; "
                      "scripts/update-translations adds them to ${TS}, then write their English")
endif()
message(STATUS "every source text has its English entry")
