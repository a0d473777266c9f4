# Install rules, the CMake package and the pkg-config file. Hosts that use
# the libraries through add_subdirectory link the same Qorm:: aliases that
# the package exports, so neither kind of host names a target differently.
include(CMakePackageConfigHelpers)

set(QORM_PACKAGE QormSocketPortConfigData)
set(QORM_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${QORM_PACKAGE})
# Where the API reference goes.
set(QORM_DOC_DIR ${CMAKE_INSTALL_DOCDIR})

set_target_properties(QormSocketPortConfigData PROPERTIES EXPORT_NAME SocketPortConfigData)
set_target_properties(QormDevService PROPERTIES EXPORT_NAME DevService)

# Two components: Runtime, what a host needs to run (the shared libraries),
# and Development, what it needs to be built (headers, link names, import
# libraries and the package files). The headers reach consumers through the
# file set and, for CMake before 3.23, through the include directory. Hosts
# link the module alone, so the sibling gets no link name of its own.
install(TARGETS QormSocketPortConfigData
    EXPORT ${QORM_PACKAGE}Targets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
        NAMELINK_COMPONENT Development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
    FILE_SET HEADERS COMPONENT Development
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS QormDevService
    EXPORT ${QORM_PACKAGE}Targets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_SKIP
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)

# The parts of the package file that only some builds need, each from its
# template under package/.
set(QORM_PACKAGE_PARTS "")
function(qorm_package_part name)
    qorm_read_input(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package/${name}.cmake.in part)
    string(CONFIGURE "${part}" part @ONLY)
    set(QORM_PACKAGE_PARTS "${QORM_PACKAGE_PARTS}${part}" PARENT_SCOPE)
endfunction()

# On Windows each DLL's debug information goes beside it, and the package
# names those files for hosts to copy.
if(WIN32)
    qorm_install_debug_files(QormSocketPortConfigData QormDevService)
    qorm_package_part(DebugFiles)
endif()
# The C++ runtime DLLs that the toolchain ships go beside the module, and
# the package declares them as imported targets of their own names.
if(QORM_RUNTIME_LIBRARIES)
    qorm_install_runtime_dlls()
    set(QORM_RUNTIME_NAMES ${QORM_RUNTIME_TARGETS})
    list(TRANSFORM QORM_RUNTIME_NAMES REPLACE "^Qorm::" "")
    qorm_package_part(RuntimeDlls)
endif()

install(EXPORT ${QORM_PACKAGE}Targets NAMESPACE Qorm:: DESTINATION ${QORM_PACKAGE_DIR}
    COMPONENT Development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/${QORM_PACKAGE}Config.cmake.in
    ${PROJECT_BINARY_DIR}/${QORM_PACKAGE}Config.cmake
    INSTALL_DESTINATION ${QORM_PACKAGE_DIR})
# Within one major version the messages keep their layout and the module
# its exported surface; a major version is a new SONAME.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/${QORM_PACKAGE}ConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/${QORM_PACKAGE}Config.cmake
    ${PROJECT_BINARY_DIR}/${QORM_PACKAGE}ConfigVersion.cmake
    DESTINATION ${QORM_PACKAGE_DIR} COMPONENT Development)

# Some toolchains' hosts take the library through the CMake package alone
# (QORM_PKG_CONFIG).
if(NOT QORM_PKG_CONFIG)
    return()
endif()

# Installed into the system's own /usr, as the Debian package is, the .pc
# file names its paths plainly. Elsewhere it finds its prefix from its own
# folder, so an installed tree still works after `cmake --install --prefix`
# or when moved as a whole.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(QORM_PC_PREFIX /usr)
else()
    file(RELATIVE_PATH QORM_PC_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
    string(REGEX REPLACE "/$" "" QORM_PC_PREFIX "\${pcfiledir}/${QORM_PC_PREFIX}")
endif()
file(RELATIVE_PATH QORM_PC_LIBDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH QORM_PC_INCLUDEDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/${QORM_PACKAGE}.pc.in
    ${PROJECT_BINARY_DIR}/${QORM_PACKAGE}.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${QORM_PACKAGE}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT Development)
