# The checks a change must pass besides the tests, as tests of their own
# (preset "checks"): the formatting, clang-tidy over the library, its
# sibling and the demo, and the module's ABI against the committed baseline.
find_program(QORM_CLANG_FORMAT clang-format REQUIRED)
find_program(QORM_RUN_CLANG_TIDY run-clang-tidy REQUIRED)

add_test(NAME Check.Format
    COMMAND ${CMAKE_COMMAND} -D CLANG_FORMAT=${QORM_CLANG_FORMAT} -D SOURCE_DIR=${PROJECT_SOURCE_DIR}
        -D SAMPLE=${QORM_SAMPLE} -P ${CMAKE_CURRENT_LIST_DIR}/CheckFormat.cmake)
add_test(NAME Check.Tidy
    COMMAND ${QORM_RUN_CLANG_TIDY} -quiet -p ${PROJECT_BINARY_DIR}
        "${PROJECT_SOURCE_DIR}/(src|devservice|examples)/.*\\.cpp$")
set_tests_properties(Check.Tidy PROPERTIES FAIL_REGULAR_EXPRESSION "(warning|error):")
# The baseline was written from a GCC build with debug information, which
# the preset's RelWithDebInfo keeps.
add_test(NAME Check.Abi COMMAND ${PROJECT_SOURCE_DIR}/abi/abi-check ${PROJECT_BINARY_DIR})
