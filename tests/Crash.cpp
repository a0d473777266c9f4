// Crashes with an access violation, the way a faulty test would: a run of
// this program that does not fail means the runner lost a crash.
#include <cstdio>

int main()
{
    std::puts("writing through a null pointer");
    std::fflush(stdout);
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
