# Inside a parent project that leaves out the library's own install rules:
# what the parent's programs cannot start without, both shared libraries
# (and the C++ runtime DLLs that the toolchain ships beside them), in the
# Runtime component. No link name, import library, header or package file.
install(TARGETS QormSocketPortConfigData QormDevService
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_SKIP
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development EXCLUDE_FROM_ALL)
if(QORM_RUNTIME_LIBRARIES)
    qorm_install_runtime_dlls()
endif()
