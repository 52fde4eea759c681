// The saved sections of the journal and the two picked-item dialogs from
// untrusted bytes (saved games come from outside). The first byte picks the
// dialog; the rest is an archive tree. Only the archive's exception may leave
// the reader; a journal that was read shows -1 or an even page it holds, pick
// records are on offer or in the air, and what was read saves back the same.
#include "fuzz/ArchiveTreeFuzz.h"

#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "game/ui/CJournal.h"
#include "game/ui/CPickItemToJournal.h"
#include "game/ui/CPickItems.h"
#include "tests/support/ClassesUpToGame.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

void Setup()
{
    static const bool done = []
    {
        vorn::test::RegisterClassesUpToGame();
        (new vorn::aFileSystem::aFSCore())->RegisterPlugins();
        const std::string filler = "[empty]\nHeight=10\n";
        const std::string task = "[task]\nTextID=t\n[empty:big]\nHeight=5\n";
        const std::string templates = "[big]\nHeight=30\n";
        for (const auto& [name, text] : {std::pair<const wchar_t*, const std::string*>{L"a.ini", &filler},
                                         {L"t.ini", &task}, {L"_templates.ini", &templates}})
            vorn::aFileSystem::SaveFile(aPath(std::wstring(L"temp:Chap\\Journal\\") + name), text->data(),
                                        static_cast<uint32_t>(text->size()));
        return true;
    }();
    (void)done;
}

// Reads the tree into dialog; false when the archive refused it.
bool Read(aSerializeUnit& tree, qe::CDialogBase& dialog)
{
    try
    {
        dialog.Serialize(tree, 0);
        tree.Finish();
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
        return false;
    }
    return true;
}

std::vector<uint8_t> Written(qe::CDialogBase& dialog)
{
    return vorn::fuzz::WrittenTreeBytes([&dialog](aSerializeUnit& tree) { dialog.Serialize(tree, 0); });
}

void CheckJournal(const CJournal& journal)
{
    const int32_t page = journal.GetCurrentPage();
    if (page != -1 && (page < 0 || page % 2 != 0 || page >= journal.GetPageCount()))
        __builtin_trap();
}

void CheckPick(const CPickItems& pick)
{
    for (const CPickItems::PickEntry& entry : pick.GetEntries())
        for (const CPickItems::PickRecord& record : entry.records)
            if (record.item == nullptr || (record.state != CPickItems::PickRecord::Waiting &&
                                           record.state != CPickItems::PickRecord::Flying))
                __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadFlaggedInputTree(data, size, (1u << 20), tree))
        return 0;

    CJournal journal;
    journal.Init(nullptr);
    journal.SetChapter(aPath(L"temp:Chap"));
    CPickItems pick;
    pick.Init(nullptr);
    CPickItemToJournal toJournal;
    toJournal.Init(nullptr);
    qe::CDialogBase* const dialogs[] = {&journal, &pick, &toJournal};
    qe::CDialogBase& dialog = *dialogs[data[0] % 3];
    if (!Read(tree, dialog))
        return 0;
    CheckJournal(journal);
    CheckPick(pick);

    // What was read saves back the same, and a game restored with it runs.
    const std::vector<uint8_t> first = Written(dialog);
    aSerializeUnit again;
    if (!vorn::fuzz::ReadArchiveTree(first.data(), first.size(), again))
        __builtin_trap();
    again.Rewind();
    if (!Read(again, dialog) || Written(dialog) != first)
        __builtin_trap();
    dialog.OnGameRestored();
    CheckJournal(journal);
    return 0;
}
