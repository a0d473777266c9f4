// The response of the socket-port configuration exchange: a status and its
// results, travelling as a header line, a count line and one line per result.
#ifndef QORM_SOCKETPORTCONFIGRESPONSE_H
#define QORM_SOCKETPORTCONFIGRESPONSE_H

#include <qorm/Export.h>

#include <string>
#include <vector>

namespace qorm {

// A plain value: copies are deep, and there are no move operations (a
// temporary is copied). Hosts embed it by value, so the three fields and
// their order are part of the binary interface.
class QORM_SOCKETPORTCONFIGDATA_API SocketPortConfigResponse {
public:
    // No status, count -1 (not set), no results: ready to receive lines.
    SocketPortConfigResponse();

    // Stores both texts unchanged (nothing is trimmed or checked) and takes
    // the count from the list's size. Complete at once when the status is
    // not empty.
    SocketPortConfigResponse(const std::wstring& status, const std::vector<std::wstring>& results);

    SocketPortConfigResponse(const SocketPortConfigResponse& other);
    ~SocketPortConfigResponse();
    SocketPortConfigResponse& operator=(const SocketPortConfigResponse& other);

    // A copy of the status; empty until a header line has been taken.
    std::wstring GetStatus() const;

    // The response's own list: valid for the response's life and showing
    // its later changes.
    const std::vector<std::wstring>& GetResults() const;

    // Offers one received line, without its terminator. The line is trimmed
    // first; a blank line is refused (false) whatever the state. Otherwise
    // it becomes the status, then the count, then each result. Returns
    // false for a count line that is not a whole decimal number (the number
    // read so far is kept as the count) and for any line once the response
    // is complete. A count below 0 is taken (true) but leaves the count
    // unset, so the next line is read as the count again. When an exception
    // leaves it, the response is as it was.
    bool OnDataLineReady(const std::wstring& line);

    // True when the status is known, the count is set and every result
    // has arrived.
    bool IsDataFinished() const;

    // When complete, appends the status, the count and the results to
    // `lines` and returns true; otherwise returns false and leaves `lines`
    // untouched. Never clears `lines`.
    bool GetDataLines(std::vector<std::wstring>& lines) const;

    // "status: <status> resultCount: <count> results: " followed by
    // " | <result>" for each result; for diagnostics only.
    std::wstring GetStringForDebug() const;

private:
    std::wstring m_status;               // header text; empty until known
    int m_resultCount;                   // declared count; negative until set
    std::vector<std::wstring> m_results; // items in order of arrival
};

} // namespace qorm

#endif
