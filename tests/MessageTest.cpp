// Behaviour shared by the request and the response, run over both classes,
// then what tells the two apart.
#include "GlobalLocale.h"
#include "MessageTraits.h"
#include "Wine.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <locale>
#include <string>
#include <type_traits>

namespace {

template <typename Traits> class MessageTest : public ::testing::Test {
protected:
    using Message = typename Traits::Message;

    static std::wstring Debug(const std::wstring& header, const std::wstring& count,
                              const Lines& items)
    {
        std::wstring text = std::wstring(Traits::kHeaderLabel) + header + Traits::kCountLabel +
                            count + Traits::kItemsLabel;
        for (const std::wstring& item : items)
            text += L" | " + item;
        return text;
    }

    static void ExpectFields(const Message& m, const std::wstring& header, int count,
                             const Lines& items)
    {
        EXPECT_EQ(Traits::Header(m), header);
        EXPECT_EQ(Traits::Items(m), items);
        EXPECT_EQ(m.GetStringForDebug(), Debug(header, std::to_wstring(count), items));
    }

    static Lines LinesOf(const Message& m)
    {
        Lines lines;
        EXPECT_TRUE(m.GetDataLines(lines));
        return lines;
    }
};

TYPED_TEST_SUITE(MessageTest, MessageKinds, MessageKindNames);

// Plain values: no virtual table, and a temporary is copied. A move that
// crept in would be noexcept, where the copy is not.
TYPED_TEST(MessageTest, IsAPlainValueWithoutMoves)
{
    using Message = typename TestFixture::Message;
    static_assert(!std::is_polymorphic_v<Message>);
    static_assert(std::is_copy_constructible_v<Message> && std::is_copy_assignable_v<Message>);
    static_assert(!std::is_nothrow_move_constructible_v<Message>);
    static_assert(!std::is_nothrow_move_assignable_v<Message>);
}

// Hosts embed messages by value, compiled against the declared fields: the
// header text, the declared count and the item list, in this order and
// nothing else. With the size equal and the count and the list where this
// layout has them, the header text can only lie before them.
struct DeclaredLayout {
    std::wstring header;
    int count;
    Lines items;
};

std::ptrdiff_t OffsetIn(const void* object, const void* field)
{
    return static_cast<const char*>(field) - static_cast<const char*>(object);
}

TYPED_TEST(MessageTest, HoldsItsThreeFieldsInTheirOrder)
{
    using Message = typename TestFixture::Message;
    static_assert(sizeof(Message) == sizeof(DeclaredLayout));
    static_assert(alignof(Message) == alignof(DeclaredLayout));
    const DeclaredLayout layout{};
    const Message m(L"H", {L"a", L"b", L"c"});

    EXPECT_EQ(OffsetIn(&m, &TypeParam::Items(m)), OffsetIn(&layout, &layout.items));
    int count = 0;
    std::memcpy(&count, reinterpret_cast<const char*>(&m) + OffsetIn(&layout, &layout.count),
                sizeof count);
    EXPECT_EQ(count, 3);
}

TYPED_TEST(MessageTest, DefaultConstructedAwaitsItsHeader)
{
    typename TestFixture::Message m;
    this->ExpectFields(m, L"", -1, {});
    EXPECT_FALSE(m.IsDataFinished());
    Lines lines{L"kept"};
    EXPECT_FALSE(m.GetDataLines(lines));
    EXPECT_EQ(lines, Lines{L"kept"});
}

struct LineSequence {
    const char* name;
    Lines lines;
    std::vector<bool> taken;
    std::wstring header;
    int count;
    Lines items;
    bool finished;
};

// Each row walks a default-constructed message through the accumulation
// states with the given lines.
// clang-format off
const LineSequence kSequences[] = {
    {"blank lines are refused in every state",
     {L"", L" ", L"H", L"\t", L"2", L"  ", L"a", L"", L"b", L" "},
     {false, false, true, false, true, false, true, false, true, false},
     L"H", 2, {L"a", L"b"}, true},
    {"header, count and items are trimmed",
     {L"  OK \t", L" 2 ", L"  a  b  ", L"\tc"}, {true, true, true, true},
     L"OK", 2, {L"a  b", L"c"}, true},
    {"Unicode white space is trimmed, other characters kept",
     {L"\u3000OK\u00A0", L"\u20051\u2028", L"\u200Bx\u200B"}, {true, true, true},
     L"OK", 1, {L"\u200Bx\u200B"}, true},
    {"a line of Unicode white space only is blank",
     {L"\u3000\u00A0\u2029", L"H"}, {false, true}, L"H", -1, {}, false},
    {"a header that looks like a number is still a header",
     {L"5", L"1", L"7"}, {true, true, true}, L"5", 1, {L"7"}, true},
    {"count 0 completes at once and refuses further lines",
     {L"H", L"0", L"x"}, {true, true, false}, L"H", 0, {}, true},
    {"a negative count is taken but read again",
     {L"H", L"-3", L"2", L"a"}, {true, true, true, true}, L"H", 2, {L"a"}, false},
    {"a negative count alone leaves the message awaiting its count",
     {L"H", L"-3"}, {true, true}, L"H", -3, {}, false},
    {"a rejected count still sets the count",
     {L"H", L"12abc", L"a"}, {true, false, true}, L"H", 12, {L"a"}, false},
    {"a line after completion is not stored",
     {L"H", L"1", L"a", L"b"}, {true, true, true, false}, L"H", 1, {L"a"}, true},
    {"a count that is no number reads as 0 and completes",
     {L"H", L"abc", L"a"}, {true, false, false}, L"H", 0, {}, true},
};
// clang-format on

TYPED_TEST(MessageTest, AccumulatesLinesThroughTheStates)
{
    for (const LineSequence& row : kSequences) {
        SCOPED_TRACE(row.name);
        typename TestFixture::Message m;
        EXPECT_EQ(Feed(m, row.lines), row.taken);
        this->ExpectFields(m, row.header, row.count, row.items);
        EXPECT_EQ(m.IsDataFinished(), row.finished);
    }
}

struct CountLine {
    const wchar_t* text;
    bool taken;
    int count;
};

// clang-format off
const CountLine kCountLines[] = {
    {L"12", true, 12},
    {L"+5", true, 5},
    {L"007", true, 7},
    {L"0000000000012", true, 12},
    {L"999999999", true, 999999999},
    {L"-999999999", true, -999999999},
    {L"+000000000", true, 0},
    {L"1000000000", true, 1000000000},
    {L"-1000000000", true, -1000000000},
    {L"-0", true, 0},
    {L"-3", true, -3},
    {L"2147483647", true, INT_MAX},
    {L"-2147483648", true, INT_MIN},
    {L"12abc", false, 12},
    {L"3.5", false, 3},
    {L"1 2", false, 1},
    {L"7\t8", false, 7},
    {L"1\u30002", false, 1},
    {L"1\u200B", false, 1},
    {L"0x1A", false, 0},
    {L"1e3", false, 1},
    {L"abc", false, 0},
    {L"-", false, 0},
    {L"+", false, 0},
    {L"--1", false, 0},
    {L"\u0663", false, 0},
    {L"2147483648", false, INT_MAX},
    {L"-2147483649", false, INT_MIN},
    {L"99999999999999999999", false, INT_MAX},
    {L"-99999999999999999999", false, INT_MIN},
};
// clang-format on

// The count a row's line leaves. A number beyond the range of int leaves
// the nearest limit, as the standard's num_get stores it, and so does
// Microsoft's msvcp140.dll (num_get in <xlocnum>); Wine's msvcp140.dll
// stores 0 there instead.
int CountLeftBy(const CountLine& row)
{
#if defined(_MSVC_STL_VERSION)
    const bool beyondInt = !row.taken && (row.count == INT_MAX || row.count == INT_MIN);
    if (beyondInt && RunsUnderWine())
        return 0;
#endif
    return row.count;
}

TYPED_TEST(MessageTest, ReadsTheCountLine)
{
    for (const NamedLocale& locale : PlainDecimalLocales()) {
        const GlobalLocale global(locale.locale);
        for (const CountLine& row : kCountLines) {
            SCOPED_TRACE(testing::Message()
                         << "locale " << locale.name << ", count line #" << (&row - kCountLines));
            typename TestFixture::Message m;
            ASSERT_TRUE(m.OnDataLineReady(L"H"));
            EXPECT_EQ(m.OnDataLineReady(row.text), row.taken);
            const int count = CountLeftBy(row);
            this->ExpectFields(m, L"H", count, {});
            EXPECT_EQ(m.IsDataFinished(), count == 0);
            // What the next line is taken as follows from the count alone.
            if (count < 0) {
                EXPECT_TRUE(m.OnDataLineReady(L"0"));
                EXPECT_TRUE(m.IsDataFinished());
            } else if (count > 0) {
                EXPECT_TRUE(m.OnDataLineReady(L"item"));
                EXPECT_EQ(TypeParam::Items(m), Lines{L"item"});
            }
        }
    }
}

// Wide character classes under which U+200B ZERO WIDTH SPACE, which the
// trim keeps, counts as white space. No stock locale has it.
struct ZeroWidthSpaceIsSpace : std::ctype<wchar_t> {
    bool do_is(mask m, wchar_t c) const override
    {
        return (c == L'\u200B' && (m & space) != 0) || std::ctype<wchar_t>::do_is(m, c);
    }
};

// The count line is read with the stream's default settings, white space
// skipping included: the stream's own white space before the number is
// passed over, after it the line is not a whole number.
TYPED_TEST(MessageTest, ReadsTheCountLineWithTheStreamsWhiteSpace)
{
    const GlobalLocale global(std::locale(std::locale::classic(), new ZeroWidthSpaceIsSpace));
    typename TestFixture::Message before;
    ASSERT_TRUE(before.OnDataLineReady(L"H"));
    EXPECT_TRUE(before.OnDataLineReady(L"\u200B12"));
    this->ExpectFields(before, L"H", 12, {});

    typename TestFixture::Message after;
    ASSERT_TRUE(after.OnDataLineReady(L"H"));
    EXPECT_FALSE(after.OnDataLineReady(L"12\u200B"));
    this->ExpectFields(after, L"H", 12, {});
}

TYPED_TEST(MessageTest, BuiltFromPartsIsCompleteWhenItHasAHeader)
{
    using Message = typename TestFixture::Message;
    const Message empty(L"H", {});
    EXPECT_TRUE(empty.IsDataFinished());
    Lines lines{L"earlier"};
    EXPECT_TRUE(empty.GetDataLines(lines));
    EXPECT_EQ(lines, (Lines{L"earlier", L"H", L"0"}));

    Message two(L"H", {L"a", L"b"});
    EXPECT_TRUE(two.IsDataFinished());
    EXPECT_FALSE(two.OnDataLineReady(L"c"));
    this->ExpectFields(two, L"H", 2, {L"a", L"b"});
    EXPECT_EQ(this->LinesOf(two), (Lines{L"H", L"2", L"a", L"b"}));
}

TYPED_TEST(MessageTest, BuiltWithoutAHeaderTakesTheNextLineAsIt)
{
    typename TestFixture::Message m(L"", {L"a", L"b"});
    EXPECT_FALSE(m.IsDataFinished());
    Lines lines{L"kept"};
    EXPECT_FALSE(m.GetDataLines(lines));
    EXPECT_EQ(lines, Lines{L"kept"});

    EXPECT_FALSE(m.OnDataLineReady(L"  "));
    EXPECT_TRUE(m.OnDataLineReady(L" X "));
    EXPECT_TRUE(m.IsDataFinished());
    this->ExpectFields(m, L"X", 2, {L"a", L"b"});
}

TYPED_TEST(MessageTest, StoresTextsGivenToTheConstructorUnchanged)
{
    using Message = typename TestFixture::Message;
    const Message sent(L" set ", {L"", L" b "});
    this->ExpectFields(sent, L" set ", 2, {L"", L" b "});
    const Lines lines = this->LinesOf(sent);
    EXPECT_EQ(lines, (Lines{L" set ", L"2", L"", L" b "}));

    // The empty item cannot be carried: the receiver refuses it as blank
    // and waits for one more.
    Message received;
    EXPECT_EQ(Feed(received, lines), (std::vector<bool>{true, true, false, true}));
    this->ExpectFields(received, L"set", 2, {L"b"});
    EXPECT_FALSE(received.IsDataFinished());
}

TYPED_TEST(MessageTest, GivesNoLinesUntilComplete)
{
    using Message = typename TestFixture::Message;
    Message m;
    for (const wchar_t* line : {L"H", L"-1", L"2", L"a"}) {
        Lines lines{L"kept"};
        const std::size_t capacity = lines.capacity();
        const std::wstring* storage = lines.data();
        EXPECT_FALSE(m.GetDataLines(lines));
        EXPECT_EQ(lines, Lines{L"kept"});
        // Not even room is made for lines that do not come.
        EXPECT_EQ(lines.capacity(), capacity);
        EXPECT_EQ(lines.data(), storage);
        m.OnDataLineReady(line);
    }
    m.OnDataLineReady(L"b");
    Lines lines{L"x", L"y"};
    EXPECT_TRUE(m.GetDataLines(lines));
    EXPECT_TRUE(m.GetDataLines(lines));
    EXPECT_EQ(lines, (Lines{L"x", L"y", L"H", L"2", L"a", L"b", L"H", L"2", L"a", L"b"}));
}

// A host that gathers many messages in one list before writing it out:
// the list grows geometrically, so its strings move only a logarithmic
// number of times, not once for every message.
TYPED_TEST(MessageTest, ManyMessagesInOneListMoveItRarely)
{
    const typename TestFixture::Message m(L"H", {L"a"});
    Lines lines;
    int moves = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::wstring* storage = lines.data();
        ASSERT_TRUE(m.GetDataLines(lines));
        moves += lines.data() != storage ? 1 : 0;
    }
    EXPECT_EQ(lines.size(), 60000u);
    EXPECT_LE(moves, 40);
}

