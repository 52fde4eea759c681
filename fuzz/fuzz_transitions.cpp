// A chapter's transition sounds from untrusted bytes: the input is cut at the
// first line "#--" into the chapter's "_rooms.list" and "transitions.ini".
// Every move read names two listed rooms and one of the folder's sound files.
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "fuzz/InputParts.h"
#include "game/app/CRoomMoveSounds.h"
#include "tests/support/ClassesUpToGame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using vorn::aFileSystem::aPath;

namespace
{

// The five sound names written into the Transitions folder. Each sound a read move names must be
// one of these exact strings; "notes.txt" is written beside them but is not in the list, so a move
// naming it fails the check.
const std::vector<std::wstring>& SoundFiles()
{
    static const std::vector<std::wstring> files = {L"door_creak.ogg", L"door.creak.ogg", L"steps.wav",
                                                    L"bell.mp3", L".ogg"};
    return files;
}

// One-time setup held in a function-local static, so the lambda runs only on the first input:
// classes, the file-system core and its plugins, the two folders, the "sounds" assign, and empty
// files for every listed sound.
void Setup()
{
    static const bool done = []
    {
        vorn::test::RegisterClassesUpToGame();
        auto* const core = new vorn::aFileSystem::aFSCore();
        core->RegisterPlugins();
        vorn::aFileSystem::CreateFolder(aPath(L"temp:TransFuzz\\Chapter"));
        vorn::aFileSystem::CreateFolder(aPath(L"temp:TransFuzz\\Transitions"));
        // "sounds" maps to the fuzz root, which holds the Transitions folder next to Chapter.
        core->SetAssign(L"sounds", aPath(L"temp:TransFuzz"));
        for (const std::wstring& file : SoundFiles())
            vorn::fuzz::WriteFuzzFile(L"temp:TransFuzz\\Transitions\\" + file, std::string());
        vorn::fuzz::WriteFuzzFile(L"temp:TransFuzz\\Transitions\\notes.txt", std::string());
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    // Inputs over 1 MiB (1048576 bytes) are skipped.
    if (size > (1u << 20))
        return 0;
    vorn::fuzz::WriteInputFiles(data, size, "\n#--\n",
                                {L"temp:TransFuzz\\Chapter\\_rooms.list",
                                 L"temp:TransFuzz\\Transitions\\transitions.ini"});

    CRoomMoveSounds sounds;
    sounds.Init(aPath(L"temp:TransFuzz\\Chapter"));

    vorn::aFileSystem::AnsiFile list;
    // The room list is loaded again here, apart from Init, so the set of names the moves are
    // checked against comes straight from the written file.
    list.Load(aPath(L"temp:TransFuzz\\Chapter\\_rooms.list"), true);
    const std::set<std::string> rooms(list.GetLines().begin(), list.GetLines().end());
    for (const auto& from : sounds.GetTransitions())
    {
        if (rooms.count(from.first) == 0)
            __builtin_trap();
        for (const auto& to : from.second)
        {
            // FindSound must return a pointer to the entry held in the transitions map itself, so
            // a lookup and the stored table always agree.
            if (rooms.count(to.first) == 0 || sounds.FindSound(from.first, to.first) != &to.second)
                __builtin_trap();
            if (std::find(SoundFiles().begin(), SoundFiles().end(), to.second) == SoundFiles().end())
                __builtin_trap();
        }
    }
    // Nothing loads: no sound is playing.
    sounds.AttemptPlaySound("", "");
    if (sounds.GetPlayingCount() != 0)
        __builtin_trap();
    return 0;
}
