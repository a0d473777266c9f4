// qorm_demo: a host of the socket-port configuration exchange over TCP on
// 127.0.0.1. It asks with a request and answers with a response, each a
// message of UTF-8 lines ending in CR LF.
//
//   qorm_demo [ACTION [PARAMETER...]]              both sides in this process
//   qorm_demo serve [--port N] [OPTION...]         answers any peer
//   qorm_demo send --port N ACTION [PARAMETER...]  asks a server once
//
// This file is the library's part: building the messages, feeding them the
// lines that arrive and reading them. Transport.h carries the lines, and
// Output.h prints, on a thread of its own.

#include "Output.h"
#include "Transport.h"
#include "Utf8.h"

#include <qorm/SocketPortConfigRequest.h>
#include <qorm/SocketPortConfigResponse.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifndef _WIN32
#  include <csignal> // SIGPIPE; Windows has none
#endif

namespace {

using qorm::SocketPortConfigRequest;
using qorm::SocketPortConfigResponse;
using Lines = std::vector<std::wstring>;
using Next = demo::Conversation::Next;

// What a side allows the messages it receives. serve takes each from its
// options; send (bar its timeout) and the exchange in this process keep
// to the defaults, and so must serve's responses.
struct Bounds {
    std::chrono::seconds timeout{10};
    std::optional<std::chrono::seconds> idle; // the timeout unless given
    std::chrono::seconds life{60};
    std::size_t maxItems = 65536;
    std::size_t maxBytes = std::size_t{16} << 20;
    std::size_t maxHeldBytes = std::size_t{32} << 20;

    demo::Limits Limits() const
    {
        return {timeout, idle.value_or(timeout), life, maxBytes, maxHeldBytes};
    }
};

constexpr std::size_t kDefaultMaxConnections = 64;

// ---------------------------------------------------------------- Text

// A receiver refuses a blank line in every state: a blank action would let
// the count line pass for the action, a blank parameter would leave the
// request waiting for one more. A fresh request tells blank as the peer will.
bool IsBlank(const std::wstring& text)
{
    return !SocketPortConfigRequest().OnDataLineReady(text);
}

std::wstring Widen(const std::string& ascii)
{
    return {ascii.begin(), ascii.end()};
}

// ---------------------------------------------------------------- Shown text

// What a request's or response's debug text shows of it: a line for the
// operator, which must be cheap to make and to print and must not deceive.
// A peer's text must not act on the terminal: the controls (C0, DEL, C1)
// could set its title or clear it, and a CR overwrite what was printed.
// Nor may it hide or fake what is shown: the format characters can be
// invisible (`port=50\u200b20` would look like `port=5020`) or reorder the
// line, and a line or paragraph separator splits it for whoever reads the
// log by lines. These are printed as escapes, `\x1b`, `\u202e` or
// `\U000e0041`, and a backslash doubled, so that a peer cannot forge one.

// Characters of the debug text shown before the cut.
constexpr std::size_t kShownCharacters = 1024;

struct CodePointRange {
    char32_t first;
    char32_t last;
};

// The controls (Cc), the format characters (Cf) and the separators (Zl,
// Zp) of Unicode 15.1, sorted.
constexpr CodePointRange kEscaped[] = {
    {0x0000, 0x001f},   {0x007f, 0x009f},   {0x00ad, 0x00ad},   {0x0600, 0x0605},
    {0x061c, 0x061c},   {0x06dd, 0x06dd},   {0x070f, 0x070f},   {0x0890, 0x0891},
    {0x08e2, 0x08e2},   {0x180e, 0x180e},   {0x200b, 0x200f},   {0x2028, 0x202e},
    {0x2060, 0x2064},   {0x2066, 0x206f},   {0xfeff, 0xfeff},   {0xfff9, 0xfffb},
    {0x110bd, 0x110bd}, {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3},
    {0x1d173, 0x1d17a}, {0xe0001, 0xe0001}, {0xe0020, 0xe007f},
};

bool IsEscaped(char32_t c)
{
    const auto* after = std::upper_bound(
        std::begin(kEscaped), std::end(kEscaped), c,
        [](char32_t code, const CodePointRange& range) { return code < range.first; });
    return after != std::begin(kEscaped) && c <= std::prev(after)->last;
}

// The code point at `text[at]`, which on Windows may be a surrogate pair;
// moves `at` past it.
char32_t TakeCodePoint(std::wstring_view text, std::size_t& at)
{
    const auto unit = static_cast<char32_t>(text[at++]);
    if constexpr (sizeof(wchar_t) == 2) {
        if (unit >= 0xd800 && unit <= 0xdbff && at < text.size()) {
            const auto low = static_cast<char32_t>(text[at]);
            if (low >= 0xdc00 && low <= 0xdfff) {
                ++at;
                return 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
            }
        }
    }
    return unit;
}

std::size_t CountCodePoints(std::wstring_view text)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count)
        TakeCodePoint(text, at);
    return count;
}

