// The story text and the video player bound to a GUI file from untrusted bytes
// (widgets missing, of other classes, anywhere in the tree), then their saved
// sections read from an archive tree in the rest of the input (saved games come
// from outside), then restored and run for frames: only the archive's
// exception may leave the readers, a saved video name never reaches a file
// outside "video:", and the states stay in their ranges.
#include "fuzz/DialogFuzz.h"

#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/resources/aResManager.h"
#include "fuzz/ArchiveTreeFuzz.h"
#include "fuzz/InputParts.h"
#include "game/ui/CIntroText.h"
#include "game/ui/CVideoPlayer.h"
#include "quest/script/CDialogManager.h"
#include "tests/support/ClassesUpToGame.h"

#include <cmath>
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
        vorn::fuzz::MountDialogFolder(L"introgui");
        // An empty video folder beside a file a saved name must not reach.
        vorn::aFileSystem::aFSCore::GetInstance()->SetAssign(L"video", aPath(L"temp:introgui/video"));
        vorn::aFileSystem::CreateFolder(aPath(L"temp:introgui/video"));
        return true;
    }();
    (void)done;
}

void Check(const CIntroText& intro)
{
    if (intro.GetState() < CIntroText::ST_Idle || intro.GetState() > CIntroText::ST_FadeOut ||
        intro.GetFaderMode() < CIntroText::FM_CoverIn || intro.GetFaderMode() > CIntroText::FM_None ||
        !std::isfinite(intro.GetTimer()) || intro.GetPartNumber() < 0)
        __builtin_trap();
}

void Check(const CVideoPlayer& player)
{
    const int32_t state = player.GetState();
    if (state != CVideoPlayer::ST_FadeIn && state != CVideoPlayer::ST_Playing &&
        state != CVideoPlayer::ST_Stopped)
        __builtin_trap();
    if (player.GetSkipState() < CVideoPlayer::SK_FadeIn || player.GetSkipState() > CVideoPlayer::SK_Hidden)
        __builtin_trap();
    // No video exists in the folder: whatever the save named, nothing plays.
    if (player.GetVideo() != nullptr)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    if (size > (1u << 20))
        return 0;
    const std::vector<std::string> parts =
        vorn::fuzz::CutInputParts(std::string(reinterpret_cast<const char*>(data), size), "\n@@save@@\n", 2);
    const aPath file(L"introgui:intro.gui");
    if (!vorn::aFileSystem::SaveFile(file, parts[0].data(), static_cast<uint32_t>(parts[0].size())))
        return 0;

    qe::CDialogManager ui;
    ui.LoadAndCreateDialogs("introgui:intro.gui");
    auto* const intro = dynamic_cast<CIntroText*>(ui.GetDialog("IntroText"));
    auto* const player = dynamic_cast<CVideoPlayer*>(ui.GetDialog("VideoPlayer"));

    aSerializeUnit tree;
    const bool haveTree =
        vorn::fuzz::ReadArchiveTree(reinterpret_cast<const uint8_t*>(parts[1].data()), parts[1].size(), tree);
    if (intro != nullptr)
    {
        if (haveTree)
            vorn::fuzz::ReadDialogSection(*intro, tree);
        intro->OnGameRestored();
        Check(*intro);
        if (!intro->IsShown())
            intro->Show();
        for (int frame = 0; frame < 30; ++frame)
        {
            intro->Update(0.05f * static_cast<float>(frame % 4));
            Check(*intro);
        }
        intro->PlaySound("nothing");
        vorn::fuzz::WriteAndReadAgain(*intro);
        intro->Close();
        Check(*intro);
    }
    if (player != nullptr)
    {
        if (haveTree)
            vorn::fuzz::ReadDialogSection(*player, tree);
        player->OnGameRestored();
        Check(*player);
        for (int frame = 0; frame < 10; ++frame)
        {
            player->Update(0.1f);
            player->SetUserAction(frame % 3);
            Check(*player);
        }
        player->PlayVideo(player->GetVideoName(), player->GetFadeInTime(), player->GetFadeOutTime());
        player->Update(0.1f);
        Check(*player);
        vorn::fuzz::WriteAndReadAgain(*player);
    }
    return 0;
}