TYPED_TEST(MessageTest, RebuildsItselfFromItsLines)
{
    using Message = typename TestFixture::Message;
    const Message sent(L"apply", {L"port=5020", L"mode = fast", L"\U0001F600"});
    Message received;
    const Lines lines = this->LinesOf(sent);
    EXPECT_EQ(Feed(received, lines), std::vector<bool>(lines.size(), true));
    EXPECT_TRUE(received.IsDataFinished());
    EXPECT_EQ(TypeParam::Header(received), TypeParam::Header(sent));
    EXPECT_EQ(TypeParam::Items(received), TypeParam::Items(sent));
    EXPECT_EQ(received.GetStringForDebug(), sent.GetStringForDebug());
}

TYPED_TEST(MessageTest, KeepsCharactersOutsideTheBasicPlaneIntact)
{
    // A surrogate pair where wchar_t is 16-bit, one unit elsewhere.
    const std::wstring face = L"\U0001F600";
    typename TestFixture::Message m;
    EXPECT_TRUE(m.OnDataLineReady(L" " + face + L" "));
    EXPECT_TRUE(m.OnDataLineReady(L"1"));
    EXPECT_TRUE(m.OnDataLineReady(L"\u3000" + face + L"x" + face + L"\t"));
    this->ExpectFields(m, face, 1, {face + L"x" + face});
    EXPECT_EQ(this->LinesOf(m), (Lines{face, L"1", face + L"x" + face}));
}

