// qorm_demo: one request and its response over a TCP connection on the
// loopback interface, with both sides in this process.
//
//   qorm_demo [action [parameter...]]
//
// The answering side prints the request it received and the requesting side
// prints the response; each message travels as UTF-8 lines ending in CR LF.

#include <qorm/SocketPortConfigRequest.h>
#include <qorm/SocketPortConfigResponse.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::wstring>;

// ---------------------------------------------------------------- UTF-8

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

bool IsScalarValue(char32_t c)
{
    return c <= 0x10FFFF && !IsSurrogate(c);
}

// With a 16-bit wchar_t a code point above the Basic Multilingual Plane
// takes a surrogate pair.
void AppendCodePoint(std::wstring& text, char32_t c)
{
    if constexpr (sizeof(wchar_t) == 2) {
        if (c > 0xFFFF) {
            c -= 0x10000;
            text.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
            text.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
            return;
        }
    }
    text.push_back(static_cast<wchar_t>(c));
}

// Reads the code point at `text[i]` and moves `i` past it. Units that are
// no Unicode scalar value (a lone surrogate, say) read as U+FFFD, so every
// wide text has a UTF-8 form.
char32_t TakeCodePoint(const std::wstring& text, std::size_t& i)
{
    const auto unit = static_cast<char32_t>(text[i++]);
    if constexpr (sizeof(wchar_t) == 2) {
        const bool pairStart = unit >= 0xD800 && unit <= 0xDBFF;
        if (pairStart && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
            return 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(text[i++]) - 0xDC00);
    }
    return IsScalarValue(unit) ? unit : kReplacementCharacter;
}

void AppendUtf8(std::string& bytes, char32_t c)
{
    const auto byte = [&bytes](char32_t b) { bytes.push_back(static_cast<char>(b)); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | (c >> 6));
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        byte(0xE0 | (c >> 12));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | (c >> 18));
        byte(0x80 | ((c >> 12) & 0x3F));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

std::string EncodeUtf8(const std::wstring& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        AppendUtf8(bytes, TakeCodePoint(text, i));
    return bytes;
}

// What a lead byte says about its sequence. `minimum` is the smallest code
// point that needs this many bytes: anything below it is an overlong form.
struct SequenceStart {
    std::size_t length; // 0 when the byte cannot start a sequence
    char32_t bits;      // the code point bits the lead byte carries
    char32_t minimum;
};

SequenceStart ReadLeadByte(unsigned char lead)
{
    if (lead < 0x80)
        return {1, lead, 0};
    if ((lead & 0xE0) == 0xC0)
        return {2, lead & 0x1FU, 0x80};
    if ((lead & 0xF0) == 0xE0)
        return {3, lead & 0x0FU, 0x800};
    if ((lead & 0xF8) == 0xF0)
        return {4, lead & 0x07U, 0x10000};
    return {0, 0, 0};
}

bool IsContinuationByte(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Reads the sequence at `bytes[i]` and moves `i` past it; nothing when it is
// cut short, overlong, a surrogate or above U+10FFFF.
std::optional<char32_t> TakeUtf8Sequence(std::string_view bytes, std::size_t& i)
{
    const SequenceStart start = ReadLeadByte(static_cast<unsigned char>(bytes[i]));
    if (start.length == 0 || bytes.size() - i < start.length)
        return std::nullopt;
    char32_t c = start.bits;
    for (std::size_t k = 1; k < start.length; ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + k]);
        if (!IsContinuationByte(b))
            return std::nullopt;
        c = (c << 6) | (b & 0x3FU);
    }
    if (c < start.minimum || !IsScalarValue(c))
        return std::nullopt;
    i += start.length;
    return c;
}

std::optional<std::wstring> DecodeUtf8(std::string_view bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::optional<char32_t> c = TakeUtf8Sequence(bytes, i);
        if (!c)
            return std::nullopt;
        AppendCodePoint(text, *c);
    }
    return text;
}

// ---------------------------------------------------------------- Lines

