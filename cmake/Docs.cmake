# The API reference (preset "docs"): Doxygen renders the public headers as
# HTML into html/ in the build tree, build/docs/html with the preset. Any
# warning fails the build, an undocumented public member among them.
find_package(Doxygen)
if(NOT DOXYGEN_FOUND)
    message(FATAL_ERROR "The API reference needs Doxygen "
        "(doxygen; tools/packages docs installs it)")
endif()
set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
set(DOXYGEN_GENERATE_LATEX NO)
set(DOXYGEN_WARN_IF_UNDOCUMENTED YES)
# A member group's comment serves every member in it.
set(DOXYGEN_DISTRIBUTE_GROUP_DOC YES)
set(DOXYGEN_WARN_NO_PARAMDOC NO)
set(DOXYGEN_WARN_AS_ERROR YES)
# No graphs: FindDoxygen turns them on wherever Graphviz happens to be
# installed, which no build asks for, and the reference would differ.
set(DOXYGEN_HAVE_DOT NO)
# Doxygen names each folder's page by the folder's path below the common
# root of its inputs, so the inputs are gathered in one folder of the build
# tree, docs/: the reference comes out the same from any build folder, and
# shows the headers in the one qorm/ folder that hosts include them from.
set(docs ${PROJECT_BINARY_DIR}/docs)
get_target_property(headers QormSocketPortConfigData HEADER_SET)
foreach(header IN LISTS headers)
    string(REGEX REPLACE ".*/include/" "${docs}/include/" copy ${header})
    configure_file(${header} ${copy} COPYONLY)
endforeach()
set(DOXYGEN_STRIP_FROM_PATH ${docs}/include ${docs})
set(DOXYGEN_STRIP_FROM_INC_PATH ${docs}/include)
# The export marker and the class brackets expand to nothing, so the
# classes read as declared.
set(DOXYGEN_MACRO_EXPANSION YES)
set(DOXYGEN_EXPAND_ONLY_PREDEF YES)
set(DOXYGEN_PREDEFINED QORM_SOCKETPORTCONFIGDATA_API= QORM_SOCKETPORTCONFIGDATA_BEGIN_CLASS=
    QORM_SOCKETPORTCONFIGDATA_END_CLASS=)
# The reference is for host developers: the README is its main page, and
# the contributors' pages stay in the sources, so the README's links to
# them become their plain names. Doxygen finds the heading that a link
# names only by an explicit label, so the page is the README with each
# heading labelled as GitHub names its anchor.
qorm_read_input(${PROJECT_SOURCE_DIR}/README.md readme)
string(REGEX REPLACE "\\[([^]\n]*)\\]\\([^)#:\n]+\\.md\\)" "\\1" readme "${readme}")
string(REGEX MATCHALL "\n##+ [^\n]+" headings "${readme}")
foreach(heading IN LISTS headings)
    string(REGEX REPLACE "^\n#+ " "" label "${heading}")
    string(TOLOWER "${label}" label)
    string(REGEX REPLACE "[^a-z0-9 _-]" "" label "${label}")
    string(REPLACE " " "-" label "${label}")
    string(REPLACE "${heading}\n" "${heading} {#${label}}\n" readme "${readme}")
endforeach()
set(mainpage ${docs}/README.md)
file(WRITE ${mainpage} "${readme}")
set(DOXYGEN_USE_MDFILE_AS_MAINPAGE ${mainpage})
doxygen_add_docs(docs ${docs} ALL
    COMMENT "API reference in ${PROJECT_BINARY_DIR}/html")
# Doxygen leaves the pages that it no longer writes, which the packages
# would then carry, so each run starts from an empty folder.
add_custom_target(docs-clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/html VERBATIM)
add_dependencies(docs docs-clear)
if(QORM_INSTALL)
    install(DIRECTORY ${PROJECT_BINARY_DIR}/html/ DESTINATION ${QORM_DOC_DIR}/html
        COMPONENT Development)
endif()
