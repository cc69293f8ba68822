# Golden tests of moduletool (tests/golden/golden.cmake describes the rows). Its module files
# are assembled from the descriptions here at build time; a row's SCRIPT is the word or file the
# command takes.
set(ZQ_MODULETOOL_MODULES ${CMAKE_CURRENT_BINARY_DIR}/modules/moduletool)
set(ZQ_MODULETOOL_FILES)
foreach(zq_stem example broken widget calls
        canvas browser)
    add_custom_command(
        OUTPUT ${ZQ_MODULETOOL_MODULES}/${zq_stem}.xjm
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ZQ_MODULETOOL_MODULES}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/module-asm
                ${CMAKE_CURRENT_LIST_DIR}/${zq_stem}.xjasm -o ${ZQ_MODULETOOL_MODULES}/${zq_stem}.xjm
        DEPENDS ${CMAKE_SOURCE_DIR}/scripts/module-asm ${CMAKE_CURRENT_LIST_DIR}/${zq_stem}.xjasm
        VERBATIM)
    list(APPEND ZQ_MODULETOOL_FILES ${ZQ_MODULETOOL_MODULES}/${zq_stem}.xjm)
endforeach()
# The modules of the number, text and data goldens, which call the built-in modules' routines
# as builder code does.
foreach(zq_stem numbers text bytes
        lists)
    add_custom_command(
        OUTPUT ${ZQ_MODULETOOL_MODULES}/${zq_stem}.xjm
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ZQ_MODULETOOL_MODULES}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/module-asm
                ${CMAKE_CURRENT_LIST_DIR}/${zq_stem}.xjasm -o ${ZQ_MODULETOOL_MODULES}/${zq_stem}.xjm
        DEPENDS ${CMAKE_SOURCE_DIR}/scripts/module-asm ${CMAKE_CURRENT_LIST_DIR}/${zq_stem}.xjasm
        VERBATIM)
    list(APPEND ZQ_MODULETOOL_FILES ${ZQ_MODULETOOL_MODULES}/${zq_stem}.xjm)
endforeach()
add_custom_target(zq_moduletool_modules ALL DEPENDS ${ZQ_MODULETOOL_FILES})

