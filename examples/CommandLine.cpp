// qorm_demo's command line: which of the exchanges of UsingTheLibrary.h
// to run, and within which bounds. kOptions is the one home of each
// option, its default and its meaning; the usage that --help prints is
// made from it.

#include "Output.h"
#include "ShownText.h"
#include "Transport.h"
#include "UsingTheLibrary.h"
#include "Utf8.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifndef _WIN32
#  include <csignal> // SIGPIPE; Windows has none
#endif

namespace {

// A mistake in how the program is called, answered with the usage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// send's exit code for a response that refuses the request, which a
// script can tell from a failure to get any (1) and from a mistake in how
// it called the program (2).
constexpr int kRefusedExit = 3;

// An option, which takes a number, and the commands that take it.
struct Option {
    std::string_view name;
    std::string_view argument; // what the usage calls its number
    unsigned long long least;
    unsigned long long most;
    unsigned long long byDefault;
    std::string_view sameAs; // the option whose value it takes when not given, if any
    bool forSend;            // every one is for serve
    bool sendNeedsIt;
    std::string_view meaning;
};

constexpr Option kOptions[] = {
    {"--port", "N", 0, 65535, 0, "", true, true,
     "the port of the server that send asks, which it needs; the port serve "
     "listens on, where 0 picks a free one that the first line printed tells"},
    {"--timeout", "SECONDS", 1, INT_MAX, 10, "", true, false,
     "a message must arrive whole within this time from its first byte, and the peer "
     "must take one sent within it; send must also connect, and its response "
     "begin, within it"},
    {"--idle", "SECONDS", 1, INT_MAX, 0, "--timeout", false, false,
     "a peer's next request must begin within this time"},
    {"--max-life", "SECONDS", 1, INT_MAX, 60, "", false, false,
     "a connection ends after this time, once the replies owed are sent"},
    {"--max-connections", "N", 1, INT_MAX, 64, "", false, false,
     "peers served at once; one more takes the slot of the one that has waited "
     "longest for its next request, or is answered ERROR when none waits"},
    {"--max-items", "N", 0, INT_MAX, 65536, "", false, false, "items in a request"},
    {"--max-bytes", "N", 1, SIZE_MAX, 16ULL << 20, "", false, false,
     "bytes in a request, line ends included"},
    {"--max-held-bytes", "N", 1, SIZE_MAX, 32ULL << 20, "", false, false,
     "bytes that all peers hold together, of requests not yet answered and of "
     "responses not yet taken; past it the peer that holds the most is answered "
     "ERROR"},
};

// ---------------------------------------------------------------- Usage

// No line of the usage is longer, so that it fits a terminal of 80 columns.
constexpr std::size_t kUsageWidth = 79;
// Where a command's synopsis and an option's meaning begin.
constexpr std::size_t kUsageColumn = 23;

std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Prints `head` and the words after it, broken into lines of kUsageWidth
// at most, each after the first indented to `indent`.
void PrintWrapped(std::ostream& out, std::string head, std::size_t indent,
                  const std::vector<std::string>& words)
{
    std::string line = std::move(head);
    for (const std::string& word : words) {
        if (line.size() > indent && line.size() + 1 + word.size() > kUsageWidth) {
            out << line << '\n';
            line = std::string(indent - 1, ' ');
        }
        line += ' ' + word;
    }
    out << line << '\n';
}

std::string Synopsis(const Option& option, bool needed)
{
    const std::string text = std::string(option.name) + ' ' + std::string(option.argument);
    return needed ? text : '[' + text + ']';
}

void PrintSynopsis(std::ostream& out)
{
    std::vector<std::string> serve;
    std::vector<std::string> send;
    for (const Option& option : kOptions) {
        serve.push_back(Synopsis(option, false));
        if (option.forSend)
            send.push_back(Synopsis(option, option.sendNeedsIt));
    }
    send.insert(send.end(), {"ACTION", "[PARAMETER...]"});
    out << "usage: qorm_demo [ACTION [PARAMETER...]]\n";
    PrintWrapped(out, "       qorm_demo serve", kUsageColumn, serve);
    PrintWrapped(out, "       qorm_demo send", kUsageColumn, send);
    out << "       qorm_demo --help\n";
}

// The default is one word, so that the number stays beside its label.
std::string DefaultText(const Option& option)
{
    return option.sameAs.empty() ? "(default " + std::to_string(option.byDefault) + ')'
                                 : "(default: the " + std::string(option.sameAs) + ')';
}

void PrintOptions(std::ostream& out)
{
    out << "Options come before ACTION.\n";
    for (const Option& option : kOptions) {
        std::string head = "  " + std::string(option.name) + ' ' + std::string(option.argument);
        head.resize(std::max(head.size(), kUsageColumn - 1), ' ');
        std::vector<std::string> words = Words(option.meaning);
        words.push_back(DefaultText(option));
        PrintWrapped(out, head, kUsageColumn, words);
    }
}

void PrintUsage(std::ostream& out)
{
    PrintSynopsis(out);
    out << "\n"
           "Exchanges a request (an action and its parameters) and its response over\n"
           "TCP on 127.0.0.1, as UTF-8 lines ending in CR LF.\n"
           "\n"
           "  (none)  Both sides in this process, each printing the message it\n"
           "          receives. Without ACTION: "
        << demo::ArgumentsOf(demo::DefaultRequest())
        << "\n"
           "  serve   Answers the requests of many peers at once, printing each,\n"
           "          until SIGINT or SIGTERM: then it sends the responses it owes\n"
           "          and exits 0.\n"
           "  send    Sends one request to the server on port N and prints the\n"
           "          response. It exits "
        << kRefusedExit
        << " when the response is the server's refusal\n"
           "          (ERROR), 0 for any other response, 1 when it fails and 2 for\n"
           "          a mistake in the command line.\n"
           "\n";
    PrintOptions(out);
    out << "\n"
           "A line received holds "
        << demo::kMaxLineBytes
        << " bytes at most. A request that passes a bound,\n"
           "holds a line that is not UTF-8 or a count line that is no whole decimal\n"
           "number is answered ERROR with the reason, after the replies to the\n"
           "requests before it, and the connection closed; serve says why on\n"
           "standard error. A response that would pass the bounds of a request is an\n"
           "ERROR instead.\n"
           "\n"
           "Printed text shows controls (C0, DEL, C1), format characters and other\n"
           "default-ignorable code points (such as U+200B, U+202E or U+034F), the\n"
           "line and paragraph separators and a | within an item escaped, as \\x1b,\n"
           "\\u202e or \\U000e0001, and a backslash doubled.\n"
           "A message's text is cut after "
        << demo::kShownCharacters
        << " characters, with \\...[N more] for the\n"
           "rest. What goes on the wire is unchanged.\n";
}

// ---------------------------------------------------------------- Options

bool IsOption(const std::string& argument)
{
    return !argument.empty() && argument.front() == '-';
}

unsigned long long ParseNumber(const Option& option, const std::string& text)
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

const Option* FindOption(std::string_view name)
{
    for (const Option& option : kOptions)
        if (option.name == name)
            return &option;
    return nullptr;
}

struct Options {
    bool help = false;
    std::vector<std::pair<const Option*, unsigned long long>> given; // in order

