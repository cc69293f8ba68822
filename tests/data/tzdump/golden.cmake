# Golden tests of tzdump, over the system's zone data (tests/golden/run.cmake compares). A row
# is NAME|EXIT STATUS|ARGUMENT...; NAME.expected (or NAME.head, its beginning) holds the standard
# output, NAME.stderr the standard error.
if(NOT WIN32)
    set(zq_tzdump_cases
        "changes|0|-c|2020,2022|Europe/Paris|Asia/Tokyo"
        "leap_second|0|-d|/usr/share/zoneinfo/right|-c|2016,2018|UTC"
        "moments|0|-t|0|Asia/Tokyo|America/New_York|No/Such/Zone"
        "moment_before_1900|0|-t|-5000000000|Europe/Paris"
        "reading_in_gap|0|-m|2021-03-28 02:30:00|Europe/Paris|America/New_York"
        "reading_in_fold|0|-m|2021-10-31 02:30:00|Europe/Paris"
        "rule_of_167_hours|0|-c|2020,2021|<-167>167<-166>,M1.1.0,M12.5.6"
        "rule_without_rule_file|0|-d|/nonexistent/zq-zones|-c|2021,2022|EST5EDT"
        "cycle_far_ahead|0|-c|9999,10000|America/Santiago"
        "zone_list|0|-z"
        "no_mode|2|-d|/nonexistent/zq-zones"
        "years_without_comma|2|-c|2020|Europe/Paris"
        "unknown_option|2|-x|Europe/Paris"
        "seconds_not_a_number|2|-t|12x|Europe/Paris"
        "reading_malformed|2|-m|2021-03-28|Europe/Paris"
        "no_zone|2|-t|0"
        "list_with_zone|2|-z|Europe/Paris"
        "two_modes|2|-t|0|-c|2020,2021|Europe/Paris")
    foreach(row ${zq_tzdump_cases})
        string(REPLACE "|" ";" fields "${row}")
        list(POP_FRONT fields name status)
        set(first "")
        if(fields)
            list(POP_FRONT fields first)
        endif()
        string(REPLACE ";" "|" arguments "${fields}")
        set(folder ${CMAKE_CURRENT_LIST_DIR})
        set(expected ${folder}/${name}.expected)
        set(mode whole)
        if(EXISTS ${folder}/${name}.head)
            set(expected ${folder}/${name}.head)
            set(mode head)
        endif()
        add_test(NAME tzdump_${name}
                 COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:tzdump> "-DSCRIPT=${first}"
                         "-DARGUMENTS=${arguments}" -DSTATUS=${status} -DEXPECTED=${expected}
                         -DERRORS=${folder}/${name}.stderr -DMODE=${mode}
                         -DACTUAL=${CMAKE_CURRENT_BINARY_DIR}/tzdump_${name}
                         -P ${ZQ_GOLDEN_RUN})
    endforeach()
endif()
