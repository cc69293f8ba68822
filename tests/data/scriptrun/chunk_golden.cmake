# Golden tests of chunk expressions through scriptrun: every chunk_NAME.script here runs its
# handler "main" and its output, followed by a line "exit: STATUS", is compared with
# chunk_NAME.expected.
# A cross build runs the program through its emulator; the list travels "|"-separated.
string(REPLACE ";" "|" ZQ_CHUNK_GOLDEN_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")
file(GLOB ZQ_CHUNK_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/chunk_*.script)
foreach(script ${ZQ_CHUNK_SCRIPTS})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME scriptrun_${name}
             COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${ZQ_CHUNK_GOLDEN_EMULATOR}"
                     -DPROGRAM=$<TARGET_FILE:scriptrun> -DSCRIPT=${script}
                     -DEXPECTED=${CMAKE_CURRENT_LIST_DIR}/${name}.expected
                     -P ${CMAKE_CURRENT_LIST_DIR}/chunk_compare.cmake)
endforeach()
