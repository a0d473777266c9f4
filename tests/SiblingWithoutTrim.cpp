// A library that takes the sibling's name but not its part: it exports one
// routine, and not the TrimSpace that the module imports.
#if defined(_WIN32)
#  define QORM_TEST_API __declspec(dllexport)
#else
#  define QORM_TEST_API __attribute__((visibility("default")))
#endif

extern "C" QORM_TEST_API int qorm_unrelated_routine()
{
    return 0;
}
