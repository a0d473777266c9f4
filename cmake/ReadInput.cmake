# qorm_read_input(<file> <variable>): reads <file> into <variable> and
# makes the file an input of configuring, so that the next build after an
# edit to it configures again. configure_file records its input itself;
# file(READ) does not.
function(qorm_read_input file variable)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} text)
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()