TYPED_TEST(MessageTest, CopiesAreIndependent)
{
    using Message = typename TestFixture::Message;
    Message source;
    Feed(source, {L"H", L"3", L"a"});
    Message copy(source);
    EXPECT_TRUE(copy.OnDataLineReady(L"from-copy"));
    EXPECT_TRUE(source.OnDataLineReady(L"from-source"));
    this->ExpectFields(copy, L"H", 3, {L"a", L"from-copy"});
    this->ExpectFields(source, L"H", 3, {L"a", L"from-source"});
}

TYPED_TEST(MessageTest, AssignmentCopiesTheStateAndSharesNothing)
{
    using Message = typename TestFixture::Message;
    Message source;
    Feed(source, {L"H", L"2", L"a"});
    Message target(L"other", {L"x", L"y", L"z"});
    const Lines& targetItems = TypeParam::Items(target);
    target = source;
    EXPECT_EQ(targetItems, Lines{L"a"});
    EXPECT_FALSE(target.IsDataFinished());

    EXPECT_TRUE(source.OnDataLineReady(L"b"));
    this->ExpectFields(target, L"H", 2, {L"a"});
    EXPECT_TRUE(target.OnDataLineReady(L"c"));
    EXPECT_EQ(targetItems, (Lines{L"a", L"c"}));
    EXPECT_EQ(TypeParam::Items(source), (Lines{L"a", L"b"}));
}

