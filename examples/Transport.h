// The demo's plumbing: TCP connections on 127.0.0.1 that carry lines of
// wide text as UTF-8 ending in CR LF, with bounds on a line, on a whole
// message, on what all the connections hold together and on how long a
// peer may keep the other side waiting or a connection last. All the
// connections of a process share one Asio io_context, each a coroutine
// from its first byte to its close, so an idle, slow or stalled peer costs
// the others nothing.
#ifndef QORM_DEMO_TRANSPORT_H
#define QORM_DEMO_TRANSPORT_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace demo {

constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20; // without the line's terminator

// What one side allows its peer.
struct Limits {
    // For a whole message to arrive, from its first byte, and for the peer
    // to take a message sent to it.
    std::chrono::seconds timeout;
    // For the first byte of the next message to come.
    std::chrono::seconds idle;
    // For a connection to a server, from when it is accepted: then it ends
    // once the replies owed are sent.
    std::chrono::seconds life;
    // In a message received, from its first byte to its last terminator.
    std::size_t maxBytes;
    // In what all the side's connections hold at once: the messages, from
    // their first bytes until they are answered, and the replies that
    // their peers have yet to take. Past it, the connection that holds
    // the most is refused.
    std::size_t maxHeldBytes;
};

// The side of one connection that makes sense of the lines: the transport
// hands it each line that arrives and does what it says next.
class Conversation {
public:
    enum class Next {
        moreLines,   // the message goes on
        nextMessage, // it is complete: send the reply, then read the next one
        end,         // close the connection now
    };

    Conversation() = default;
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;
    virtual ~Conversation() = default;

    // Takes a line without its terminator (LF, or CR LF): valid UTF-8, at
    // most kMaxLineBytes long. Throws to drop the peer, with the reason; a
    // RefusedMessage is answered first.
    virtual Next TakeLine(const std::wstring& line, std::string& reply) = 0;

    // The peer has shut down its sending side, after its last line. Throws
    // when that cuts a message short.
    virtual void TakeEnd() = 0;

    // What tells the peer that its message broke a rule, and which: sent
    // after the replies to the messages before it. Empty for a side that
    // answers nothing.
    virtual std::string Refusal(const std::string& fault) const = 0;
};

// A message that the peer is told it got wrong: the transport sends the
// conversation's Refusal() and then closes the connection, reading nothing
// more of it.
class RefusedMessage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Takes what went wrong with a connection, once it has been closed.
using ErrorReport = std::function<void(const std::string& message)>;

// Answers every peer that connects, each with a conversation of its own.
class Server {
public:
    // Listens on `port`; port 0 lets the system pick a free one. Beyond
    // `maxConnections` open at once, the connection idle longest gives its
    // slot to a newcomer, or, with none idle, the newcomer is accepted only
    // to be refused: none waits unseen in the listen backlog.
    Server(std::uint16_t port, std::size_t maxConnections, Limits limits, ErrorReport report);
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server();

    std::uint16_t Port() const;

    // Serves until SIGINT or SIGTERM, then stops accepting and returns once
    // the requests that each connection holds are answered, within the
    // timeout. A peer that fails is reported and dropped, and so is an
    // error in accepting one; serving goes on.
    void Run(const std::function<std::unique_ptr<Conversation>()>& answering);

private:
    struct State;

    std::unique_ptr<State> m_state;
};

// Sends `request` to the server on `port`, shuts down sending and holds the
// conversation about the response. Throws with the first failure.
void Ask(std::uint16_t port, Limits limits, std::string request,
         std::unique_ptr<Conversation> asking);

// The same against a server of one connection in this process, on a free
// port, which `answering` speaks for.
void AskInProcess(Limits limits, std::string request, std::unique_ptr<Conversation> asking,
                  std::unique_ptr<Conversation> answering);

} // namespace demo

#endif
