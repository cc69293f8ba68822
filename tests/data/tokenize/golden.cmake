# Golden tests of the tokenize program, one case a row (tests/golden/golden.cmake describes the
# rows and the files of a case); tokenize takes only the script.
set(ZQ_TOKENIZE_CASES
    "comments|comments||0"
    "errors|errors||0"
    "handler|handler||0"
    "utf16|utf16||0")
zq_golden_tests(tokenize tokenize ${CMAKE_CURRENT_LIST_DIR} ${ZQ_TOKENIZE_CASES})
