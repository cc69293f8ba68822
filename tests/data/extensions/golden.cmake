# Builder extensions loaded by stackrun scripts (tests/golden/golden.cmake describes the rows).
# The module files are assembled from the descriptions here at build time; a file of several
# descriptions holds a main module followed by its support modules.
set(ZQ_EXTENSION_MODULES ${CMAKE_CURRENT_BINARY_DIR}/modules/extensions)
set(ZQ_EXTENSION_FILES)
foreach(zq_file "greet|greet" "older|older" "user|user" "ab_util|ab;ab_util"
                "ab_util_upper|ab;ab_util_upper" "ab_cd|ab;cd"
                "scripting|scripting")
    string(REPLACE "|" ";" zq_fields "${zq_file}")
    list(POP_FRONT zq_fields zq_out)
    set(zq_sources)
    foreach(zq_stem ${zq_fields})
        list(APPEND zq_sources ${CMAKE_CURRENT_LIST_DIR}/${zq_stem}.xjasm)
    endforeach()
    add_custom_command(
        OUTPUT ${ZQ_EXTENSION_MODULES}/${zq_out}.xjm
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ZQ_EXTENSION_MODULES}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/module-asm ${zq_sources}
                -o ${ZQ_EXTENSION_MODULES}/${zq_out}.xjm
        DEPENDS ${CMAKE_SOURCE_DIR}/scripts/module-asm ${zq_sources}
        VERBATIM)
    list(APPEND ZQ_EXTENSION_FILES ${ZQ_EXTENSION_MODULES}/${zq_out}.xjm)
endforeach()
add_custom_target(zq_extension_modules ALL DEPENDS ${ZQ_EXTENSION_FILES})

zq_golden_tests_with(extensions stackrun ${CMAKE_CURRENT_LIST_DIR} "" .txt
    "newest|extensions|newest|0|${ZQ_EXTENSION_MODULES}"
    "in_use|extensions|inUse|0|${ZQ_EXTENSION_MODULES}"
    "support|extensions|support|0|${ZQ_EXTENSION_MODULES}"
    "arguments|extensions|arguments|0|${ZQ_EXTENSION_MODULES}"
    "builder_error|extensions|builderError|0|${ZQ_EXTENSION_MODULES}"
    "secure|extensions|forbidden|0|${ZQ_EXTENSION_MODULES}"
    "engine_module|extensions|scripting|0|${ZQ_EXTENSION_MODULES}"
    "widget_targets|extensions|widgetTargets|0|${CMAKE_CURRENT_BINARY_DIR}/modules/widgets")
