#include "Transport.h"

#include "Utf8.h"

#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>

#include <stdexcept>
#include <system_error>
#include <utility>

namespace demo {
namespace {

// A buffer that fills up without a line feed holds a line that is too long:
// the room beyond kMaxLineBytes is for the CR LF of a line at the limit.
constexpr std::size_t kMaxBufferedBytes = kMaxLineBytes + 2;

// On Linux the option only lets a restarted server take its port back while
// connections it closed linger; on Windows it would let a second server take
// a port that is in use.
#ifdef _WIN32
constexpr bool kReuseAddress = false;
#else
constexpr bool kReuseAddress = true;
#endif

asio::ip::tcp::endpoint Loopback(std::uint16_t port)
{
    return {asio::ip::address_v4::loopback(), port};
}

std::string LoopbackText(std::uint16_t port)
{
    return "127.0.0.1:" + std::to_string(port);
}

std::string TimeoutText()
{
    return std::to_string(kPeerTimeout.count()) + " seconds";
}

std::runtime_error LineTooLong(const std::string& message)
{
    return std::runtime_error("the " + message + " holds a line longer than " +
                              std::to_string(kMaxLineBytes) + " bytes");
}

// Takes the first `length` bytes off `received` and returns them without the
// line's terminator.
std::string TakeLine(std::string& received, std::size_t length)
{
    std::string line = received.substr(0, length);
    received.erase(0, length);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

// Each socket has an I/O context of its own, which must outlive it: an Asio
// socket refers to its context's services even once it has been moved from.
struct LineConnection::Socket {
    asio::io_context context;
    asio::ip::tcp::socket socket{context};

    // Runs the one operation started on the socket. One that is still
    // running when the time is up is cancelled, and the socket closed: the
    // connection is of no further use then. Closing alone does not end a
    // pending send everywhere (under Wine it waits on).
    bool RunWithinTimeout()
    {
        context.restart();
        context.run_for(kPeerTimeout);
        if (context.stopped())
            return true;
        std::error_code ignored; // the operation's own error is what counts
        socket.cancel(ignored);
        socket.close(ignored);
        context.run();
        return false;
    }
};

struct Listener::Acceptor {
    explicit Acceptor(std::uint16_t port) : acceptor(context, Loopback(port), kReuseAddress) {}

    asio::io_context context;
    asio::ip::tcp::acceptor acceptor;
};

LineConnection::LineConnection(std::unique_ptr<Socket> socket) : m_socket(std::move(socket))
{
}

LineConnection::LineConnection(LineConnection&& other) noexcept = default;
LineConnection& LineConnection::operator=(LineConnection&& other) noexcept = default;
LineConnection::~LineConnection() = default;

LineConnection LineConnection::ConnectTo(std::uint16_t port)
{
    auto socket = std::make_unique<Socket>();
    std::error_code error;
    socket->socket.connect(Loopback(port), error);
    if (error)
        throw std::runtime_error("cannot connect to " + LoopbackText(port) + ": " +
                                 error.message());
    return LineConnection(std::move(socket));
}

LineConnection LineConnection::AcceptFrom(Listener& listener)
{
    auto socket = std::make_unique<Socket>();
    listener.m_acceptor->acceptor.accept(socket->socket);
    return LineConnection(std::move(socket));
}

std::optional<std::wstring> LineConnection::ReadLine(const std::string& message)
{
    std::error_code error;
    std::size_t length = 0;
    asio::async_read_until(m_socket->socket, asio::dynamic_buffer(m_received, kMaxBufferedBytes),
                           '\n', [&](const std::error_code& e, std::size_t n) {
                               error = e;
                               length = n;
                           });
    if (!m_socket->RunWithinTimeout())
        throw std::runtime_error("no line of the " + message + " arrived within " + TimeoutText());
    if (error == asio::error::eof) {
        if (m_received.empty())
            return std::nullopt;
        length = m_received.size();
    } else if (error == asio::error::not_found) {
        throw LineTooLong(message);
    } else if (error) {
        throw std::system_error(error, "receiving the " + message);
    }
    const std::string line = TakeLine(m_received, length);
    if (line.size() > kMaxLineBytes)
        throw LineTooLong(message);
    std::optional<std::wstring> text = DecodeUtf8(line);
    if (!text)
        throw std::runtime_error("the " + message + " holds a line that is not valid UTF-8");
    return text;
}

void LineConnection::WriteLines(const std::vector<std::wstring>& lines, const std::string& message)
{
    std::string bytes;
    for (const std::wstring& line : lines)
        bytes.append(EncodeUtf8(line)).append("\r\n");
    std::error_code error;
    asio::async_write(m_socket->socket, asio::buffer(bytes),
                      [&error](const std::error_code& e, std::size_t) { error = e; });
    if (!m_socket->RunWithinTimeout())
        throw std::runtime_error("the peer did not take the " + message + " within " +
                                 TimeoutText());
    if (error)
        throw std::system_error(error, "sending the " + message);
}

void LineConnection::ShutdownSending()
{
    m_socket->socket.shutdown(asio::ip::tcp::socket::shutdown_send);
}

Listener::Listener(std::uint16_t port)
{
    try {
        m_acceptor = std::make_unique<Acceptor>(port);
    } catch (const std::system_error& e) {
        throw std::runtime_error("cannot listen on " + LoopbackText(port) + ": " +
                                 e.code().message());
    }
}

Listener::~Listener() = default;

std::uint16_t Listener::Port() const
{
    return m_acceptor->acceptor.local_endpoint().port();
}

} // namespace demo
