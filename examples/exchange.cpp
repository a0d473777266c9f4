// qorm_demo: a host of the socket-port configuration exchange over TCP on
// 127.0.0.1. It asks with a request and answers with a response, each a
// message of UTF-8 lines ending in CR LF.
//
//   qorm_demo [ACTION [PARAMETER...]]              both sides in this process
//   qorm_demo serve [--port N]                     answers any peer
//   qorm_demo send --port N ACTION [PARAMETER...]  asks a server once
//
// This file is the library's part: building the messages, feeding them the
// lines that arrive and reading them. Transport.h carries the lines.

#include "Transport.h"
#include "Utf8.h"

#include <qorm/SocketPortConfigRequest.h>
#include <qorm/SocketPortConfigResponse.h>

#include <charconv>
#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using qorm::SocketPortConfigRequest;
using qorm::SocketPortConfigResponse;
using Lines = std::vector<std::wstring>;

// ---------------------------------------------------------------- Messages

template <typename Message>
void SendMessage(demo::LineConnection& connection, const Message& message, const std::string& name)
{
    Lines lines;
    if (!message.GetDataLines(lines))
        throw std::logic_error("an incomplete " + name + " cannot be sent");
    connection.WriteLines(lines, name);
}

std::runtime_error ClosedBeforeComplete(const std::string& name)
{
    return std::runtime_error("connection closed before the " + name + " was complete");
}

// Feeds a fresh message the lines that arrive until it is complete. Nothing
// when the peer ends the connection before the message has taken a line:
// that is how a connection ends between two messages.
template <typename Message>
std::optional<Message> ReceiveMessage(demo::LineConnection& connection, const std::string& name)
{
    Message message;
    bool begun = false;
    while (!message.IsDataFinished()) {
        const std::optional<std::wstring> line = connection.ReadLine(name);
        if (!line) {
            if (begun)
                throw ClosedBeforeComplete(name);
            return std::nullopt;
        }
        // A refused line (a blank one, say) is no error: the message just
        // waits for more.
        begun = message.OnDataLineReady(*line) || begun;
    }
    return message;
}

SocketPortConfigResponse ResponseTo(const SocketPortConfigRequest& request)
{
    Lines results;
    for (const std::wstring& parameter : request.GetParameters())
        results.push_back(L"applied " + parameter);
    return SocketPortConfigResponse(L"OK", results);
}

// Flushed at once: whoever reads a server's output reads it while it runs.
void PrintLine(const std::wstring& text)
{
    std::cout << demo::EncodeUtf8(text) << std::endl;
}

// Until the peer ends the connection, which may carry any number of requests.
void AnswerRequests(demo::LineConnection& connection)
{
    while (const auto request = ReceiveMessage<SocketPortConfigRequest>(connection, "request")) {
        PrintLine(request->GetStringForDebug());
        SendMessage(connection, ResponseTo(*request), "response");
    }
}

// Shutting down the sending side lets the peer tell a request cut short
// (the stream ends) from one still on its way, and end the connection once
// it has answered.
SocketPortConfigResponse Ask(demo::LineConnection& connection,
                             const SocketPortConfigRequest& request)
{
    SendMessage(connection, request, "request");
    connection.ShutdownSending();
    const auto response = ReceiveMessage<SocketPortConfigResponse>(connection, "response");
    if (!response)
        throw ClosedBeforeComplete("response");
    return *response;
}

// ---------------------------------------------------------------- Commands

void ReportError(const std::string& message)
{
    std::cerr << "qorm_demo: error: " << message << std::endl;
}

// A peer that fails is reported and dropped; the next one is served.
[[noreturn]] void Serve(std::uint16_t port)
{
    demo::Listener listener(port);
    std::cout << "listening on 127.0.0.1:" << listener.Port() << std::endl;
    for (;;) {
        demo::LineConnection connection = demo::LineConnection::AcceptFrom(listener);
        try {
            AnswerRequests(connection);
        } catch (const std::exception& e) {
            ReportError(e.what());
        }
    }
}

void Send(std::uint16_t port, const SocketPortConfigRequest& request)
{
    demo::LineConnection connection = demo::LineConnection::ConnectTo(port);
    PrintLine(Ask(connection, request).GetStringForDebug());
}

// Keeps the first error only. A side records its error while it still holds
// its connection, so the failure it causes in the peer (end of stream,
// broken pipe) can only come later and is dropped.
class FirstError {
public:
    void Record(const std::string& message)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_message)
            m_message = message;
    }

    std::optional<std::string> Message() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_message;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<std::string> m_message;
};