set(zq_m ${ZQ_MODULETOOL_MODULES})
set(zq_sample ${CMAKE_CURRENT_BINARY_DIR}/modules/sample.xjm)
# A case whose SCRIPT is a word, not a file: NAME|LEADING|WORD|STATUS[|ARGUMENT...].
function(zq_moduletool_word_tests)
    foreach(row ${ARGN})
        string(REPLACE "|" ";" fields "${row}")
        list(POP_FRONT fields name leading word status)
        string(REPLACE ";" "|" arguments "${fields}")
        set(folder ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
        set(expected ${folder}/${name}.expected)
        if(WIN32 AND EXISTS ${folder}/${name}.windows.expected)
            set(expected ${folder}/${name}.windows.expected)
        endif()
        add_test(NAME moduletool_${name}
                 COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${ZQ_GOLDEN_EMULATOR}"
                         -DPROGRAM=$<TARGET_FILE:moduletool> -DSCRIPT=${word}
                         "-DLEADING=${leading}" "-DARGUMENTS=${arguments}" -DSTATUS=${status}
                         -DEXPECTED=${expected} -DERRORS=${folder}/${name}.stderr
                         -DMODE=whole -DACTUAL=${CMAKE_CURRENT_BINARY_DIR}/moduletool_${name}
                         -P ${ZQ_GOLDEN_RUN})
    endforeach()
endfunction()
zq_moduletool_word_tests(
    "modules||modules|0"
    "bad_usage||bogus|2"
    "no_file||interface|2"
    "interface_builtin|interface|--builtin|0|__builtin__"
    "interface_builtin_foreign|interface|--builtin|0|com.tessaly.foreign"
    "interface_builtin_java|interface|--builtin|0|com.tessaly.java"
    "interface_missing_builtin|interface|--builtin|2|com.example.none")
zq_golden_tests_with(moduletool moduletool ${CMAKE_CURRENT_LIST_DIR} "interface" ""
    "interface_files|${zq_sample}||0|${zq_m}/widget.xjm"
    "interface_not_a_module|${CMAKE_CURRENT_LIST_DIR}/example.xjasm||2|${zq_sample}")
# The time-zone module the zone library's shared object carries (not in the Windows build),
# read from its file and registered by opening the library.
if(ZQ_TIMEZONE_MODULE_FILE)
    zq_golden_tests_with(moduletool moduletool ${CMAKE_CURRENT_LIST_DIR} "interface" ""
        "interface_timezone|${ZQ_TIMEZONE_MODULE_FILE}||0")
    zq_golden_tests_with(moduletool moduletool ${CMAKE_CURRENT_LIST_DIR} "--library" ""
        "modules_library|${CMAKE_BINARY_DIR}/modules/timezone${CMAKE_SHARED_MODULE_SUFFIX}||0|modules")
    # Its conversions, with the zone files of the library's resources folder.
    zq_golden_tests_with(moduletool moduletool ${CMAKE_CURRENT_LIST_DIR} "--library" ""
        "run_timezone_steps|${CMAKE_BINARY_DIR}/modules/timezone${CMAKE_SHARED_MODULE_SUFFIX}|steps|0|${CMAKE_CURRENT_LIST_DIR}/timezone.steps")
endif()
zq_golden_tests_with(moduletool moduletool ${CMAKE_CURRENT_LIST_DIR} "check" ""
    "check_usable|${zq_m}/example.xjm||0|${zq_m}/widget.xjm"
    "check_broken|${zq_m}/example.xjm||1|${zq_m}/broken.xjm")
zq_golden_tests_with(moduletool moduletool ${CMAKE_CURRENT_LIST_DIR} "disassemble" ""
    "disassemble_example|${zq_m}/example.xjm||0"
    "disassemble_sample|${zq_sample}||0")
# Calls: run's SCRIPT is the module file it loads, its HANDLER field the module's name.
zq_golden_tests_with(moduletool moduletool ${CMAKE_CURRENT_LIST_DIR} "run|--load" ""
    "run_echo_word|${zq_m}/calls.xjm|com.example.calls|0|Echo|hello"
    "run_builtin_shim|${zq_m}/calls.xjm|com.example.calls|0|Step|1.5|2.25"
    "run_builtin_inout|${zq_m}/calls.xjm|com.example.calls|0|CountDown|3"
    "run_echo_numbers|${zq_m}/calls.xjm|com.example.calls|0|Echo|[-7,2147483648,0.1,1.23457e6,1e300]"
    "run_swap|${zq_m}/calls.xjm|com.example.calls|0|Swap|3|null"
    "run_pick|${zq_m}/calls.xjm|com.example.calls|0|pick|true"
    "run_pick_number|${zq_m}/calls.xjm|com.example.calls|1|Pick|1"
    "run_typed_wrong|${zq_m}/calls.xjm|com.example.calls|1|Typed|text"
    "run_deep|${zq_m}/calls.xjm|com.example.calls|1|Deep"
    "run_wrong_count|${zq_m}/calls.xjm|com.example.calls|1|Echo"
    "run_missing_handler|${zq_m}/calls.xjm|com.example.calls|1|Fail"
    "run_handler_value|${zq_m}/calls.xjm|com.example.calls|0|Handler"
    "run_no_module|${zq_m}/calls.xjm|com.example.none|2|Echo|1"
    "run_unusable|${zq_m}/broken.xjm|com.example.broken|2|Echo|1"
    "run_canvas_rectangle|${zq_m}/canvas.xjm|com.example.canvas|0|LeftAfterRight|[10,20,40,60]|100"
    "run_canvas_rectangle_list|${zq_m}/canvas.xjm|com.example.canvas|1|LeftAfterRight|[10,20,40]|100"
    "run_canvas_by_name|${zq_m}/canvas.xjm|com.example.canvas|0|RectangleByName|[1,2,0,0]"
    "run_canvas_path_data|${zq_m}/canvas.xjm|com.example.canvas|0|PathData|M 0 0 L 10 0 10 10 Z"
    "run_canvas_path_error|${zq_m}/canvas.xjm|com.example.canvas|1|PathData|M 0 0 Z 5 5"
    "run_canvas_path_bounds|${zq_m}/canvas.xjm|com.example.canvas|0|PathBounds|M 0 0 C 0 20 20 20 20 0"
    "run_canvas_transform|${zq_m}/canvas.xjm|com.example.canvas|0|TranslateThenScale|[10,0]|[2]"
    "run_canvas_gradient|${zq_m}/canvas.xjm|com.example.canvas|0|GradientType|[1,0,0]|Radial"
    "run_canvas_gradient_type|${zq_m}/canvas.xjm|com.example.canvas|1|GradientType|[1,0,0]|cone"
    "run_canvas_effect|${zq_m}/canvas.xjm|com.example.canvas|0|EffectBlendMode"
    "run_canvas_size|${zq_m}/canvas.xjm|com.example.canvas|0|CanvasSize|[10.2,3]"
    "run_canvas_size_list|${zq_m}/canvas.xjm|com.example.canvas|1|CanvasSize|[1,2,3]")
zq_golden_tests_with(moduletool moduletool ${CMAKE_CURRENT_LIST_DIR}
    "steps|--load|${zq_m}/calls.xjm" ""
    "steps_calls|calls.steps||0"
    "steps_bad_value|bad_step.steps||1"
    "steps_read_only|readonly.steps||1"
    "steps_unassigned|unassigned.steps||1"
    "steps_not_a_step|not_a_step.steps||2")
# The built-in number, text and data modules: the math module's own handlers and interface,
# and their routines called from builder code.
zq_moduletool_word_tests(
    "interface_math|interface|--builtin|0|com.tessaly.math"
    "run_math_max|run|com.tessaly.math|0|Max|3|7"
    "run_math_domain|run|com.tessaly.math|1|log10|-1")
zq_golden_tests_with(moduletool moduletool ${CMAKE_CURRENT_LIST_DIR} "run|--load" ""
    "run_integer_plus_overflow|${zq_m}/numbers.xjm|com.example.numbers|0|IntegerPlus|2147483647|1"
    "run_divide_by_zero|${zq_m}/numbers.xjm|com.example.numbers|1|Divide|7|0"
    "run_divide|${zq_m}/numbers.xjm|com.example.numbers|0|Divide|-7|2"
    "run_format_and_parse|${zq_m}/numbers.xjm|com.example.numbers|0|FormatAndParse|1234567.0"
    "run_from_base|${zq_m}/numbers.xjm|com.example.numbers|0|FromBase|7fffffff|16"
    "run_from_base_overflow|${zq_m}/numbers.xjm|com.example.numbers|1|FromBase|ffffffff|16"
    "run_shift_overflow|${zq_m}/numbers.xjm|com.example.numbers|1|ShiftLeft|1|31"
    # The text travels as JSON escapes: Windows hands a program its arguments in its ANSI code
    # page, which holds neither the combining accent nor the emoji.
    "run_chars|${zq_m}/text.xjm|com.example.text|0|Chars|\"e\\u0301x\\ud83d\\ude00\""
    "run_char_out_of_range|${zq_m}/text.xjm|com.example.text|1|CharOf|0|abc"
    "run_bytes_reverse|${zq_m}/bytes.xjm|com.example.bytes|0|Reverse|{\"$data\":\"010203\"}"
    "run_byte_out_of_range|${zq_m}/bytes.xjm|com.example.bytes|1|ByteOf|0|{\"$data\":\"01\"}"
    "run_bytes_ordering|${zq_m}/bytes.xjm|com.example.bytes|0|IsLess|{\"$data\":\"01\"}|{\"$data\":\"0100\"}")
# The container modules from builder code: sorting by a handler value, a failing one, popping.
zq_golden_tests_with(moduletool moduletool ${CMAKE_CURRENT_LIST_DIR} "run|--load" ""
    "run_sort_by_handler|${zq_m}/lists.xjm|com.example.lists|0|SortDescending|[2,3,1,3.0]"
    "run_sort_handler_fails|${zq_m}/lists.xjm|com.example.lists|1|SortBroken|[2,1]"
    "run_pop_front|${zq_m}/lists.xjm|com.example.lists|0|PopFront|[\"a\",\"b\"]"
    "run_pop_empty|${zq_m}/lists.xjm|com.example.lists|1|PopFront|[]")
# The modules written in builder code: a test line, a precondition and quitting, which cannot
# bind its exit.
zq_moduletool_word_tests(
    "run_unit_todo|run|com.tessaly.unittest|0|QVUnitTestFailsReason|false|\"later\""
    "run_assert_reason|run|com.tessaly.assert|1|QVAssertExpectPreconditionWithReason|false|\"x\""
    "run_quit_binding|run|com.tessaly.system|1|QVSystemExecQuit")
# The browser module from builder code, over the test engine's browsers: a string, a boolean and
# an integer property by name, and a name that is none.
zq_golden_tests_with(moduletool moduletool ${CMAKE_CURRENT_LIST_DIR} "run|--load" ""
    "run_browser_user_agent|${zq_m}/browser.xjm|com.example.browser|0|Property|userAgent|agent/1.0"
    "run_browser_can_go_back|${zq_m}/browser.xjm|com.example.browser|0|Property|canGoBack|null"
    "run_browser_data_detector_types|${zq_m}/browser.xjm|com.example.browser|0|Property|dataDetectorTypes|null"
    "run_browser_unknown_property|${zq_m}/browser.xjm|com.example.browser|1|Unknown|bogus")
set_tests_properties(moduletool_run_browser_user_agent moduletool_run_browser_can_go_back
                     moduletool_run_browser_data_detector_types moduletool_run_browser_unknown_property
                     PROPERTIES ENVIRONMENT ZQ_TEST_BROWSER=1)
# The browser and JavaScript modules' interfaces, and the JavaScript stubs, which evaluate
# nothing.
zq_moduletool_word_tests(
    "interface_builtin_vantrel|interface|--builtin|0|com.tessaly.extensions.vantrel"
    "interface_builtin_emscripten|interface|--builtin|0|com.tessaly.emscripten"
    "run_emscripten_eval|run|com.tessaly.emscripten|0|EvalJavaScript|1+1"
    "run_emscripten_eval_with_arguments|run|com.tessaly.emscripten|0|EvalJavaScriptWithArguments|f|[1,\"a\"]")
