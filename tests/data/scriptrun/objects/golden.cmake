# Golden tests of scriptrun's object form, one case a row (tests/golden/golden.cmake describes
# the rows and the files of a case; the case runs scriptrun --objects NAME.outline STEP...):
#   NAME|OUTLINE|STEP|EXIT STATUS[|STEP...]
set(ZQ_SCRIPTRUN_OBJECT_CASES
    # Main stacks and substacks, cards, nested groups, a group placed on a second card, and a
    # substack with HyperCard addressing.
    "families|families|--dump|0"
    "scripts|scripts|--dump|0"
    "scripts_twice|scripts|--dump|0|--dump"
    # Each control is placed once its script is read: its "new" messages (a group's with
    # "newBackground") run its handlers and travel its path while the outline is built.
    "new_messages|new_messages|--dump|0"
    "empty|empty|--dump|0"
    "no_step|empty||0"
    "unknown_step|families|--undump|2"
    # --find NAME: a substack by name, main stacks, and a name that no stack or file has.
    "find|find|--find|0|tools|--find|Other|--find|MAIN|--find|Nowhere"
    # --save writes a stack file that --stack reads back (the open stack of its name); a stack
    # that is not found, or a file that cannot be written, ends the run.
    "save_and_read|saved|--save|0|Saved|zq-golden-saved.qv|--version|2700|--stack|zq-golden-saved.qv|--stack|Sub"
    # The outline's first main stack saves too: only an embedded project's is refused.
    "save_first_stack|saved|--save|0|Home|zq-golden-home.qv|--stack|zq-golden-home.qv"
    "stack_not_found|saved|--stack|2|zq-no-such-stack.qv"
    "save_no_folder|saved|--save|2|Saved|zq-no-such-folder/saved.qv"
    # Outline errors name the line.
    "text_first|text_first|--dump|2"
    "card_alone|card_alone|--dump|2"
    "control_below_stack|control_below_stack|--dump|2"
    "unknown_kind|unknown_kind|--dump|2"
    "stack_attribute|stack_attribute|--dump|2"
    "group_attribute|group_attribute|--dump|2"
    "place_missing|place_missing|--dump|2"
    "place_other_stack|place_other_stack|--dump|2"
    "unterminated|unterminated|--dump|2"
    "deep_substack|deep_substack|--dump|2"
    "skipped_level|skipped_level|--dump|2"
    "unquoted|unquoted|--dump|2"
    # Messages sent with --to PATH MESSAGE [ARG...] along the whole path: front and back
    # scripts, groups, the card's background groups, stacks, main stacks and libraries.
    # Assertions in each mode, the script-editing request, and the contexts a debugger reads.
    "debugging|debugging|--to|0|Debug|asserts|--to|Debug|editing|--to|Debug|contexts"
    # A new player's defaults and properties where no platform player can be made: the same
    # unresolvable file name given twice leaves the result the second time.
    "players|players|--to|0|Movies/C/B|defaults"
    # What a player without a movie answers of its platform player's properties, and the
    # clamps of the balances and the pan.
    "players_answers|players|--to|0|Movies/C/B|answers"
    # Graphic gradients: keys with their limits, errors leaving the gradient as it was, removal
    # by colours and empty values, whole arrays, and the points following the rectangle.
    "gradients|gradients|--to|0|Gr/C/B|settingKeys|--to|Gr/C/B|failing|--to|Gr/C/B|removal|--to|Gr/C/B|resizing"
    # Graphic effects: limits, defaults of a new effect, keys an effect does not have, removal.
    "effects|effects|--to|0|Fx/C/B|limits|--to|Fx/C/B|defaults|--to|Fx/C/B|wrongKeys|--to|Fx/C/B|removal"
    "path_through_groups|path|--to|0|Main/One/Upper/Go|tap"
    "path_card_backgrounds|path|--to|0|Main/One|tap"
    "path_disabled|path|--to|1|Main/One/Off|tap"
    # The network commands: url messages to the running object (its stack's handlers logging
    # them), the network properties read back, file urls deleted and joined, sockets on a
    # listener of the run's own, and the secure-mode refusals.
    "network|network|--to|0|Net/C/Caller|urls|--to|Net/C/Caller|properties|--to|Net/C/Caller|fileUrls|--to|Net/C/Caller|sockets|--to|Net/C/Caller|forbidden"
    "path_substack|path|--to|0|Main/Sub/S1|tap"
    "path_second_main_stack|path|--to|0|Second/Two|tap"
    # Urls the engine does not serve go to "getURL" and "putURL" handlers; the url result is
    # the value, a passed fetch keeps the previous one, and a text that is no url is reported;
    # a failing handler fails the read.
    "urls|urls|--to|0|Urls/C/B|fetch"
    "urls_failing|urls|--to|1|Urls/C/B|failing"
    # What development tools read of scripts: the handler lines of an object and of its whole
    # path (a behaviour shared by a control and its stack once), the variables of a script and
    # of a handler by kind letter, the users of a behaviour and script descriptions.
    "introspection|introspection|--to|0|Intro/C/User|inspect"
    # Behaviours: before, own, behaviour and after handlers, script locals for each user, a
    # reference to the object itself blocked.
    "behaviors|behaviors|--to|0|Beh/C/Child|tap|--to|Beh/C/Child|tap|--to|Beh/C/Other|tap|--to|Beh/C/Self|tap"
    # "me" and "the target" in every context a handler runs in, and the target's long id (the
    # outline the standalone's case saves and runs too).
    "selves|${CMAKE_CURRENT_LIST_DIR}/../../standalone/selves|--to|0|Selves|contexts|--to|Selves/C/Child|ids"
    # Built-in and custom properties: the behaviour read, set to a stack and cleared, getProp
    # seen by a front script first, setProp passing to the stored value, line feeds in a name,
    # and the errors of the behavior, id, number and layer rows.
    "properties|properties|--to|1|Props/C/Child|tap|--to|Props/C/Kid_Two|retarget|--to|Props/C/Kid_Two|ping|--to|Props/C/Kid_Two|unset|--to|Props/C/Kid_Two|ping|--to|Props/C/Kid_Two|refused"
    # A failure's line and its errors; a script that does not compile reports once.
    "failure_lines|failures|--to|1|Errs/C/Bad|tap"
    "failure_parse_once|failures|--to|0|Errs/C/Broken|tap|--to|Errs/C/Broken|tap"
    "to_no_object|path|--to|1|Main/Nope|tap"
    # Objects that chunk expressions name: counts, cards, backgrounds, groups, controls and
    # stacks, and the errors of what is missing.
    "chunks_counts|chunks|--to|0|Main/One|counts"
    "chunks_names|chunks|--to|0|Main/One|names"
    "chunks_failures|chunks|--to|0|Main/One|failures"
    # "the" before ordinals, objects and the owner, beside properties and functions.
    "chunks_the|chunks|--to|0|Main/One|theParts"
    "to_missing_message|path|--to|2|Main"
    # Opening, going from card to card (a shared background gets no messages, the same card
    # none at all) and closing; an open whose preOpenCard fails sends no open messages, and a
    # failing closeCard keeps the card.
    "open_close|open_close|--open|0|Doc|--go|Doc/two|--go|Doc/two|--go|Doc/three|--close|Doc"
    "open_failing|open_failing|--open|1|Doc|--go|Doc/two|--go|Doc/one|--close|Doc"
    "open_no_stack|open_close|--go|1|Doc/nope|--open|Doc/one"
    # A background field keeps a text for each card; sharedtext on and off keeps the text shown.
    # A list field's hilited lines and the flagged stretches of a field's text, read and set.
    "field_lists|field_lists|--open|0|Doc|--to|Doc/one|lists|--to|Doc/one|flags|--close|Doc"
    "field_cards|field_cards|--open|0|Doc|--to|Doc/one|setShown|first|--to|Doc/one|showShown|--go|Doc/two|--to|Doc/two|showShown|--to|Doc/two|setShown|second|--go|Doc/one|--to|Doc/one|showShown|--go|Doc/two|--to|Doc/two|showShown|--to|Doc/two|share|true|--go|Doc/one|--to|Doc/one|showShown|--to|Doc/one|share|false|--to|Doc/one|showShown|--go|Doc/two|--to|Doc/two|showShown|--close|Doc"
    # Puts into lines of a background field's text on a card not shown.
    "field_cards_other|field_cards|--open|0|Doc|--to|Doc/one|setShown|first|--to|Doc/one|putOther|--to|Doc/one|showShown|--go|Doc/two|--to|Doc/two|showShown|--close|Doc"
    # A script-only file opens hidden; saved, it keeps its line endings behind a UTF-8 mark, and
    # read again from its old path it has the open stack told "reloadStack". A save into a
    # folder that is not there fails.
    "script_only|script_only|--open|0|${CMAKE_CURRENT_LIST_DIR}/script_only.zrq|--save|Lib|zq-golden-lib.zrq|--to|Home/one|showSaved|--open|${CMAKE_CURRENT_LIST_DIR}/script_only.zrq"
    "script_only_save_no_folder|script_only|--open|2|${CMAKE_CURRENT_LIST_DIR}/script_only.zrq|--save|Lib|zq-no-such-folder/lib.zrq"
    # Sorting cards: stable from the current card, unmarked cards lowest in a marked-only
    # numeric sort, keys that fail keeping the order, and a stack that does not exist.
    "sort_cards|sort_cards|--open|1|Deck|--to|Deck|byName|--to|Deck|byNumberDescending|--to|Deck|markedFirst|--to|Deck|failingKey|--to|Deck|noStack"
    # The window reports a new rectangle: the size first ("resizeStack" with the old size),
    # then the position ("moveStack"); a position of -1,-1 is no position. The title the
    # window shows, and none without a window.
    "window_rect|window|--title|0|Doc|--open|Doc|--window-rect|Doc|150,160,450,320|--window-rect|Doc|-1,-1,300,200|--window-rect|Doc|150,160,300,200|--title|Doc"
    "window_rect_closed|window|--window-rect|1|Doc|1,2,300,200"
    "window_rect_bad|window|--open|2|Doc|--window-rect|Doc|1,2,3"
    # Going to cards by position, id, name and background, marked cards only, the result
    # texts of cards and stacks not found (the filters cleared after a failed search), other
    # stacks and substacks, the recent cards, window modes and another stack's window.
    "go_forms|navigation|--open|0|Doc|--to|Doc|goForms"
    "go_marked|navigation|--open|0|Doc|--to|Doc|goMarked"
    "go_failures|navigation|--open|0|Doc|--to|Doc|goFailures"
    "go_stacks|navigation|--open|0|Doc|--to|Doc|goStacks"
    "go_recent|navigation|--open|0|Doc|--to|Doc|goRecent"
    "go_modes|navigation|--open|0|Doc|--to|Doc|goModes"
    # Pushed cards popped to go back, or into a container as a long id without going.
    "push_pop|navigation|--open|0|Doc|--to|Doc|pushPop"
    # The window-mode commands open, raise and reopen a stack; a button is no stack for
    # modeless (583), a parent that is not open fails a sheet (582), close names a stack (108).
    "window_modes|navigation|--open|0|Doc|--to|Doc|windowModes|--to|Doc|windowErrors"
    # Hiding and showing objects, the forms that change nothing, and walking cards.
    "hide_show|navigation|--open|0|Doc|--to|Doc|hideShow|--to|Doc|showCards"
    # The screen lock counts; each top-level run ends every lock but the cursor's.
    "locks_reset|navigation|--open|0|Doc|--to|Doc|locks|--to|Doc|lockedAfter"
    "visual_effects|navigation|--open|0|Doc|--to|Doc|effects"
    "moves_focus|navigation|--open|0|Doc|--to|Doc|moves|--to|Doc|focusing"
    "background_editing|navigation|--open|0|Doc|--to|Doc|editingBackground")
zq_golden_tests_with(scriptrun_objects scriptrun ${CMAKE_CURRENT_LIST_DIR} --objects .outline
                     ${ZQ_SCRIPTRUN_OBJECT_CASES})
# Without a file.
add_test(NAME scriptrun_objects_no_file COMMAND scriptrun --objects)
set_tests_properties(scriptrun_objects_no_file PROPERTIES WILL_FAIL TRUE)
