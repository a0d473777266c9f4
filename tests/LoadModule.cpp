// Loads one shared object in a process of its own and unloads it again, so
// that nothing a test process already holds can satisfy its dependencies.
// Exit status 0: loaded and unloaded; 1: refused, with the loader's reason.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: load_module <shared object>\n");
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    if (dlclose(module) != 0) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    return 0;
}
