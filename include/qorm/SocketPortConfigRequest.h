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
    /// An empty action, the count unset (-1) and no parameters: the state
    /// for receiving lines through OnDataLineReady.
    SocketPortConfigRequest();

    /// Stores the action and the parameters for sending, both unchanged
    /// (nothing is trimmed or checked); the count is the list's size. The
    /// request is complete at once when `action` is not empty; otherwise the
    /// next line that OnDataLineReady takes becomes its action.
    SocketPortConfigRequest(const std::wstring& action,
                            const std::vector<std::wstring>& parameters);

    /// @{
    /// A deep copy of `other`: the two share nothing afterwards. The
    /// destructor releases the texts and the list.
    SocketPortConfigRequest(const SocketPortConfigRequest& other);
    ~SocketPortConfigRequest();
    /// @}

    /// Makes this request a deep copy of `other`; assigning a request to
    /// itself changes nothing. An assignment that fails (an exception passes
    /// through) leaves this request as it was. Returns this request.
    SocketPortConfigRequest& operator=(const SocketPortConfigRequest& other);

    /// Returns a copy of the action: empty until it is known.
    std::wstring GetAction() const;

    /// Returns the request's own list of parameters, in order of arrival. The
    /// reference stays valid for the request's life and shows its later changes.
    const std::vector<std::wstring>& GetParameters() const;

    /// Offers one received line, without its terminator, and returns whether
    /// the request took it: as its action, as its count or as one of its
    /// parameters. The @ref line-rules "line rules" say which lines it takes and
    /// what it stores. When an exception passes through, the request is as it
    /// was.
    bool OnDataLineReady(const std::wstring& line);

    /// Returns true when the action is known, the count is set and that
    /// many parameters have arrived.
    bool IsDataFinished() const;

    /// When the request is complete, appends the
    /// action, the count and the parameters as lines after what `lines` holds
    /// and returns true; otherwise returns false and leaves `lines` as it was.
    bool GetDataLines(std::vector<std::wstring>& lines) const;

    /// Returns a one-line text for diagnostics, in any state, as @ref
    /// the-debug-text "the debug text" describes; the count it shows is the
    /// declared one, negative while it is unset.
    std::wstring GetStringForDebug() const;

private:
    std::wstring m_action;                  // header text; empty until known
    int m_parameterCount;                   // declared count; negative until set
    std::vector<std::wstring> m_parameters; // items in order of arrival
};

QORM_SOCKETPORTCONFIGDATA_END_CLASS

} // namespace qorm

#endif