void AppendEscape(char32_t c, std::string& shown)
{
    const auto [letter, digits] = c <= 0xff     ? std::pair('x', 2)
                                  : c <= 0xffff ? std::pair('u', 4)
                                                : std::pair('U', 8);
    shown += '\\';
    shown += letter;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        shown += "0123456789abcdef"[(c >> shift) & 0xf];
}

// Tells a `|` that an item holds from the separators of the debug text,
// which ends with " | " and the item for each item: the items' places
// follow from their lengths, counted from the end, whatever the labels
// before them say. So items `a | b`, `c` cannot show as `a`, `b | c`.
class ItemBars {
public:
    ItemBars(std::wstring_view text, const Lines& items) : m_items(items), m_bar(text.size())
    {
        for (const std::wstring& item : items)
            m_bar -= kSeparator.size() + item.size();
        ++m_bar; // the separator's bar, after its space
    }

    // For the positions of the text's bars, in increasing order.
    bool InItem(std::size_t position)
    {
        if (m_items.empty() || position < m_bar)
            return false;
        while (m_next + 1 < m_items.size() && NextBar() <= position) {
            m_bar = NextBar();
            ++m_next;
        }
        return position != m_bar;
    }

private:
    static constexpr std::wstring_view kSeparator = L" | ";

    std::size_t NextBar() const { return m_bar + m_items[m_next].size() + kSeparator.size(); }

    const Lines& m_items;
    std::size_t m_next = 0; // the item after the bar at m_bar
    std::size_t m_bar;
};

// The debug text as printed: escaped, and cut after kShownCharacters
// characters, never within a surrogate pair or an escape. What is left
// out is counted after a single backslash, which peer text, its
// backslashes doubled, cannot bring.
std::string Shown(std::wstring_view text, const Lines& items)
{
    std::string shown;
    ItemBars bars(text, items);
    std::size_t at = 0;
    for (std::size_t count = 0; at < text.size() && count < kShownCharacters; ++count) {
        const std::size_t position = at;
        const char32_t c = TakeCodePoint(text, at);
        if (c == U'\\')
            shown += "\\\\";
        else if (IsEscaped(c) || (c == U'|' && bars.InItem(position)))
            AppendEscape(c, shown);
        else
            utf8::append(c, std::back_inserter(shown));
    }
    if (at < text.size())
        shown += "\\...[" + std::to_string(CountCodePoints(text.substr(at))) + " more]";
    return shown;
}

// ---------------------------------------------------------------- Messages

const Lines& Items(const SocketPortConfigRequest& request)
{
    return request.GetParameters();
}

const Lines& Items(const SocketPortConfigResponse& response)
{
    return response.GetResults();
}

std::string NameOf(const SocketPortConfigRequest& /*request*/)
{
    return "request";
}

std::string NameOf(const SocketPortConfigResponse& /*response*/)
{
    return "response";
}

template <typename Message> Lines LinesOf(const Message& message)
{
    Lines lines;
    if (!message.GetDataLines(lines))
        throw std::logic_error("an incomplete " + NameOf(message) + " cannot be sent");
    return lines;
}

// Appends a line as it goes on the wire, UTF-8 and CR LF; returns its
// length without the CR LF.
std::size_t AppendLine(const std::wstring& line, std::string& bytes)
{
    const std::size_t begin = bytes.size();
    demo::WriteUtf8(line, std::back_inserter(bytes));
    const std::size_t length = bytes.size() - begin;
    bytes += "\r\n";
    return length;
}

