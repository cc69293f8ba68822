# Golden tests of the scriptrun program, one case a row (tests/golden/golden.cmake describes
# the rows and the files of a case):
#   NAME|SCRIPT|HANDLER|EXIT STATUS[|ARGUMENT...]
if(ZQ_SANITIZE)
    set(ZQ_DEEP_CALLS 500)
else()
    set(ZQ_DEEP_CALLS 2000)
endif()
set(ZQ_SCRIPTRUN_CASES
    "factorial_10|factorial|factorial|0|10"
    "factorial_0|factorial|factorial|0|0"
    "factorial_table|factorial|table|0"
    "strings|strings|build|0"
    "strings_arguments|strings|greet|0|World|!"
    "arithmetic|operators|arithmetic|0"
    "comparisons|operators|comparisons|0"
    "commands|operators|commands|0"
    "variables|variables|variables|0"
    "message_box|messages|box|0"
    # Comma lists in the values of put, get, set and return.
    "comma_lists|comma_lists|lists|0"
    "calls|messages|calls|0"
    "private_handler|messages|hidden|1"
    "missing_handler|messages|missing|1"
    "unhandled_typo|unhandled|typo|1"
    "unhandled_function_as_command|unhandled|asCommand|1"
    "division_by_zero|errors|division|1"
    "command_not_built|errors|unknown|1"
    "there_is_a_process|errors|process|0"
    "binding|errors|binding|1"
    "nested_failure|errors|nested|1"
    "parse_error|parse_error|good|2"
    # Engine-internal sub-commands: the bounds of SVG path data.
    "internal_getbbox|internal_commands|bbox|0"
    "internal_unknown|internal_unknown|main|2"
    "internal_extra|internal_extra|main|2"
    # The tool and the interface globals.
    "interface_choosing|interface_globals|choosing|0"
    "interface_settings|interface_globals|settings|0"
    "interface_defaults|interface_globals|defaults|0"
    # The multimedia functions without a sound playing or a recorder, and the record settings.
    "multimedia_functions|multimedia|functions|0"
    "multimedia_settings|multimedia|settings|0"
    "interface_pixel_scaling|interface_globals|pixelScaling|0"
    # The budget of decoded pictures.
    "image_cache|image_cache|cache|0"
    "image_pixels|image_pixels|pixels|0"
    "image_text|image_pixels|text|0"
    "image_readers|image_pixels|readers|0"
    "image_record|image_pixels|stored|0"
    "image_object_properties|image_pixels|object|0"
    "image_metadata|image_pixels|metadata|0"
    "image_frames|image_pixels|frames|0|${CMAKE_CURRENT_SOURCE_DIR}/data/images/overlay-3x1.gif"
    # Images showing files beside a saved stack, with a density variant, kept by the save.
    "image_files|image_files|shownFiles|0|${CMAKE_CURRENT_SOURCE_DIR}/data/images"
    # Angles turn the rectangle about its centre; lockLocation keeps it.
    "image_turns|image_files|turns|0"
    "image_hot_spots|image_files|hotSpots|0"
    # within() of an image looks at the pixel under the point.
    "image_hits|image_files|hits|0"
    # Pixels stored as PNG, GIF and JPEG by the paint compression, written out and read back,
    # and files of the three formats as images' text.
    "image_codecs_store|image_codecs|storeKinds|0"
    # The image commands: turns, flips and crops of pixels, images that show files, errors.
    "image_rotations|image_editing|rotations|0"
    "image_resampled|image_editing|resampled|0"
    "image_flips|image_editing|flips|0"
    "image_crops|image_editing|crops|0"
    "image_file_edits|image_editing|fileImage|0|${CMAKE_CURRENT_SOURCE_DIR}/data/images"
    "image_edit_errors|image_editing|badImage|0"
    "image_edit_parse|image_editing_parse|main|2"
    # The paint settings, "reset paint", the template and other resets, and prepare.
    "paint_rows|paint_settings|rows|0"
    "paint_reset|paint_settings|resetPaint|0"
    "reset_templates|paint_settings|templates|0"
    "image_prepare|paint_settings|prepared|0|${CMAKE_CURRENT_SOURCE_DIR}/data/images"
    "paint_reset_word|paint_reset_word|main|2"
    "paint_reset_empty|paint_reset_empty|main|2"
    # Regular polygons have at most as many sides as the display draws points.
    "poly_sides|poly_sides|main|0"
    # Import and export of images and snapshots: data in variables, and the errors.
    "image_transfer_variables|image_transfer|variables|0"
    # Images drawn through the drawing context: snapshots show their pixels and blend level.
    "image_drawing|image_drawing|main|0"
    # A vector drawing plays at the image's size with its back colour as default paint.
    "image_drawing_vector|image_drawing|drawing|0"
    # Magnify mode opens the "Magnify" stack sized to the image.
    "image_magnify|image_magnify|main|0"
    "image_transfer_errors|image_transfer|errors|0|${CMAKE_CURRENT_SOURCE_DIR}/data/images"
    "image_export_parse|image_export_parse|main|2"
    "image_codecs_read|image_codecs|readFiles|0|${CMAKE_CURRENT_SOURCE_DIR}/data/images"
    # RTF from another word processor, read with its styles.
    "rtf_fixtures|rtf_fixtures|readFiles|0|${CMAKE_CURRENT_SOURCE_DIR}/data/rtf"
    "choose_nothing|choose_nothing|main|2"
    # The settings of a server run, fixed on the desktop; its outputs fail.
    "server_settings|server_settings|main|0"
    # The template clips' properties, and the play destination the global property shares.
    "clip_properties|clip_properties|main|0"
    "recursion|recursion|forever|1|1"
    "recursion_raised_limit|recursion|raisedLimit|1"
    "recursion_function|recursion|runawayFunction|1"
    # Calls without end inside expressions, conditions, parameters and puts stop with error 2.
    "recursion_in_expressions|recursion|runawayForms|0"
    # A parameter that makes the same call again leaves the outer run's parameters as they were.
    "call_parameters|call_parameters|nested|0"
    # Operators and if conditions whose operands call handlers.
    "operator_calls|operator_calls|operands|0"
    # Calls nested this deep run under the default recursion limit (the sanitizer's frames are
    # larger, so its build goes less deep).
    "deep_calls|deep_calls|deep|0|${ZQ_DEEP_CALLS}"
    # Objects the script makes on its default stack.
    "passwords_scramble|passwords|scramble|0"
    "passwords_script_only|passwords|scriptOnlyPassword|0"
    "objects_made|objects_made|make|0"
    "objects_made_failures|objects_made|failures|0"
    "objects_made_stacks|objects_made|makeStacks|0"
    "objects_made_button_text|objects_made|buttonText|0"
    # Clones, groups, copies and deletes, with the new-object messages before the names.
    "objects_edited|objects_edited|editing|0"
    # Control structures and "do".
    "control_nested|control_loops|nested|0"
    "control_forms|control_loops|forms|0"
    "control_fallthrough|control_switch|fallthrough|0"
    "control_switch_conditions|control_switch|conditions|0"
    "control_caught|control_try|caught|0"
    "control_finally_order|control_try|order|0"
    "control_rethrow|control_try|rethrow|1"
    "control_catch_fails|control_try|catchFails|1"
    "control_do|control_do|multiline|0"
    "control_do_bad_text|control_do|badText|1"
    "control_do_failing_text|control_do|failingText|1"
    "control_loop_error|control_errors|inLoop|1"
    "control_if_error|control_errors|inIf|1"
    "control_switch_error|control_errors|inSwitch|1"
    "control_outside_loop|control_errors|outsideLoop|1"
    "control_thrown|control_errors|thrown|1"
    "control_parse_error|control_parse_error|good|2"
    # Handlers that call themselves through "do" and "value" while their own call runs.
    "reentry_do|reentry|viaDo|0|1"
    "reentry_by_reference|reentry|byReference|0"
    "reentry_function|reentry|countDown|0|3"
    "reentry_failure|reentry|failDeep|1|1"
    # Property references that fail, and a set without "to".
    "property_read_only|properties|readOnly|1"
    "property_no_getter|properties|noGetter|1"
    "property_bad_key|properties|badKey|1"
    "property_custom_of_me|properties|customOfMe|0"
    "property_set_custom_of_me|properties|setCustomOfMe|0"
    "property_custom_of_text|properties|customOfText|1"
    "property_bad_value|properties|badValue|1"
    "property_working_screenrect|properties|workingScreenRect|0"
    # Built-in and custom properties of the script's object.
    "object_properties_built_in|object_properties|builtIns|0"
    "object_properties_no_row|object_properties|badBuiltIn|1"
    "object_properties_range|object_properties|badValue|1"
    "object_properties_enum|object_properties|badEnum|1"
    "object_properties_getprop|object_properties|handledGet|0"
    "object_properties_getprop_self|object_properties|selfGuard|0"
    "object_properties_setprop|object_properties|passedSet|0"
    "object_properties_sets|object_properties|namedSets|0"
    "property_parse_error|properties_parse_error|main|2"
    # Chunk expressions.
    "chunk_delimiters|chunk_delimiters|main|0"
    "chunk_each|chunk_each|main|0"
    "chunk_eval|chunk_eval|main|0"
    "chunk_put|chunk_put|main|0"
    # The whole-field properties set and read back, and the values a field refuses.
    "field_properties_rows|field_properties|rows|0"
    "field_properties_errors|field_properties|errors|0"
    # A field's text forms set and read, and put into, before and after its chunks.
    "field_text_forms|field_text|forms|0"
    "field_text_chunks|field_text|chunks|0"
    # Puts into, before and after chunks of styled text keep the styles around them.
    "field_text_styled_puts|field_text|styledPuts|0"
    # Puts into lines of a field leave the text the same puts leave in a variable.
    "field_text_line_puts|field_text|linePuts|0"
    "field_text_deletes|field_text|deletes|0"
    # Finding a field's words by each form of find, through a walk over the cards.
    "field_find_forms|field_find|forms|0"
    # The find command going on after the text found last and over the cards, and without text.
    "field_find_command|field_find|finds|0"
    "field_find_nothing|field_find_nothing|main|2"
    # Sorting a field's lines with their styles, and its items as plain text.
    "field_sort|field_sort|sorts|0"
    # Built-in functions in their forms, with their errors.
    "functions_forms|functions|forms|0"
    "functions_seeded|functions|seeded|0"
    "functions_bad_argument|functions|badArgument|1"
    "functions_pole|functions|pole|1"
    "functions_too_long|functions|tooLong|1"
    "functions_parse_error|functions_parse_error|good|2"
    # Text functions: conversions, encodings, regular expressions, with their errors.
    "text_conversions|text_functions|conversions|0"
    "text_encodings|text_functions|encodings|0"
    "text_bad_byte|text_functions|badByte|1"
    "text_bad_encode_name|text_functions|badEncodeName|1"
    "text_bad_decode_name|text_functions|badDecodeName|1"
    "text_bad_form|text_functions|badForm|1"
    "text_regex|text_functions|regex|0"
    "text_bad_pattern|text_functions|badPattern|1"
    "text_bad_replace_pattern|text_functions|badReplacePattern|1"
    "text_runaway|text_functions|runaway|0"
    "text_formats|text_functions|formats|0"
    "text_format_missing|text_functions|formatMissing|1"
    "text_format_bad|text_functions|formatBad|1"
    "text_format_letter|text_functions|formatLetter|1"
    "text_offsets|text_functions|offsets|0"
    # Text and array commands.
    "text_commands|text_commands|commands|0"
    "text_bad_replace|text_commands|badReplace|1"
    "text_bad_filter|text_commands|badFilter|1"
    # Array functions.
    "arrays_matrices|arrays|matrices|0"
    "arrays_bad_matrix|arrays|badMatrix|1"
    "arrays_bad_transpose|arrays|badTranspose|1"
    "arrays_bad_dot|arrays|badDot|1"
    "arrays_key_forms|arrays|keyForms|0"
    # Binary layouts, digests and UUIDs.
    "encodings_functions|encodings|functions|0"
    "encodings_encode_no_argument|encodings|encodeNoArgument|1"
    "encodings_decode_no_slot|encodings|decodeNoSlot|1"
    "encodings_bad_digest|encodings|badDigest|1"
    "encodings_bad_namespace|encodings|badNamespace|1"
    "encodings_bad_kind|encodings|badKind|1"
    "encodings_not_gzip|encodings|notGzip|1"
    # Dates that read the same in every zone; fonts without a user interface.
    "dates_convert|dates|convertForms|0"
    "dates_fonts|dates|fonts|0"
    # Text measured in an object's font: the modes' shapes, a monospaced face's equal widths,
    # the empty text, and the failures of the mode, the object and the arguments.
    "fonts_measure_shapes|fonts_measure|shapes|0"
    "fonts_measure_failures|fonts_measure|failures|0"
    # textStyle lists with their 346 and its hint, and style words as array keys.
    "fonts_measure_styles|fonts_measure|styles|0"
    "dates_bad_pair|dates_bad_pair|badPair|2"
    # Waiting, timed messages, sending, dispatching and the scripts of the message path.
    "sending_timer_order|sending|timerOrder|0"
    "sending_timer_values|sending|timerValues|0"
    "sending_cancel|sending|cancelling|0"
    "sending_waits|sending|waits|0"
    "sending_bad_condition|sending|badCondition|1"
    "sending_dispatch|sending|dispatching|0"
    "sending_libraries|sending|libraries|0"
    "sending_no_library|sending|noLibrary|1"
    "sending_session|sending|session|1"
    "sending_script_layers|sending|scriptLayers|0"
    "sending_log|sending|logging|0"
    "sending_script|sending|sendScript|0"
    "sending_program_event|sending|toProgram|1"
    "sending_program|sending|toProgramPlain|0"
    "sending_quit|sending|quitting|3"
    # The other forms of do, include and require, the name lists and params.
    "debugging_do_in_caller|debugging|doCaller|0"
    "debugging_no_caller|debugging|doCallerTop|1"
    "debugging_do_in_browser|debugging|doBrowser|1"
    "debugging_do_as|debugging|doAs|0"
    "debugging_include|debugging|includes|1"
    "debugging_require|debugging|requires|1"
    "debugging_assert_stops|debugging|assertStops|1"
    "debugging_names|debugging|names|0"
    "debugging_params|debugging|paramsOf|0"
    "debugging_contexts|debugging|contexts|0"
    # The tour that `make run` shows.
    "demo|${CMAKE_SOURCE_DIR}/examples/demo|demo|0"
    # Errors past line 65,536 report the last line a position holds; the scripts are written
    # by the setup test below.
    "long_lines|${CMAKE_CURRENT_BINARY_DIR}/long_lines|main|1"
    "long_lines_parse|${CMAKE_CURRENT_BINARY_DIR}/long_lines_parse|main|2")

