// Path texts from anywhere (data files, saves, player input) through the path's
// normal form and accessors, and through assign resolution.
#include "engine/core/ByteOrder.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aPath.h"

#include <cstddef>
#include <cstdint>
#include <string>

using vorn::aFileSystem::aFSCore;
using vorn::aFileSystem::aPath;

namespace
{

aFSCore& Core()
{
    static aFSCore* core = []
    {
        aFSCore* made = new aFSCore();
        made->SetAssign(L"gamedata", aPath(L"/srv/game/GameData"));
        made->SetAssign(L"images", aPath(L"gamedata:Images"));
        made->SetAssign(L"userappdata", aPath(L"\\\\server\\share\\Profiles"));
        return made;
    }();
    return *core;
}

// Each byte is one character; 0xF0 followed by three bytes is one wide code point,
// so separators, dots and colons turn up often and the rest still can.
std::wstring ToWide(const uint8_t* data, size_t size)
{
    std::wstring text;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0xF0 && i + 3 < size)
        {
            text.push_back(static_cast<wchar_t>(vorn::ReadBE32(data + i) & 0xFFFFFF)); // the three bytes after the mark
            i += 3;
        }
        else
            text.push_back(static_cast<wchar_t>(data[i]));
    }
    return text;
}

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring text = ToWide(data, size);
    aPath path;
    const bool valid = path.SetText(text);
    Check(valid || path.IsEmpty());

    const std::wstring plain = path.GetText();
    const std::wstring prefixed = path.GetText(true);
    Check(path.GetLength(true) == static_cast<int32_t>(prefixed.size()));
    Check(plain.empty() || (plain.front() != L'\\' && plain.back() != L'\\'));
    Check(plain.find(L"\\\\") == std::wstring::npos);

    // The normal form is stable.
    const aPath again(prefixed);
    Check(again.GetText() == plain && again.GetFlags() == path.GetFlags());

    const int32_t count = path.GetComponentCount();
    for (int32_t i = -1; i <= count; ++i)
    {
        std::wstring piece;
        path.GetSubPath(piece, i, count - 1 - i, true);
        Check((i < 0 || i >= count) || !path.GetComponent(i).empty());
    }
    path.GetExtensionString();
    path.GetFileName();
    path.GetFolder();
    path.GetBaseName();
    path.GetTextWithSlash(true);
    path.Less(again);
    Check(path.Equals(again));

    aPath combined(path);
    combined.Append(L"x");
    aPath renamed(path);
    renamed.SetExtension(L"png");

    aFSCore& core = Core();
    core.ResolvePath(path, false);
    const std::wstring resolved = core.ResolvePath(path, true);
    // Under an assign, the result stays inside its folder or is refused.
    for (const wchar_t* assign : {L"gamedata:", L"images:"})
    {
        const aPath under(std::wstring(assign) + plain);
        const std::wstring inside = core.ResolvePath(under, true);
        std::wstring folder = core.ResolvePath(aPath(assign), true);
        folder.pop_back(); // the "\" after the folder
        Check(inside.empty() || (inside.compare(0, folder.size(), folder) == 0 &&
                                 (inside.size() == folder.size() || inside[folder.size()] == L'\\')));
    }
    (void)resolved;
    return 0;
}
