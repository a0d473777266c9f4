// The smallest host, with no I/O: a request goes out as lines and is rebuilt
// from them on the far side, and its response makes the same trip back. A
// real host writes the text to its connection and splits what it reads into
// lines; here the "connection" is a string.
// Exits with 0 when everything arrived as it was sent.
#include <qorm/SocketPortConfigRequest.h>
#include <qorm/SocketPortConfigResponse.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

// Writes the lines of a complete message, each with the terminator this
// host chooses.
template <typename Message> void Send(const Message& message, std::wstring& connection)
{
    std::vector<std::wstring> lines;
    if (message.GetDataLines(lines)) // appends: header, count, items
        for (const std::wstring& line : lines)
            connection += line + L"\r\n"; // the host chooses the terminator
}

// Splitting the text into lines is the host's work: each line goes to the
// message without its terminator.
std::vector<std::wstring> SplitLines(const std::wstring& connection)
{
    std::vector<std::wstring> lines;
    std::size_t begin = 0;
    for (std::size_t end = connection.find(L"\r\n"); end != std::wstring::npos;
         end = connection.find(L"\r\n", begin)) {
        lines.push_back(connection.substr(begin, end - begin));
        begin = end + 2;
    }
    return lines;
}

// A message refuses a blank line in every state, so a fresh one tells
// blank lines as every receiver does.
bool IsBlank(const std::wstring& line)
{
    return !qorm::SocketPortConfigRequest().OnDataLineReady(line);
}

// Feeds the lines until the message is complete. A line that is not blank
// and is refused before that is a count line that is not a whole decimal
// number: nothing after it can be read as the peer meant it.
template <typename Message> Message Receive(const std::vector<std::wstring>& received)
{
    Message message;                            // ready for lines
    for (const std::wstring& line : received) { // each line without its terminator
        const bool taken = message.OnDataLineReady(line);
        if (message.IsDataFinished() || (!taken && !IsBlank(line)))
            break;
    }
    return message;
}

} // namespace

int main()
{
    std::wstring toServer;
    const qorm::SocketPortConfigRequest request(L"set-port", {L"port=5020", L"mode=server"});
    Send(request, toServer);
    const auto received = Receive<qorm::SocketPortConfigRequest>(SplitLines(toServer));
    const std::wstring action = received.GetAction();
    const std::vector<std::wstring>& parameters = received.GetParameters();

    std::wstring toClient;
    const qorm::SocketPortConfigResponse response(L"ok", {L"applied " + action});
    Send(response, toClient);
    const auto answered = Receive<qorm::SocketPortConfigResponse>(SplitLines(toClient));

    std::wcout << received.GetStringForDebug() << L'\n' << answered.GetStringForDebug() << L'\n';
    const bool intact = received.IsDataFinished() && parameters == request.GetParameters() &&
                        answered.IsDataFinished() && answered.GetResults() == response.GetResults();
    return intact ? 0 : 1;
}
