// The five dialogs of the game's chapter interface (the panel, the journal, the
// two picked-item dialogs and the game mode) bound to a GUI file from
// untrusted bytes: windows and widgets missing, of other classes, anywhere in
// the tree. Each dialog that exists is fed as the game feeds it (records, a
// ticked task, offers without a room, mode choices in and out of range), then
// all run and draw for frames with clicks of every code. Nothing may crash,
// the panel's states and timers stay in their ranges and the journal shows -1
// or an even page it holds.
#include "engine/core/fs/aFileSystem.h"
#include "fuzz/GameDialogsFuzzRun.h"
#include "game/ui/CGameMode.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CJournal.h"
#include "game/ui/CPickItemToJournal.h"
#include "game/ui/CPickItems.h"
#include "quest/script/CDialogManager.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

using vorn::aFileSystem::aPath;

// A chapter whose journal holds a text record, a task and an image without its picture.
const aPath& JournalChapter()
{
    static const aPath folder = []
    {
        const std::pair<const wchar_t*, std::string> records[] = {
            {L"note.ini", "[text]\nText=a\n"},
            {L"quest.ini", "[task]\nTextID=quest\n[empty]\nHeight=12\n"},
            {L"map.ini", "[image]\nImage=missing\n"},
        };
        for (const auto& [name, text] : records)
            vorn::aFileSystem::SaveFile(aPath(std::wstring(L"dialoggui:Chap\\Journal\\") + name), text.data(),
                                        static_cast<uint32_t>(text.size()));
        return aPath(L"dialoggui:Chap");
    }();
    return folder;
}

void CheckJournal(const CJournal& journal)
{
    const int32_t page = journal.GetCurrentPage();
    if (page != -1 && (page < 0 || page % 2 != 0 || page >= journal.GetPageCount()))
        __builtin_trap();
}

template <class T> T* Dialog(const qe::CDialogManager& ui)
{
    return dynamic_cast<T*>(ui.GetDialog(T::ClassTypeName()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::fuzz::GameDialogsRig& rig = vorn::fuzz::GameDialogsRig::Get();
    if (size > (1u << 20) ||
        !vorn::fuzz::GameDialogsRig::WriteGui(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;

    qe::CDialogManager ui;
    ui.LoadAndCreateDialogs("dialoggui:dialogs.gui");
    CGamePanel* const panel = Dialog<CGamePanel>(ui);
    CJournal* const journal = Dialog<CJournal>(ui);
    CPickItems* const pick = Dialog<CPickItems>(ui);
    CPickItemToJournal* const toJournal = Dialog<CPickItemToJournal>(ui);
    CGameMode* const mode = Dialog<CGameMode>(ui);

    if (panel != nullptr)
    {
        panel->SetChapter(nullptr, nullptr);
        panel->Show();
    }
    if (journal != nullptr)
    {
        journal->SetChapter(JournalChapter());
        for (const char* record : {"note", "quest", "map", "note", "../note", "missing"})
            journal->Add(record);
        journal->CompleteTask("QUEST");
        journal->Show();
        CheckJournal(*journal);
    }
    if (pick != nullptr)
    {
        pick->SetChapter(nullptr);
        pick->AddItemsRoom("key, key", "Hall");
        pick->Show();
    }
    if (toJournal != nullptr)
    {
        toJournal->AddItem("key", true, "note");
        toJournal->Show();
    }
    if (mode != nullptr)
    {
        ui.ShowDialogExt(CGameMode::ClassTypeName(), "tag", "", "");
        for (const int32_t choice : {1, 0, -3, INT32_MAX, INT32_MIN})
        {
            mode->SelectMode(choice);
            mode->IsModeChange();
        }
    }

    const auto frame = [&](int k)
    {
        ui.Update(0.05f * static_cast<float>(k % 4));
        if (journal != nullptr)
        {
            journal->SetUserAction(k % 6);
            CheckJournal(*journal);
        }
        if (pick != nullptr && k % 5 == 0)
            pick->SetUserAction(k % 2);
        if (toJournal != nullptr)
            toJournal->FlushJournalRecord();
        if (mode != nullptr && k % 9 == 0)
            ui.ShowDialog(CGameMode::ClassTypeName());
        rig.Draw(ui);
    };
    if (panel != nullptr)
    {
        vorn::fuzz::RunPanelFrames(*panel, frame);
        vorn::fuzz::PanelSaveRoundTrip(*panel);
    }
    else
        for (int k = 0; k < 60; ++k)
            frame(k);
    ui.CloseAll();
    return 0;
}