TYPED_TEST(MessageTest, SelfAssignmentChangesNothing)
{
    using Message = typename TestFixture::Message;
    Message m;
    Feed(m, {L"H", L"2", L"a"});
    Message& alias = m;
    m = alias;
    this->ExpectFields(m, L"H", 2, {L"a"});
}

TYPED_TEST(MessageTest, AssigningADefaultMessageStartsOver)
{
    using Message = typename TestFixture::Message;
    Message m(L"H", {L"a"});
    m = Message();
    this->ExpectFields(m, L"", -1, {});
    EXPECT_FALSE(m.IsDataFinished());
    EXPECT_TRUE(m.OnDataLineReady(L"again"));
    EXPECT_TRUE(m.OnDataLineReady(L"0"));
    EXPECT_TRUE(m.IsDataFinished());
}

// A host's own class built on a message. Its constructors, copies and
// destructor call the message's base-object forms, which a host that only
// embeds messages never needs.
template <typename Message> struct Tagged : Message {
    Tagged() = default;
    Tagged(const std::wstring& header, const Lines& items, const std::wstring& label)
        : Message(header, items), tag(label)
    {
    }
    std::wstring tag = L"untagged";
};

TYPED_TEST(MessageTest, AHostClassMayDeriveFromIt)
{
    using Derived = Tagged<typename TestFixture::Message>;
    const Derived sent(L"H", {L"a", L"b"}, L"sent");
    auto* received = new Derived;
    for (const std::wstring& line : this->LinesOf(sent))
        EXPECT_TRUE(received->OnDataLineReady(line));
    this->ExpectFields(*received, L"H", 2, {L"a", L"b"});
    EXPECT_EQ(received->tag, L"untagged");

    Derived copy(*received);
    delete received;
    this->ExpectFields(copy, L"H", 2, {L"a", L"b"});

    Derived assigned;
    assigned = sent;
    this->ExpectFields(assigned, L"H", 2, {L"a", L"b"});
    EXPECT_EQ(assigned.tag, L"sent");
    assigned = Derived();
    this->ExpectFields(assigned, L"", -1, {});
}

