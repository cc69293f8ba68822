# Golden tests of the stackrun program over the script-only stacks of this folder, one case a
# row (tests/golden/golden.cmake describes the rows and the files of a case):
#   NAME|STACK|HANDLER|EXIT STATUS[|ARGUMENT...]
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR} "" .txt
    "handler|runner|greet|0|world|!"
    "function|runner|twice|0|21"
    "open_only|runner||0"
    "failing_handler|runner|fails|1"
    "not_handled|runner|missing|1"
    "quit_in_handler|runner|quitting|3"
    # An error in an open message is reported and the run goes on.
    "open_message_fails|opening_fails|after|0"
    # Handlers of the stack, its card and a button that call themselves this deep run under the
    # default recursion limit (less deep in the sanitizer build, whose frames are larger).
    "deep_calls|deep_calls|deep|0|${ZQ_DEEP_CALLS}"
    # Calls of an object's own handlers do and report what they would along the message path.
    "direct_calls|direct_calls|cases|0"
    # A call inside its own parameters, directly and along the path.
    "nested_parameters|nested_parameters|cases|0"
    # "me" and "the target" in every context a handler runs in.
    "selves|selves|contexts|0"
    # Styled text set on the clipboard as an array, read back as text, HTML, RTF, the pickle of
    # its "styles" (which clipboard_styles.py reads) and an array again.
    "clipboard|clipboard|styled|0"
    # Buttons in snapshot files in each look: check box, radio button, push button and tabs.
    "button_snapshots|button_snapshots|snapshots|0"
    # Images turned about their centres, and images showing files saved and read back.
    "images_turns|images|turns|0"
    # Card changes with visual effects take at least their durations and end on the new card.
    "visual_effects|visual_effects|effects|0"
    # EPS objects imported from files: sized from their boxes, named and centred; the errors.
    "eps_objects|eps_objects|eps|0"
    "images_saved|images|saved|0|${CMAKE_CURRENT_LIST_DIR}/../images"
    # A card's snapshot file shows its images with their inks, blend levels, flips, borders,
    # centre rectangles and turns, and the placeholder of a file that cannot be shown.
    "images_snapshot|images|snapshot|0"
    # Styled text of every kind the HTML form writes, its HTML (which html_text.py parses), that
    # HTML read back and written again, and its RTF.
    "html_text|html_text|html|0"
    # Widgets made by script of a test module's kind; the kind is read only; an unknown kind
    # makes none.
    "widgets|widgets|cases|0|${CMAKE_CURRENT_BINARY_DIR}/modules/widgets"
    # Widgets over a test module: properties and elements forwarded, and the type errors.
    "widget_modules|widget_modules|cases|0|${CMAKE_CURRENT_BINARY_DIR}/modules/widgets"
    # A widget asks the widget module about its geometry, places children and fires its timer.
    "widget_geometry|widget_geometry|cases|0|${CMAKE_CURRENT_BINARY_DIR}/modules/widgets"
    # A widget popped up by script closes itself with a result; a malformed size shows none.
    "widget_popup|widget_popup|cases|0|${CMAKE_CURRENT_BINARY_DIR}/modules/widgets"
    # A field's text laid out: the formatted forms break at the wrapped lines, scrolling stops
    # at the end of the text, and the text falls into pages of the field's height.
    "field_layout_wraps|field_layout|wraps|0"
    "field_layout_scrolls|field_layout|scrolls|0"
    "field_layout_pages|field_layout|pages|0"
    # Chunks of a field's text: the attributes of runs and paragraphs read plain, effective
    # and mixed, written over ranges that cut runs, where chunks lie, and the errors.
    # Selecting text, chunks, the places around them, menu lines and objects on an open card.
    "select|select|cases|0"
    "select_chunks|select|chunks|0"
    # Typed text reaches the focused field as key presses with their codes, at the typing rate.
    "typing|typing|cases|0"
    "beeps|typing|beeps|0"
    # Clicks and drags simulated on the open card reach the button, the fields and the card in
    # the order of real presses, with their buttons, modifier keys and pace; the click and mouse
    # functions and chunks after them; the errors.
    "click_input_clicks|click_input|clicks|0"
    "click_input_drags|click_input|drags|0"
    "click_input_errors|click_input|errors|0"
    # Find in each mode over the fields of three cards, the found functions and chunks after it,
    # marking cards by finding, and the errors.
    "find_modes|find_modes|modes|0"
    "find_modes_chunks|find_modes|chunks|0"
    "find_modes_marking|find_modes|marking|0"
    "find_modes_errors|find_modes|errors|0"
    # The menu items domenu knows run their scripts; others are told in the result.
    "domenu_items|domenu_items|items|0"
    "domenu_quit|domenu_items|quitting|0"
    "domenu_errors|domenu_items|errors|0"
    "field_chunks_runs|field_chunks|runs|0"
    "field_chunks_paragraphs|field_chunks|paragraphs|0"
    "field_chunks_metrics|field_chunks|metrics|0"
    "field_chunks_errors|field_chunks|chunkErrors|0"
    "field_chunks_descriptions|field_chunks|descriptions|0"
    # Print jobs where no printing device exists: each reports "printing failed" until closed.
    "printing_jobs|printing|jobs|0"
    # Secure mode without the printing category forbids jobs and the list of printers.
    "printing_forbidden|printing|forbidden|0"
    # The print dialog answers that it cannot open here, and no custom printer is made.
    "printing_other_forms|printing|otherForms|0"
    "printing_dialogs|printing|dialogs|0"
    "printing_print_forms|printing|printForms|0"
    # The printer's settings as set and read back, the page-range and output texts and their
    # errors.
    "printing_settings|printing_settings|settings|0"
    # What scripts see of the sound and movie commands, the play and record settings.
    "sounds_results|sounds|results|0"
    # The camera commands' records, unknown names, missing paths and failed conversions.
    "camera_commands|camera|commands|0"
    # Menu lines before and after each menu-item command, short lines left alone; the menu
    # functions; a pop-up without a mouse stack.
    "menu_items|menu_items|items|0"
    "menu_functions|menu_items|functions|0"
    "menu_popup_errors|menu_items|popups|0"
    # Replacing in a field's chunk with its styles replaced or kept, and what may not.
    "replace_styles|replace_styles|cases|0"
    # Field chunks deleted, copied and cut: the range goes, the rest keeps its styles.
    "fieldchunk_edit|fieldchunk_edit|cases|0"
    "parse_error|parse_error|good|2"
    "not_a_stack|not_a_stack||2"
    "missing_file|no_such_stack||2")
