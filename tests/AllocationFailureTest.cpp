// Fails the first, second, third ... allocation of each operation in turn
// and checks what a caller may rely on once the exception has left it: the
// message as it was, the caller's lines intact, nothing leaked. The
// failures come from the heap under every allocation of the process
// (FailingHeap.h); a length limit is reached inside the C++ runtime through
// a locale facet.
#include "FailingHeap.h"
#include "GlobalLocale.h"
#include "MessageTraits.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Runs `op` with the n-th allocation from now failing. False when the
// failure left `op` as an exception; true when `op` completed, either with
// fewer allocations or by dealing with the failure itself.
template <typename Op> bool CompletesWithAllocationFailing(long n, Op op)
{
    heap.failAfter = n;
    try {
        op();
    } catch (const std::bad_alloc&) {
        heap.failAfter = 0;
        return false;
    }
    heap.failAfter = 0;
    return true;
}

// Long enough that no text fits in the string's inline buffer, so that every
// copy of one allocates.
const std::wstring kHeader = L"configure-the-port";
const Lines kItems = {L"address=192.168.0.10", L"port=5020", L"mode=fast"};

template <typename Traits> struct Attempts {
    using Message = typename Traits::Message;

    struct Snapshot {
        std::wstring header;
        Lines items;
        std::wstring debug; // the only view of the declared count
        bool finished;
    };

    static Snapshot Take(const Message& m)
    {
        return {Traits::Header(m), Traits::Items(m), m.GetStringForDebug(), m.IsDataFinished()};
    }

    static void ExpectSame(const Message& m, const Snapshot& expected)
    {
        const Snapshot actual = Take(m);
        EXPECT_EQ(actual.header, expected.header);
        EXPECT_EQ(actual.items, expected.items);
        EXPECT_EQ(actual.debug, expected.debug);
        EXPECT_EQ(actual.finished, expected.finished);
    }

    static Message Collecting()
    {
        Message m;
        Feed(m, {kHeader, L"5", kItems[0], kItems[1]});
        return m;
    }

    static bool ConstructFromParts(long n)
    {
        std::optional<Message> m;
        if (!CompletesWithAllocationFailing(n, [&] { m.emplace(kHeader, kItems); })) {
            EXPECT_FALSE(m.has_value());
            return false;
        }
        ExpectSame(*m, Take(Message(kHeader, kItems)));
        return true;
    }

    static bool CopyConstruct(long n)
    {
        const Message source = Collecting();
        std::optional<Message> copy;
        if (!CompletesWithAllocationFailing(n, [&] { copy.emplace(source); })) {
            EXPECT_FALSE(copy.has_value());
            return false;
        }
        ExpectSame(*copy, Take(source));
        return true;
    }

    // Whether the target's list has room for the source's items could decide
    // whether assignment reuses its strings or builds new ones; either way a
    // failure must leave the target as it was.
    static bool CopyAssign(long n, const Message& source, Message target)
    {
        const Snapshot was = Take(target);
        if (!CompletesWithAllocationFailing(n, [&] { target = source; })) {
            ExpectSame(target, was);
            return false;
        }
        ExpectSame(target, Take(source));
        return true;
    }

    static bool OnDataLineReady(long n, const Lines& before, const std::wstring& line)
    {
        Message m;
        Feed(m, before);
        const Snapshot was = Take(m);
        Message reference(m);
        const bool expected = reference.OnDataLineReady(line);
        bool taken = false;
        if (!CompletesWithAllocationFailing(n, [&] { taken = m.OnDataLineReady(line); })) {
            ExpectSame(m, was);
            return false;
        }
        EXPECT_EQ(taken, expected);
        ExpectSame(m, Take(reference));
        return true;
    }

    static bool GetDataLines(long n, const Message& m)
    {
        const Snapshot was = Take(m);
        const Lines earlier = {L"an-earlier-line-of-the-caller", L"and-another-one-of-them"};
        Lines full = earlier;
        m.GetDataLines(full);
        Lines lines = earlier;
        lines.shrink_to_fit(); // no spare room: the call has to grow the list
        if (!CompletesWithAllocationFailing(n, [&] { m.GetDataLines(lines); })) {
            // The earlier lines, then a prefix of what a full call appends.
            EXPECT_LE(lines.size(), full.size());
            EXPECT_GE(lines.size(), earlier.size());
            EXPECT_TRUE(std::equal(lines.begin(), lines.end(), full.begin()));
            ExpectSame(m, was);
            return false;
        }
        EXPECT_EQ(lines, full);
        return true;
    }

    template <typename Text> static bool ReadText(long n, const Message& m, Text text)
    {
        const Snapshot was = Take(m);
        std::wstring result;
        if (!CompletesWithAllocationFailing(n, [&] { result = text(m); })) {
            ExpectSame(m, was);
            return false;
        }
        EXPECT_EQ(result, text(m));
        return true;
    }

    struct Operation {
        const char* name;
        std::function<bool(long)> attempt; // true once the operation completed
        bool grouped = false;              // runs under a grouping global locale
    };

    static std::vector<Operation> All()
    {
        const Message collecting = Collecting();
        const Message big(kHeader, Lines(8, L"i"));
        const Message complete(kHeader, kItems);
        const Message thousand(kHeader, Lines(1000, L"i"));
        Message grouped;
        {
            const GlobalLocale grouping(GroupingLocale());
            Feed(grouped, {kHeader, L"1,234"});
        }
        return {
            {"constructor from parts", ConstructFromParts},
            {"copy constructor", CopyConstruct},
            {"copy assignment to a message with fewer items",
             [=](long n) { return CopyAssign(n, collecting, Message(L"other-header", {})); }},
            {"copy assignment to a message with more items",
             [=](long n) { return CopyAssign(n, collecting, big); }},
            {"OnDataLineReady awaiting the header",
             [](long n) { return OnDataLineReady(n, {}, L"  " + kHeader + L"  "); }},
            {"OnDataLineReady awaiting the count",
             [](long n) { return OnDataLineReady(n, {kHeader}, L" 0000000000003 "); }},
            {"OnDataLineReady awaiting a grouped count",
             [](long n) { return OnDataLineReady(n, {kHeader}, L"1,234"); }, true},
            {"OnDataLineReady collecting items",
             [](long n) {
                 return OnDataLineReady(n, {kHeader, L"9", kItems[0]}, kItems[1]);
             }},
            {"OnDataLineReady when complete",
             [](long n) {
                 return OnDataLineReady(n, {kHeader, L"0"}, L"a-line-too-many");
             }},
            {"GetDataLines", [=](long n) { return GetDataLines(n, complete); }},
            {"GetDataLines with a grouped count line",
             [=](long n) { return GetDataLines(n, thousand); }, true},
            {"GetStringForDebug", [=](long n) { return ReadText(n, collecting, Debug); }},
            {"GetStringForDebug with a grouped count",
             [=](long n) { return ReadText(n, grouped, Debug); }, true},
            {"GetAction or GetStatus",
             [=](long n) { return ReadText(n, collecting, Traits::Header); }},
        };
    }

    static std::wstring Debug(const Message& m) { return m.GetStringForDebug(); }

    static std::locale GroupingLocale()
    {
        return std::locale(std::locale::classic(), new ThousandsGrouping);
    }
};

