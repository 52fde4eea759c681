#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::aFileSystem
{

// Bits of a path's flags.
enum aPathFlags : uint32_t
{
    PATH_HAS_PARENT_REF = 1, // a component equals ".."
    PATH_IS_UNC = 2,         // the text was given as a UNC path
};

// Calls visit(component, last) for each component of a path's text from index
// from on, in one pass: components are split at "\\" and "/", and runs of
// separators make no empty components. The component is a buffer reused from
// one call to the next.
template <class Visit> void ForEachPathComponent(const std::wstring& text, size_t from, Visit&& visit)
{
    const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    std::wstring component;
    size_t pos = from;
    while (pos < text.size() && separator(text[pos]))
        ++pos;
    while (pos < text.size())
    {
        size_t stop = pos;
        while (stop < text.size() && !separator(text[stop]))
            ++stop;
        component.assign(text, pos, stop - pos);
        pos = stop;
        while (pos < text.size() && separator(text[pos]))
            ++pos;
        visit(static_cast<const std::wstring&>(component), pos >= text.size());
    }
}

// The components of a path's text from index from on, as above.
std::vector<std::wstring> SplitPathComponents(const std::wstring& text, size_t from = 0);

class aPathBase
{
public:
    aPathBase() = default;
    aPathBase(const aPathBase&) = default;
    aPathBase& operator=(const aPathBase&) = default;
    virtual ~aPathBase() = default;

    virtual void Clear();
    virtual void GetText(std::wstring& out, bool withPrefix) const = 0;
    virtual std::wstring GetTextWithSlash(bool withPrefix) const = 0;
    virtual int32_t GetLength(bool withPrefix = false) const;
    virtual bool SetExtension(const std::wstring& extension);
    virtual void GetSubPath(std::wstring& out, int32_t first, int32_t last, bool withPrefix = false) const;
    virtual bool SetText(const std::wstring& text);

    bool IsEmpty() const { return m_text.empty(); }
    uint32_t GetFlags() const { return m_flags; }

protected:
    std::wstring m_text;
    uint32_t m_flags = 0;
};

// A name in the virtual file system ("gamedata:images\a.png") or a real one.
// The text is kept in normal form: components joined by single backslashes, no
// leading or trailing separator, no long-path or UNC prefix (remembered in the
// flags and put back by the with-prefix accessors). Comparisons ignore case.
class aPath : public aPathBase
{
public:
    aPath() = default;
    aPath(const aPath&) = default;
    aPath& operator=(const aPath&) = default;
    aPath(const std::wstring& text);
    aPath(const wchar_t* text);

    void GetText(std::wstring& out, bool withPrefix = false) const override;
    std::wstring GetText(bool withPrefix = false) const;
    std::wstring GetTextWithSlash(bool withPrefix = false) const override;
    int32_t GetLength(bool withPrefix = false) const override;
    void GetSubPath(std::wstring& out, int32_t first, int32_t last, bool withPrefix = false) const override;

    // False (with a log line, and the path left empty) when the text holds a
    // character no file name may hold.
    bool SetText(const std::wstring& text) override;
    aPath& SetText(const wchar_t* text);
    aPath& Assign(const std::wstring& text);

    // The text, one backslash and the argument; the path itself is unchanged.
    std::wstring Combine(const wchar_t* text) const;
    std::wstring Combine(const std::wstring& text) const;
    aPath Combine(const aPath& other) const;

    void Append(const wchar_t* text);
    void Append(const std::wstring& text);
    void Append(const aPath& other);

    bool Less(const aPath& other) const;
    bool Equals(const aPath& other) const;
    bool NotEquals(const aPath& other) const;

    int32_t GetComponentCount() const;
    std::wstring GetComponent(int32_t index) const;
    // Every component in order, in one pass over the text.
    std::vector<std::wstring> GetComponents() const;
    std::wstring GetExtensionString() const;
    std::wstring GetFileName() const;
    std::wstring GetFolder() const;
    std::wstring GetBaseName() const;

private:
    std::wstring PWithPrefix(const std::wstring& text) const;
};

} // namespace vorn::aFileSystem