# Statements run in the card's context before the handler; each case has its own -e texts.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "-e|put the short name of this card|-e|put twice(4)" .txt "statements|runner|greet|0|you")
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "-e|put 1 +" .txt "statements_parse_error|runner||2")
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "-e|put 1 / 0|-e|put \"not reached\"" .txt "statements_failing|runner|greet|1|you")
# Window events replayed on the stack's window before the statements:
#   NAME|STACK|EXIT STATUS, the events in NAME.events.
foreach(zq_row "events_keys|events_keys|0" "events_presses|events_presses|0"
               "events_close|events_close|0" "events_tools|events_tools|1"
               "events_idle|events_idle|0" "events_bad_line|events_tools|2")
    string(REPLACE "|" ";" zq_fields "${zq_row}")
    list(GET zq_fields 0 zq_name)
    list(GET zq_fields 1 zq_stack)
    list(GET zq_fields 2 zq_status)
    set(zq_leading "--events|${CMAKE_CURRENT_LIST_DIR}/${zq_name}.events")
    # The closing case runs a statement after the window has gone.
    if(zq_name STREQUAL "events_close")
        string(APPEND zq_leading "|-e|put \"after\"")
    endif()
    zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR} "${zq_leading}" .txt
        "${zq_name}|${zq_stack}||${zq_status}")
endforeach()
# A button's menu popped up from a press's handler, the pressed button released first.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/menu_popup.events|-e|report" .txt
    "menu_popup|menu_popup||0")
# A press of the abort key replayed before the statements meets their handler call (240).
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_abort.events|-e|dispatching" .txt
    "events_abort|aborting||1")
# The click, mouse, modifier-key and screen functions after a replayed click with Shift held.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_pointer.events|-e|report" .txt
    "events_pointer|pointer||0")
