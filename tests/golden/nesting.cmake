# Runs scriptrun over a script nested DEPTH deep, written here at test time, and checks that it
# fails cleanly: exit status STATUS, the first error line of code CODE, nothing on the standard
# error stream (where a sanitizer would report).
# -DPROGRAM=... -DKIND=... -DDEPTH=n -DSTATUS=n -DCODE=n -DSCRIPT=file [-DEMULATOR=a|b]
# KIND is if, else, repeat, switch, try (blocks), parentheses, or do (nested blocks in a text
# that the handler builds and runs).
string(REPLACE "|" ";" emulator "${EMULATOR}")
set(middle "put 1\n")
if(KIND STREQUAL "if")
    set(open "if true then\n")
    set(close "end if\n")
elseif(KIND STREQUAL "else")
    set(open "if false then\nput 0\nelse\n")
    set(close "end if\n")
elseif(KIND STREQUAL "repeat")
    set(open "repeat 1\n")
    set(close "end repeat\n")
elseif(KIND STREQUAL "switch")
    set(open "switch\ncase true\n")
    set(close "end switch\n")
elseif(KIND STREQUAL "try")
    set(open "try\n")
    set(close "end try\n")
elseif(KIND STREQUAL "parentheses")
    set(open "(")
    set(close ")")
    set(middle "1")
elseif(NOT KIND STREQUAL "do")
    message(FATAL_ERROR "no nesting of kind ${KIND}")
endif()

if(KIND STREQUAL "do")
    string(CONCAT text "on main pDepth\n"
                       "repeat pDepth times\nput \"if true then\" & return after tText\nend repeat\n"
                       "put \"put 1\" & return after tText\n"
                       "repeat pDepth times\nput \"end if\" & return after tText\nend repeat\n"
                       "do tText\nend main\n")
    set(arguments ${DEPTH})
else()
    string(REPEAT "${open}" ${DEPTH} opening)
    string(REPEAT "${close}" ${DEPTH} closing)
    if(KIND STREQUAL "parentheses")
        set(text "on main\nput ${opening}${middle}${closing}\nend main\n")
    else()
        set(text "on main\n${opening}${middle}${closing}end main\n")
    endif()
    set(arguments "")
endif()
file(WRITE ${SCRIPT} "${text}")

execute_process(COMMAND ${emulator} ${PROGRAM} ${SCRIPT} main ${arguments}
                OUTPUT_VARIABLE output
                ERROR_VARIABLE errors
                RESULT_VARIABLE status)
string(REGEX MATCH "^[^\n]*" first "${output}")
if(NOT status STREQUAL STATUS OR NOT first MATCHES "^${CODE}," OR NOT errors STREQUAL "")
    string(SUBSTRING "${output}" 0 2000 head)
    message(FATAL_ERROR "${KIND} nested ${DEPTH} deep: exit status ${status} (not ${STATUS}), "
                        "first line \"${first}\" (not error ${CODE}); the output begins:\n"
                        "${head}\nthe standard error:\n${errors}")
endif()
