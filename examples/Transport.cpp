#include "Transport.h"

#include "Utf8.h"

#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <exception>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace demo {
namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Next = Conversation::Next;

// Taken from the socket at a time; what is kept between reads is at most a
// line cut short, kMaxLineBytes and its CR.
constexpr std::size_t kReadBytes = std::size_t{64} << 10;

// Running out of descriptors, buffers or memory tends to last a while: the
// next try to accept waits this long rather than spin.
constexpr std::chrono::seconds kAcceptRetry{1};

// Any other error in accepting is the one connection's (reset while it
// waited in the queue, say), and the next one is accepted at once.
bool LacksResources(const std::error_code& error)
{
    return error == asio::error::no_descriptors ||
           error == std::errc::too_many_files_open_in_system ||
           error == asio::error::no_buffer_space || error == asio::error::no_memory;
}

// On Linux the option only lets a restarted server take its port back while
// connections it closed linger; on Windows it would let a second server take
// a port that is in use.
#ifdef _WIN32
constexpr bool kReuseAddress = false;
#else
constexpr bool kReuseAddress = true;
#endif

tcp::endpoint Loopback(std::uint16_t port)
{
    return {asio::ip::address_v4::loopback(), port};
}

std::string LoopbackText(std::uint16_t port)
{
    return "127.0.0.1:" + std::to_string(port);
}

tcp::acceptor Listen(asio::io_context& context, std::uint16_t port)
{
    try {
        return tcp::acceptor(context, Loopback(port), kReuseAddress);
    } catch (const std::system_error& e) {
        throw std::runtime_error("cannot listen on " + LoopbackText(port) + ": " +
                                 e.code().message());
    }
}

std::runtime_error CannotConnect(std::uint16_t port, const std::string& why)
{
    return std::runtime_error("cannot connect to " + LoopbackText(port) + ": " + why);
}

tcp::socket Connect(asio::io_context& context, std::uint16_t port)
{
    tcp::socket socket(context);
    std::error_code error;
    socket.connect(Loopback(port), error);
    if (error)
        throw CannotConnect(port, error.message());
    return socket;
}

// A server whose listen queue is full lets a connection wait as long as the
// system retries it, minutes on end, unless a deadline ends the wait.
tcp::socket ConnectWithin(asio::io_context& context, std::uint16_t port,
                          std::chrono::seconds timeout)
{
    tcp::socket socket(context);
    asio::steady_timer deadline(context, timeout);
    std::error_code error;
    socket.async_connect(Loopback(port), [&](const std::error_code& result) {
        error = result;
        deadline.cancel();
    });
    deadline.async_wait([&](const std::error_code& cancelled) {
        if (!cancelled)
            socket.close();
    });
    context.run();
    context.restart();
    if (error == asio::error::operation_aborted)
        throw CannotConnect(port,
                            "no connection within " + std::to_string(timeout.count()) + " seconds");
    if (error)
        throw CannotConnect(port, error.message());
    return socket;
}

// The names that a side's reports give the messages it receives and sends.
struct Roles {
    std::string receives;
    std::string sends;
};

Roles Answering()
{
    return {"request", "response"};
}

Roles Asking()
{
    return {"response", "request"};
}

// What a connection's deadline is running for.
enum class Wait {
    message,       // the first byte of the next message
    restOfMessage, // the message whose first byte has arrived
    peerToTake,    // the peer to take what is being sent
    peerToClose,   // the peer to end a connection that is done with
};

