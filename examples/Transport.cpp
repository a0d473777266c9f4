#include "Transport.h"

#include "Utf8.h"

#include <asio/awaitable.hpp>
#include <asio/buffer.hpp>
#include <asio/co_spawn.hpp>
#include <asio/error.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
// The C header: the Visual C++ kit's <csignal> does not build.
#include <signal.h> // NOLINT(modernize-deprecated-headers)

#include <algorithm>
#include <array>
#include <exception>
#include <list>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace demo {
namespace {

using asio::awaitable;
using asio::use_awaitable;
using asio::experimental::deferred;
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

std::string SecondsText(std::chrono::seconds seconds)
{
    return std::to_string(seconds.count()) + " seconds";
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
        throw CannotConnect(port, "no connection within " + SecondsText(timeout));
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

// A line without its terminator: LF, or CR LF.
std::string_view WithoutCarriageReturn(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

class Connection;

// What the connections of one side share: the bytes they hold for their
// peers at once, received and not yet answered, or replies not yet taken,
// and the connections themselves, which may have to yield to another.
struct Side {
    explicit Side(std::size_t budget) : most(budget) {}

    std::size_t most;
    std::size_t held = 0;
    std::list<Connection*> connections;
};

// Why a connection ends before its conversation does: found anywhere, and
// acted on in one place, Connection::End.
struct Ending {
    enum class Way {
        close,  // reported, and the connection closed
        refuse, // reported, and the peer told why after the replies owed
        reset,  // reported, and the connection reset: what was sent is cut short
        finish, // reported, and closed once the replies owed are sent
    };

    Way way;
    std::string reason;
};

// Thrown to end a connection, which holds the Ending: under Wine an
// exception that leaves a coroutine reaches its catch as a copy of its
// bytes, and a std::string in it would not survive that.
struct Ended {};

// What one read brought: asio::error::timed_out when its deadline passed
// before any byte came.
struct Received {
    std::error_code error;
    std::size_t length = 0;
};

// What may still be read once a deadline is seen to have passed.
struct LateBytes {
    std::chrono::steady_clock::time_point deadline;
    std::size_t left; // of what was waiting then
    // Reading on while more is waiting, for as long again as the thread
    // was held up past the deadline: what a held-up thread finds queued
    // may be only the first part of what had come in time.
    std::chrono::steady_clock::time_point until;
};

// One end of a connection, from its first byte to its close: each public
// coroutine is a connection's whole life, and the connection lives as long
// as it runs.
class Connection {
public:
    Connection(tcp::socket socket, Roles roles, Limits limits, Side& side,
               std::unique_ptr<Conversation> conversation, ErrorReport report,
               std::function<void()> onClosed = {})
        : m_socket(std::move(socket)), m_timer(m_socket.get_executor()), m_roles(std::move(roles)),
          m_limits(limits), m_side(side),
          m_place(side.connections.insert(side.connections.end(), this)),
          m_conversation(std::move(conversation)), m_report(std::move(report)),
          m_onClosed(std::move(onClosed))
    {
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The slot is free for the next peer as the connection closes.
    ~Connection()
    {
        CountHeld(0);
        m_side.connections.erase(m_place);
        if (m_onClosed)
            m_onClosed();
    }

    awaitable<void> Answer()
    {
        m_lifeEnd = Clock::now() + m_limits.life;
        co_await EndAsTold(co_await Caught(Converse()));
    }

    // Refuses the peer's messages before the first has arrived.
    awaitable<void> RefuseAll(std::string fault) { co_await EndAsTold(Refused(fault)); }

    awaitable<void> Ask(std::string request)
    {
        co_await EndAsTold(co_await Caught(SendThenHear(std::move(request))));
    }

    // Since when the connection has waited for a message with nothing of
    // one at hand and no reply owed; none while it is otherwise engaged.
    std::optional<Clock::time_point> IdleSince() const
    {
        if (!m_reading || m_givingWay || m_closing || m_messageBegan)
            return std::nullopt;
        return m_idleFrom;
    }

    // Closes an idle connection for a newcomer, which takes over what
    // gives the slot back.
    std::function<void()> GiveSlot()
    {
        GiveWay(Ending{Ending::Way::finish, "an idle connection gave its slot to a newcomer"});
        return std::exchange(m_onClosed, {});
    }

    // Ends the connection once the messages at hand are answered; one on
    // its way is refused.
    void Stop()
    {
        m_stopping = true;
        if (m_reading)
            Interrupt();
    }

private:
    awaitable<void> SendThenHear(std::string request)
    {
        co_await Send(std::move(request));
        // The server can then tell a request cut short (the stream ends)
        // from one still on its way.
        std::error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_send, ignored);
        co_await Converse();
    }

    // Hands the conversation each line as it arrives, and sends the
    // replies to the messages that arrived together, up to a read's worth
    // at a time, before reading more.
    awaitable<void> Converse()
    {
        for (;;) {
            if (const std::optional<std::string_view> line = LineAtHand()) {
                const Next next = TakeLine(*line);
                if (next == Next::end)
                    co_return;
                if (next == Next::nextMessage && m_replies.size() >= kReadBytes)
                    co_await SendReplies();
                continue;
            }
            co_await SendReplies();
            if (m_peerEnded) {
                TakeEnd();
                co_return;
            }
            co_await ReadMore();
        }
    }

    // The next whole line at hand, without its terminator; none while the
    // rest is a line on its way, which may reach the limit and its CR.
    std::optional<std::string_view> LineAtHand()
    {
        const std::size_t end = m_received.find('\n', m_taken);
        if (end == std::string::npos) {
            if (AtHand() > kMaxLineBytes + 1)
                EndWith(Refused(LineTooLong()));
            return std::nullopt;
        }
        const std::string_view line(m_received.data() + m_taken, end - m_taken);
        m_taken = end + 1;
        m_messageBytes += line.size() + 1;
        return WithoutCarriageReturn(line);
    }

    // A line is whole only with its terminator: a message that the stream
    // ends within a line is refused.
    void TakeEnd()
    {
        if (AtHand() > 0)
            EndWith(Refused("connection closed within a line of the " + m_roles.receives));
        Heed([this] { m_conversation->TakeEnd(); });
    }

    // Ends the connection when the conversation throws: a RefusedMessage
    // refuses the message. Thrown outside the handler, since a throw from
    // within one crashes clang-cl's coroutines under Wine.
    template <typename Call> void Heed(const Call& call)
    {
        std::optional<Ending> ending;
        try {
            call();
        } catch (const RefusedMessage& e) {
            ending = Refused(e.what());
        } catch (const std::exception& e) {
            ending = Ending{Ending::Way::close, e.what()};
        }
        if (ending)
            EndWith(std::move(*ending));
    }

    // Hands one line to the conversation; for the end of a message, keeps
    // its reply to send.
    Next TakeLine(std::string_view bytes)
    {
        if (bytes.size() > kMaxLineBytes)
            EndWith(Refused(LineTooLong()));
        if (m_messageBytes > m_limits.maxBytes)
            EndWith(Refused("the " + m_roles.receives + " is longer than " +
                            std::to_string(m_limits.maxBytes) + " bytes"));
        const std::optional<std::wstring> line = DecodeUtf8(bytes);
        if (!line)
            EndWith(Refused("the " + m_roles.receives + " holds a line that is not valid UTF-8"));
        std::string reply;
        Next next = Next::end;
        Heed([&] { next = m_conversation->TakeLine(*line, reply); });
        if (next == Next::nextMessage) {
            m_replies += reply;
            m_messageBytes = 0;
            m_messageBegan.reset();
            if (AtHand() > 0)
                m_messageBegan = m_lastReadAt; // the next one began in the same read
            CountHeld(Holding());
            KeepWithinBudget();
        }
        return next;
    }

    awaitable<void> SendReplies()
    {
        if (m_replies.empty())
            co_return;
        std::string replies = std::exchange(m_replies, {});
        m_sending = replies.size(); // still held
        co_await Send(std::move(replies));
        m_sending = 0;
        CountHeld(Holding());
    }

    // Reads what the peer sends next, before the deadline of its message
    // or the connection's end, whichever comes first.
    awaitable<void> ReadMore()
    {
        if (m_stopping)
            EndWith(Stopped());
        if (Clock::now() >= m_lifeEnd)
            EndWith(LifeOver());
        KeepOnlyWhatIsAtHand();
        const std::size_t kept = m_received.size();
        m_received.resize(kept + kReadBytes);
        const asio::mutable_buffer room(m_received.data() + kept, kReadBytes);
        m_reading = true;
        Received received = co_await ReadBefore(room, std::min(Deadline(), m_lifeEnd));
        if (received.error == asio::error::timed_out && Clock::now() < m_lifeEnd && !Interrupted())
            received = co_await ReadLate(room);
        m_reading = false;
        m_received.resize(kept + received.length);
        HeedGivingWay();
        // Bytes that came as Stop cut the read short are taken first.
        if (m_stopping && received.length == 0)
            EndWith(Stopped());
        if (received.error == asio::error::timed_out)
            EndWith(Clock::now() >= m_lifeEnd ? LifeOver() : Ending{Ending::Way::close, Late()});
        if (received.error == asio::error::eof)
            m_peerEnded = true;
        else if (received.error)
            EndWith(Ending{Ending::Way::close,
                           "receiving the " + m_roles.receives + ": " + received.error.message()});
        TookIn(received.length);
    }

    // A buffer that a long line or a burst of messages grew is given
    // back once they are taken.
    void KeepOnlyWhatIsAtHand()
    {
        m_received.erase(0, std::exchange(m_taken, 0));
        if (m_received.empty() && m_received.capacity() > kReadBytes)
            m_received = std::string();
    }

    // Once the deadline has passed, what the peer had sent by the time
    // that is seen is still taken, though the thread was held up past it;
    // a peer that keeps sending gains no more time, however fast it sends.
    awaitable<Received> ReadLate(asio::mutable_buffer room)
    {
        const Clock::time_point now = Clock::now();
        if (!m_late || m_late->deadline != Deadline())
            m_late = LateBytes{Deadline(), BytesWaiting(), now + (now - Deadline())};
        const std::size_t allowed = m_late->left > 0      ? m_late->left
                                    : now < m_late->until ? BytesWaiting()
                                                          : 0;
        const std::size_t length = std::min(room.size(), allowed);
        if (length == 0)
            co_return Received{asio::error::timed_out};
        const Received received = co_await Read(asio::buffer(room, length));
        m_late->left -= std::min(m_late->left, received.length);
        co_return received;
    }

    // The message's time runs from its first byte, and what it holds
    // counts in the budget from then.
    void TookIn(std::size_t length)
    {
        if (length > 0) {
            m_lastReadAt = Clock::now();
            if (!m_messageBegan)
                m_messageBegan = m_lastReadAt;
        }
        CountHeld(Holding());
        KeepWithinBudget();
    }

    // When the connections together hold more than the budget, the one
    // that holds the most gives way, whichever asked for more: a few large
    // stalled messages cannot lock out every small one.
    void KeepWithinBudget()
    {
        while (m_side.held > m_side.most) {
            Connection& largest = **std::max_element(
                m_side.connections.begin(), m_side.connections.end(),
                [](const Connection* a, const Connection* b) { return a->m_held < b->m_held; });
            if (&largest == this)
                EndWith(OverBudget());
            largest.GiveWay(largest.OverBudget());
        }
    }

    // A connection cut off while it sends is reset, so that the part its
    // peer got cannot pass for a whole message.
    Ending OverBudget() const
    {
        const std::string most = std::to_string(m_side.most);
        if (m_sending > 0)
            return {Ending::Way::reset, "the peer did not take the " + m_roles.sends +
                                            " while the server held as many bytes as it may (" +
                                            most + ")"};
        return Refused("the server holds as many bytes of requests as it may (" + most +
                       "); try again later");
    }

    // Ends the connection for another's sake, as soon as it next runs: it
    // holds nothing in the budget from now on.
    void GiveWay(Ending ending)
    {
        m_givingWay = std::move(ending);
        CountHeld(0);
        Interrupt();
    }

    void Interrupt()
    {
        std::error_code ignored;
        m_socket.cancel(ignored);
        m_timer.cancel();
    }

    bool Interrupted() const { return m_givingWay || m_stopping; }

    // After an operation that GiveWay may have cut short.
    void HeedGivingWay()
    {
        if (m_givingWay)
            EndWith(*std::exchange(m_givingWay, std::nullopt));
    }

    Clock::time_point Deadline() const
    {
        return m_messageBegan ? *m_messageBegan + m_limits.timeout : m_idleFrom + m_limits.idle;
    }

    // The two operations run as a group rather than as `read || timer`,
    // which keeps only the first to complete: bytes read as the deadline
    // passed would be lost.
    awaitable<Received> ReadBefore(asio::mutable_buffer room, Clock::time_point deadline)
    {
        if (Clock::now() >= deadline)
            co_return Received{asio::error::timed_out};
        m_timer.expires_at(deadline);
        const auto [order, error, length, timerError] =
            co_await asio::experimental::make_parallel_group(
                m_socket.async_read_some(room, deferred), m_timer.async_wait(deferred))
                .async_wait(asio::experimental::wait_for_one(), use_awaitable);
        if (length == 0 && error == asio::error::operation_aborted)
            co_return Received{asio::error::timed_out};
        co_return Received{error, length};
    }

    awaitable<Received> Read(asio::mutable_buffer room)
    {
        const auto [error, length] =
            co_await m_socket.async_read_some(room, asio::experimental::as_tuple(use_awaitable));
        co_return Received{error, length};
    }

    std::size_t BytesWaiting()
    {
        std::error_code error;
        const std::size_t waiting = m_socket.available(error);
        return error ? 0 : waiting;
    }

    // A peer that does not take what is sent in time is cut off with a
    // reset, so that the part it got cannot pass for a whole message.
    awaitable<void> Send(std::string bytes)
    {
        m_timer.expires_after(m_limits.timeout);
        const auto [order, error, sent, timerError] =
            co_await asio::experimental::make_parallel_group(
                asio::async_write(m_socket, asio::buffer(bytes), deferred),
                m_timer.async_wait(deferred))
                .async_wait(asio::experimental::wait_for_one(), use_awaitable);
        HeedGivingWay();
        if (error == asio::error::operation_aborted)
            EndWith(Ending{Ending::Way::reset, "the peer did not take the " + m_roles.sends +
                                                   " within " + SecondsText(m_limits.timeout)});
        if (error)
            EndWith(Ending{Ending::Way::close,
                           "sending the " + m_roles.sends + ": " + error.message()});
        m_idleFrom = Clock::now();
    }

    [[noreturn]] void EndWith(Ending ending)
    {
        m_ending = std::move(ending);
        throw Ended{};
    }

    // Runs a part of the connection, and tells how it ended, if not as its
    // conversation did.
    awaitable<std::optional<Ending>> Caught(awaitable<void> part)
    {
        try {
            co_await std::move(part);
        } catch (const Ended&) {
        }
        co_return std::exchange(m_ending, std::nullopt);
    }

    awaitable<void> EndAsTold(std::optional<Ending> ending)
    {
        while (ending)
            ending = co_await Caught(End(*ending));
    }

    // The one place where a connection ends before its conversation does.
    // The replies owed to the messages before a refused one go out first,
    // then the refusal; a reply that fails to go out ends it once more.
    awaitable<void> End(Ending ending)
    {
        m_closing = true;
        if (!ending.reason.empty())
            m_report(ending.reason);
        CountHeld(0);
        if (ending.way == Ending::Way::reset) {
            // Closed here: the socket's destructor would turn the linger off.
            std::error_code ignored;
            m_socket.set_option(asio::socket_base::linger(true, 0), ignored);
            m_socket.close(ignored);
            co_return;
        }
        if (ending.way == Ending::Way::refuse) {
            std::string replies =
                std::exchange(m_replies, {}) + m_conversation->Refusal(ending.reason);
            m_conversation.reset(); // and with it the message refused
            co_await Send(std::move(replies));
        }
        if (ending.way != Ending::Way::close)
            co_await CloseAfterPeer();
    }

    // After a reply that ends the connection, the peer must be able to read
    // all of it: closing with data of the peer still unread would reset the
    // connection, which may discard the reply on its way. So the rest of
    // what the peer sends is read and dropped until it closes, within the
    // timeout.
    awaitable<void> CloseAfterPeer()
    {
        std::error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_send, ignored);
        m_received = {};
        m_taken = 0;
        const Clock::time_point deadline = Clock::now() + m_limits.timeout;
        std::array<char, 16 << 10> dropped{};
        while (!m_peerEnded)
            m_peerEnded =
                static_cast<bool>((co_await ReadBefore(asio::buffer(dropped), deadline)).error);
    }

    // A side that answers nothing only reports the fault and closes.
    Ending Refused(const std::string& fault) const
    {
        const bool told = m_conversation && !m_conversation->Refusal(fault).empty();
        return {told ? Ending::Way::refuse : Ending::Way::close, fault};
    }

    Ending LifeOver() const
    {
        return {Ending::Way::finish,
                "the connection was open for " + SecondsText(m_limits.life) + ", its longest"};
    }

    // A peer waiting for its next message is closed without a word.
    Ending Stopped() const
    {
        if (m_messageBegan || AtHand() > 0)
            return Refused("the server is stopping");
        return {Ending::Way::finish, ""};
    }

    std::string Late() const
    {
        if (!m_messageBegan)
            return "no " + m_roles.receives + " arrived within " + SecondsText(m_limits.idle);
        return "the " + m_roles.receives + " was not complete within " +
               SecondsText(m_limits.timeout) + " of its first byte";
    }

    std::string LineTooLong() const
    {
        return "the " + m_roles.receives + " holds a line longer than " +
               std::to_string(kMaxLineBytes) + " bytes";
    }

    std::size_t AtHand() const { return m_received.size() - m_taken; }

    // What the connection holds for its peer: the message on its way,
    // taken as lines or at hand, and the replies that the peer has yet to
    // take.
    std::size_t Holding() const { return m_messageBytes + AtHand() + m_replies.size() + m_sending; }

    void CountHeld(std::size_t held)
    {
        m_side.held = m_side.held - m_held + held;
        m_held = held;
    }

    tcp::socket m_socket;
    asio::steady_timer m_timer; // the deadline of the operation at hand
    Roles m_roles;
    Limits m_limits;
    Side& m_side;
    std::list<Connection*>::iterator m_place; // in m_side.connections
    std::size_t m_held = 0;                   // of the side's budget
    std::unique_ptr<Conversation> m_conversation;
    ErrorReport m_report;
    std::function<void()> m_onClosed; // gives the server's slot back
    std::string m_received;           // from the first byte not yet taken as a line, at m_taken
    std::size_t m_taken = 0;
    std::string m_replies;          // to the messages taken, not yet sent
    std::size_t m_messageBytes = 0; // of the message being received, taken as lines
    std::optional<Clock::time_point> m_messageBegan; // when its first byte arrived
    Clock::time_point m_lastReadAt;                  // when the last bytes arrived
    Clock::time_point m_idleFrom = Clock::now();     // when the wait for a message began
    Clock::time_point m_lifeEnd = Clock::time_point::max();
    std::size_t m_sending = 0;         // bytes of replies on their way
    std::optional<LateBytes> m_late;   // what may still be read past a deadline
    bool m_reading = false;            // waits for the peer's bytes, in ReadMore
    bool m_closing = false;            // in End
    bool m_stopping = false;           // Stop has been called
    bool m_peerEnded = false;          // the peer has shut down its sending side
    std::optional<Ending> m_givingWay; // why another connection's need ends this one
    std::optional<Ending> m_ending;    // once EndWith has found it
};

// An exception other than an ending (no memory, say) leaves run(), as
// it would from a handler.
void Rethrow(const std::exception_ptr& error)
{
    if (error)
        std::rethrow_exception(error);
}

awaitable<void> Owning(std::unique_ptr<Connection> /*connection*/, awaitable<void> life)
{
    co_await std::move(life);
}

// Runs one of the connection's lives on the context, which owns the
// connection until it closes.
template <typename Life>
void Spawn(asio::io_context& context, std::unique_ptr<Connection> connection, Life life)
{
    awaitable<void> lived = life(*connection);
    asio::co_spawn(context, Owning(std::move(connection), std::move(lived)), Rethrow);
}

#ifdef SIGBREAK
// Windows ends a program once its handler of a closed console returns, so
// this one hands the event to the server as Ctrl+Break does and waits for
// the program to end as the server stops, within the seconds allowed.
BOOL WINAPI StopOnConsoleClose(DWORD event)
{
    if (event != CTRL_CLOSE_EVENT)
        return FALSE;
    raise(SIGBREAK);
    Sleep(INFINITE);
    return TRUE;
}
#endif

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
        : side{limits.maxHeldBytes}, maxConnections(maxConnections), limits(limits),
          report(std::move(report)), acceptor(Listen(context, port))
    {
#ifdef SIGBREAK
        // Ctrl+Break and a closed console stop the server as SIGINT does.
        signals.add(SIGBREAK);
        SetConsoleCtrlHandler(StopOnConsoleClose, TRUE);
#endif
    }

    void StartAccepting()
    {
        asio::co_spawn(context, Accept(), [this](const std::exception_ptr& error) {
            if (error) {
                StartAccepting();
                Rethrow(error);
            }
        });
    }

    awaitable<void> Accept()
    {
        while (acceptor.is_open()) {
            auto [error, socket] =
                co_await acceptor.async_accept(asio::experimental::as_tuple(use_awaitable));
            if (!acceptor.is_open())
                break;
            if (!error) {
                Serve(std::move(socket));
                continue;
            }
            report("cannot accept a connection: " + error.message());
            if (LacksResources(error)) {
                retry.expires_after(kAcceptRetry);
                co_await retry.async_wait(asio::experimental::as_tuple(use_awaitable));
            }
        }
    }

    // Past the cap the connection idle longest gives its slot to the peer.
    // With none idle, the peer is told at once that it must come back
    // later, and so are as many again; beyond those, a flood, it is only
    // closed, each with the same report, which the log counts rather than
    // prints.
    void Serve(tcp::socket socket)
    {
        if (open < maxConnections) {
            ++open;
            Spawn(context, Answered(std::move(socket), [this] { --open; }),
                  [](Connection& connection) { return connection.Answer(); });
        } else if (Connection* idle = Idlest()) {
            Spawn(context, Answered(std::move(socket), idle->GiveSlot()),
                  [](Connection& connection) { return connection.Answer(); });
        } else if (refusing < maxConnections) {
            ++refusing;
            const std::string busy = Busy() + "; try again later";
            Spawn(context, Answered(std::move(socket), [this] { --refusing; }),
                  [busy](Connection& connection) { return connection.RefuseAll(busy); });
        } else {
            report(Busy() + ": a connection was closed unanswered");
        }
    }

    // The connection that has waited longest for its peer's next request.
    Connection* Idlest() const
    {
        Connection* idlest = nullptr;
        std::optional<Clock::time_point> since;
        for (Connection* connection : side.connections) {
            const auto idle = connection->IdleSince();
            if (idle && (!since || *idle < *since)) {
                idlest = connection;
                since = idle;
            }
        }
        return idlest;
    }

    // Stops accepting and ends each connection once the requests it holds
    // are answered; the context then runs out of work. A second signal
    // ends the process at once, as the system's default does.
    void AwaitStop()
    {
        signals.async_wait([this](const std::error_code& error, int /*signal*/) {
            if (error)
                return;
            std::error_code ignored;
            signals.clear(ignored);
            acceptor.close(ignored);
            retry.cancel();
            for (Connection* connection : side.connections)
                connection->Stop();
        });
    }

    std::string Busy() const
    {
        return "the server is busy (--max-connections " + std::to_string(maxConnections) + ")";
    }

    std::unique_ptr<Connection> Answered(tcp::socket socket, std::function<void()> onClosed)
    {
        return std::make_unique<Connection>(std::move(socket), Answering(), limits, side,
                                            answering(), report, std::move(onClosed));
    }

    // Declared before the context, they outlive the connections it holds.
    Side side;
    std::size_t maxConnections;
    Limits limits;
    ErrorReport report;
    std::function<std::unique_ptr<Conversation>()> answering;
    std::size_t open = 0;     // connections served
    std::size_t refusing = 0; // connections told to come back later
    asio::io_context context;
    tcp::acceptor acceptor;
    asio::steady_timer retry{context};
    asio::signal_set signals{context, SIGINT, SIGTERM};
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
    m_state->StartAccepting();
    m_state->AwaitStop();
    // An exception from a connection costs that connection alone.
    for (;;) {
        try {
            m_state->context.run();
            return;
        } catch (const std::exception& e) {
            m_state->report(e.what());
        }
    }
}

void Ask(std::uint16_t port, Limits limits, std::string request,
         std::unique_ptr<Conversation> asking)
{
    Side side{limits.maxHeldBytes};
    asio::io_context context;
    std::optional<std::string> failure;
    Spawn(context,
          std::make_unique<Connection>(ConnectWithin(context, port, limits.timeout), Asking(),
                                       limits, side, std::move(asking), KeepFirst(failure)),
          [&request](Connection& connection) { return connection.Ask(std::move(request)); });
    RunToEnd(context, failure);
}

void AskInProcess(Limits limits, std::string request, std::unique_ptr<Conversation> asking,
                  std::unique_ptr<Conversation> answering)
{
    Side side{limits.maxHeldBytes};
    asio::io_context context;
    tcp::acceptor acceptor = Listen(context, 0);
    // The system completes a loopback connection to a listening socket
    // without waiting for accept, so one thread can open both ends.
    tcp::socket askingEnd = Connect(context, acceptor.local_endpoint().port());
    std::optional<std::string> failure;
    Spawn(context,
          std::make_unique<Connection>(acceptor.accept(), Answering(), limits, side,
                                       std::move(answering), KeepFirst(failure)),
          [](Connection& connection) { return connection.Answer(); });
    Spawn(context,
          std::make_unique<Connection>(std::move(askingEnd), Asking(), limits, side,
                                       std::move(asking), KeepFirst(failure)),
          [&request](Connection& connection) { return connection.Ask(std::move(request)); });
    RunToEnd(context, failure);
}

} // namespace demo
