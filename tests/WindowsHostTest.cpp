// A host linked against the import library: strings and lists cross the
// module boundary in both directions and are grown and released by the side
// that did not allocate them. Only one shared C++ runtime, with one heap,
// makes that harmless.
#include "MessageTraits.h"

#include <malloc.h>

#include <string>

// The shared suite's characters outside the Basic Multilingual Plane are
// surrogate pairs only where wide characters are 16-bit, as here.
static_assert(sizeof(wchar_t) == 2, "wide characters are UTF-16 code units on Windows");

namespace {

// Long enough that no text fits in the string's inline buffer: every one
// lives on the heap.
std::wstring Long(const std::wstring& text)
{
    return text + std::wstring(200, L'.');
}

template <typename Traits> class HostHeapTest : public ::testing::Test {
protected:
    // Walks the C runtime's heap: a block released by the wrong heap, or
    // written past its end, shows up here if not earlier as a crash.
    void TearDown() override { EXPECT_EQ(_heapchk(), _HEAPOK); }
};

TYPED_TEST_SUITE(HostHeapTest, MessageKinds, MessageKindNames);

TYPED_TEST(HostHeapTest, ConstructorCopiesAListTheHostBuilt)
{
    using Message = typename TypeParam::Message;
    auto* items = new Lines{Long(L"a"), Long(L"b"), Long(L"c")};
    auto* header = new std::wstring(Long(L"H"));
    const Message m(*header, *items);
    delete items;
    delete header;
    EXPECT_TRUE(m.IsDataFinished());
    EXPECT_EQ(TypeParam::Header(m), Long(L"H"));
    EXPECT_EQ(TypeParam::Items(m), (Lines{Long(L"a"), Long(L"b"), Long(L"c")}));
}

TYPED_TEST(HostHeapTest, HostReleasesWhatTheLibraryReturns)
{
    using Message = typename TypeParam::Message;
    Lines lines{Long(L"earlier")};
    {
        Message received;
        for (const std::wstring& line : {Long(L"H"), std::wstring(L"2"), Long(L"x"), Long(L"y")})
            ASSERT_TRUE(received.OnDataLineReady(line));

        std::wstring header = TypeParam::Header(received);
        header.append(500, L'+');
        std::wstring debug = received.GetStringForDebug();
        debug.append(500, L'+');
        Lines copied = TypeParam::Items(received);
        copied.push_back(Long(L"host"));

        // The library grows the host's list, moving the host's string into
        // storage it allocated.
        ASSERT_TRUE(received.GetDataLines(lines));
    }
    // The message is gone; what it appended belongs to the host alone.
    EXPECT_EQ(lines, (Lines{Long(L"earlier"), Long(L"H"), L"2", Long(L"x"), Long(L"y")}));
    lines.erase(lines.begin(), lines.begin() + 3);
    lines.back().append(500, L'+');
    lines.shrink_to_fit();
    EXPECT_EQ(lines.size(), 2u);
}

} // namespace
