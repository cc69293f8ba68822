# Golden tests of the command-line programs. A table is a list of rows, one case each:
#   NAME|SCRIPT|HANDLER|EXIT STATUS[|ARGUMENT...]
# The case runs the program over SCRIPT.script (a path relative to the table's folder, or an
# absolute one), then HANDLER when it is not empty, then the arguments. Its standard output is
# compared with NAME.expected, its standard error with NAME.stderr (empty when there is no such
# file) and its exit status with the one given. A case whose output file is named NAME.head
# compares only the beginning of the standard output (how far a runaway recursion gets before
# the guard stops it depends on the stack each call takes in the build). The Windows build
# compares with NAME.windows.expected where that file exists.
#
# zq_golden_tests(PREFIX PROGRAM FOLDER ROW...) adds one test PREFIX_NAME per row; the files of
# the cases are in FOLDER.

set(ZQ_GOLDEN_RUN ${CMAKE_CURRENT_LIST_DIR}/run.cmake)
set(ZQ_GOLDEN_NESTING ${CMAKE_CURRENT_LIST_DIR}/nesting.cmake)
# A cross build runs the program through its emulator; the list travels "|"-separated.
string(REPLACE ";" "|" ZQ_GOLDEN_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")

function(zq_golden_tests prefix program folder)
    zq_golden_tests_with(${prefix} ${program} ${folder} "" .script ${ARGN})
endfunction()

# zq_golden_tests_with(PREFIX PROGRAM FOLDER LEADING SUFFIX ROW...): the same with the arguments
# LEADING ("|"-separated, or empty) before the file, whose name is SCRIPT followed by SUFFIX.
function(zq_golden_tests_with prefix program folder leading suffix)
    foreach(row ${ARGN})
        string(REPLACE "|" ";" fields "${row}")
        list(POP_FRONT fields name script handler status)
        if(NOT IS_ABSOLUTE ${script})
            set(script ${folder}/${script})
        endif()
        if(NOT handler STREQUAL "")
            list(PREPEND fields ${handler})
        endif()
        string(REPLACE ";" "|" arguments "${fields}")
        set(expected ${folder}/${name}.expected)
        # What the platform decides (default fonts, the order the linker registers modules in)
        # may have its own expected output on Windows.
        if(WIN32 AND EXISTS ${folder}/${name}.windows.expected)
            set(expected ${folder}/${name}.windows.expected)
        endif()
        set(mode whole)
        if(EXISTS ${folder}/${name}.head)
            set(expected ${folder}/${name}.head)
            set(mode head)
        endif()
        add_test(NAME ${prefix}_${name}
                 COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${ZQ_GOLDEN_EMULATOR}"
                         -DPROGRAM=$<TARGET_FILE:${program}> -DSCRIPT=${script}${suffix}
                         "-DLEADING=${leading}" "-DARGUMENTS=${arguments}" -DSTATUS=${status}
                         -DEXPECTED=${expected}
                         -DERRORS=${folder}/${name}.stderr -DMODE=${mode}
                         -DACTUAL=${CMAKE_CURRENT_BINARY_DIR}/${prefix}_${name}
                         -P ${ZQ_GOLDEN_RUN})
    endforeach()
endfunction()

# zq_nesting_tests(PREFIX PROGRAM DEPTH ROW...): one test PREFIX_nesting_KIND per row
#   KIND|EXIT STATUS|FIRST ERROR CODE
# runs tests/golden/nesting.cmake over a script of that nesting written at test time.
function(zq_nesting_tests prefix program depth)
    foreach(row ${ARGN})
        string(REPLACE "|" ";" fields "${row}")
        list(POP_FRONT fields kind status code)
        add_test(NAME ${prefix}_nesting_${kind}
                 COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${ZQ_GOLDEN_EMULATOR}"
                         -DPROGRAM=$<TARGET_FILE:${program}> -DKIND=${kind} -DDEPTH=${depth}
                         -DSTATUS=${status} -DCODE=${code}
                         -DSCRIPT=${CMAKE_CURRENT_BINARY_DIR}/${prefix}_nesting_${kind}.script
                         -P ${ZQ_GOLDEN_NESTING})
    endforeach()
endfunction()
