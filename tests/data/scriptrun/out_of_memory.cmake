# Out-of-memory runs of the golden cases (sanitizer build only): every case runs again with one
# allocation failing, for the allocations after start-up; the allocations of start-up, which
# every case shares, run once with one case, in shards. See scripts/check-out-of-memory.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ZQ_OOM_CHECK ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check-out-of-memory
    --message "scriptrun: out of memory" --status 1 --start-text "the engine did not start")
# At most this many allocations per case; every one when a case makes fewer.
set(ZQ_OOM_RUNS 40)
# Start-up makes some 25,000 allocations now that programs start the builder machine; a spread
# of them runs here, in shards that stay under the time limit, and every one in
# make test-oom-full.
set(ZQ_OOM_START_RUNS 4000)
set(ZQ_OOM_START_SHARDS 16)

foreach(row ${ZQ_SCRIPTRUN_CASES})
    string(REPLACE "|" ";" fields "${row}")
    list(POP_FRONT fields name script handler status)
    if(NOT IS_ABSOLUTE ${script})
        set(script ${CMAKE_CURRENT_LIST_DIR}/${script})
    endif()
    # Scripts written at test time are long ones, left to their golden cases.
    string(FIND ${script} ${CMAKE_BINARY_DIR} generated)
    if(generated EQUAL 0)
        continue()
    endif()
    # Three runs at a time: some cases wait on timers. (The outline cases below stay one at a
    # time where they use sockets; see below.)
    add_test(NAME scriptrun_out_of_memory_${name}
             COMMAND ${ZQ_OOM_CHECK} --runs ${ZQ_OOM_RUNS} --jobs 3 -- $<TARGET_FILE:scriptrun>
                     ${script}.script ${handler} ${fields})
    set_tests_properties(scriptrun_out_of_memory_${name} PROPERTIES LABELS out_of_memory)
endforeach()

# The object outline cases the same way: the outline is built, then the steps run. Two runs
# at a time (some outlines take seconds a run under the sanitizers), but the socket outline one
# at a time: its sockets' timing changes on a busy machine.
foreach(row ${ZQ_SCRIPTRUN_OBJECT_CASES})
    string(REPLACE "|" ";" fields "${row}")
    list(POP_FRONT fields name outline step status)
    set(jobs 2)
    if(outline STREQUAL "network")
        set(jobs 1)
    elseif(name STREQUAL "visual_effects")
        # Its runs play every frame of the effects: four at a time keep it under the limit.
        set(jobs 4)
    endif()
    add_test(NAME scriptrun_objects_out_of_memory_${name}
             COMMAND ${ZQ_OOM_CHECK} --runs ${ZQ_OOM_RUNS} --jobs ${jobs} -- $<TARGET_FILE:scriptrun>
                     --objects ${CMAKE_CURRENT_LIST_DIR}/objects/${outline}.outline ${step} ${fields})
    set_tests_properties(scriptrun_objects_out_of_memory_${name} PROPERTIES LABELS out_of_memory)
endforeach()

math(EXPR zq_last_shard "${ZQ_OOM_START_SHARDS} - 1")
foreach(shard RANGE ${zq_last_shard})
    add_test(NAME scriptrun_out_of_memory_start_${shard}
             COMMAND ${ZQ_OOM_CHECK} --only-start --runs ${ZQ_OOM_START_RUNS}
                     --shard ${shard}/${ZQ_OOM_START_SHARDS} -- $<TARGET_FILE:scriptrun>
                     ${CMAKE_CURRENT_LIST_DIR}/factorial.script factorial 10)
    set_tests_properties(scriptrun_out_of_memory_start_${shard} PROPERTIES LABELS out_of_memory)
endforeach()
