#pragma once

// A whole saved game from untrusted bytes: the input is the save's archive tree,
// the run appends the CRC-32 a save file ends with, so the bytes reach the
// engine's reader, then the engine plays the save until it plays (state 5) or
// has refused it (state 2). Only the engine may judge the save: nothing leaves
// it, a refused save leaves state 2 with no chapter and the global store as it
// was, and a restored game plays a frame and saves again.
#include "engine/core/ByteOrder.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/resources/aResManager.h"
#include "fuzz/ArchiveTreeFuzz.h"
#include "fuzz/VizFuzzRig.h"
#include "quest/script/CProfileManager.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQuestEngine.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn::fuzz
{

// What differs between the quests the saves are played in: the folder below
// "temp:", the quest setup, the rooms' and the chapter's classes.
struct SaveGameQuest
{
    const wchar_t* folder;
    const char* setup;
    const char* roomClass;
    const char* chapterClass;
};

// The quest: the list "test.list" of the chapters "first" and "second", the
// rooms "Hall" and "Cellar" and the close-up "Drawer", and the room "Garret"
// that only "second" lists, so a save of "first" can name a room of another
// chapter; the chapter and hall scripts keep a value each, and the chapter
// changes its store at each restore; the profile "Fuzzer".
class SaveGameRig
{
public:
    explicit SaveGameRig(const SaveGameQuest& quest) : m_quest(quest)
    {
        VizFuzzRig::Get();
        if (!core.RegisterPlugins())
            __builtin_trap();
        const std::wstring root = std::wstring(L"temp:") + quest.folder + L"\\";
        for (const wchar_t* chapter : {L"first", L"second"})
        {
            const std::wstring folder = root + L"_Chapters\\" + chapter;
            aFileSystem::CreateFolder(aFileSystem::aPath(folder));
            PSave(folder + L"\\_rooms.list", std::string("Hall\r\nCellar\r\nDrawer\r\n") +
                                                   (chapter[0] == L's' ? "Garret\r\n" : ""));
            PSave(folder + L"\\_chapter.lua",
                  "score = 0\nfunction OnSerialize(a) score = a:Serialize(score) end\n"
                  // A store change after every restore: the rooms hear it, and the save keeps who heard what.
                  "function OnGameRestored() cstore.restored = (cstore.restored or 0) + 1 end\n");
            PSave(folder + L"\\Hall.lua",
                  "picks = 0\nfunction OnSerialize(a) picks = a:Serialize(picks) end\n");
        }
        PSave(root + L"_Chapters\\test.list", "first\r\nsecond\r\n");
        PSave(root + L"qe_setup.ini", quest.setup);
        for (const wchar_t* room : {L"Hall", L"Cellar", L"Drawer", L"Garret"})
        {
            const std::wstring folder = root + L"_Locations\\Village\\" + room;
            aFileSystem::CreateFolder(aFileSystem::aPath(folder));
            PSave(folder + L"\\room.ini", std::string("[Room]\nClass=") + quest.roomClass + "\n");
            PSave(folder + L"\\objects.ini",
                  "[background]\nClass=rectangle\nPosition=0 0\nSize=400 300\nClickable=0\n"
                  "[coin]\nClass=rectangle\nPosition=10 10\nSize=20 20\n");
            PSave(folder + L"\\items.ini", "[coin]\nIsISpyItem=1\n");
        }
        core.SetAssign(L"gamedata", aFileSystem::aPath(std::wstring(L"temp:") + quest.folder));
        aFileSystem::CreateFolder(aFileSystem::aPath(root + L"Profiles"));
        profiles.Init(aFileSystem::aPath(root + L"Profiles"));
        if (!profiles.CreateProfile("Fuzzer", true))
            __builtin_trap();
        // The engine loads through the visual rig's manager, the only one. No
        // loader thread: a background load then runs in slices on the frames,
        // so a restore ends within the frames below however busy the machine
        // is (with a worker, a starved thread outlasted them).
        aResManager& resources = VizFuzzRig::Get().resources;
        resources.EnableLoadOnMultiThreads(false);
        resources.SetProcessorCountSource([]() { return 0u; });
    }

    // Plays the bytes as the profile's save of "test.list" in an engine of
    // type Engine; traps on any outcome but the two above.
    template <class Engine> int Run(const uint8_t* data, size_t size)
    {
        if (size > (1u << 16))
            return 0;
        // Only whole trees: the rest is the archive's own fuzz target's.
        aSerialize::aSerializeUnit tree;
        if (!ReadArchiveTree(data, size, tree))
            return 0;

        auto engine = std::make_unique<Engine>();
        if (!engine->OneTimeInit())
            __builtin_trap();
        engine->StartEngine();
        PWriteSave(aFileSystem::aPath(profiles.GetProfileFolder("Fuzzer").Combine(L"Fuzzer_test.save")), data,
                   size);

        engine->PlayGame("test.list", m_quest.chapterClass, false);
        for (int frame = 0; frame < 500 && engine->GetTopState() == qe::QES_RestoringRooms; ++frame)
            PFrame(*engine);

        const int32_t top = engine->GetTopState();
        const int32_t result = engine->GetStartGameResult();
        if (top == qe::QES_Started)
        {
            if (engine->GetCurrentChapter() || qe::CChapterBase::GetInstance() != nullptr)
                __builtin_trap();
            if (result != qe::START_GameOver && !engine->GetGlobalStore().GetValues().empty())
                __builtin_trap();
            return 0;
        }
        if (top != qe::QES_Playing || !engine->GetCurrentChapter())
            __builtin_trap();
        for (int frame = 0; frame < 3; ++frame)
            PFrame(*engine);
        if (engine->GetTopState() == qe::QES_Playing && !engine->SaveGameToProfile())
            __builtin_trap();
        return 0;
    }

    aFileSystem::aFSCore core;
    qe::CProfileManager profiles;

private:
    static void PSave(const std::wstring& file, const std::string& text)
    {
        aFileSystem::SaveFile(aFileSystem::aPath(file), text.data(), static_cast<uint32_t>(text.size()));
    }

    // The tree's bytes with their CRC-32 behind them, as the save file.
    static void PWriteSave(const aFileSystem::aPath& path, const uint8_t* data, size_t size)
    {
        std::vector<uint8_t> file(data, data + size);
        uint8_t crc[4];
        WriteLE32(crc, static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size))));
        file.insert(file.end(), crc, crc + 4);
        aFileSystem::SaveFile(path, file.data(), static_cast<uint32_t>(file.size()));
    }

    static void PFrame(qe::CQuestEngine& engine)
    {
        engine.Update(1.0f / 30.0f);
        VizFuzzRig& viz = VizFuzzRig::Get();
        if (viz.server->beginScene())
        {
            engine.Render();
            viz.server->endScene();
        }
        viz.machine->ClearCalls();
    }

    SaveGameQuest m_quest;
};

} // namespace vorn::fuzz