    std::optional<unsigned long long> Given(std::string_view name) const
    {
        std::optional<unsigned long long> number;
        for (const auto& [option, value] : given)
            if (option->name == name)
                number = value;
        return number;
    }

    // As given, or else its default.
    unsigned long long Value(std::string_view name) const
    {
        const Option& option = *FindOption(name);
        if (const auto number = Given(name))
            return *number;
        return option.sameAs.empty() ? option.byDefault : Value(option.sameAs);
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
        const Option* option = FindOption(name);
        if (!option)
            throw UsageError("unknown option '" + name + "'");
        if (next == arguments.size())
            throw UsageError(name + " needs a number");
        options.given.emplace_back(option, ParseNumber(*option, arguments[next++]));
    }
    return options;
}

void CheckOptionsGoWith(const Options& options, const std::string& command)
{
    for (const auto& [option, value] : options.given)
        if (command.empty() || (command == "send" && !option->forSend))
            throw UsageError(std::string(option->name) + " goes with " +
                             (option->forSend ? "serve or send" : "serve"));
    if (command == "send")
        for (const Option& option : kOptions)
            if (option.sendNeedsIt && !options.Given(option.name))
                throw UsageError("send needs " + std::string(option.name));
}

std::chrono::seconds Seconds(unsigned long long number)
{
    return std::chrono::seconds(static_cast<long long>(number));
}

demo::Bounds BoundsFrom(const Options& options)
{
    return {{Seconds(options.Value("--timeout")), Seconds(options.Value("--idle")),
             Seconds(options.Value("--max-life")), options.Value("--max-bytes"),
             options.Value("--max-held-bytes")},
            options.Value("--max-items")};
}

// ---------------------------------------------------------------- Arguments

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

// ACTION [PARAMETER...] from `arguments[first]` on.
qorm::SocketPortConfigRequest RequestFrom(const std::vector<std::string>& arguments,
                                          std::size_t first)
{
    return demo::RequestOf(arguments.size() - first, [&arguments, first](std::size_t i) {
        return DecodeArgument(arguments, first + i);
    });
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
    const auto port = static_cast<std::uint16_t>(options.Value("--port"));
    if (command == "serve") {
        if (actionGiven)
            throw UsageError("serve takes no argument '" + arguments[next] + "'");
        demo::Serve(port, options.Value("--max-connections"), BoundsFrom(options));
        return 0;
    }
    if (command == "send") {
        if (!actionGiven)
            throw UsageError("send needs an action");
        const bool refused = demo::Send(port, BoundsFrom(options), RequestFrom(arguments, next));
        return refused ? kRefusedExit : 0;
    }
    demo::ExchangeInProcess(BoundsFrom(options),
                            actionGiven ? RequestFrom(arguments, next) : demo::DefaultRequest());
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
        // Before serving begins or after the exchange has ended, nothing
        // else is printing.
        std::cerr << demo::ErrorLine(e.what()) << std::endl;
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