# Text fields clicked, typed into, selected by double and triple clicks and a dragged
# auto-scroll, a list's hilites, a locked field's link and the wheel.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_fields.events|-e|report" .txt
    "events_fields|fields||0")
# The objects the pointer tool selected, by long id.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_selecting.events|-e|report" .txt
    "events_selecting|selecting||0")
# An image clicked in the browse tool and Control-clicked with the pencil into magnify mode.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_image_mouse.events|-e|report" .txt
    "events_image_mouse|image_mouse||0")
# An image painted by replayed events: a brush click and drag with the script's own stamp,
# the bucket with the right button, then the undo event and the undo command.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_paint_tools.events|-e|report" .txt
    "events_paint_tools|paint_tools||0")
# A floating selection turned, mirrored and flipped by keys, then dropped by a move with the brush.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_paint_selection.events|-e|report" .txt
    "events_paint_selection|paint_selection||0")
# A player clicked and released away in the browse tool, right-clicked, and pressed with the
# pointer.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_player_mouse.events|-e|report" .txt
    "events_player_mouse|player_mouse||0")
# Graphics drawn with the graphic tool: lines (one snapped by Shift), a curve and polygons ended
# on their first point and by a double click.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_graphics.events|-e|report" .txt
    "events_graphics|graphics||0")
# A fill gradient's handles dragged with and without Shift, and a closed polygon's vertices.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_gradient_edit.events|-e|report" .txt
    "events_gradient_edit|gradient_edit||0")
# A player's controller pressed on its play button, its well, its volume button and bar.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_player_controller.events|-e|report" .txt
    "events_player_controller|player_controller||0")
# Buttons clicked by style, and the menu history of an option menu and a pulldown.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_buttons.events|-e|report" .txt
    "events_buttons|buttons||0")
# Buttons of each style clicked in the three looks; autoArm buttons armed by the pointer.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_button_looks.events|-e|report" .txt
    "events_button_looks|button_looks||0")
# Scrollbars clicked on each part, Shift-clicked, held, dragged, jumped to with the middle
# button and moved by the keys: the messages in order with their positions.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_scrollbars.events|-e|report" .txt
    "events_scrollbars|scrollbars||0")
# The scrollbar's property rules, its record saved and read back, and snapshots of it drawn in
# two looks.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR} "" .txt
    "scrollbar_properties|scrollbars|properties|0"
    "scrollbar_saved|scrollbars|saved|0"
    "scrollbar_snapshot|scrollbars|snapshot|0")
# Option and pulldown menus opened by presses and chosen from by releases over their items.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_button_menus.events|-e|report" .txt
    "events_button_menus|button_menus||0")
# The properties of the lines of a button's menu text, what its lines do not take, and the
# selection of a combo box.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR} "" .txt
    "button_lines|button_lines|lines|0"
    "button_lines_errors|button_lines|errors|0"
    "button_lines_selection|button_lines|selecting|0")
# Widgets of the mouse test module entered, left, clicked and pressed by replayed events; the
# stack names the module folder, which the build puts in.
set(ZQ_WIDGET_MODULES ${CMAKE_CURRENT_BINARY_DIR}/modules/widgets)
configure_file(${CMAKE_CURRENT_LIST_DIR}/events_widgets.txt.in
               ${CMAKE_CURRENT_BINARY_DIR}/stackrun/events_widgets.txt @ONLY)
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_widgets.events|-e|report" .txt
    "events_widgets|${CMAKE_CURRENT_BINARY_DIR}/stackrun/events_widgets||0")
# A combo box and a Windows 95 option menu chosen from through their list menus; typing into the
# combo box's entry field.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_button_list_menus.events|-e|report" .txt
    "events_button_list_menus|button_list_menus||0")
# Printing to a printer that records each document, page, card with its drawing, and mark: the
# card layout, page ranges, the marks, and the print forms' parse and execution errors.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR} "--record-printing" .txt
    "printing_layout|printing_layout|layout|0"
    "printing_pages|printing_layout|pages|0"
    "printing_marks|printing_layout|marks|0"
    "printing_devices|printing_layout|devices|0"
    "printing_parse_errors|printing_layout|parseErrors|0"
    "printing_exec_errors|printing_layout|execErrors|0")
