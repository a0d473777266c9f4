# Release packages with CPack (presets "package" and "windows-package").
#
# On Linux, Debian packages: libqormsocketportconfigdata1 (the Runtime
# component: the module and the sibling it loads), libqormsocketportconfigdata-dev
# (the Development component, depending on the runtime of the same version)
# and a -dbgsym package of each holding the debug information that CPack
# strips from the shipped libraries.
#
# On Windows, a ZIP of the SDK for hosts of the same toolchain: bin/ with the
# DLLs and their debug files (and the C++ runtime DLLs that the toolchain
# ships), lib/ with the import libraries and the package files,
# include/qorm/, and a README.txt on the toolchain and runtime its hosts
# need.
set(CPACK_PACKAGE_VENDOR "QormSocketPortConfigData developers")
set(CPACK_PACKAGE_CONTACT "QormSocketPortConfigData developers <developers@qormsocketportconfigdata.org>")
set(QORM_DESCRIPTION
    "The request (an action and its parameters) and the response (a status\n"
    "and its results) of a socket-port configuration exchange, as C++ value\n"
    "types that a host feeds received lines and asks for the lines to send.\n"
    "The library does no I/O of its own.\n\n")
string(JOIN "" QORM_DESCRIPTION ${QORM_DESCRIPTION})
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "${QORM_DESCRIPTION}This package holds the library and the QormDevService\nlibrary it loads.")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "${QORM_DESCRIPTION}This package holds the headers, the link names, the\nCMake package and the pkg-config file.")
set(CPACK_COMPONENTS_ALL Runtime Development)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)

if(WIN32)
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
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libqormsocketportconfigdata${PROJECT_VERSION_MAJOR})
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libqormsocketportconfigdata-dev)
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
    # The first packaging of each upstream version.
    set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
    set(QORM_DEBIAN_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
    set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
    # Any later release of the same major version keeps the ABI, so
    # dependents ask for this one or newer.
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
    set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
    # The loader's cache learns of the libraries through the ldconfig trigger
    # alone. The script finishes each package as Debian's tools would: it
    # drops the maintainer scripts that CPack writes to call ldconfig, marks
    # the packages Multi-Arch: same, and adds the files that only a Debian
    # package holds, such as its changelog.
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
    set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/Finish.cmake)
    set(QORM_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME})
endif()
include(CPack)
