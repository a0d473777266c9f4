# Installs the build into PREFIX, checks the library links and the
# pkg-config file there, and builds and runs the smallest sample host with
# the flags that pkg-config gives. Run with cmake -P; the variables come
# from tests/install/CMakeLists.txt.
foreach(var BUILD_DIR SAMPLE PREFIX WORK_DIR CXX LIBDIR VERSION SOVERSION)
    if(NOT ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()
if(NOT PKG_CONFIG)
    message(FATAL_ERROR "pkg-config is not installed (Debian package pkg-config)")
endif()

function(expect_link path target)
    file(READ_SYMLINK ${path} actual)
    if(NOT actual STREQUAL target)
        message(FATAL_ERROR "${path} points to '${actual}', expected '${target}'")
    endif()
endfunction()

file(REMOVE_RECURSE ${PREFIX} ${WORK_DIR})
set(libdir ${PREFIX}/${LIBDIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    COMMAND_ERROR_IS_FATAL ANY)

# Hosts link the module's unversioned name and load the SONAMEs; they never
# link the sibling, which gets no link name and no header.
expect_link(${libdir}/libQormSocketPortConfigData.so libQormSocketPortConfigData.so.${SOVERSION})
foreach(lib QormSocketPortConfigData QormDevService)
    expect_link(${libdir}/lib${lib}.so.${SOVERSION} lib${lib}.so.${VERSION})
endforeach()
foreach(unused IN ITEMS ${libdir}/libQormDevService.so ${PREFIX}/include/qorm/StringUtil.h)
    if(EXISTS ${unused})
        message(FATAL_ERROR "${unused} is installed, but no host uses it")
    endif()
endforeach()

# The host links the module alone and gets no run path to the sibling, so
# it runs only if the installed module finds QormDevService beside itself.
set(ENV{PKG_CONFIG_PATH} ${libdir}/pkgconfig)
execute_process(COMMAND ${PKG_CONFIG} --modversion QormSocketPortConfigData
    OUTPUT_VARIABLE pc_version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT pc_version STREQUAL VERSION)
    message(FATAL_ERROR "pkg-config reports version '${pc_version}', expected '${VERSION}'")
endif()
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs QormSocketPortConfigData
    OUTPUT_VARIABLE pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CXX} ${cxx_flags} ${SAMPLE} ${pc_flags} -Wl,-rpath,${libdir}
    -o ${WORK_DIR}/host COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WORK_DIR}/host COMMAND_ERROR_IS_FATAL ANY)