std::string WireBytes(const Lines& lines)
{
    std::string bytes;
    for (const std::wstring& line : lines)
        AppendLine(line, bytes);
    return bytes;
}

std::string ErrorReply(const std::string& fault)
{
    return WireBytes(LinesOf(SocketPortConfigResponse(L"ERROR", {Widen(fault)})));
}

// A message being received, fed the lines that arrive.
template <typename Message> class Receiving {
public:
    enum class Progress { more, complete, refused };

    // Refused: a line that is not blank and that the message would not
    // take, which before it is complete can only be a count line that is no
    // whole decimal number. What follows it cannot be read as the peer
    // meant it.
    Progress Take(const std::wstring& line, std::size_t maxItems)
    {
        if (!m_message.OnDataLineReady(line))
            return IsBlank(line) ? Progress::more : Progress::refused;
        m_begun = true;
        if (Items(m_message).size() > maxItems)
            throw demo::RefusedMessage("the " + NameOf(m_message) + " holds more than " +
                                       std::to_string(maxItems) + " items");
        return m_message.IsDataFinished() ? Progress::complete : Progress::more;
    }

    // A stream that ends before the message has taken a line ends between
    // two messages.
    bool Begun() const { return m_begun; }

    const Message& Get() const { return m_message; }

private:
    Message m_message;
    bool m_begun = false;
};

std::runtime_error ClosedBeforeComplete(const std::string& message)
{
    return std::runtime_error("connection closed before the " + message + " was complete");
}

std::string RefusedCountLine(const std::string& message)
{
    return "the " + message + "'s count line is not a whole decimal number";
}

// Lets go of the request as soon as the results hold what they need of it:
// with each of the library's copies dropped before the next is made, no
// more than two copies of the items are alive at once.
SocketPortConfigResponse ResponseTo(Receiving<SocketPortConfigRequest>& received)
{
    Lines results;
    results.reserve(received.Get().GetParameters().size());
    for (const std::wstring& parameter : received.Get().GetParameters())
        results.push_back(L"applied " + parameter);
    received = {};
    return SocketPortConfigResponse(L"OK", results);
}

// The response on the wire, kept to the bounds its receiver puts on a
// message, as the request was: otherwise an ERROR in its place.
std::string ReplyBytes(const Lines& lines, std::size_t maxBytes)
{
    std::string bytes;
    for (const std::wstring& line : lines)
        if (AppendLine(line, bytes) > demo::kMaxLineBytes || bytes.size() > maxBytes)
            return ErrorReply("the response would hold a line longer than " +
                              std::to_string(demo::kMaxLineBytes) + " bytes or be longer than " +
                              std::to_string(maxBytes) + " bytes");
    return bytes;
}

template <typename Message> void Print(demo::Output& output, const Message& message)
{
    output.Print(demo::Stream::out, Shown(message.GetStringForDebug(), Items(message)));
}

// Prints each request that arrives and answers it, until the peer ends the
// connection.
class Answering : public demo::Conversation {
public:
    Answering(const Bounds& bounds, demo::Output& output) : m_bounds(bounds), m_output(output) {}

    Next TakeLine(const std::wstring& line, std::string& reply) override
    {
        const auto progress = m_request.Take(line, m_bounds.maxItems);
        if (progress == Progress::refused)
            throw demo::RefusedMessage(RefusedCountLine("request"));
        if (progress == Progress::more)
            return Next::moreLines;
        Print(m_output, m_request.Get());
        const Lines lines = LinesOf(ResponseTo(m_request)); // the response is gone after this
        reply = ReplyBytes(lines, m_bounds.maxBytes);
        return Next::nextMessage;
    }

    void TakeEnd() override
    {
        if (m_request.Begun())
            throw ClosedBeforeComplete("request");
    }

    std::string Refusal(const std::string& fault) const override { return ErrorReply(fault); }

private:
    using Progress = Receiving<SocketPortConfigRequest>::Progress;

    Bounds m_bounds;
    demo::Output& m_output;
    Receiving<SocketPortConfigRequest> m_request;
};

// Prints the response to the request sent.
class Asking : public demo::Conversation {
public:
    explicit Asking(demo::Output& output) : m_output(output) {}