// A line without its terminator: LF, or CR LF.
std::string_view WithoutCarriageReturn(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// The bytes of messages that the connections of one side hold at once:
// received, and not yet answered or refused.
struct Budget {
    std::size_t most;
    std::size_t held = 0;
};

// One end of a connection. The handlers of its pending operations hold it,
// so it lives until the last of them has run: closing it makes them all
// complete, and each checks m_closed first.
class Peer : public std::enable_shared_from_this<Peer> {
public:
    Peer(tcp::socket socket, Roles roles, Limits limits, Budget& budget,
         std::unique_ptr<Conversation> conversation, ErrorReport report,
         std::function<void()> onClosed = {})
        : m_socket(std::move(socket)), m_deadline(m_socket.get_executor()),
          m_lifeEnd(m_socket.get_executor()), m_roles(std::move(roles)), m_limits(limits),
          m_budget(budget), m_conversation(std::move(conversation)), m_report(std::move(report)),
          m_onClosed(std::move(onClosed))
    {
    }

    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    ~Peer()
    {
        m_budget.held -= m_held;
        GiveBackSlot();
    }

    void Answer()
    {
        m_lifeEnd.expires_after(m_limits.life);
        m_lifeEnd.async_wait([self = shared_from_this()](const std::error_code& error) {
            if (!error)
                self->OnLifeEnd();
        });
        ReadMessage();
    }

    // Refuses the peer's messages before the first has arrived.
    void RefuseAll(const std::string& fault)
    {
        Refuse(fault);
        GoOn();
    }

    // Shutting down the sending side lets the server tell a request cut
    // short (the stream ends) from one still on its way.
    void Ask(std::string request) { Send(std::move(request), &Peer::ShutDownAndRead); }

private:
    // A message whose first byte has arrived keeps the deadline of that
    // byte, also when it came in one read with the message before.
    void ReadMessage()
    {
        if (m_messageBegan)
            Arm(Wait::restOfMessage, *m_messageBegan + m_limits.timeout);
        else
            Arm(Wait::message);
        TakeLines();
    }

    void ShutDownAndRead()
    {
        std::error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_send, ignored);
        ReadMessage();
    }

    // Hands the conversation each whole line that has arrived. The replies
    // to the messages that arrived together go out together, up to a
    // read's worth at a time.
    void TakeLines()
    {
        std::size_t begin = 0;
        for (std::size_t end = m_received.find('\n'); end != std::string::npos;
             end = m_received.find('\n', begin)) {
            const std::string_view line(m_received.data() + begin, end - begin);
            m_messageBytes += line.size() + 1;
            begin = end + 1;
            const Next next = TakeLine(WithoutCarriageReturn(line));
            if (next == Next::nextMessage && begin < m_received.size())
                m_messageBegan = m_lastReadAt; // the next one began in the same read
            if (next == Next::end || m_replies.size() >= kReadBytes)
                break;
        }
        m_received.erase(0, begin);
        CountHeld();
        GoOn();
    }

    // Once the lines at hand are taken: refuses a line that has grown past
    // its bound, sends the replies, takes the end of the stream, or reads
    // more.
    void GoOn()
    {
        if (!m_closed && !m_refused && !m_ended &&
            m_received.size() > kMaxLineBytes + 1) // room for the CR of a line at the limit
            Refuse(LineTooLong());
        if (m_closed)
            return;
        if (m_refused)
            Send(std::exchange(m_replies, {}), &Peer::CloseAfterPeer);
        else if (!m_replies.empty())
            Send(std::exchange(m_replies, {}), &Peer::ReadMessage);
        else if (m_ended)
            TakeEnd();
        else if (m_overdue && !BytesWaiting())
            Fail(Late());
        else if (m_lifeOver)
            EndLife();
        else
            ReadMore();
    }

    // A read waiting for the peer ends at once; a reply being sent goes out
    // first.
    void OnLifeEnd()
    {
        if (m_closed)
            return;
        m_lifeOver = true;
        if (m_waiting == Wait::message || m_waiting == Wait::restOfMessage) {
            std::error_code ignored;
            m_socket.cancel(ignored);
        }
    }

    // A request still on its way is not taken.
    void EndLife()
    {
        m_report("the connection was open for " + std::to_string(m_limits.life.count()) +
                 " seconds, its longest");
        CloseAfterPeer();
    }

    // A line that the stream ends without a terminator counts at once, and
    // after the end nothing is waited for.
    void TakeEnd()
    {
        if (!m_received.empty()) {
            const std::string last = std::exchange(m_received, {});
            m_messageBytes += last.size();
            if (TakeLine(last) != Next::moreLines) {
                GoOn();
                return;
            }
        }
        try {
            m_conversation->TakeEnd();
        } catch (const std::exception& e) {
            Fail(e.what());
            return;
        }
        Close();
    }

    // Hands one line to the conversation and does what it says: for the
    // end of a message, keeps its reply to send; for the end of the
    // conversation, closes the connection. A line that breaks a rule
    // refuses its message.
    Next TakeLine(std::string_view bytes)
    {
        const std::optional<std::wstring> line = Decoded(bytes);
        if (!line)
            return Next::end;
        std::string reply;
        Next next = Next::end;
        try {
            next = m_conversation->TakeLine(*line, reply);
        } catch (const RefusedMessage& e) {
            Refuse(e.what());
            return Next::end;
        } catch (const std::exception& e) {
            Fail(e.what());
            return Next::end;
        }
        if (next == Next::nextMessage) {
            m_replies += reply;
            m_messageBytes = 0;
            m_messageBegan.reset();
            m_overdue = false;
        } else if (next == Next::end) {
            Close();
        }
        return next;
    }

    // The line as text; nothing, with its message refused, for one that
    // breaks a rule of the transport.
    std::optional<std::wstring> Decoded(std::string_view bytes)
    {
        if (bytes.size() > kMaxLineBytes) {
            Refuse(LineTooLong());
            return std::nullopt;
        }
        if (m_messageBytes > m_limits.maxBytes) {
            Refuse(MessageTooLong());
            return std::nullopt;
        }
        std::optional<std::wstring> line = DecodeUtf8(bytes);
        if (!line)
            Refuse("the " + m_roles.receives + " holds a line that is not valid UTF-8");
        return line;
    }

    // The replies owed to the messages before the refused one go out first,
    // then the refusal, and the connection closes; a side that answers
    // nothing only closes.
    void Refuse(const std::string& fault)
    {
        std::string refusal = m_conversation->Refusal(fault);
        if (refusal.empty()) {
            Fail(fault);
            return;
        }
        m_report(fault);
        m_replies += refusal;
        m_refused = true;
        m_conversation.reset(); // and with it the message refused
        CountHeld();
    }

    // What this connection holds in the budget: the lines of the message
    // taken so far and what waits to be taken, until the message is refused.
    void CountHeld()
    {
        const std::size_t held = m_refused || m_closed ? 0 : m_messageBytes + m_received.size();
        m_budget.held = m_budget.held - m_held + held;
        m_held = held;
    }

    void ReadMore()
    {
        const std::size_t kept = m_received.size();
        m_received.resize(kept + kReadBytes);
        m_socket.async_read_some(
            asio::buffer(m_received.data() + kept, kReadBytes),
            [self = shared_from_this(), kept](const std::error_code& error, std::size_t length) {
                self->m_received.resize(kept + length);
                self->OnRead(error, length);
            });
    }

    void OnRead(const std::error_code& error, std::size_t length)
    {
        if (m_closed)
            return;
        if (error == asio::error::eof) {
            m_ended = true;
        } else if (error == asio::error::operation_aborted && m_lifeOver) {
            GoOn();
            return;
        } else if (error) {
            Fail("receiving the " + m_roles.receives + ": " + error.message());
            return;
        }
        CountHeld();
        if (m_budget.held > m_budget.most) {
            Refuse("the server holds as many bytes of requests as it may (" +
                   std::to_string(m_budget.most) + "); try again later");
            GoOn();
            return;
        }
        m_lastReadAt = Clock::now();
        // The message's time runs from its first byte.
        if (!m_messageBegan && length > 0) {
            m_messageBegan = m_lastReadAt;
            Arm(Wait::restOfMessage);
        }
        TakeLines();
    }

    void Send(std::string bytes, void (Peer::*then)())
    {
        m_sending = std::move(bytes);
        Arm(Wait::peerToTake);
        asio::async_write(
            m_socket, asio::buffer(m_sending),
            [self = shared_from_this(), then](const std::error_code& error, std::size_t) {
                if (self->m_closed)
                    return;
                self->m_sending = {};
                if (error)
                    self->Fail("sending the " + self->m_roles.sends + ": " + error.message());
                else
                    ((*self).*then)();
            });
    }

    // After a reply that ends the connection, the peer must be able to read
    // all of it: closing with data of the peer still unread would reset the
    // connection, which may discard the reply on its way. So the rest of
    // what the peer sends is read and dropped until it closes.
    void CloseAfterPeer()
    {
        std::error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_send, ignored);
        m_received = {};
        Arm(Wait::peerToClose);
        DiscardUntilEnd();
    }

    void DiscardUntilEnd()
    {
        if (m_ended) {
            Close();
            return;
        }
        m_received.resize(kReadBytes);
        m_socket.async_read_some(
            asio::buffer(m_received),
            [self = shared_from_this()](const std::error_code& error, std::size_t) {
                if (self->m_closed)
                    return;
                self->m_ended = static_cast<bool>(error);
                self->DiscardUntilEnd();
            });
    }

    void Arm(Wait wait)
    {
        Arm(wait, Clock::now() + (wait == Wait::message ? m_limits.idle : m_limits.timeout));
    }

    void Arm(Wait wait, Clock::time_point deadline)
    {
        m_waiting = wait;
        m_deadline.expires_at(deadline);
        m_deadline.async_wait(
            [self = shared_from_this()](const std::error_code&) { self->OnDeadline(); });
    }

    // A wait replaced by a later Arm may still complete without an error,
    // when it had expired just before: only the deadline in force counts.
    void OnDeadline()
    {
        if (m_closed || m_deadline.expiry() > Clock::now())
            return;
        if (m_waiting == Wait::peerToClose) {
            Close();
            return;
        }
        if (m_waiting == Wait::peerToTake) {
            ResetOnClose();
            Fail(Late());
            return;
        }
        // A read that completed while the thread was held up may wait in the
        // queue behind this handler: the check comes after it.
        asio::post(m_socket.get_executor(), [self = shared_from_this()] { self->OnLate(); });
    }

    // What arrived before the deadline is taken before the peer is blamed
    // for not sending it: the reads go on while bytes wait for them.
    void OnLate()
    {
        if (m_closed || m_deadline.expiry() > Clock::now())
            return;
        if (BytesWaiting())
            m_overdue = true;
        else
            Fail(Late());
    }

    bool BytesWaiting()
    {
        std::error_code error;
        return m_socket.available(error) > 0 && !error;
    }

    // A message cut short must not end as a complete one would: the peer
    // sees the connection reset, not the end of the stream.
    void ResetOnClose()
    {
        std::error_code ignored;
        m_socket.set_option(asio::socket_base::linger(true, 0), ignored);
    }

    std::string Late() const
    {
        if (m_waiting == Wait::message)
            return "no " + m_roles.receives + " arrived within " +
                   std::to_string(m_limits.idle.count()) + " seconds";
        const std::string within =
            " within " + std::to_string(m_limits.timeout.count()) + " seconds";
        if (m_waiting == Wait::restOfMessage)
            return "the " + m_roles.receives + " was not complete" + within + " of its first byte";
        return "the peer did not take the " + m_roles.sends + within;
    }

    std::string LineTooLong() const
    {
        return "the " + m_roles.receives + " holds a line longer than " +
               std::to_string(kMaxLineBytes) + " bytes";
    }

    std::string MessageTooLong() const
    {
        return "the " + m_roles.receives + " is longer than " + std::to_string(m_limits.maxBytes) +
               " bytes";
    }

    void Fail(const std::string& message)
    {
        if (m_closed)
            return;
        m_report(message);
        Close();
    }

    // Cancelling first ends a pending send everywhere: closing alone does
    // not under Wine, where it waits on.
    void Close()
    {
        m_closed = true;
        CountHeld();
        m_deadline.cancel();
        m_lifeEnd.cancel();
        std::error_code ignored;
        m_socket.cancel(ignored);
        m_socket.close(ignored);
        GiveBackSlot();
    }

    // Once closed, the connection's slot is free for the next peer at once,
    // not only when its cancelled operations have completed (later, under
    // Wine, than a peer that was told of the close may connect).
    void GiveBackSlot()
    {
        if (m_onClosed)
            std::exchange(m_onClosed, nullptr)();
    }

    tcp::socket m_socket;
    asio::steady_timer m_deadline;
    asio::steady_timer m_lifeEnd;
    Wait m_waiting = Wait::message;
    Roles m_roles;
    Limits m_limits;
    Budget& m_budget;
    std::size_t m_held = 0; // of the budget
    std::unique_ptr<Conversation> m_conversation;
    ErrorReport m_report;
    std::function<void()> m_onClosed;                // gives the server's slot back
    std::string m_received;                          // what has arrived after the last line taken
    Clock::time_point m_lastReadAt;                  // when the last bytes arrived
    std::optional<Clock::time_point> m_messageBegan; // when the first byte of the next arrived
    std::size_t m_messageBytes = 0; // of the message being received, taken as lines
    std::string m_replies;          // to the messages taken, not yet sent
    bool m_refused = false;         // the last of them refuses a message
    bool m_ended = false;           // the peer has shut down its sending side
    bool m_lifeOver = false;        // the connection is to end once the replies are sent
    bool m_overdue = false;         // the deadline has passed, with bytes waiting to be read
    bool m_closed = false;
    std::string m_sending;
};

