/*
 * Builds the workloads' input texts from an index or a count alone, so repeated runs read the same
 * characters.
 */
#include "Inputs.h"

namespace qorm_bench {

std::wstring Item(std::size_t index)
{
    std::wstring item = L"port" + std::to_wstring(index) + L"=";
    // Pads to 60 characters; the prefix has at most 25, so the index is never cut off.
    item.resize(60, L'x');
    return item;
}

Lines Items(std::size_t count)
{
    Lines items;
    for (std::size_t i = 0; i < count; ++i)
        items.push_back(Item(i));
    return items;
}

Lines ReceivedLines(std::size_t count)
{
    Lines lines{L"  configure  ", L" " + std::to_wstring(count) + L" "};
    for (const std::wstring& item : Items(count))
        lines.push_back(L"  " + item + L"  ");
    return lines;
}

const std::wstring kAction = L"configure";
const Lines kSmallParameters{L"port=5000", L"protocol=tcp"};

} // namespace qorm_bench
