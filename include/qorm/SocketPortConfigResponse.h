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
    /// Takes nothing. Leaves an empty status, the count unset (-1) and no
    /// results: the state for receiving lines through OnDataLineReady.
    SocketPortConfigResponse();

    /// Takes the status and the results for sending and stores both unchanged
    /// (nothing is trimmed or checked); the count is the list's size. The
    /// response is complete at once when `status` is not empty; otherwise the
    /// next line that OnDataLineReady takes becomes its status.
    SocketPortConfigResponse(const std::wstring& status, const std::vector<std::wstring>& results);

    /// Takes another response and makes a deep copy of it: the two share
    /// nothing afterwards.
    SocketPortConfigResponse(const SocketPortConfigResponse& other);

    /// Releases the texts and the list.
    ~SocketPortConfigResponse();

    /// Takes another response and makes this one a deep copy of it; assigning
    /// a response to itself changes nothing. An assignment that fails (an
    /// exception passes through) leaves this response as it was. Returns this
    /// response.
    SocketPortConfigResponse& operator=(const SocketPortConfigResponse& other);

    /// Returns a copy of the status: empty until it is known.
    std::wstring GetStatus() const;

    /// Returns the response's own list of results, in order of arrival. The
    /// reference stays valid for the response's life and shows its later
    /// changes.
    const std::vector<std::wstring>& GetResults() const;

    /// Takes one received line without its terminator, trims it, and stores it
    /// as the status, then the count, then each result in turn. Returns true
    /// when the line was taken. Refuses (false, nothing changes) a line that is
    /// blank after trimming, in every state, and any line once the response is
    /// complete. Returns false as well for a count line that is not a whole
    /// decimal number, yet keeps the number read so far ("12abc" counts 12). A
    /// negative count is taken (true) but leaves the count unset, so the next
    /// line is read as the count again. When an exception passes through, the
    /// response is as it was.
    bool OnDataLineReady(const std::wstring& line);

    /// Takes nothing. Returns true when the status is known, the count is set
    /// and that many results have arrived.
    bool IsDataFinished() const;

    /// Takes the caller's list. When the response is complete, appends the
    /// status, the count and the results as lines after what `lines` holds and
    /// returns true; otherwise returns false and leaves `lines` as it was.
    bool GetDataLines(std::vector<std::wstring>& lines) const;

    /// Takes nothing and returns a one-line text for diagnostics, in any state:
    /// "status: <status> resultCount: <count> results: "
    /// followed by " | <result>" for each result. The count shown is the
    /// declared one: negative while it is unset.
    std::wstring GetStringForDebug() const;

private:
    std::wstring m_status;               // header text; empty until known
    int m_resultCount;                   // declared count; negative until set
    std::vector<std::wstring> m_results; // items in order of arrival
};

QORM_SOCKETPORTCONFIGDATA_END_CLASS

} // namespace qorm

#endif