// Keeps the first error only: one side's failure closes its connection,
// which makes the other fail too, later.
ErrorReport KeepFirst(std::optional<std::string>& failure)
{
    return [&failure](const std::string& message) {
        if (!failure)
            failure = message;
    };
}

void RunToEnd(asio::io_context& context, const std::optional<std::string>& failure)
{
    context.run();
    if (failure)
        throw std::runtime_error(*failure);
}

} // namespace

struct Server::State {
    State(std::uint16_t port, std::size_t maxConnections, Limits limits, ErrorReport report)
        : budget{limits.maxHeldBytes}, acceptor(Listen(context, port)),
          maxConnections(maxConnections), limits(limits), report(std::move(report))
    {
    }

    void AcceptNext()
    {
        acceptor.async_accept([this](const std::error_code& error, tcp::socket socket) {
            OnAccepted(error, std::move(socket));
        });
    }

    void OnAccepted(const std::error_code& error, tcp::socket socket)
    {
        if (error)
            report("cannot accept a connection: " + error.message());
        if (error && LacksResources(error)) {
            retry.expires_after(kAcceptRetry);
            retry.async_wait([this](const std::error_code&) { AcceptNext(); });
            return;
        }
        if (!error)
            Serve(std::move(socket));
        AcceptNext();
    }