# Only Windows has no fonts without a user interface; Linux has its own whatever the interface,
# and a private font file's family comes after the system's.
if(NOT WIN32)
    list(REMOVE_ITEM ZQ_SCRIPTRUN_CASES "dates_fonts|dates|fonts|0")
    list(APPEND ZQ_SCRIPTRUN_CASES "fonts_own|fonts_own|ownFonts|0|${ZQ_TEST_FONT_SANS}")
    # Exact widths of the engine's own font system; Windows measures them in a standalone with a
    # screen (tests/scripts/measure-text-test).
    list(APPEND ZQ_SCRIPTRUN_CASES "fonts_measure_widths|fonts_measure|widths|0")
endif()

zq_golden_tests(scriptrun scriptrun ${CMAKE_CURRENT_LIST_DIR} ${ZQ_SCRIPTRUN_CASES})

# On a main-thread stack of 4 MiB, a recursion limit raised past it stops a runaway call with
# error 2 instead of overflowing the stack.
if(NOT WIN32)
    add_test(NAME scriptrun_recursion_small_stack
             COMMAND ${CMAKE_COMMAND}
                     "-DEMULATOR=${CMAKE_SOURCE_DIR}/tests/scripts/with-stack-limit|4096"
                     -DPROGRAM=$<TARGET_FILE:scriptrun>
                     -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/recursion.script
                     -DARGUMENTS=raisedPastStack -DSTATUS=1
                     -DEXPECTED=${CMAKE_CURRENT_LIST_DIR}/recursion_small_stack.head
                     -DERRORS=${CMAKE_CURRENT_LIST_DIR}/recursion_small_stack.stderr -DMODE=head
                     -DACTUAL=${CMAKE_CURRENT_BINARY_DIR}/scriptrun_recursion_small_stack
                     -P ${ZQ_GOLDEN_RUN})
endif()

add_test(NAME scriptrun_long_lines_setup
         COMMAND ${CMAKE_COMMAND} -DOUTPUT_DIR=${CMAKE_CURRENT_BINARY_DIR}
                 -P ${CMAKE_CURRENT_LIST_DIR}/long_lines.cmake)
set_tests_properties(scriptrun_long_lines_setup PROPERTIES FIXTURES_SETUP scriptrun_long_lines)
set_tests_properties(scriptrun_long_lines scriptrun_long_lines_parse PROPERTIES
                     FIXTURES_REQUIRED scriptrun_long_lines)

# Nesting far deeper than the native stack allows fails with error 2 (parse error 2 for blocks,
# execution error 2 for parentheses), or, for a text that "do" runs, with error 161.
zq_nesting_tests(scriptrun scriptrun 100000
    "if|2|2"
    "else|2|2"
    "repeat|2|2"
    "switch|2|2"
    "try|2|2"
    "parentheses|1|2"
    "do|1|161")
