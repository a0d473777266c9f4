// The demo's plumbing: TCP connections on 127.0.0.1 that carry lines of
// wide text as UTF-8 ending in CR LF, with a limit on a line's length and on
// how long a peer may keep the other side waiting.
#ifndef QORM_DEMO_TRANSPORT_H
#define QORM_DEMO_TRANSPORT_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace demo {

constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20; // without the line's terminator
constexpr std::chrono::seconds kPeerTimeout{10};

class Listener;

// One end of a connection. Each end runs its own I/O, so the two ends of one
// connection may live on two threads.
class LineConnection {
public:
    static LineConnection ConnectTo(std::uint16_t port);
    // Waits for the next peer, for as long as it takes.
    static LineConnection AcceptFrom(Listener& listener);

    LineConnection(LineConnection&& other) noexcept;
    LineConnection& operator=(LineConnection&& other) noexcept;
    LineConnection(const LineConnection&) = delete;
    LineConnection& operator=(const LineConnection&) = delete;
    ~LineConnection();

    // The next line of the `message` ("request", say) that the peer sends,
    // without its terminator (LF, or CR LF); nothing once the peer has shut
    // down its sending side. A last line that the stream ends without a
    // terminator still counts. Throws for a line that is not UTF-8 or is
    // longer than kMaxLineBytes, and when no line arrives within kPeerTimeout.
    std::optional<std::wstring> ReadLine(const std::string& message);

    // Sends each line followed by CR LF; throws when the peer has not taken
    // them all within kPeerTimeout.
    void WriteLines(const std::vector<std::wstring>& lines, const std::string& message);

    // Tells the peer that nothing more will come.
    void ShutdownSending();

private:
    struct Socket;

    explicit LineConnection(std::unique_ptr<Socket> socket);

    std::unique_ptr<Socket> m_socket;
    std::string m_received; // what has arrived after the last line read
};

// A listening socket on 127.0.0.1. Port 0 lets the system pick a free port.
class Listener {
public:
    explicit Listener(std::uint16_t port);
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    ~Listener();

    std::uint16_t Port() const;

private:
    friend class LineConnection;
    struct Acceptor;

    std::unique_ptr<Acceptor> m_acceptor;
};

} // namespace demo

#endif