// Cuts a byte stream into lines ending in LF, dropping a CR right before the
// LF. Bytes after the last LF wait for the next chunk, so a line, or a CR LF
// pair, may arrive in pieces.
class LineSplitter {
public:
    std::vector<std::string> Split(std::string_view chunk)
    {
        // The pending bytes hold no LF, so the search starts at the new ones.
        std::size_t lineEnd = m_pending.size();
        m_pending.append(chunk);
        std::vector<std::string> lines;
        std::size_t lineStart = 0;
        while ((lineEnd = m_pending.find('\n', lineEnd)) != std::string::npos) {
            lines.push_back(WithoutFinalCr(m_pending.substr(lineStart, lineEnd - lineStart)));
            lineStart = lineEnd = lineEnd + 1;
        }
        m_pending.erase(0, lineStart);
        return lines;
    }

private:
    static std::string WithoutFinalCr(std::string line)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }

    std::string m_pending;
};

std::string EncodeLines(const Lines& lines)
{
    std::string bytes;
    for (const std::wstring& line : lines)
        bytes.append(EncodeUtf8(line)).append("\r\n");
    return bytes;
}

// ---------------------------------------------------------------- Sockets

[[noreturn]] void ThrowSystemError(const char* operation)
{
    throw std::system_error(errno, std::generic_category(), operation);
}

class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    Socket(Socket&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    Socket& operator=(Socket&&) = delete;

    // Not retried on EINTR: Linux releases the descriptor even then.
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int Fd() const { return m_fd; }

private:
    int m_fd;
};

Socket OpenTcpSocket()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        ThrowSystemError("socket");
    return Socket(fd);
}

