// A host whose messages live in packed surroundings: built with Visual C++'s
// /Zp1 or /Zp4, or including the headers inside a #pragma pack(1) region
// after the standard headers (QORM_PACKED_INCLUDE). The module reads and
// writes a message's fields where its own build lays them out, so the host
// must see the same layout, and the host's own structs after the include
// must keep the host's packing (QORM_HOST_PACKING). No test framework: its
// classes would take the host's packing too. Exits with 0 when both hold.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#if defined(QORM_PACKED_INCLUDE)
#  if defined(__clang__)
// Packing the included classes is this host's point.
#    pragma clang diagnostic ignored "-Wpragma-pack"
#  endif
#  pragma pack(push, 1)
#endif
#include <qorm/SocketPortConfigRequest.h>
#include <qorm/SocketPortConfigResponse.h>

// Laid out after the headers, under the packing that the host chose.
struct HostRecord {
    char tag;
    double value;
};

#if defined(QORM_PACKED_INCLUDE)
#  pragma pack(pop)
#endif

namespace {

using Lines = std::vector<std::wstring>;

// Constructs a message in storage of the size that the host sees, followed
// by a pattern that the module's constructor must leave alone.
template <typename Message, typename Construct> bool StaysWithinItsStorage(Construct construct)
{
    const unsigned char pattern = 0xA5;
    alignas(8) unsigned char storage[sizeof(Message) + 8];
    std::fill(std::begin(storage), std::end(storage), pattern);
    Message* message = construct(static_cast<void*>(storage));
    const bool within = std::all_of(storage + sizeof(Message), std::end(storage),
                                    [](unsigned char byte) { return byte == pattern; });
    message->~Message();
    return within;
}

// Receives the lines of `sent` into messages side by side in one list, as a
// host keeps them, copies them all once more as the list grows, and asks
// each for its lines again.
template <typename Message> bool RoundTripsSideBySide(const Message& sent)
{
    Lines lines;
    if (!sent.GetDataLines(lines))
        return false;
    std::vector<Message> received(3);
    for (Message& message : received)
        for (const std::wstring& line : lines)
            message.OnDataLineReady(line);
    received.push_back(sent);
    return std::all_of(received.begin(), received.end(), [&lines](const Message& message) {
        Lines again;
        return message.GetDataLines(again) && again == lines;
    });
}

template <typename Message> bool KeepsTheModulesLayout(const char* name)
{
    const Message sent(L"header", {L"first", L"second"});
    const bool kept =
        StaysWithinItsStorage<Message>([](void* at) { return new (at) Message(); }) &&
        StaysWithinItsStorage<Message>([](void* at) { return new (at) Message(L"h", {L"i"}); }) &&
        StaysWithinItsStorage<Message>([&sent](void* at) { return new (at) Message(sent); }) &&
        RoundTripsSideBySide(sent);
    if (!kept)
        std::printf("%s: this host and the module lay out the message differently\n", name);
    return kept;
}

// The headers give the host its own packing back where they end.
bool KeepsTheHostsPacking()
{
    const bool kept = sizeof(HostRecord) == QORM_HOST_PACKING + sizeof(double);
    if (!kept)
        std::printf("the host's packing after the headers is not its own: a record of %zu bytes\n",
                    sizeof(HostRecord));
    return kept;
}

} // namespace

int main()
{
    const bool request = KeepsTheModulesLayout<qorm::SocketPortConfigRequest>("request");
    const bool response = KeepsTheModulesLayout<qorm::SocketPortConfigResponse>("response");
    const bool host = KeepsTheHostsPacking();
    return request && response && host ? 0 : 1;
}