    // Past the cap a peer is told at once that it must come back later, and
    // so are as many again; beyond those, a flood, it is only closed.
    void Serve(tcp::socket socket)
    {
        if (open < maxConnections) {
            ++open;
            std::make_shared<Peer>(std::move(socket), Answering(), limits, budget, answering(),
                                   report, [this] { --open; })
                ->Answer();
        } else if (refusing < maxConnections) {
            ++refusing;
            std::make_shared<Peer>(std::move(socket), Answering(), limits, budget, answering(),
                                   report, [this] { --refusing; })
                ->RefuseAll("the server is busy (--max-connections " +
                            std::to_string(maxConnections) + "); try again later");
        }
    }

    Budget budget; // outlives the connections, which the context holds
    asio::io_context context;
    tcp::acceptor acceptor;
    asio::steady_timer retry{context};
    std::size_t maxConnections;
    Limits limits;
    ErrorReport report;
    std::function<std::unique_ptr<Conversation>()> answering;
    std::size_t open = 0;     // connections served
    std::size_t refusing = 0; // connections told to come back later
};

Server::Server(std::uint16_t port, std::size_t maxConnections, Limits limits, ErrorReport report)
    : m_state(std::make_unique<State>(port, maxConnections, limits, std::move(report)))
{
}

Server::~Server() = default;

