# Writes two scripts whose last statement is on line 70,002, past the last line a 16-bit line
# field holds: OUTPUT_DIR/long_lines.script fails when it runs, long_lines_parse.script does not
# parse. They are made when the tests run, being too long to keep.
# -DOUTPUT_DIR=...
string(REPEAT "  -- filler\n" 69999 filler)
foreach(case "long_lines|put 1 / 0" "long_lines_parse|put 1 +")
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 statement)
    file(WRITE ${OUTPUT_DIR}/${name}.script
         "on main\n  put \"start\"\n${filler}  ${statement}\nend main\n")
endforeach()