    Next TakeLine(const std::wstring& line, std::string& /*reply*/) override
    {
        const auto progress = m_response.Take(line, Bounds().maxItems);
        if (progress == Progress::refused)
            throw std::runtime_error(RefusedCountLine("response"));
        if (progress == Progress::more)
            return Next::moreLines;
        Print(m_output, m_response.Get());
        return Next::end;
    }

    void TakeEnd() override { throw ClosedBeforeComplete("response"); }

    // A server is told nothing: the request is all it gets.
    std::string Refusal(const std::string& /*fault*/) const override { return {}; }

private:
    using Progress = Receiving<SocketPortConfigResponse>::Progress;

    demo::Output& m_output;
    Receiving<SocketPortConfigResponse> m_response;
};

// ---------------------------------------------------------------- Commands

// For what goes wrong before serving begins or after the exchange has
// ended, when nothing else is printing.
void ReportError(const std::string& message)
{
    std::cerr << demo::ErrorLine(message) << std::endl;
}

[[noreturn]] void Serve(std::uint16_t port, std::size_t maxConnections, const Bounds& bounds)
{
    demo::Output output;
    demo::Server server(port, maxConnections, bounds.Limits(),
                        [&output](const std::string& message) { output.Report(message); });
    output.Print(demo::Stream::out, "listening on 127.0.0.1:" + std::to_string(server.Port()));
    server.Run([bounds, &output] { return std::make_unique<Answering>(bounds, output); });
}

void Send(std::uint16_t port, const Bounds& bounds, const SocketPortConfigRequest& request)
{
    demo::Output output;
    demo::Ask(port, bounds.Limits(), WireBytes(LinesOf(request)), std::make_unique<Asking>(output));
}

void ExchangeInProcess(const SocketPortConfigRequest& request)
{
    const Bounds bounds;
    demo::Output output;
    demo::AskInProcess(bounds.Limits(), WireBytes(LinesOf(request)),
                       std::make_unique<Asking>(output),
                       std::make_unique<Answering>(bounds, output));
}

// ---------------------------------------------------------------- Command line

// A mistake in how the program is called, answered with the usage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An option that takes a number, and the commands that take the option.
struct NumberOption {
    std::string_view name;
    unsigned long long least;
    unsigned long long most;
    bool forSend; // every one is for serve
};

constexpr NumberOption kNumberOptions[] = {
    {"--port", 0, 65535, true},
    {"--timeout", 1, INT_MAX, true},
    {"--idle", 1, INT_MAX, false},
    {"--max-life", 1, INT_MAX, false},
    {"--max-connections", 1, INT_MAX, false},
    {"--max-items", 0, INT_MAX, false},
    {"--max-bytes", 1, SIZE_MAX, false},
    {"--max-held-bytes", 1, SIZE_MAX, false},
};

