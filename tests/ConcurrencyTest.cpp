// Several threads read the same messages at once while others fill messages
// of their own. Run under ThreadSanitizer this shows that the const members
// only read; in any build every thread must see what one thread saw alone.
#include "MessageTraits.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Everything the const members tell about a message.
struct View {
    bool finished;
    bool gaveLines;
    Lines lines;
    std::wstring debug;
    std::wstring header;
    Lines items;

    bool operator==(const View& o) const
    {
        return finished == o.finished && gaveLines == o.gaveLines && lines == o.lines &&
               debug == o.debug && header == o.header && items == o.items;
    }
};

template <typename Traits> View Observe(const typename Traits::Message& m)
{
    View v{m.IsDataFinished(), false,           {}, m.GetStringForDebug(),
           Traits::Header(m),  Traits::Items(m)};
    v.gaveLines = m.GetDataLines(v.lines);
    return v;
}

// One complete message and one still collecting, whose GetDataLines gives
// nothing.
const Lines kReceived[] = {
    {L"apply-settings", L"4", L"port=5020", L"mode=fast", L"address=10.0.0.1", L"timeout=30"},
    {L"apply-settings", L"9", L"port=5020", L"mode=fast"},
};
constexpr int kReaders = 4;
constexpr int kWriters = 4;
constexpr int kRounds = 200;

template <typename Traits> class ConcurrencyTest : public ::testing::Test {
};
TYPED_TEST_SUITE(ConcurrencyTest, MessageKinds, MessageKindNames);

TYPED_TEST(ConcurrencyTest, ReadersOfSharedMessagesAgreeWhileWritersFillTheirOwn)
{
    using Message = typename TypeParam::Message;
    std::vector<Message> shared;
    std::vector<View> expected;
    for (const Lines& lines : kReceived) {
        shared.emplace_back();
        Feed(shared.back(), lines);
        expected.push_back(Observe<TypeParam>(shared.back()));
    }

    std::atomic<bool> start{false};
    std::vector<int> mismatches(kReaders + kWriters, 0);
    std::vector<Lines> readerLists(kReaders, Lines{L"the reader's own line"});
    std::vector<std::thread> threads;
    for (int t = 0; t < kReaders; ++t) {
        threads.emplace_back([&, t] {
            while (!start)
                std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                for (std::size_t i = 0; i < shared.size(); ++i) {
                    mismatches[t] += !(Observe<TypeParam>(shared[i]) == expected[i]);
                    shared[i].GetDataLines(readerLists[t]);
                }
            }
        });
    }
    for (int t = kReaders; t < kReaders + kWriters; ++t) {
        threads.emplace_back([&, t] {
            while (!start)
                std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                for (std::size_t i = 0; i < shared.size(); ++i) {
                    Message own;
                    Feed(own, kReceived[i]);
                    mismatches[t] += !(Observe<TypeParam>(own) == expected[i]);
                }
            }
        });
    }
    start = true;
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(mismatches, std::vector<int>(kReaders + kWriters, 0));
    // Each reader's list: its own line, then the complete message's lines
    // once a round, and never a line of the incomplete one.
    Lines appended{L"the reader's own line"};
    for (int round = 0; round < kRounds; ++round)
        appended.insert(appended.end(), expected[0].lines.begin(), expected[0].lines.end());
    for (const Lines& list : readerLists)
        EXPECT_EQ(list, appended);
}

} // namespace
