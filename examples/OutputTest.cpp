// The output's queue behind a reader that falls behind: the lines that do
// not fit are left out, and a note counts them exactly where they are
// missing. Standard output is locked while the lines are printed, which
// holds the printing thread in its first write until the queue is full,
// every run.
#include "Output.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Each line is a number and this, so that all of them are several times
// what the queue holds.
const std::string kPadding(1000, '.');
constexpr int kLines = 5000;

constexpr char kCaptured[] = "output_test.out";
const std::string kNoteEnd = " lines left out: standard output fell behind";

void LockStandardOutput()
{
#ifdef _WIN32
    _lock_file(stdout);
#else
    flockfile(stdout);
#endif
}

void UnlockStandardOutput()
{
#ifdef _WIN32
    _unlock_file(stdout);
#else
    funlockfile(stdout);
#endif
}

// The output prints what it queued, and the note of the rest, as it ends.
void PrintWhileNothingIsWritten()
{
    demo::Output output;
    LockStandardOutput();
    for (int number = 0; number < kLines; ++number)
        output.Print(demo::Stream::out, std::to_string(number) + kPadding);
    UnlockStandardOutput();
}

bool Fails(const std::string& why)
{
    std::cerr << "output_test: " << why << '\n';
    return true;
}

// Each line is the next one printed, or a note that counts those missing
// before it.
bool CheckPrinted(std::istream& printed)
{
    int next = 0;
    int notes = 0;
    std::string line;
    while (std::getline(printed, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > kNoteEnd.size() &&
            line.compare(line.size() - kNoteEnd.size(), kNoteEnd.size(), kNoteEnd) == 0) {
            const int leftOut = std::stoi(line);
            if (leftOut <= 0)
                return Fails("a note of no lines: " + line);
            next += leftOut;
            ++notes;
        } else if (line == std::to_string(next) + kPadding) {
            ++next;
        } else {
            return Fails("line " + std::to_string(next) + " expected, got " + line.substr(0, 60));
        }
    }
    if (next != kLines)
        return Fails(std::to_string(next) + " lines printed or counted, not " +
                     std::to_string(kLines));
    if (notes == 0)
        return Fails("no line was left out");
    return false;
}

// Read through <cstdio>: the Visual C++ kit's <fstream> does not build.
std::string ReadCaptured()
{
    std::string text;
    if (std::FILE* file = std::fopen(kCaptured, "rb")) {
        char chunk[1 << 16];
        for (std::size_t read; (read = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
            text.append(chunk, read);
        std::fclose(file);
    }
    return text;
}

} // namespace

int main()
{
    if (!std::freopen(kCaptured, "w", stdout))
        return Fails(std::string("cannot write ") + kCaptured);
    PrintWhileNothingIsWritten();
    std::fclose(stdout);
    std::istringstream printed(ReadCaptured());
    return CheckPrinted(printed) ? 1 : 0;
}
