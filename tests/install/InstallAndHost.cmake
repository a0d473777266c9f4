# Run with cmake -P; the variables come from tests/install/CMakeLists.txt.
foreach(var BUILD_DIR SOURCE_DIR HOST_DIR WORK_DIR GENERATOR CXX LIBDIR VERSION SOVERSION)
    if(NOT ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()
if(NOT PKG_CONFIG)
    message(FATAL_ERROR "pkg-config is not installed (Debian package pkg-config)")
endif()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "failed (${rc}): ${command}")
    endif()
endfunction()

function(expect_link path target)
    file(READ_SYMLINK ${path} actual)
    if(NOT actual STREQUAL target)
        message(FATAL_ERROR "${path} points to '${actual}', expected '${target}'")
    endif()
endfunction()

# Builds the host project with CMake, passing the extra cache settings, and runs it.
function(cmake_host name)
    run(${CMAKE_COMMAND} -S ${HOST_DIR} -B ${WORK_DIR}/${name} -G ${GENERATOR}
        -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
        "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}" ${ARGN})
    run(${CMAKE_COMMAND} --build ${WORK_DIR}/${name})
    run(${WORK_DIR}/${name}/host)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(libdir ${prefix}/${LIBDIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# Hosts link the unversioned name and load the SONAME.
foreach(lib QormSocketPortConfigData QormDevService)
    expect_link(${libdir}/lib${lib}.so lib${lib}.so.${SOVERSION})
    expect_link(${libdir}/lib${lib}.so.${SOVERSION} lib${lib}.so.${VERSION})
endforeach()

cmake_host(find-package -DCMAKE_PREFIX_PATH=${prefix})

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
file(MAKE_DIRECTORY ${WORK_DIR}/pkg-config)
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS} ${LINK_FLAGS}")
run(${CXX} ${cxx_flags} ${HOST_DIR}/host.cpp ${pc_flags} -Wl,-rpath,${libdir}
    -o ${WORK_DIR}/pkg-config/host)
run(${WORK_DIR}/pkg-config/host)

cmake_host(subdirectory -DQORM_SOURCE_DIR=${SOURCE_DIR})
