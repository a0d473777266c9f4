// A library under the sibling's name whose TrimSpace ends the process: a
// module loaded and unloaded beside it shows that it calls nothing of its
// sibling until a host feeds it a line.
#include <qorm/StringUtil.h>

#include <cstdlib>

std::wstring qorm::StringUtil::TrimSpace(const std::wstring& /*text*/)
{
    std::abort();
}
