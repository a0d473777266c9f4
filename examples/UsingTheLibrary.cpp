// How a host uses the library, the demo's file to read first: it builds
// the messages, feeds them the lines that arrive, asks whether they are
// complete, reads their fields and prints their debug text. The lines
// travel by Transport.h, what is printed goes through Output.h, and
// CommandLine.cpp reads what the operator asks for.

#include "UsingTheLibrary.h"

#include "Output.h"
#include "ShownText.h"
#include "Utf8.h"

#include <qorm/SocketPortConfigResponse.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace demo {
namespace {

using qorm::SocketPortConfigRequest;
using qorm::SocketPortConfigResponse;
using Lines = std::vector<std::wstring>;
using Next = Conversation::Next;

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
    WriteUtf8(line, std::back_inserter(bytes));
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
            throw RefusedMessage("the " + NameOf(m_message) + " holds more than " +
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
        if (AppendLine(line, bytes) > kMaxLineBytes || bytes.size() > maxBytes)
            return ErrorReply("the response would hold a line longer than " +
                              std::to_string(kMaxLineBytes) + " bytes or be longer than " +
                              std::to_string(maxBytes) + " bytes");
    return bytes;
}

template <typename Message> std::string Shown(const Message& message)
{
    return ShownText(message.GetStringForDebug(), Items(message));
}

template <typename Message> void Print(Output& output, const Message& message)
{
    output.Print(Stream::out, Shown(message));
}

// Prints each request that arrives and answers it, until the peer ends the
// connection.
class Answering : public Conversation {
public:
    Answering(const Bounds& bounds, Output& output) : m_bounds(bounds), m_output(output) {}

    Next TakeLine(const std::wstring& line, std::string& reply) override
    {
        const auto progress = m_request.Take(line, m_bounds.maxItems);
        if (progress == Progress::refused)
            throw RefusedMessage(RefusedCountLine("request"));
        if (progress == Progress::more)
            return Next::moreLines;
        const std::string shown = Shown(m_request.Get());
        const Lines lines = LinesOf(ResponseTo(m_request)); // the response is gone after this
        reply = ReplyBytes(lines, m_bounds.limits.maxBytes);
        // Printed just before its reply goes out, however long that took to make.
        m_output.Print(Stream::out, shown);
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
    Output& m_output;
    Receiving<SocketPortConfigRequest> m_request;
};

// Prints the response to the request sent and, given where, notes whether
// it refuses the request.
class Asking : public Conversation {
public:
    Asking(std::size_t maxItems, Output& output, bool* refused = nullptr)
        : m_maxItems(maxItems), m_output(output), m_refused(refused)
    {
    }

    Next TakeLine(const std::wstring& line, std::string& /*reply*/) override
    {
        const auto progress = m_response.Take(line, m_maxItems);
        if (progress == Progress::refused)
            throw std::runtime_error(RefusedCountLine("response"));
        if (progress == Progress::more)
            return Next::moreLines;
        Print(m_output, m_response.Get());
        if (m_refused)
            *m_refused = m_response.Get().GetStatus() == L"ERROR";
        return Next::end;
    }

    void TakeEnd() override { throw ClosedBeforeComplete("response"); }

    // A server is told nothing: the request is all it gets.
    std::string Refusal(const std::string& /*fault*/) const override { return {}; }

private:
    using Progress = Receiving<SocketPortConfigResponse>::Progress;

    std::size_t m_maxItems;
    Output& m_output;
    bool* m_refused;
    Receiving<SocketPortConfigResponse> m_response;
};

} // namespace

SocketPortConfigRequest RequestOf(std::size_t count,
                                  const std::function<std::wstring(std::size_t)>& line)
{
    const std::wstring action = line(0);
    if (IsBlank(action))
        throw std::runtime_error("the action must not be blank");
    Lines parameters;
    for (std::size_t i = 1; i < count; ++i) {
        parameters.push_back(line(i));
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

std::string ArgumentsOf(const SocketPortConfigRequest& request)
{
    std::string arguments = EncodeUtf8(request.GetAction());
    for (const std::wstring& parameter : request.GetParameters())
        arguments += ' ' + EncodeUtf8(parameter);
    return arguments;
}

void Serve(std::uint16_t port, std::size_t maxConnections, const Bounds& bounds)
{
    Output output;
    Server server(port, maxConnections, bounds.limits,
                  [&output](const std::string& message) { output.Report(message); });
    output.Print(Stream::out, "listening on 127.0.0.1:" + std::to_string(server.Port()));
    server.Run([bounds, &output] { return std::make_unique<Answering>(bounds, output); });
}

bool Send(std::uint16_t port, const Bounds& bounds, const SocketPortConfigRequest& request)
{
    bool refused = false;
    Output output;
    Ask(port, bounds.limits, WireBytes(LinesOf(request)),
        std::make_unique<Asking>(bounds.maxItems, output, &refused));
    return refused;
}

void ExchangeInProcess(const Bounds& bounds, const SocketPortConfigRequest& request)
{
    Output output;
    AskInProcess(bounds.limits, WireBytes(LinesOf(request)),
                 std::make_unique<Asking>(bounds.maxItems, output),
                 std::make_unique<Answering>(bounds, output));
}

} // namespace demo
