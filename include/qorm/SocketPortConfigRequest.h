// The request of the socket-port configuration exchange: an action and its
// parameters, travelling as a header line, a count line and one line per
// parameter.
#ifndef QORM_SOCKETPORTCONFIGREQUEST_H
#define QORM_SOCKETPORTCONFIGREQUEST_H

#include <qorm/Export.h>

#include <string>
#include <vector>

namespace qorm {

// A plain value: copies are deep, and there are no move operations (a
// temporary is copied). Hosts embed it by value, so the three fields and
// their order are part of the binary interface.
class QORM_SOCKETPORTCONFIGDATA_API SocketPortConfigRequest {
public:
    // No action, count -1 (not set), no parameters: ready to receive lines.
    SocketPortConfigRequest();

    // Stores both texts unchanged (nothing is trimmed or checked) and takes
    // the count from the list's size. Complete at once when the action is
    // not empty.
    SocketPortConfigRequest(const std::wstring& action,
                            const std::vector<std::wstring>& parameters);

    SocketPortConfigRequest(const SocketPortConfigRequest& other);
    ~SocketPortConfigRequest();
    SocketPortConfigRequest& operator=(const SocketPortConfigRequest& other);

    // A copy of the action; empty until a header line has been taken.
    std::wstring GetAction() const;

    // The request's own list: valid for the request's life and showing its
    // later changes.
    const std::vector<std::wstring>& GetParameters() const;

    // Offers one received line, without its terminator. The line is trimmed
    // first; a blank line is refused (false) whatever the state. Otherwise
    // it becomes the action, then the count, then each parameter. Returns
    // false for a count line that is not a whole decimal number (the number
    // read so far is kept as the count) and for any line once the request
    // is complete. A count below 0 is taken (true) but leaves the count
    // unset, so the next line is read as the count again. When an exception
    // leaves it, the request is as it was.
    bool OnDataLineReady(const std::wstring& line);

    // True when the action is known, the count is set and every parameter
    // has arrived.
    bool IsDataFinished() const;

    // When complete, appends the action, the count and the parameters to
    // `lines` and returns true; otherwise returns false and leaves `lines`
    // untouched. Never clears `lines`.
    bool GetDataLines(std::vector<std::wstring>& lines) const;

    // "action: <action> parameterCount: <count> parameters: " followed by
    // " | <parameter>" for each parameter; for diagnostics only.
    std::wstring GetStringForDebug() const;

private:
    std::wstring m_action;                  // header text; empty until known
    int m_parameterCount;                   // declared count; negative until set
    std::vector<std::wstring> m_parameters; // items in order of arrival
};

} // namespace qorm

#endif
