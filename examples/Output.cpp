#include "Output.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>

namespace demo {
namespace {

// How far the reader may fall behind before lines are left out: some
// hundreds of the longest request texts.
constexpr std::size_t kQueueBytes = std::size_t{1} << 20;

// How long the printing thread lets lines gather after a batch: woken
// for each line of a busy server, it would cost the serving thread a wake
// for each, and contend with it for the queue.
constexpr std::chrono::milliseconds kGathering{10};

// The same report is printed this many times in a second at most.
constexpr std::size_t kReportsPerSecond = 10;
constexpr std::chrono::seconds kReportWindow{1};

constexpr Stream kStreams[] = {Stream::out, Stream::error};

std::size_t IndexOf(Stream stream)
{
    return stream == Stream::out ? 0 : 1;
}

std::FILE* FileOf(Stream stream)
{
    return stream == Stream::out ? stdout : stderr;
}

std::string GapNote(Stream stream, std::size_t leftOut)
{
    return std::to_string(leftOut) + " lines left out: standard " +
           (stream == Stream::out ? "output" : "error") + " fell behind";
}

} // namespace

std::string ErrorLine(const std::string& message)
{
    return "qorm_demo: error: " + message;
}

Output::Output() : m_printing([this] { PrintQueued(); })
{
}

Output::~Output()
{
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_one();
    m_printing.join();
}

// The printing thread waits only with nothing to do, so it is woken only
// for the first line of a batch.
void Output::Print(Stream stream, std::string line)
{
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        wake = m_queue.empty();
        Queue(stream, std::move(line));
    }
    if (wake)
        m_changed.notify_one();
}

void Output::Report(const std::string& message)
{
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        wake = m_queue.empty();
        Repeats& repeats = RepeatsOf(message);
        if (repeats.printed < kReportsPerSecond) {
            ++repeats.printed;
            Queue(Stream::error, ErrorLine(message));
        } else if (++repeats.leftOut == 1) {
            wake = true; // the end of the second is now due a summary
        }
    }
    if (wake)
        m_changed.notify_one();
}

// The reports of the message in the second from its first, once any
// second that is up has been summed up.
Output::Repeats& Output::RepeatsOf(const std::string& message)
{
    const Clock::time_point now = Clock::now();
    const auto [entry, first] = m_repeats.try_emplace(message);
    Repeats& repeats = entry->second;
    if (!first && now >= repeats.end) {
        QueueSummary(message, repeats);
        repeats = {};
    }
    if (repeats.printed == 0)
        repeats.end = now + kReportWindow;
    return repeats;
}

// The lines left out since the last one queued are told before the next.
void Output::Queue(Stream stream, std::string text)
{
    if (m_queuedBytes + text.size() > kQueueBytes) {
        ++m_leftOut[IndexOf(stream)];
        return;
    }
    QueueGapNote(stream);
    m_queuedBytes += text.size();
    m_queue.push_back({stream, std::move(text)});
}

// Told even with the queue full: it is what the reader has to know.
void Output::QueueGapNote(Stream stream)
{
    if (std::size_t& leftOut = m_leftOut[IndexOf(stream)]; leftOut > 0)
        m_queue.push_back({stream, GapNote(stream, std::exchange(leftOut, 0))});
}

void Output::QueueSummary(const std::string& message, const Repeats& repeats)
{
    if (repeats.leftOut > 0)
        Queue(Stream::error,
              ErrorLine(message + " (" + std::to_string(repeats.leftOut) + " more times)"));
}

// Ends the seconds that are up, or all of them.
void Output::EndRepeats(bool all)
{
    const Clock::time_point now = Clock::now();
    for (auto entry = m_repeats.begin(); entry != m_repeats.end();) {
        if (!all && now < entry->second.end) {
            ++entry;
            continue;
        }
        QueueSummary(entry->first, entry->second);
        entry = m_repeats.erase(entry);
    }
}

std::optional<Output::Clock::time_point> Output::NextSummary() const
{
    std::optional<Clock::time_point> next;
    for (const auto& [message, repeats] : m_repeats)
        if (repeats.leftOut > 0 && (!next || repeats.end < *next))
            next = repeats.end;
    return next;
}

bool Output::Ready() const
{
    const std::optional<Clock::time_point> summary = NextSummary();
    return m_ending || !m_queue.empty() || m_leftOut[0] > 0 || m_leftOut[1] > 0 ||
           (summary && *summary <= Clock::now());
}

void Output::WaitUntilReady(std::unique_lock<std::mutex>& lock)
{
    while (!Ready()) {
        if (const std::optional<Clock::time_point> summary = NextSummary())
            m_changed.wait_until(lock, *summary);
        else
            m_changed.wait(lock);
    }
}

// The thread that owns the two streams. Lines are taken from the queue a
// batch at a time, which frees its room at once.
void Output::PrintQueued()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        WaitUntilReady(lock);
        EndRepeats(m_ending);
        if (m_queue.empty())
            for (const Stream stream : kStreams)
                QueueGapNote(stream);
        if (m_queue.empty() && m_ending)
            return;
        const std::deque<Line> lines = std::exchange(m_queue, {});
        m_queuedBytes = 0;
        lock.unlock();
        Write(lines);
        std::this_thread::sleep_for(kGathering);
        lock.lock();
    }
}

// Whoever reads a server's output reads it while it runs, so a batch is
// flushed at once; so is a stream before the other is written, which keeps
// their order on a terminal that shows both.
void Output::Write(const std::deque<Line>& lines)
{
    std::FILE* unflushed = nullptr;
    for (const Line& line : lines) {
        std::FILE* file = FileOf(line.stream);
        if (file == stdout && m_outFailed)
            continue;
        if (unflushed && unflushed != file)
            Check(unflushed, std::fflush(unflushed) == 0);
        Check(file, std::fwrite(line.text.data(), 1, line.text.size(), file) == line.text.size() &&
                        std::fputc('\n', file) != EOF);
        unflushed = file;
    }
    if (unflushed)
        Check(unflushed, std::fflush(unflushed) == 0);
}

// A reader of standard output that has gone (`serve | head -n 1`) is told
// of once; serving goes on without printing. Standard error failing has
// nowhere to be told.
void Output::Check(std::FILE* file, bool written)
{
    if (written || file != stdout || m_outFailed)
        return;
    const std::string reason = std::generic_category().message(errno);
    m_outFailed = true;
    const std::string report = ErrorLine("cannot write to standard output: " + reason) + '\n';
    std::fputs(report.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace demo
