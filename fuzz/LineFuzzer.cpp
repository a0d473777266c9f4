// Turns its input into received lines and offers each one to a request and
// a response at once. After every line both must agree with each other and
// with a plain model of the framing, which reads count lines through a wide
// string stream, so the library's shortcuts are checked against it too.
#include <qorm/SocketPortConfigRequest.h>
#include <qorm/SocketPortConfigResponse.h>
#include <qorm/StringUtil.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::wstring>;
using qorm::SocketPortConfigRequest;
using qorm::SocketPortConfigResponse;

// Printable ASCII, tab, vertical tab, form feed and carriage return stand
// for themselves and a line feed ends a line, so a seed is readable text
// with one line per message line. A zero byte stands for U+0000, which a
// text may hold like any other character. Every other byte stands for one
// of the characters that ASCII lacks: white space the trim removes (U+00A0,
// U+3000, U+2028), a character it keeps (U+200B), digits a stream does not
// read (U+0663, U+FF11), a letter and a character beyond the Basic
// Multilingual Plane.
// The last takes a surrogate pair where wide characters are 16-bit.
const wchar_t* const kBeyondAscii[8] = {
    L"\u00A0", L"\u3000", L"\u2028", L"\u200B", L"\u0663", L"\uFF11", L"\u00E9", L"\U0001F600",
};

std::wstring TextOf(std::uint8_t byte)
{
    const bool printable = byte >= 0x20 && byte < 0x7F;
    const bool spaceOrLineEnd = byte >= '\t' && byte <= '\r';
    return printable || spaceOrLineEnd || byte == 0 ? std::wstring(1, static_cast<wchar_t>(byte))
                                                    : kBeyondAscii[byte % 8];
}

Lines LinesOf(const std::uint8_t* data, std::size_t size)
{
    Lines lines(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += TextOf(data[i]);
    }
    return lines;
}

void Check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// The framing written out step by step, with the count line read by a wide
// string stream. The fuzzer runs under the classic locale, where the stream
// prints numbers as std::to_wstring does.
struct Model {
    std::wstring header;
    int count = -1;
    Lines items;

    bool Offer(const std::wstring& line)
    {
        const std::wstring t = qorm::StringUtil::TrimSpace(line);
        if (t.empty())
            return false;
        if (header.empty()) {
            header = t;
            return true;
        }
        if (count < 0) {
            std::wistringstream in(qorm::StringUtil::TrimSpace(t));
            int value = 0;
            in >> value;
            count = value;
            return in.eof() && !in.fail() && !in.bad();
        }
        if (static_cast<int>(items.size()) < count) {
            items.push_back(t);
            return true;
        }
        return false;
    }

    bool Complete() const
    {
        return !header.empty() && count >= 0 && static_cast<int>(items.size()) == count;
    }

    std::wstring Debug(const wchar_t* headerLabel, const wchar_t* countLabel,
                       const wchar_t* itemsLabel) const
    {
        std::wstring text = headerLabel + header + countLabel + std::to_wstring(count) + itemsLabel;
        for (const std::wstring& item : items)
            text += L" | " + item;
        return text;
    }

    Lines Framed() const
    {
        Lines lines{header, std::to_wstring(items.size())};
        lines.insert(lines.end(), items.begin(), items.end());
        return lines;
    }
};

template <typename Message> void CheckLines(const Message& m, const Model& model)
{
    const Lines earlier{L"earlier"};
    Lines lines = earlier;
    const bool gave = m.GetDataLines(lines);
    Check(gave == model.Complete(), "GetDataLines answers as IsDataFinished");
    Lines expected = earlier;
    if (gave) {
        const Lines framed = model.Framed();
        expected.insert(expected.end(), framed.begin(), framed.end());
    }
    Check(lines == expected, "GetDataLines appends the framed message, or nothing");
}

void CheckAgainst(const Model& model, const SocketPortConfigRequest& request,
                  const SocketPortConfigResponse& response)
{
    Check(request.GetAction() == model.header, "action");
    Check(response.GetStatus() == model.header, "status");
    Check(request.GetParameters() == model.items, "parameters");
    Check(response.GetResults() == model.items, "results");
    Check(request.GetStringForDebug() ==
              model.Debug(L"action: ", L" parameterCount: ", L" parameters: "),
          "request debug text");
    Check(response.GetStringForDebug() ==
              model.Debug(L"status: ", L" resultCount: ", L" results: "),
          "response debug text");
    // The debug texts tie the messages' counts to the model's.
    Check(model.count >= 0 || model.items.empty(), "no items while the count is negative");
    Check(model.count < 0 || static_cast<long long>(model.items.size()) <= model.count,
          "the list never outgrows the count");
    Check(request.IsDataFinished() == model.Complete(), "request IsDataFinished");
    Check(response.IsDataFinished() == model.Complete(), "response IsDataFinished");
    CheckLines(request, model);
    CheckLines(response, model);
}

template <typename Message> void CheckRebuildsFromItsLines(const Message& sent)
{
    Lines lines;
    Check(sent.GetDataLines(lines), "a complete message gives its lines");
    Message received;
    for (const std::wstring& line : lines)
        Check(received.OnDataLineReady(line), "every line of a complete message is taken");
    Check(received.IsDataFinished(), "rebuilt message is complete");
    Check(received.GetStringForDebug() == sent.GetStringForDebug(), "rebuilt message is equal");
}

// The message itself when it is complete, else one built from the parts it
// received.
template <typename Message>
Message CompleteOf(const Message& m, const std::wstring& header, const Lines& items)
{
    return m.IsDataFinished() ? m : Message(header, items);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Model model;
    SocketPortConfigRequest request;
    SocketPortConfigResponse response;
    for (const std::wstring& line : LinesOf(data, size)) {
        const bool taken = model.Offer(line);
        Check(request.OnDataLineReady(line) == taken, "request takes the line as the model");
        Check(response.OnDataLineReady(line) == taken, "response takes the line as the model");
        CheckAgainst(model, request, response);
    }
    // What was received is trimmed and not blank, so it travels unchanged.
    const std::wstring header = model.header.empty() ? L"header" : model.header;
    CheckRebuildsFromItsLines(CompleteOf(request, header, model.items));
    CheckRebuildsFromItsLines(CompleteOf(response, header, model.items));
    return 0;
}