template <typename Traits> class AllocationFailureTest : public ::testing::Test {
};
TYPED_TEST_SUITE(AllocationFailureTest, MessageKinds, MessageKindNames);

TYPED_TEST(AllocationFailureTest, EveryOperationSurvivesEachFailingAllocation)
{
    for (const auto& operation : Attempts<TypeParam>::All()) {
        SCOPED_TRACE(operation.name);
        // Off the classic locale the conversions go through wide string
        // streams. The locale is in force for the whole row, so that what
        // the runtime does to install it is not counted against a run.
        std::optional<GlobalLocale> grouping;
        if (operation.grouped)
            grouping.emplace(Attempts<TypeParam>::GroupingLocale());
        // What the runtime keeps for the rest of the process, it may make on
        // an operation's first run (Visual C++'s library makes a locale's
        // number facets when a stream first asks for them), so a run without
        // failures goes first and the count of live blocks sees only what
        // the operation itself holds.
        ASSERT_TRUE(operation.attempt(0));
        long failures = 0;
        for (long n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << "failing allocation " << n);
            const long live = heap.live;
            const bool completed = operation.attempt(n);
            EXPECT_EQ(heap.live, live) << "leaked";
            if (completed)
                break;
            ++failures;
            ASSERT_LT(n, 1000) << "never completes";
        }
        // A row that never reached an allocation would check nothing.
        EXPECT_GT(failures, 0);
    }
}

// The count line reserves room for at most 16 items, whatever it declares.
TYPED_TEST(AllocationFailureTest, DeclaredCountReservesLittleAhead)
{
    typename TypeParam::Message m;
    ASSERT_TRUE(m.OnDataLineReady(kHeader));
    heap.largest = 0;
    ASSERT_TRUE(m.OnDataLineReady(L"2147483647"));
    ASSERT_TRUE(m.OnDataLineReady(kItems[0]));
    EXPECT_LE(heap.largest, 16 * sizeof(std::wstring));
    EXPECT_EQ(TypeParam::Items(m), Lines{kItems[0]});
}

