// What the typed tests need to know about each message class: how to read
// its header text and its items, and the labels of its debug text.
#ifndef QORM_TESTS_MESSAGETRAITS_H
#define QORM_TESTS_MESSAGETRAITS_H

#include <qorm/SocketPortConfigRequest.h>
#include <qorm/SocketPortConfigResponse.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Lines = std::vector<std::wstring>;

struct RequestTraits {
    using Message = qorm::SocketPortConfigRequest;
    static constexpr const char* kName = "Request";
    static std::wstring Header(const Message& m) { return m.GetAction(); }
    static const Lines& Items(const Message& m) { return m.GetParameters(); }
    static constexpr const wchar_t* kHeaderLabel = L"action: ";
    static constexpr const wchar_t* kCountLabel = L" parameterCount: ";
    static constexpr const wchar_t* kItemsLabel = L" parameters: ";
};

struct ResponseTraits {
    using Message = qorm::SocketPortConfigResponse;
    static constexpr const char* kName = "Response";
    static std::wstring Header(const Message& m) { return m.GetStatus(); }
    static const Lines& Items(const Message& m) { return m.GetResults(); }
    static constexpr const wchar_t* kHeaderLabel = L"status: ";
    static constexpr const wchar_t* kCountLabel = L" resultCount: ";
    static constexpr const wchar_t* kItemsLabel = L" results: ";
};

using MessageKinds = ::testing::Types<RequestTraits, ResponseTraits>;

class MessageKindNames {
public:
    template <typename T> static std::string GetName(int) { return T::kName; }
};

// Offers each line in turn and collects what OnDataLineReady answered.
template <typename Message> std::vector<bool> Feed(Message& message, const Lines& lines)
{
    std::vector<bool> taken;
    for (const std::wstring& line : lines)
        taken.push_back(message.OnDataLineReady(line));
    return taken;
}

#endif