TYPED_TEST(MessageTest, ListReferenceIsLiveAndHeaderIsASnapshot)
{
    typename TestFixture::Message m;
    const Lines& items = TypeParam::Items(m);
    const std::wstring before = TypeParam::Header(m);
    Feed(m, {L"H", L"2", L"a"});
    EXPECT_EQ(before, L"");
    EXPECT_EQ(items, Lines{L"a"});
    EXPECT_TRUE(m.OnDataLineReady(L"b"));
    EXPECT_EQ(items, (Lines{L"a", L"b"}));
}

TYPED_TEST(MessageTest, RendersTheFieldsAsHeldInEveryState)
{
    using Message = typename TestFixture::Message;
    Message m;
    Feed(m, {L"OK"});
    this->ExpectFields(m, L"OK", -1, {});
    Feed(m, {L"3", L"first"});
    this->ExpectFields(m, L"OK", 3, {L"first"});

    // Nothing is escaped: an empty item still gets its separator, an item
    // holding the separator looks like two, and every text is copied whole,
    // by its length, U+0000 and what follows it included.
    const std::wstring withNul(L"n\0ul", 4);
    const Message odd(L" a ", {L"", L"b | c", L"x\ny", withNul});
    EXPECT_EQ(odd.GetStringForDebug(),
              this->Debug(L" a ", L"4", {L"", L"b | c", L"x\ny", withNul}));
    const Message nulHeader(withNul, {});
    EXPECT_EQ(nulHeader.GetStringForDebug(), this->Debug(withNul, L"0", {}));

    const std::wstring first = odd.GetStringForDebug();
    EXPECT_EQ(odd.GetStringForDebug(), first);
    EXPECT_TRUE(odd.IsDataFinished());
}

TYPED_TEST(MessageTest, HoldsLittleRoomForItemsNotYetReceived)
{
    // The count line is the sender's word: a receiver that reserved all of
    // it would let one line of text claim any amount of memory.
    typename TestFixture::Message m;
    Feed(m, {L"H", L"1000000", L"item"});
    EXPECT_LE(TypeParam::Items(m).capacity(), 16u);
}

// Items arrive one at a time. The list makes room ahead of them in a few
// steps, none at all for a small message, but never past the declared
// count, so a message that arrives whole holds no room it does not use.
TYPED_TEST(MessageTest, GrowsItsListInFewStepsUpToTheDeclaredCount)
{
    const struct {
        std::size_t count;
        int moves; // at most, after the count line
    } kCases[] = {{1, 0}, {5, 0}, {16, 0}, {17, 1}, {20000, 20}};
    for (const auto& [count, mostMoves] : kCases) {
        SCOPED_TRACE(count);
        typename TestFixture::Message m;
        Feed(m, {L"H", std::to_wstring(count)});
        const Lines& items = TypeParam::Items(m);
        int moves = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::wstring* storage = items.data();
            ASSERT_TRUE(m.OnDataLineReady(L"i"));
            moves += items.data() != storage ? 1 : 0;
            ASSERT_LE(items.capacity(), count);
        }
        EXPECT_LE(moves, mostMoves);
    }
}

