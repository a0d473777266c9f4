# What GCC does the same way on every platform it builds for.
set(QORM_COMPILER_FAMILY GNU)
set(QORM_WARNING_OPTIONS -Wall -Wextra -Wpedantic)
# The compile options under which objects name the sources and the build
# folder by a fixed prefix. GCC takes the last prefix that matches, so the
# build folder's comes after that of the sources, which may hold it.
set(QORM_DEBUG_PATH_OPTIONS
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=${QORM_DEBUG_PATH_PREFIX}
    -ffile-prefix-map=${PROJECT_BINARY_DIR}=${QORM_DEBUG_PATH_PREFIX}/build)