// With room in the list for every line, each long text costs one
// allocation and the count line, short enough to sit inside its string,
// none. So the allocation that fails tells which line GetDataLines was
// appending, and every line before it must stay in the list, in order.
TYPED_TEST(AllocationFailureTest, GetDataLinesKeepsWhatItAppendedBeforeAFailure)
{
    const typename TypeParam::Message m(kHeader, kItems);
    Lines full;
    ASSERT_TRUE(m.GetDataLines(full));
    ASSERT_EQ(full.size(), 5u); // header, "3", three items
    // Allocation 1 copies the header, 2 to 4 the items after the count line.
    const std::size_t keptWhenFailing[] = {0, 2, 3, 4};
    for (long n = 1; n <= 4; ++n) {
        SCOPED_TRACE(testing::Message() << "failing allocation " << n);
        Lines lines;
        lines.reserve(full.size());
        EXPECT_FALSE(CompletesWithAllocationFailing(n, [&] { m.GetDataLines(lines); }));
        EXPECT_EQ(lines, Lines(full.begin(), full.begin() + keptWhenFailing[n - 1]));
    }
}

// How many allocations `op` makes: counted down from a failure it never
// reaches.
template <typename Op> long AllocationsOf(Op op)
{
    const long never = 1000000;
    heap.failAfter = never;
    op();
    const long made = never - heap.failAfter;
    heap.failAfter = 0;
    return made;
}

// The debug text is measured before it is written, so that it takes one
// allocation however many items it joins. What writes its count may
// allocate too, alike for both messages (one digit each).
TYPED_TEST(AllocationFailureTest, DebugTextTakesOneAllocationWhateverItsItems)
{
    using Message = typename TypeParam::Message;
    const Message none(kHeader, {});
    const Message several(kHeader, kItems);
    none.GetStringForDebug(); // what the runtime makes once, on first use
    const long forNone = AllocationsOf([&] { none.GetStringForDebug(); });
    EXPECT_GE(forNone, 1);
    EXPECT_EQ(AllocationsOf([&] { several.GetStringForDebug(); }), forNone);
}

// Number reading and writing that asks the runtime for a string beyond its
// maximum length, so that every conversion through a wide string stream
// ends in std::length_error, raised by the runtime itself.
void ExceedTheMaximumLength()
{
    std::string text;
    text.reserve(text.max_size() + 1);
}

struct OverlongNumGet : std::num_get<wchar_t> {
    iter_type do_get(iter_type in, iter_type, std::ios_base&, std::ios_base::iostate&,
                     long&) const override
    {
        ExceedTheMaximumLength();
        return in;
    }
};

struct OverlongNumPut : std::num_put<wchar_t> {
    iter_type do_put(iter_type out, std::ios_base&, wchar_t, long) const override
    {
        ExceedTheMaximumLength();
        return out;
    }
    iter_type do_put(iter_type out, std::ios_base&, wchar_t, unsigned long long) const override
    {
        ExceedTheMaximumLength();
        return out;
    }
};

// A stream's number operators catch what a facet throws and set badbit, and
// rethrow it only when badbit is in the stream's exception mask: so the
// messages must set the mask. Wine's msvcp140.dll lets the exception through
// whatever the mask says, where Microsoft's catches it (_CATCH_IO_END in
// <istream> and <ostream>), so under Wine this test cannot see the mask.
TYPED_TEST(AllocationFailureTest, LengthErrorsOfTheRuntimeLeaveMessagesAsTheyWere)
{
    using Message = typename TypeParam::Message;
    using Attempt = Attempts<TypeParam>;
    Message awaitingCount;
    Feed(awaitingCount, {kHeader});
    const Message complete(kHeader, kItems);
    const auto awaitingCountWas = Attempt::Take(awaitingCount);
    const auto completeWas = Attempt::Take(complete);
    const Lines earlier = {L"an-earlier-line-of-the-caller"};
    {
        // The same conversions once through streams that succeed: what the
        // runtime makes on their first use and keeps for the rest of the
        // process (Visual C++'s library makes the number facets then) is
        // not the messages' to release.
        const GlobalLocale grouping(Attempt::GroupingLocale());
        Message warm = awaitingCount;
        Lines warmLines;
        warm.OnDataLineReady(L"12");
        complete.GetStringForDebug();
        complete.GetDataLines(warmLines);
    }
    const long live = heap.live;
    auto lines = std::make_unique<Lines>(earlier);
    {
        const GlobalLocale overlong(std::locale(
            std::locale(std::locale::classic(), new OverlongNumGet), new OverlongNumPut));
        EXPECT_THROW(awaitingCount.OnDataLineReady(L"12"), std::length_error);
        EXPECT_THROW(complete.GetStringForDebug(), std::length_error);
        EXPECT_THROW(complete.GetDataLines(*lines), std::length_error);
    }
    Attempt::ExpectSame(awaitingCount, awaitingCountWas);
    Attempt::ExpectSame(complete, completeWas);
    // The header line went out before the count line failed.
    EXPECT_EQ(*lines, (Lines{earlier[0], kHeader}));
    lines.reset();
    EXPECT_EQ(heap.live, live) << "leaked";
    EXPECT_TRUE(awaitingCount.OnDataLineReady(L"0"));
}

} // namespace
