// Both sides of one exchange in a single process: the request and the
// response each go out as lines and are rebuilt from them on the far side.
// Exits with 0 when everything arrived as it was sent.
#include <qorm/SocketPortConfigRequest.h>
#include <qorm/SocketPortConfigResponse.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

template <typename Message> Message Transfer(const Message& sent)
{
    std::vector<std::wstring> wire;
    sent.GetDataLines(wire);
    Message received;
    for (const std::wstring& line : wire)
        received.OnDataLineReady(line);
    return received;
}

} // namespace

int main()
{
    const qorm::SocketPortConfigRequest request(L"set-port", {L"port=5020", L"mode=server"});
    const qorm::SocketPortConfigRequest asked = Transfer(request);

    const qorm::SocketPortConfigResponse response(L"ok", {L"applied " + asked.GetAction()});
    const qorm::SocketPortConfigResponse answered = Transfer(response);

    std::wcout << asked.GetStringForDebug() << L'\n' << answered.GetStringForDebug() << L'\n';
    const bool intact = asked.IsDataFinished() &&
                        asked.GetParameters() == request.GetParameters() &&
                        answered.IsDataFinished() && answered.GetResults() == response.GetResults();
    return intact ? 0 : 1;
}
