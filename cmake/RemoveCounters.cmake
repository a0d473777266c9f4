# Removes the coverage counters (.gcda files) below DIR, so that a report
# counts one run of the suite.
#
# cmake -D DIR=<build dir> -P RemoveCounters.cmake
file(GLOB_RECURSE counters ${DIR}/*.gcda)
if(counters)
    file(REMOVE ${counters})
endif()
