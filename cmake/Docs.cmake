# The API reference (preset "docs"): Doxygen renders the public headers as
# HTML into html/ in the build tree, build/docs/html with the preset. Any
# warning fails the build, an undocumented public member among them.
find_package(Doxygen REQUIRED)
set(DOXYGEN_PROJECT_NAME ${PROJECT_NAME})
set(DOXYGEN_PROJECT_NUMBER ${PROJECT_VERSION})
set(DOXYGEN_PROJECT_BRIEF "Socket-port configuration messages as lines of wide text")
set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
set(DOXYGEN_GENERATE_LATEX NO)
set(DOXYGEN_WARN_IF_UNDOCUMENTED YES)
set(DOXYGEN_WARN_NO_PARAMDOC NO)
set(DOXYGEN_WARN_AS_ERROR YES)
set(DOXYGEN_STRIP_FROM_PATH ${PROJECT_SOURCE_DIR}/include ${PROJECT_BINARY_DIR}/include)
set(DOXYGEN_STRIP_FROM_INC_PATH ${PROJECT_SOURCE_DIR}/include ${PROJECT_BINARY_DIR}/include)
# The export marker and the class brackets expand to nothing, so the
# classes read as declared.
set(DOXYGEN_MACRO_EXPANSION YES)
set(DOXYGEN_EXPAND_ONLY_PREDEF YES)
set(DOXYGEN_PREDEFINED QORM_SOCKETPORTCONFIGDATA_API= QORM_SOCKETPORTCONFIGDATA_BEGIN_CLASS=
    QORM_SOCKETPORTCONFIGDATA_END_CLASS=)
doxygen_add_docs(docs
    ${PROJECT_SOURCE_DIR}/include/qorm
    ${PROJECT_BINARY_DIR}/include/qorm/Version.h
    COMMENT "API reference in ${PROJECT_BINARY_DIR}/html")
