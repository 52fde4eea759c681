#pragma once

#include "engine/core/TextUtils.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/AnsiFile.h"

#include <map>
#include <string>

namespace vorn::aFileSystem
{
class aPath;
}

// "layout.list" of the journal's pictures: one layout per line,
// "name { key = value; key = value }". Names match without regard to case,
// keys with it; the first line of a name and the first piece of a key win. One
// instance serves the program (Shared), read once by the first journal picture.
class LayoutFile
{
public:
    struct Value
    {
        std::string text;
        int piece = 0; // position of its piece in the line
    };
    using Layout = std::map<std::string, Value>;

    static LayoutFile& Shared();

    // Replaces the layouts with those of the file; false (nothing held) when it
    // cannot be read or what it holds is refused by the memory account (logged
    // with the file). No layout is current afterwards.
    bool Load(const vorn::aFileSystem::aPath& path);
    // The same from text already read, one layout per line; file names it.
    bool Parse(const std::string& text, const std::wstring& file = L"layout.list");
    void Clear();

    bool IsEmpty() const { return m_layouts.empty(); }
    // A file refused by the memory account is not read again until Clear or
    // until the account has room again for what it was refused with: every
    // picture of every page would otherwise read it only to be refused again,
    // and a journal refused while a large room was held would stay without its
    // layouts for good.
    bool IsRefused() const;
    size_t GetLayoutCount() const { return m_layouts.size(); }
    // False, and no layout current, when there is none of that name.
    bool SetCurrentLayout(const std::string& name);
    bool HasKey(const std::string& key) const;
    // Empty when the current layout lacks the key; logged when none is current.
    std::string GetValueFromCurrentLayout(const std::string& key) const;

private:
    // freeBefore: the account's free bytes before the file was read.
    bool PParseLines(const vorn::aFileSystem::AnsiFile::LineList& lines, const std::wstring& file,
                     uint64_t freeBefore);
    // The bytes the line's layout holds, 0 when it holds none.
    uint64_t PParseLine(const std::string& line);

    std::map<std::string, Layout, vorn::LessNoCaseCompare> m_layouts;
    const Layout* m_current = nullptr;
    vorn::aMemoryCharge m_charge; // what m_layouts holds
    bool m_refused = false;
    uint64_t m_refusedFree = 0; // the account's free bytes before the refused read
    uint64_t m_refusedHeld = 0; // what the layouts held when refused
};
