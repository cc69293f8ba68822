# Golden tests of the tokenize program: every NAME.script here is run through it and its
# output compared with NAME.expected.
# A cross build runs the program through its emulator; the list travels "|"-separated.
string(REPLACE ";" "|" ZQ_GOLDEN_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")
file(GLOB ZQ_TOKENIZE_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.script)
foreach(script ${ZQ_TOKENIZE_SCRIPTS})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME tokenize_${name}
             COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${ZQ_GOLDEN_EMULATOR}"
                     -DPROGRAM=$<TARGET_FILE:tokenize> -DSCRIPT=${script}
                     -DEXPECTED=${CMAKE_CURRENT_LIST_DIR}/${name}.expected
                     -P ${CMAKE_CURRENT_LIST_DIR}/compare.cmake)
endforeach()
