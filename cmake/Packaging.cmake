# The Windows SDK zip, with CPack (presets "windows-package" and
# "windows-msvc-package"), for hosts of the same toolchain: bin/ with the
# DLLs and their debug files (and the C++ runtime DLLs that the toolchain
# ships), lib/ with the import libraries and the package files,
# include/qorm/, and a README.txt on the toolchain and runtime its hosts
# need. The Debian packages come from debian/.
set(CPACK_PACKAGE_VENDOR "QormSocketPortConfigData developers")
set(CPACK_COMPONENTS_ALL Runtime Development)

set(CPACK_GENERATOR ZIP)
set(QORM_SDK_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64-${QORM_SDK_FLAVOUR})
# What both READMEs say: the CMake lines, from which Package.WindowsSdk
# builds hosts, and the notes on debugging, the sibling and versions.
foreach(part IN ITEMS cmake-host:QORM_SDK_CMAKE_LINES notes:QORM_SDK_NOTES)
    string(REPLACE ":" ";" part ${part})
    list(GET part 0 file)
    list(GET part 1 variable)
    qorm_read_input(${CMAKE_CURRENT_LIST_DIR}/sdk/${file}.txt text)
    string(REGEX REPLACE "\n$" "" text "${text}")
    # configure_file gives the README's line ends to its own lines alone.
    string(REPLACE "\n" "\r\n" text "${text}")
    string(CONFIGURE "${text}" ${variable} @ONLY)
endforeach()
# The runtime DLLs that ship beside the module, as the README names them.
set(names ${QORM_RUNTIME_DLLS})
list(TRANSFORM names REPLACE ".*/" "")
list(JOIN names ", " QORM_SDK_RUNTIME_DLLS)
string(REGEX REPLACE ", ([^,]*)$" " and \\1" QORM_SDK_RUNTIME_DLLS "${QORM_SDK_RUNTIME_DLLS}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/sdk/README-${QORM_SDK_FLAVOUR}.txt.in
    ${PROJECT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .
    COMPONENT Development)
set(CPACK_PACKAGE_FILE_NAME ${QORM_SDK_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
include(CPack)