TYPED_TEST(MessageTest, ConversionsFollowTheGlobalLocale)
{
    using Message = typename TestFixture::Message;
    const Message sent(L"H", Lines(1234, L"i"));
    {
        const GlobalLocale grouping(std::locale(std::locale::classic(), new ThousandsGrouping));
        EXPECT_EQ(this->LinesOf(sent)[1], L"1,234");
        const std::wstring debug = sent.GetStringForDebug();
        EXPECT_EQ(debug.substr(0, debug.find(L" | ")), this->Debug(L"H", L"1,234", {}));
        Message received;
        EXPECT_TRUE(received.OnDataLineReady(L"H"));
        EXPECT_TRUE(received.OnDataLineReady(L"1,234"));
        EXPECT_TRUE(received.OnDataLineReady(L"i"));
        Message signedCount;
        EXPECT_EQ(Feed(signedCount, {L"H", L"+1,000"}), (std::vector<bool>{true, true}));
        EXPECT_EQ(signedCount.GetStringForDebug(), this->Debug(L"H", L"1,000", {}));
        Message misgrouped;
        EXPECT_EQ(Feed(misgrouped, {L"H", L"12,34"}), (std::vector<bool>{true, false}));
        Message negative;
        Feed(negative, {L"H", L"-1,000"});
        EXPECT_EQ(negative.GetStringForDebug(), this->Debug(L"H", L"-1,000", {}));
    }
    Message classic;
    EXPECT_TRUE(classic.OnDataLineReady(L"H"));
    EXPECT_FALSE(classic.OnDataLineReady(L"1,234"));
    this->ExpectFields(classic, L"H", 1, {});
    EXPECT_EQ(this->LinesOf(sent)[1], L"1234");
}

// The literal debug texts, spelt out once for each class.
TEST(DebugText, RequestLiterals)
{
    using qorm::SocketPortConfigRequest;
    const std::wstring empty = SocketPortConfigRequest().GetStringForDebug();
    EXPECT_EQ(empty, L"action:  parameterCount: -1 parameters: ");
    EXPECT_EQ(empty.size(), 40u);
    EXPECT_EQ(SocketPortConfigRequest(L"set", {L"x=1", L"y=2"}).GetStringForDebug(),
              L"action: set parameterCount: 2 parameters:  | x=1 | y=2");
    EXPECT_EQ(SocketPortConfigRequest(L"set", {}).GetStringForDebug(),
              L"action: set parameterCount: 0 parameters: ");
    EXPECT_EQ(SocketPortConfigRequest(L"set", {L"", L"b"}).GetStringForDebug(),
              L"action: set parameterCount: 2 parameters:  |  | b");
}

TEST(DebugText, ResponseLiterals)
{
    using qorm::SocketPortConfigResponse;
    const std::wstring empty = SocketPortConfigResponse().GetStringForDebug();
    EXPECT_EQ(empty, L"status:  resultCount: -1 results: ");
    EXPECT_EQ(empty.size(), 34u);
    SocketPortConfigResponse collecting;
    Feed(collecting, {L"OK", L"3", L"first"});
    EXPECT_EQ(collecting.GetStringForDebug(), L"status: OK resultCount: 3 results:  | first");
    EXPECT_EQ(SocketPortConfigResponse(L"OK", {L"a | b"}).GetStringForDebug(),
              L"status: OK resultCount: 1 results:  | a | b");
}

// The framing carries no sign of the message's kind.
TEST(CrossKind, EachClassReadsTheOthersLines)
{
    const qorm::SocketPortConfigRequest request(L"set", {L"x=1", L"y=2"});
    Lines lines;
    ASSERT_TRUE(request.GetDataLines(lines));
    qorm::SocketPortConfigResponse response;
    EXPECT_EQ(Feed(response, lines), std::vector<bool>(4, true));
    EXPECT_EQ(response.GetStatus(), L"set");
    EXPECT_EQ(response.GetResults(), request.GetParameters());

    Lines back;
    ASSERT_TRUE(response.GetDataLines(back));
    qorm::SocketPortConfigRequest again;
    EXPECT_EQ(Feed(again, back), std::vector<bool>(4, true));
    EXPECT_EQ(again.GetAction(), L"set");
    EXPECT_EQ(again.GetParameters(), request.GetParameters());
}

} // namespace
