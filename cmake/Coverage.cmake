# Line and branch coverage of the library and its sibling (preset
# "coverage"): one test clears the counters before the suite runs, one
# reports after it, with the settings of gcovr.cfg, and fails under 100% of
# lines. The presets run them as steps of their own around the suite.
find_program(QORM_GCOVR gcovr REQUIRED)
add_test(NAME Coverage.ResetCounters
    COMMAND ${CMAKE_COMMAND} -D DIR=${PROJECT_BINARY_DIR}
        -P ${CMAKE_CURRENT_LIST_DIR}/RemoveCounters.cmake)
add_test(NAME Coverage.Report
    COMMAND ${QORM_GCOVR} --config ${PROJECT_SOURCE_DIR}/gcovr.cfg --root ${PROJECT_SOURCE_DIR}
        ${PROJECT_BINARY_DIR})