void PrintUsage(std::ostream& out)
{
    const Bounds defaults;
    out << "usage: qorm_demo [ACTION [PARAMETER...]]\n"
           "       qorm_demo serve [--port N] [--timeout SECONDS] [--idle SECONDS]\n"
           "                       [--max-life SECONDS] [--max-connections N]\n"
           "                       [--max-items N] [--max-bytes N] [--max-held-bytes N]\n"
           "       qorm_demo send --port N [--timeout SECONDS] ACTION [PARAMETER...]\n"
           "       qorm_demo --help\n"
           "\n"
           "Exchanges a request (an action and its parameters) and its response over\n"
           "TCP on 127.0.0.1, as UTF-8 lines ending in CR LF.\n"
           "\n"
           "  (none)  Both sides in this process, each printing the message it\n"
           "          receives. Without ACTION: configure port=5020 protocol=tcp\n"
           "  serve   Answers the requests of many peers at once until interrupted,\n"
           "          printing each. Port 0, the default, picks a free port; the\n"
           "          first line printed tells which.\n"
           "  send    Sends one request to the server on port N and prints the\n"
           "          response.\n"
           "\n"
           "Options come before ACTION.\n"
           "  --timeout SECONDS    a message must arrive whole within this time from\n"
           "                       its first byte, and the peer must take one sent\n"
           "                       within it (default "
        << defaults.timeout.count()
        << ")\n"
           "  --idle SECONDS       a peer's next request must begin within this time\n"
           "                       (default: the --timeout)\n"
           "  --max-life SECONDS   a connection ends after this time, once the\n"
           "                       replies owed are sent (default "
        << defaults.life.count()
        << ")\n"
           "  --max-connections N  peers served at once; one more is answered ERROR\n"
           "                       (default "
        << kDefaultMaxConnections
        << ")\n"
           "  --max-items N        items in a request (default "
        << defaults.maxItems
        << ")\n"
           "  --max-bytes N        bytes in a request, line ends included (default\n"
           "                       "
        << defaults.maxBytes
        << ")\n"
           "  --max-held-bytes N   bytes of the requests of all peers together that\n"
           "                       are not yet answered; one more is answered ERROR\n"
           "                       (default "
        << defaults.maxHeldBytes
        << ")\n"
           "\n"
           "A line received holds "
        << demo::kMaxLineBytes
        << " bytes at most. A request that passes a bound,\n"
           "holds a line that is not UTF-8 or a count line that is no whole decimal\n"
           "number is answered ERROR with the reason, after the replies to the\n"
           "requests before it, and the connection closed; serve says why on\n"
           "standard error. A response that would pass the bounds of a request is an\n"
           "ERROR instead.\n"
           "\n"
           "Printed text shows controls (C0, DEL, C1), format characters (such as\n"
           "U+200B or U+202E), the line and paragraph separators and a | within an\n"
           "item escaped, as \\x1b, \\u202e or \\U000e0001, and a backslash doubled.\n"
           "A message's text is cut after "
        << kShownCharacters
        << " characters, with \\...[N more] for the\n"
           "rest. What goes on the wire is unchanged.\n";
}

bool IsOption(const std::string& argument)
{
    return !argument.empty() && argument.front() == '-';
}

unsigned long long ParseNumber(const NumberOption& option, const std::string& text)
{
    unsigned long long number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || stop != end || number < option.least || number > option.most)
        throw UsageError(std::string(option.name) + " takes a number from " +
                         std::to_string(option.least) + " to " + std::to_string(option.most) +
                         ", not '" + text + "'");
    return number;
}

const NumberOption* FindNumberOption(const std::string& name)
{
    for (const NumberOption& option : kNumberOptions)
        if (option.name == name)
            return &option;
    return nullptr;
}

struct Options {
    bool help = false;
    std::vector<std::pair<const NumberOption*, unsigned long long>> numbers; // as given

    std::optional<unsigned long long> Number(std::string_view name) const
    {
        std::optional<unsigned long long> number;
        for (const auto& [option, value] : numbers)
            if (option->name == name)
                number = value;
        return number;
    }
};

// Reads the options from `arguments[next]` on and moves `next` past them.
Options TakeOptions(const std::vector<std::string>& arguments, std::size_t& next)
{
    Options options;
    while (next < arguments.size() && IsOption(arguments[next])) {
        const std::string& name = arguments[next++];
        if (name == "--help") {
            options.help = true;
            continue;
        }
        const NumberOption* option = FindNumberOption(name);
        if (!option)
            throw UsageError("unknown option '" + name + "'");
        if (next == arguments.size())
            throw UsageError(name + " needs a number");
        options.numbers.emplace_back(option, ParseNumber(*option, arguments[next++]));
    }
    return options;
}

void CheckOptionsGoWith(const Options& options, const std::string& command)
{
    for (const auto& [option, value] : options.numbers)
        if (command.empty() || (command == "send" && !option->forSend))
            throw UsageError(std::string(option->name) + " goes with " +
                             (option->forSend ? "serve or send" : "serve"));
}

std::chrono::seconds Seconds(unsigned long long number)
{
    return std::chrono::seconds(static_cast<long long>(number));
}

Bounds BoundsFrom(const Options& options)
{
    Bounds bounds;
    if (const auto timeout = options.Number("--timeout"))
        bounds.timeout = Seconds(*timeout);
    if (const auto idle = options.Number("--idle"))
        bounds.idle = Seconds(*idle);
    if (const auto life = options.Number("--max-life"))
        bounds.life = Seconds(*life);
    bounds.maxItems = options.Number("--max-items").value_or(bounds.maxItems);
    bounds.maxBytes = options.Number("--max-bytes").value_or(bounds.maxBytes);
    bounds.maxHeldBytes = options.Number("--max-held-bytes").value_or(bounds.maxHeldBytes);
    return bounds;
}

