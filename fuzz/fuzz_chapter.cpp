// The chapter's section of a saved game from untrusted bytes, as an archive
// tree: only the archive's exception may leave the reader, a chapter whose read
// failed still saves, and a section that was read is written the same way by
// the chapter that read it and by one that read that copy back.
#include "fuzz/ArchiveTreeFuzz.h"
#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/QuestClasses.h"
#include "quest/world/CChapterBase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

void PWriteFile(const std::wstring& path, const std::string& text)
{
    vorn::aFileSystem::SaveFile(aPath(path), text.data(), static_cast<uint32_t>(text.size()));
}

// A chapter folder whose script saves a number and a string of its own.
void PSetUpOnce()
{
    static const bool done = []
    {
        vorn::RegisterCoreClasses();
        qe::RegisterQuestClasses();
        auto* const core = new vorn::aFileSystem::aFSCore();
        core->RegisterPlugins();
        vorn::aFileSystem::CreateFolder(aPath(L"temp:fuzzchapter\\_Chapters\\demo"));
        PWriteFile(L"temp:fuzzchapter\\_Chapters\\demo\\_rooms.list", "Hall\r\n;Cellar\r\nWell\r\n");
        PWriteFile(L"temp:fuzzchapter\\_Chapters\\demo\\_chapter.lua",
                   "n = 0\ns = ''\nfunction OnSerialize(a) n, s = a:Serialize(n, s) end\n");
        core->SetAssign(L"gamedata", aPath(L"temp:fuzzchapter"));
        return true;
    }();
    (void)done;
}

struct PChapter
{
    PChapter() { chapter.OneTimeInit("demo", aPath(L"gamedata:_Chapters\\demo"), &global); }
    qe::CGameDataStore global;
    qe::CChapterBase chapter;
};

// The section's whole tree as stream bytes.
std::vector<uint8_t> PWrite(qe::CChapterBase& chapter)
{
    return vorn::fuzz::WrittenTreeBytes([&chapter](aSerializeUnit& tree) { chapter.Serialize(tree, 0); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PSetUpOnce();
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadInputTree(data, size, (1u << 20), tree))
        return 0;

    std::vector<uint8_t> first;
    {
        PChapter reader;
        try
        {
            reader.chapter.Serialize(tree, 0);
            tree.Finish();
        }
        catch (const aSerializeException&)
        {
            tree.Abort();
            PWrite(reader.chapter);
            return 0;
        }
        first = PWrite(reader.chapter);
    }

    aSerializeUnit copyTree;
    if (!vorn::fuzz::ReadArchiveTree(first.data(), first.size(), copyTree))
        __builtin_trap();
    copyTree.Rewind();

    PChapter copy;
    copy.chapter.Serialize(copyTree, 0);
    copyTree.Finish();
    if (PWrite(copy.chapter) != first)
        __builtin_trap();
    return 0;
}
