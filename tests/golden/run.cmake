# Runs one golden case and compares its standard output, standard error and exit status.
# -DPROGRAM=... [-DLEADING=a|b] -DSCRIPT=... -DARGUMENTS=a|b -DSTATUS=n -DEXPECTED=...
# -DERRORS=... -DMODE=whole|head -DACTUAL=prefix [-DEMULATOR=a|b]
# The expected standard error is empty when the ERRORS file does not exist; the file's path in
# either output reads as the file's name. What the program
# wrote goes into ACTUAL.stdout and ACTUAL.stderr when a comparison fails. Reading the output
# drops the carriage return of each CR LF pair, so a Windows program's lines compare equal.
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" leading "${LEADING}")
string(REPLACE "|" ";" arguments "${ARGUMENTS}")
execute_process(COMMAND ${emulator} ${PROGRAM} ${leading} ${SCRIPT} ${arguments}
                OUTPUT_VARIABLE actual
                ERROR_VARIABLE actual_errors
                RESULT_VARIABLE status)
# The file's path in a message is compared as its name alone, wherever the tree is.
get_filename_component(script_name ${SCRIPT} NAME)
# Under Wine the host's paths lie on drive Z:.
foreach(path "Z:${SCRIPT}" "${SCRIPT}")
    string(REPLACE "${path}" "${script_name}" actual_errors "${actual_errors}")
    string(REPLACE "${path}" "${script_name}" actual "${actual}")
endforeach()
file(READ ${EXPECTED} expected)
set(expected_errors "")
if(EXISTS ${ERRORS})
    file(READ ${ERRORS} expected_errors)
endif()
set(compared "${actual}")
if(MODE STREQUAL "head")
    string(LENGTH "${expected}" length)
    string(SUBSTRING "${actual}" 0 ${length} compared)
endif()

set(faults "")
if(NOT status STREQUAL STATUS)
    string(APPEND faults "\nthe exit status is ${status}, not ${STATUS}")
endif()
if(NOT compared STREQUAL expected)
    string(APPEND faults "\nthe standard output differs from ${EXPECTED}")
endif()
if(NOT actual_errors STREQUAL expected_errors)
    string(APPEND faults "\nthe standard error differs from ${ERRORS}")
endif()
if(NOT faults STREQUAL "")
    file(WRITE ${ACTUAL}.stdout "${actual}")
    file(WRITE ${ACTUAL}.stderr "${actual_errors}")
    message(FATAL_ERROR "${PROGRAM} ${leading} ${SCRIPT} ${arguments}:${faults}\n"
                        "What it wrote is in ${ACTUAL}.stdout and ${ACTUAL}.stderr; "
                        "its standard error:\n${actual_errors}")
endif()
