/// @file
/// The response of the socket-port configuration exchange: a status and its
/// results, travelling as a header line, a count line and one line per result.
#ifndef QORM_SOCKETPORTCONFIGRESPONSE_H
#define QORM_SOCKETPORTCONFIGRESPONSE_H

#include <qorm/Export.h>

#include <string>
#include <vector>

namespace qorm {

QORM_SOCKETPORTCONFIGDATA_BEGIN_CLASS

/// A plain value: copies are deep, and there are no move operations (a
/// temporary is copied). Hosts embed it by value, so the three fields and
/// their order are part of the binary interface.
class QORM_SOCKETPORTCONFIGDATA_API SocketPortConfigResponse {
public:
    /// An empty status, the count unset (-1) and no results: the state
    /// for receiving lines through OnDataLineReady.
    SocketPortConfigResponse();

    /// Stores the status and the results for sending, both unchanged
    /// (nothing is trimmed or checked); the count is the list's size. The
    /// response is complete at once when `status` is not empty; otherwise the
    /// next line that OnDataLineReady takes becomes its status.
    SocketPortConfigResponse(const std::wstring& status, const std::vector<std::wstring>& results);

    /// @{
    /// A deep copy of `other`: the two share nothing afterwards. The
    /// destructor releases the texts and the list.
    SocketPortConfigResponse(const SocketPortConfigResponse& other);
    ~SocketPortConfigResponse();
    /// @}

    /// Makes this response a deep copy of `other`; assigning a response to
    /// itself changes nothing. An assignment that fails (an exception passes
    /// through) leaves this response as it was. Returns this response.
    SocketPortConfigResponse& operator=(const SocketPortConfigResponse& other);

    /// Returns a copy of the status: empty until it is known.
    std::wstring GetStatus() const;

    /// Returns the response's own list of results, in order of arrival. The
    /// reference stays valid for the response's life and shows its later
    /// changes.
    const std::vector<std::wstring>& GetResults() const;

    /// Offers one received line, without its terminator, and returns whether
    /// the response took it: as its status, as its count or as one of its
    /// results. The @ref line-rules "line rules" say which lines it takes and
    /// what it stores. When an exception passes through, the response is as it
    /// was.
    bool OnDataLineReady(const std::wstring& line);

    /// Returns true when the status is known, the count is set and that
    /// many results have arrived.
    bool IsDataFinished() const;

    /// When the response is complete, appends the
    /// status, the count and the results as lines after what `lines` holds and
    /// returns true; otherwise returns false and leaves `lines` as it was.
    bool GetDataLines(std::vector<std::wstring>& lines) const;

    /// Returns a one-line text for diagnostics, in any state, as @ref
    /// the-debug-text "the debug text" describes; the count it shows is the
    /// declared one, negative while it is unset.
    std::wstring GetStringForDebug() const;

private:
    std::wstring m_status;               // header text; empty until known
    int m_resultCount;                   // declared count; negative until set
    std::vector<std::wstring> m_results; // items in order of arrival
};

QORM_SOCKETPORTCONFIGDATA_END_CLASS

} // namespace qorm

#endif
