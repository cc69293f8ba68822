# Runs scriptrun over one case and compares its standard output and exit status.
# -DPROGRAM=... -DSCRIPT=... -DHANDLER=... -DARGUMENTS=a|b -DSTATUS=n -DEXPECTED=...
# -DMODE=whole|head [-DEMULATOR=a|b]
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" arguments "${ARGUMENTS}")
execute_process(COMMAND ${emulator} ${PROGRAM} ${SCRIPT} ${HANDLER} ${arguments}
                OUTPUT_VARIABLE actual
                ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL STATUS)
    message(FATAL_ERROR "scriptrun ${SCRIPT} ${HANDLER} exited with ${status}, not ${STATUS}:\n"
                        "${actual}${errors}")
endif()
file(READ ${EXPECTED} expected)
if(MODE STREQUAL "head")
    string(LENGTH "${expected}" length)
    string(SUBSTRING "${actual}" 0 ${length} actual)
endif()
if(NOT actual STREQUAL expected)
    get_filename_component(name ${EXPECTED} NAME_WE)
    set(actual_file ${CMAKE_CURRENT_BINARY_DIR}/scriptrun_${name}.actual)
    file(WRITE ${actual_file} "${actual}")
    message(FATAL_ERROR "scriptrun output differs from ${EXPECTED}; it is in ${actual_file}")
endif()
