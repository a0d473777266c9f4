/*
 * Holds a response as its status, declared result count and result list, with the line handling
 * left to the shared framing functions. OnDataLineReady is the one call that feeds received lines
 * in; IsDataFinished, GetDataLines and GetStringForDebug only read the fields.
 */
#include <qorm/SocketPortConfigResponse.h>

#include "LineFraming.h"

namespace qorm {

SocketPortConfigResponse::SocketPortConfigResponse() : m_resultCount(-1)
{
}

// The count is taken from the argument, not from m_results, so it does not depend on the order in
// which the members are declared.
SocketPortConfigResponse::SocketPortConfigResponse(const std::wstring& status,
                                                   const std::vector<std::wstring>& results)
    : m_status(status), m_resultCount(framing::ItemCount(results)), m_results(results)
{
}

SocketPortConfigResponse::SocketPortConfigResponse(const SocketPortConfigResponse& other) = default;
SocketPortConfigResponse::~SocketPortConfigResponse() = default;
SocketPortConfigResponse& SocketPortConfigResponse::operator=(const SocketPortConfigResponse& other)
{
    framing::Assign(m_status, m_resultCount, m_results, other.m_status, other.m_resultCount,
                    other.m_results);
    return *this;
}

std::wstring SocketPortConfigResponse::GetStatus() const
{
    return m_status;
}

// The reference is to the message's own list, so it must not outlive the message.
const std::vector<std::wstring>& SocketPortConfigResponse::GetResults() const
{
    return m_results;
}

bool SocketPortConfigResponse::OnDataLineReady(const std::wstring& line)
{
    return framing::OnDataLineReady(m_status, m_resultCount, m_results, line);
}

bool SocketPortConfigResponse::IsDataFinished() const
{
    return framing::IsDataFinished(m_status, m_resultCount, m_results);
}

bool SocketPortConfigResponse::GetDataLines(std::vector<std::wstring>& lines) const
{
    return framing::GetDataLines(m_status, m_resultCount, m_results, lines);
}

// The labels are matched by position: header, count, items.
std::wstring SocketPortConfigResponse::GetStringForDebug() const
{
    return framing::GetStringForDebug({L"status: ", L" resultCount: ", L" results: "}, m_status,
                                      m_resultCount, m_results);
}

} // namespace qorm
