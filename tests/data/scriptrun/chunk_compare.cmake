# Runs scriptrun over one script's handler "main" and compares its output and exit status
# with the expected file. -DPROGRAM=... -DSCRIPT=... -DEXPECTED=... [-DEMULATOR=a|b]
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${PROGRAM} ${SCRIPT} main
                OUTPUT_VARIABLE actual
                RESULT_VARIABLE status)
string(APPEND actual "exit: ${status}\n")
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
    get_filename_component(name ${SCRIPT} NAME_WE)
    set(actual_file ${CMAKE_CURRENT_BINARY_DIR}/${name}.actual)
    file(WRITE ${actual_file} "${actual}")
    message(FATAL_ERROR "scriptrun output differs from ${EXPECTED}; it is in ${actual_file}")
endif()
