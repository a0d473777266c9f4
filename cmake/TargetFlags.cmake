# The flags that each target of the build takes, set target by target:
# what the project builds of others' (GoogleTest, in a cross build) keeps
# its own warnings and takes only what must match the library.

# qorm_target_warnings(<target>): the warning and language flags that the
# toolchain's file under platform/ declares for the project's targets;
# CMAKE_COMPILE_WARNING_AS_ERROR, which the presets set, makes the warnings
# errors.
function(qorm_target_warnings target)
    target_compile_options(${target} BEFORE PRIVATE ${QORM_WARNING_OPTIONS})
endfunction()

# qorm_target_flags_below(<dir>): gives every target that compiles in <dir>
# and the folders below it this build's instrumentation, and those of the
# project's own folders also the warnings. It runs once every target
# exists, so that a new target takes them without a call of its own. Each
# call puts its options ahead of those already there: the order in which
# they come is instrumentation, warnings, then the target's own.
function(qorm_target_flags_below dir)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${dir} NORMALIZE ours)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|(SHARED|MODULE|STATIC|OBJECT)_LIBRARY)$")
            continue()
        endif()
        if(ours)
            qorm_target_warnings(${target})
        endif()
        qorm_target_instrumentation(${target})
    endforeach()
    get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(folder IN LISTS folders)
        qorm_target_flags_below(${folder})
    endforeach()
endfunction()
