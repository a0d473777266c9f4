// Runs the fuzz target once on each file it is given, so that every build
// replays the seeds without libFuzzer. A failed check aborts, which fails
// the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool Replay(const char* file)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file, "rb"), std::fclose);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    while (const std::size_t read = std::fread(chunk, 1, sizeof chunk, in.get()))
        bytes.insert(bytes.end(), chunk, chunk + read);
    if (std::ferror(in.get())) {
        std::fprintf(stderr, "cannot read %s\n", file);
        return false;
    }
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: line_fuzzer_replay <file>...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i)
        if (!Replay(argv[i]))
            return 1;
    std::printf("replayed %d inputs\n", argc - 1);
    return 0;
}
