/*
 * Holds a request as its action, declared parameter count and parameter list, and hands these
 * three fields to the framing functions shared with the response. A message is either built whole
 * from its parts or starts blank and takes one line per OnDataLineReady call, its header before
 * its count and its items. GetDataLines turns a complete message back into such lines.
 */
#include <qorm/SocketPortConfigRequest.h>

#include "LineFraming.h"

namespace qorm {

// An empty parameter list declares 0, so -1 keeps a blank message distinct from a request without
// parameters.
SocketPortConfigRequest::SocketPortConfigRequest() : m_parameterCount(-1)
{
}

SocketPortConfigRequest::SocketPortConfigRequest(const std::wstring& action,
                                                 const std::vector<std::wstring>& parameters)
    : m_action(action), m_parameterCount(framing::ItemCount(parameters)), m_parameters(parameters)
{
}

SocketPortConfigRequest::SocketPortConfigRequest(const SocketPortConfigRequest& other) = default;
SocketPortConfigRequest::~SocketPortConfigRequest() = default;
// Assign copies before it swaps, so assigning a message to itself keeps its contents.
SocketPortConfigRequest& SocketPortConfigRequest::operator=(const SocketPortConfigRequest& other)
{
    framing::Assign(m_action, m_parameterCount, m_parameters, other.m_action,
                    other.m_parameterCount, other.m_parameters);
    return *this;
}

std::wstring SocketPortConfigRequest::GetAction() const
{
    return m_action;
}

const std::vector<std::wstring>& SocketPortConfigRequest::GetParameters() const
{
    return m_parameters;
}

bool SocketPortConfigRequest::OnDataLineReady(const std::wstring& line)
{
    return framing::OnDataLineReady(m_action, m_parameterCount, m_parameters, line);
}

bool SocketPortConfigRequest::IsDataFinished() const
{
    return framing::IsDataFinished(m_action, m_parameterCount, m_parameters);
}

bool SocketPortConfigRequest::GetDataLines(std::vector<std::wstring>& lines) const
{
    return framing::GetDataLines(m_action, m_parameterCount, m_parameters, lines);
}

std::wstring SocketPortConfigRequest::GetStringForDebug() const
{
    return framing::GetStringForDebug({L"action: ", L" parameterCount: ", L" parameters: "},
                                      m_action, m_parameterCount, m_parameters);
}

} // namespace qorm
