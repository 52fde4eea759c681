// A journal page from untrusted files. The input holds four parts separated by
// lines "%%": the pictures' "layout.list", "_templates.ini", the record file and
// the text file "t.txt" that task and text sections may name. Every section
// becomes a content or is skipped, heights stay in range, and the layout table
// answers what it holds.
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "fuzz/InputParts.h"
#include "game/ui/CDiaryPage.h"
#include "game/ui/LayoutFile.h"
#include "tests/support/ClassesUpToGame.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aFileSystem::aPath;

namespace
{

void Setup()
{
    static const bool done = []
    {
        vorn::test::RegisterClassesUpToGame();
        (new vorn::aFileSystem::aFSCore())->RegisterPlugins();
        return true;
    }();
    (void)done;
}

bool Save(const wchar_t* name, const std::string& text)
{
    return vorn::aFileSystem::SaveFile(aPath(name), text.data(), static_cast<uint32_t>(text.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    if (size > (1u << 20))
        return 0;
    const std::vector<std::string> parts =
        vorn::fuzz::CutInputParts(std::string(reinterpret_cast<const char*>(data), size), "\n%%\n", 4);

    LayoutFile& layouts = LayoutFile::Shared();
    layouts.Parse(parts[0]);
    layouts.SetCurrentLayout("a");
    layouts.GetValueFromCurrentLayout("Size");
    if (!Save(L"temp:Journal\\Images\\layout.list", parts[0]) ||
        !Save(L"temp:Journal\\Text\\t.txt", parts[3]))
        return 0;
    layouts.Clear();

    vorn::aFileSystem::aOptionsFile templates;
    templates.Parse(parts[1]);
    vorn::aFileSystem::aOptionsFile record;
    record.Parse(parts[2]);

    CDiaryPage page(300, 400);
    page.AddRecordSections(record, &templates, aPath(L"temp:Journal"));
    int64_t used = 0;
    for (const auto& content : page.GetContents())
    {
        if (content == nullptr)
            __builtin_trap();
        used += content->GetHeight();
        content->CanSplit();
        content->GetMaxSplitHeight();
        content->GetMinSplitHeight();
    }
    const int64_t expected = 400 - used;
    if (expected >= INT32_MIN && expected <= INT32_MAX && page.GetRemainingHeight() != expected)
        __builtin_trap();
    page.ShowContents();
    page.MarkTask("t");
    page.HideContents();
    return 0;
}
