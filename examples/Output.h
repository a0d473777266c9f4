// What the demo prints, on standard output and standard error, written by
// a thread of its own. serve answers all its peers on one thread, and a
// write to a terminal or pipe that is read slowly, or not at all, would
// hold that thread and every peer with it. A non-blocking write cannot
// help everywhere: under Wine a Unix pipe reaches the program as a handle
// without a non-blocking mode. So the serving thread only queues the line,
// and when the reader falls so far behind that the queue is full, lines
// are left out and counted, and the count is printed where they are
// missing once the reader has caught up.
#ifndef QORM_DEMO_OUTPUT_H
#define QORM_DEMO_OUTPUT_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace demo {

enum class Stream { out, error };

// How an error is told on standard error.
std::string ErrorLine(const std::string& message);

class Output {
public:
    Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    // Prints what is queued, so that nothing queued is lost at exit.
    ~Output();

    // Queues a line, without its terminator. Never waits on the reader.
    void Print(Stream stream, std::string line);

    // Prints ErrorLine(message) on standard error, though only a few times
    // a second for the same message: a hundred peers that fail at once
    // would bury everything else. The rest are counted, and the count is
    // printed when the second is up.
    void Report(const std::string& message);

private:
    using Clock = std::chrono::steady_clock;

    struct Line {
        Stream stream;
        std::string text;
    };

    // The reports of one message in the second from its first.
    struct Repeats {
        Clock::time_point end;
        std::size_t printed = 0;
        std::size_t leftOut = 0;
    };

    // With the mutex held.
    void Queue(Stream stream, std::string text);
    void QueueGapNote(Stream stream);
    Repeats& RepeatsOf(const std::string& message);
    void QueueSummary(const std::string& message, const Repeats& repeats);
    void EndRepeats(bool all);
    std::optional<Clock::time_point> NextSummary() const;
    bool Ready() const;
    void WaitUntilReady(std::unique_lock<std::mutex>& lock);

    // On the printing thread.
    void PrintQueued();
    void Write(const std::deque<Line>& lines);
    void Check(std::FILE* file, bool written);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Line> m_queue;
    std::size_t m_queuedBytes = 0;
    std::size_t m_leftOut[2] = {}; // lines of each stream dropped since the last one queued
    std::map<std::string, Repeats> m_repeats;
    bool m_ending = false;
    bool m_outFailed = false; // only the printing thread touches it
    std::thread m_printing;   // last: it starts once the rest is ready
};

} // namespace demo

#endif
