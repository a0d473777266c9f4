// What the demo prints of a message: its debug text, made safe for the
// operator's terminal and cut to a length that is cheap to make and to
// print.
#ifndef QORM_DEMO_SHOWN_TEXT_H
#define QORM_DEMO_SHOWN_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

// Characters of the debug text shown before the cut.
constexpr std::size_t kShownCharacters = 1024;

// The debug text of a message that holds these items (its parameters or
// results), as printed.
std::string ShownText(std::wstring_view text, const std::vector<std::wstring>& items);

} // namespace demo

#endif
