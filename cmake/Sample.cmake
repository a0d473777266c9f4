# The smallest host stands whole in the README, where host developers read
# it; the build compiles it from there, and the install and package tests
# build it as a host. QORM_SAMPLE is its copy in the build tree.
set(QORM_SAMPLE ${PROJECT_BINARY_DIR}/examples/round_trip.cpp)
qorm_read_input(${PROJECT_SOURCE_DIR}/README.md readme)
if(NOT readme MATCHES "\n```cpp\n([^`]*)```")
    message(FATAL_ERROR "README.md holds no C++ block, the smallest host")
endif()
# configure_file writes the copy only when its text changed, so a configure
# leaves the host's build as it was.
file(WRITE ${PROJECT_BINARY_DIR}/README-host.cpp "${CMAKE_MATCH_1}")
configure_file(${PROJECT_BINARY_DIR}/README-host.cpp ${QORM_SAMPLE} COPYONLY)