// `index` counts from 0 after the program's name; messages count as a shell
// does, from 1.
std::wstring DecodeArgument(const std::vector<std::string>& arguments, std::size_t index)
{
    const std::string position = std::to_string(index + 1);
    std::optional<std::wstring> text = demo::DecodeUtf8(arguments[index]);
    if (!text)
        throw std::runtime_error("argument " + position + " is not valid UTF-8");
    // A line feed would cut the text into two lines on the wire.
    if (text->find(L'\n') != std::wstring::npos)
        throw std::runtime_error("argument " + position + " holds a line feed");
    return *text;
}

// ACTION [PARAMETER...] from `arguments[first]` on, refused before anything
// is sent when the peer could not receive it as it is.
SocketPortConfigRequest RequestFrom(const std::vector<std::string>& arguments, std::size_t first)
{
    const std::wstring action = DecodeArgument(arguments, first);
    if (IsBlank(action))
        throw std::runtime_error("the action must not be blank");
    Lines parameters;
    for (std::size_t i = first + 1; i < arguments.size(); ++i) {
        parameters.push_back(DecodeArgument(arguments, i));
        if (IsBlank(parameters.back()))
            throw std::runtime_error("parameter " + std::to_string(parameters.size()) +
                                     " must not be blank");
    }
    return SocketPortConfigRequest(action, parameters);
}

SocketPortConfigRequest DefaultRequest()
{
    return SocketPortConfigRequest(L"configure", {L"port=5020", L"protocol=tcp"});
}

int Run(const std::vector<std::string>& arguments)
{
    std::size_t next = 0;
    const bool commandGiven =
        !arguments.empty() && (arguments.front() == "serve" || arguments.front() == "send");
    const std::string command = commandGiven ? arguments[next++] : "";
    const Options options = TakeOptions(arguments, next);
    if (options.help) {
        PrintUsage(std::cout);
        return 0;
    }
    CheckOptionsGoWith(options, command);
    const bool actionGiven = next < arguments.size();
    const std::optional<unsigned long long> port = options.Number("--port");
    if (command == "serve") {
        if (actionGiven)
            throw UsageError("serve takes no argument '" + arguments[next] + "'");
        Serve(static_cast<std::uint16_t>(port.value_or(0)),
              options.Number("--max-connections").value_or(kDefaultMaxConnections),
              BoundsFrom(options));
    }
    if (command == "send") {
        if (!port)
            throw UsageError("send needs --port");
        if (!actionGiven)
            throw UsageError("send needs an action");
        Send(static_cast<std::uint16_t>(*port), BoundsFrom(options), RequestFrom(arguments, next));
        return 0;
    }
    ExchangeInProcess(actionGiven ? RequestFrom(arguments, next) : DefaultRequest());
    return 0;
}

int RunReportingErrors(const std::function<std::vector<std::string>()>& readArguments)
{
    try {
        return Run(readArguments());
    } catch (const UsageError& e) {
        std::cerr << demo::ErrorLine(e.what()) << '\n';
        PrintUsage(std::cerr);
        return 2;
    } catch (const std::exception& e) {
        ReportError(e.what());
        return 1;
    }
}

#ifdef _WIN32
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        try {
            arguments.push_back(demo::EncodeUtf8(argv[i]));
        } catch (const utf8::exception&) {
            throw std::runtime_error("argument " + std::to_string(i) + " is not valid UTF-16");
        }
    }
    return arguments;
}
#endif

} // namespace

#ifdef _WIN32
// Windows hands a program its command line as UTF-16 through wmain, the
// entry point under Visual C++ and, with -municode, under mingw-w64.
int wmain(int argc, wchar_t** argv)
{
    return RunReportingErrors([argc, argv] { return Utf8Arguments(argc, argv); });
}
#else
int main(int argc, char** argv)
{
    // A reader that closes standard output must not end a server that
    // still has peers; the write fails instead, and is reported.
    std::signal(SIGPIPE, SIG_IGN);
    return RunReportingErrors(
        [argc, argv] { return std::vector<std::string>(argv + 1, argv + argc); });
}
#endif
