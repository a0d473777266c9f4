// The demo's three ways to exchange the messages, over the transport of
// Transport.h. UsingTheLibrary.cpp shows what a host does with the
// library: builds the messages, feeds them the lines that arrive, asks
// whether they are complete and reads them.
#ifndef QORM_DEMO_USING_THE_LIBRARY_H
#define QORM_DEMO_USING_THE_LIBRARY_H

#include "Transport.h"

#include <qorm/SocketPortConfigRequest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace demo {

// What a side allows the messages it receives. serve takes each from its
// options; send (bar its timeout) and the exchange in this process keep
// to the defaults.
struct Bounds {
    Limits limits;
    std::size_t maxItems;
};

// The request of an action and its parameters, `count` lines in all that
// `line(0)` to `line(count - 1)` give in turn; refused before anything is
// sent when the peer could not receive it as it is.
qorm::SocketPortConfigRequest RequestOf(std::size_t count,
                                        const std::function<std::wstring(std::size_t)>& line);

// What the exchange in this process asks when it is given no action.
qorm::SocketPortConfigRequest DefaultRequest();

// The request as a command line would give it: its action and parameters,
// each after a space.
std::string ArgumentsOf(const qorm::SocketPortConfigRequest& request);

// Answers every peer on `port` (0: a free one, which it prints first)
// until SIGINT or SIGTERM.
void Serve(std::uint16_t port, std::size_t maxConnections, const Bounds& bounds);

// Sends the request to the server on `port` and prints the response;
// tells whether that is the server's refusal (status ERROR).
bool Send(std::uint16_t port, const Bounds& bounds, const qorm::SocketPortConfigRequest& request);

// Both sides in this process: each prints the message it receives.
void ExchangeInProcess(const Bounds& bounds, const qorm::SocketPortConfigRequest& request);

} // namespace demo

#endif
