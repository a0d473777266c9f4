/// @file
/// The request of the socket-port configuration exchange: an action and its
/// parameters, travelling as a header line, a count line and one line per
/// parameter.
#ifndef QORM_SOCKETPORTCONFIGREQUEST_H
#define QORM_SOCKETPORTCONFIGREQUEST_H

#include <qorm/Export.h>

#include <string>
#include <vector>

namespace qorm {

QORM_SOCKETPORTCONFIGDATA_BEGIN_CLASS

/// A plain value: copies are deep, and there are no move operations (a
/// temporary is copied). Hosts embed it by value, so the three fields and
/// their order are part of the binary interface.
class QORM_SOCKETPORTCONFIGDATA_API SocketPortConfigRequest {
public:
    /// Takes nothing. Leaves an empty action, the count unset (-1) and no
    /// parameters: the state for receiving lines through OnDataLineReady.
    SocketPortConfigRequest();

    /// Takes the action and the parameters for sending and stores both unchanged
    /// (nothing is trimmed or checked); the count is the list's size. The
    /// request is complete at once when `action` is not empty; otherwise the
    /// next line that OnDataLineReady takes becomes its action.
    SocketPortConfigRequest(const std::wstring& action,
                            const std::vector<std::wstring>& parameters);

    /// Takes another request and makes a deep copy of it: the two share
    /// nothing afterwards.
    SocketPortConfigRequest(const SocketPortConfigRequest& other);

    /// Releases the texts and the list.
    ~SocketPortConfigRequest();

    /// Takes another request and makes this one a deep copy of it; assigning
    /// a request to itself changes nothing. An assignment that fails (an
    /// exception passes through) leaves this request as it was. Returns this
    /// request.
    SocketPortConfigRequest& operator=(const SocketPortConfigRequest& other);

    /// Returns a copy of the action: empty until it is known.
    std::wstring GetAction() const;

    /// Returns the request's own list of parameters, in order of arrival. The
    /// reference stays valid for the request's life and shows its later changes.
    const std::vector<std::wstring>& GetParameters() const;

    /// Takes one received line without its terminator, trims it, and stores it
    /// as the action, then the count, then each parameter in turn. Returns true
    /// when the line was taken. Refuses (false, nothing changes) a line that is
    /// blank after trimming, in every state, and any line once the request is
    /// complete. Returns false as well for a count line that is not a whole
    /// decimal number, yet keeps the number read so far ("12abc" counts 12). A
    /// negative count is taken (true) but leaves the count unset, so the next
    /// line is read as the count again. When an exception passes through, the
    /// request is as it was.
    bool OnDataLineReady(const std::wstring& line);

    /// Takes nothing. Returns true when the action is known, the count is set
    /// and that many parameters have arrived.
    bool IsDataFinished() const;

    /// Takes the caller's list. When the request is complete, appends the
    /// action, the count and the parameters as lines after what `lines` holds
    /// and returns true; otherwise returns false and leaves `lines` as it was.
    bool GetDataLines(std::vector<std::wstring>& lines) const;

    /// Takes nothing and returns a one-line text for diagnostics, in any state:
    /// "action: <action> parameterCount: <count> parameters: "
    /// followed by " | <parameter>" for each parameter. The count shown is the
    /// declared one: negative while it is unset.
    std::wstring GetStringForDebug() const;

private:
    std::wstring m_action;                  // header text; empty until known
    int m_parameterCount;                   // declared count; negative until set
    std::vector<std::wstring> m_parameters; // items in order of arrival
};

QORM_SOCKETPORTCONFIGDATA_END_CLASS

} // namespace qorm

#endif
