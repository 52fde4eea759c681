#pragma once

#include <string>
#include <vector>

namespace vorn::aFileSystem
{

// Lower-case extensions without dots, built from a text such as "png|jng|jpg".
// An empty filter takes every file; otherwise a file is taken when the text after
// the last "." of its (lower-cased) name is one of the entries.
class ExtensionFilter
{
public:
    ExtensionFilter() = default;
    explicit ExtensionFilter(const std::wstring& extensions);

    bool IsEmpty() const { return m_extensions.empty(); }
    bool Accepts(const std::wstring& fileName) const;
    const std::vector<std::wstring>& GetExtensions() const { return m_extensions; }

private:
    std::vector<std::wstring> m_extensions;
};

} // namespace vorn::aFileSystem