// The connections are taken by value so that they close only after the
// catch has run.
void AnsweringSide(demo::LineConnection connection, FirstError& error)
{
    try {
        AnswerRequests(connection);
    } catch (const std::exception& e) {
        error.Record(e.what());
    }
}

void AskingSide(demo::LineConnection connection, const SocketPortConfigRequest& request,
                FirstError& error)
{
    try {
        PrintLine(Ask(connection, request).GetStringForDebug());
    } catch (const std::exception& e) {
        error.Record(e.what());
    }
}

// The system completes a loopback connection to a listening socket without
// waiting for accept, so one thread can open both ends; a side that fails
// later then only ever waits on a peer that is already running.
void ExchangeInProcess(const SocketPortConfigRequest& request)
{
    demo::Listener listener(0);
    demo::LineConnection asking = demo::LineConnection::ConnectTo(listener.Port());
    FirstError error;
    std::thread answering(AnsweringSide, demo::LineConnection::AcceptFrom(listener),
                          std::ref(error));
    AskingSide(std::move(asking), request, error);
    answering.join();
    if (const std::optional<std::string> message = error.Message())
        throw std::runtime_error(*message);
}

// ---------------------------------------------------------------- Command line

// A mistake in how the program is called, answered with the usage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void PrintUsage(std::ostream& out)
{
    out << "usage: qorm_demo [ACTION [PARAMETER...]]\n"
           "       qorm_demo serve [--port N]\n"
           "       qorm_demo send --port N ACTION [PARAMETER...]\n"
           "       qorm_demo --help\n"
           "\n"
           "Exchanges a request (an action and its parameters) and its response over\n"
           "TCP on 127.0.0.1, as UTF-8 lines ending in CR LF.\n"
           "\n"
           "  (none)  Both sides in this process, each printing the message it\n"
           "          receives. Without ACTION: configure port=5020 protocol=tcp\n"
           "  serve   Answers the requests of one connection after another until\n"
           "          interrupted, printing each. Port 0, the default, picks a free\n"
           "          port; the first line printed tells which.\n"
           "  send    Sends one request to the server on port N and prints the\n"
           "          response.\n"
           "\n"
           "Options come before ACTION. A line received holds "
        << demo::kMaxLineBytes << " bytes at most,\nand a peer that keeps the other side waiting "
        << demo::kPeerTimeout.count() << " seconds is dropped.\n";
}

bool IsOption(const std::string& argument)
{
    return !argument.empty() && argument.front() == '-';
}

std::uint16_t ParsePort(const std::string& text)
{
    std::uint16_t port = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, port);
    if (error != std::errc() || stop != end)
        throw UsageError("--port takes a number from 0 to 65535, not '" + text + "'");
    return port;
}

struct Options {
    bool help = false;
    std::optional<std::uint16_t> port;
};

// Reads the options from `arguments[next]` on and moves `next` past them.
Options TakeOptions(const std::vector<std::string>& arguments, std::size_t& next)
{
    Options options;
    while (next < arguments.size() && IsOption(arguments[next])) {
        const std::string& option = arguments[next++];
        if (option == "--help") {
            options.help = true;
        } else if (option == "--port") {
            if (next == arguments.size())
                throw UsageError("--port needs a number");
            options.port = ParsePort(arguments[next++]);
        } else {
            throw UsageError("unknown option '" + option + "'");
        }
    }
    return options;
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

// A receiver refuses a blank line in every state: a blank action would let
// the count line pass for the action, a blank parameter would leave the
// request waiting for one more. A fresh request tells blank as the peer will.
bool IsBlank(const std::wstring& text)
{
    return !SocketPortConfigRequest().OnDataLineReady(text);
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
    const bool actionGiven = next < arguments.size();
    if (command == "serve") {
        if (actionGiven)
            throw UsageError("serve takes no argument '" + arguments[next] + "'");
        Serve(options.port.value_or(0));
    }
    if (command == "send") {
        if (!options.port)
            throw UsageError("send needs --port");
        if (!actionGiven)
            throw UsageError("send needs an action");
        Send(*options.port, RequestFrom(arguments, next));
        return 0;
    }
    if (options.port)
        throw UsageError("--port goes with serve or send");
    ExchangeInProcess(actionGiven ? RequestFrom(arguments, next) : DefaultRequest());
    return 0;
}

int RunReportingErrors(const std::function<std::vector<std::string>()>& readArguments)
{
    try {
        return Run(readArguments());
    } catch (const UsageError& e) {
        std::cerr << "qorm_demo: error: " << e.what() << '\n';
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
    return RunReportingErrors(
        [argc, argv] { return std::vector<std::string>(argv + 1, argv + argc); });
}
#endif
