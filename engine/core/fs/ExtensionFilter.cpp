/*
 * Splits a bar-separated extension text into lower-cased entries and tests file names against
 * them. The constructor builds the list once, and Accepts only looks it up.
 */
#include "engine/core/fs/ExtensionFilter.h"

#include "engine/core/TextUtils.h"

#include <algorithm>

namespace vorn::aFileSystem
{

ExtensionFilter::ExtensionFilter(const std::wstring& extensions)
{
    size_t pos = 0;
    // The `<=` lets the text after the last bar be read, and `bar > pos` drops empty pieces, so
    // "png||jpg|" gives just png and jpg.
    while (pos <= extensions.size())
    {
        size_t bar = extensions.find(L'|', pos);
        if (bar == std::wstring::npos)
            bar = extensions.size();
        if (bar > pos)
            m_extensions.push_back(ToLowerW(extensions.substr(pos, bar - pos)));
        pos = bar + 1;
    }
}

bool ExtensionFilter::Accepts(const std::wstring& fileName) const
{
    if (m_extensions.empty())
        return true;
    // Only the last dot counts: "a.tar.gz" is matched as "gz". A name with no dot is refused.
    const size_t dot = fileName.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    const std::wstring extension = fileName.substr(dot + 1);
    return std::find(m_extensions.begin(), m_extensions.end(), extension) != m_extensions.end();
}

} // namespace vorn::aFileSystem