std::uint16_t Server::Port() const
{
    return m_state->acceptor.local_endpoint().port();
}

void Server::Run(const std::function<std::unique_ptr<Conversation>()>& answering)
{
    m_state->answering = answering;
    m_state->AcceptNext();
    // run() returns only with an exception from a handler, which costs that
    // handler's connection alone.
    for (;;) {
        try {
            m_state->context.run();
        } catch (const std::exception& e) {
            m_state->report(e.what());
        }
    }
}

void Ask(std::uint16_t port, Limits limits, std::string request,
         std::unique_ptr<Conversation> asking)
{
    Budget budget{limits.maxHeldBytes};
    asio::io_context context;
    std::optional<std::string> failure;
    std::make_shared<Peer>(ConnectWithin(context, port, limits.timeout), Asking(), limits, budget,
                           std::move(asking), KeepFirst(failure))
        ->Ask(std::move(request));
    RunToEnd(context, failure);
}

void AskInProcess(Limits limits, std::string request, std::unique_ptr<Conversation> asking,
                  std::unique_ptr<Conversation> answering)
{
    Budget budget{limits.maxHeldBytes};
    asio::io_context context;
    tcp::acceptor acceptor = Listen(context, 0);
    // The system completes a loopback connection to a listening socket
    // without waiting for accept, so one thread can open both ends.
    tcp::socket askingEnd = Connect(context, acceptor.local_endpoint().port());
    std::optional<std::string> failure;
    std::make_shared<Peer>(acceptor.accept(), Answering(), limits, budget, std::move(answering),
                           KeepFirst(failure))
        ->Answer();
    std::make_shared<Peer>(std::move(askingEnd), Asking(), limits, budget, std::move(asking),
                           KeepFirst(failure))
        ->Ask(std::move(request));
    RunToEnd(context, failure);
}

} // namespace demo