# Jobs into PDF files, where the PDF printer library is built.
if(NOT WIN32)
    zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR} "" .txt
        "printing_pdf_forms|printing|pdfForms|0"
        "printing_pdf_cards|printing_pdf|cards|0")
endif()
# Sounds through ALSA's file plugin, and without a device, where ALSA plays them.
get_target_property(zq_sound_definitions platform INTERFACE_COMPILE_DEFINITIONS)
if(zq_sound_definitions AND "ZQ_HAVE_ALSA" IN_LIST zq_sound_definitions)
    zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR} "" .txt
        "sounds_device|sounds|device|0"
        "sounds_no_device|sounds|noDevice|0")
endif()
# Clip players of video clips, where the platform player plays.
if(zq_sound_definitions AND "ZQ_HAVE_GSTREAMER" IN_LIST zq_sound_definitions)
    zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR} "" .txt
        "sounds_clip_players|sounds|clips|0"
        # Cameras of GStreamer: the test camera's properties, presets, pictures and recordings,
        # no devices at all, and recordings refused in secure mode.
        "camera_test_camera|camera|testCamera|0"
        "camera_no_devices|camera|noDevices|0"
        "camera_secure_recording|camera|secureRecording|0")
    set_tests_properties(stackrun_camera_no_devices PROPERTIES ENVIRONMENT
        "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/camera_leaks.supp:print_suppressions=0")
elseif(WIN32)
    # DirectShow under Wine has no capture device; Wine's sound driver stays off, as its probe
    # of the host's sound writes to the standard error.
    zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR} "" .txt
        "camera_no_devices|camera|noDevices|0")
    set_tests_properties(stackrun_camera_no_devices PROPERTIES
        ENVIRONMENT "ZQ_WINE_DLL_OVERRIDES=winealsa.drv=d")
endif()
# Presses on a group's children in the browse tool: radio buttons stay exclusive even when the
# pressed one handles "mouseUp" itself; gaps and hidden children are the card's.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_groups_browse.events|-e|report" .txt
    "events_groups_browse|groups||0")
# The pointer tool selects the group, or its child when the engine and the group allow it.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_groups_pointer.events|-e|report" .txt
    "events_groups_pointer|groups||0")
# A group grabbed by its own handler when its button is pressed stays where it is released.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_groups_drag.events|-e|report" .txt
    "events_groups_drag|groups_drag||0")
# Tab through a tab group and a plain group; the arrows inside the tab group.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR}
    "--events|${CMAKE_CURRENT_LIST_DIR}/events_groups_focus.events" .txt
    "events_groups_focus|groups_focus||0")
# The stack's menubar names its group; the engine's follows the stack with the keyboard focus.
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR} "" .txt
    "groups_menubar|groups|namedBar|0")
# Clips imported from the files import_files.py writes, HyperCard stacks imported from the
# stacks kept with the HyperCard import, and widgets of the test modules exported to arrays and
# imported again, with the errors of each.
set(zq_import_files ${CMAKE_CURRENT_BINARY_DIR}/stackrun/import-files)
add_test(NAME stackrun_import_files
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/import_files.py ${zq_import_files})
set_tests_properties(stackrun_import_files PROPERTIES FIXTURES_SETUP stackrun_import_files)
zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR} "" .txt
    "imports_clips|imports|clips|0|${zq_import_files}"
    "imports_without_disk|imports|withoutDisk|0|${zq_import_files}"
    "imports_widgets|imports|widgets|0|${CMAKE_CURRENT_BINARY_DIR}/modules/widgets")
set_tests_properties(stackrun_imports_clips stackrun_imports_without_disk
                     PROPERTIES FIXTURES_REQUIRED stackrun_import_files)
if(zq_hypercard_data)
    zq_golden_tests_with(stackrun stackrun ${CMAKE_CURRENT_LIST_DIR} "" .txt
        "imports_hypercard|imports|hyperCardStacks|0|${zq_hypercard_data}|${zq_import_files}")
    set_tests_properties(stackrun_imports_hypercard
                         PROPERTIES FIXTURES_REQUIRED stackrun_import_files)
endif()
