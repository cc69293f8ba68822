# Runs the tokenize program over one script and compares its output with the expected file.
# -DPROGRAM=... -DSCRIPT=... -DEXPECTED=... [-DEMULATOR=a|b]
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${PROGRAM} ${SCRIPT}
                OUTPUT_VARIABLE actual
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "tokenize ${SCRIPT} failed with ${status}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
    get_filename_component(name ${SCRIPT} NAME_WE)
    set(actual_file ${CMAKE_CURRENT_BINARY_DIR}/${name}.actual)
    file(WRITE ${actual_file} "${actual}")
    message(FATAL_ERROR "tokenize output differs from ${EXPECTED}; it is in ${actual_file}")
endif()