sockaddr_in LoopbackAddress(in_port_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Port 0 lets the system pick a free port; LocalAddress tells which.
Socket ListenOnLoopback()
{
    Socket listener = OpenTcpSocket();
    const sockaddr_in address = LoopbackAddress(0);
    if (::bind(listener.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        ThrowSystemError("bind");
    if (::listen(listener.Fd(), 1) != 0)
        ThrowSystemError("listen");
    return listener;
}

sockaddr_in LocalAddress(const Socket& socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket.Fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        ThrowSystemError("getsockname");
    return address;
}

// A connect that EINTR interrupts goes on in the background and must not be
// restarted: wait for it to finish and fetch its outcome instead.
void AwaitInterruptedConnect(const Socket& socket)
{
    pollfd entry{socket.Fd(), POLLOUT, 0};
    while (::poll(&entry, 1, -1) < 0) {
        if (errno != EINTR)
            ThrowSystemError("poll");
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket.Fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        ThrowSystemError("getsockopt");
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "connect");
}

Socket ConnectTo(const sockaddr_in& address)
{
    Socket socket = OpenTcpSocket();
    if (::connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINTR)
            ThrowSystemError("connect");
        AwaitInterruptedConnect(socket);
    }
    return socket;
}

Socket AcceptFrom(const Socket& listener)
{
    for (;;) {
        const int fd = ::accept4(listener.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            return Socket(fd);
        if (errno != EINTR)
            ThrowSystemError("accept");
    }
}

struct Connection {
    Socket requesting;
    Socket answering;
};

// The system completes a loopback connection to a listening socket without
// waiting for accept, so one thread can open both ends; a side that fails
// later then only ever waits on a peer that is already running.
Connection OpenLoopbackConnection()
{
    const Socket listener = ListenOnLoopback();
    Socket requesting = ConnectTo(LocalAddress(listener));
    Socket answering = AcceptFrom(listener);
    return {std::move(requesting), std::move(answering)};
}

// MSG_NOSIGNAL: a peer that has gone away is an EPIPE error, not a SIGPIPE
// that ends the process.
void SendAll(const Socket& socket, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket.Fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            ThrowSystemError("send");
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// The number of bytes read into `buffer`; 0 once the peer has shut down its
// sending side.
std::size_t ReceiveSome(const Socket& socket, char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t received = ::recv(socket.Fd(), buffer, size, 0);
        if (received >= 0)
            return static_cast<std::size_t>(received);
        if (errno != EINTR)
            ThrowSystemError("recv");
    }
}

void ShutdownSending(const Socket& socket)
{
    if (::shutdown(socket.Fd(), SHUT_WR) != 0)
        ThrowSystemError("shutdown");
}

// ---------------------------------------------------------------- Messages

// Shutting down the sending side lets the peer tell a message cut short
// (the stream ends) from one still on its way.
template <typename Message> void SendMessage(const Socket& socket, const Message& message)
{
    Lines lines;
    if (!message.GetDataLines(lines))
        throw std::logic_error("an incomplete message cannot be sent");
    SendAll(socket, EncodeLines(lines));
    ShutdownSending(socket);
}

// A refused line (a blank one, say) is not an error in itself: the message
// just stays incomplete and waits for more.
template <typename Message> Message ReceiveMessage(const Socket& socket, const char* name)
{
    Message message;
    LineSplitter splitter;
    char buffer[4096];
    while (!message.IsDataFinished()) {
        const std::size_t received = ReceiveSome(socket, buffer, sizeof buffer);
        if (received == 0)
            throw std::runtime_error(std::string("connection closed before the ") + name +
                                     " was complete");
        for (const std::string& bytes : splitter.Split({buffer, received})) {
            const std::optional<std::wstring> line = DecodeUtf8(bytes);
            if (!line)
                throw std::runtime_error(std::string("the ") + name +
                                         " holds a line that is not valid UTF-8");
            message.OnDataLineReady(*line);
            if (message.IsDataFinished())
                break;
        }
    }
    return message;
}

qorm::SocketPortConfigResponse ResponseTo(const qorm::SocketPortConfigRequest& request)
{
    Lines results;
    for (const std::wstring& parameter : request.GetParameters())
        results.push_back(L"applied " + parameter);
    return qorm::SocketPortConfigResponse(L"OK", results);
}

void PrintLine(const std::wstring& text)
{
    std::cout << EncodeUtf8(text) << '\n';
}

// ---------------------------------------------------------------- The two sides

// Keeps the first error only. A side records its error while it still holds
// its socket, so the failure it causes in the peer (end of stream, broken
// pipe) can only come later and is dropped.
class FirstError {
public:
    void Record(const std::string& message)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_message)
            m_message = message;
    }

    std::optional<std::string> Message() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_message;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<std::string> m_message;
};

// `socket` is taken by value so that it closes only after the catch has run.
void Answer(Socket socket, FirstError& error)
{
    try {
        const auto request = ReceiveMessage<qorm::SocketPortConfigRequest>(socket, "request");
        PrintLine(request.GetStringForDebug());
        SendMessage(socket, ResponseTo(request));
    } catch (const std::exception& e) {
        error.Record(e.what());
    }
}

void Ask(Socket socket, const qorm::SocketPortConfigRequest& request, FirstError& error)
{
    try {
        SendMessage(socket, request);
        const auto response = ReceiveMessage<qorm::SocketPortConfigResponse>(socket, "response");
        PrintLine(response.GetStringForDebug());
    } catch (const std::exception& e) {
        error.Record(e.what());
    }
}

std::optional<std::string> RunExchange(const qorm::SocketPortConfigRequest& request)
{
    Connection connection = OpenLoopbackConnection();
    FirstError error;
    std::thread answering(Answer, std::move(connection.answering), std::ref(error));
    Ask(std::move(connection.requesting), request, error);
    answering.join();
    return error.Message();
}

// ---------------------------------------------------------------- Command line

std::wstring DecodeArgument(const char* argument, int position)
{
    const std::optional<std::wstring> text = DecodeUtf8(argument);
    if (!text)
        throw std::runtime_error("argument " + std::to_string(position) + " is not valid UTF-8");
    // A line feed would cut the text into two lines on the wire.
    if (text->find(L'\n') != std::wstring::npos)
        throw std::runtime_error("argument " + std::to_string(position) + " holds a line feed");
    return *text;
}

qorm::SocketPortConfigRequest RequestFromArguments(int argc, char** argv)
{
    if (argc < 2)
        return qorm::SocketPortConfigRequest(L"configure", {L"port=5020", L"protocol=tcp"});
    const std::wstring action = DecodeArgument(argv[1], 1);
    // A receiver skips a blank line, so a blank action would let the count
    // line pass for the action; a fresh request tells blank as the peer will.
    if (!qorm::SocketPortConfigRequest().OnDataLineReady(action))
        throw std::runtime_error("the action must not be blank");
    Lines parameters;
    for (int i = 2; i < argc; ++i)
        parameters.push_back(DecodeArgument(argv[i], i));
    return qorm::SocketPortConfigRequest(action, parameters);
}

int Fail(const std::string& message)
{
    std::cerr << "qorm_demo: error: " << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::optional<std::string> error = RunExchange(RequestFromArguments(argc, argv));
        return error ? Fail(*error) : 0;
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
