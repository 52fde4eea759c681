#pragma once

#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aPath.h"
#include "engine/graphics/resources/aResManager.h"
#include "game/ui/CIntroText.h"
#include "game/ui/CVideoPlayer.h"
#include "quest/script/CDialogManager.h"
#include "tools/demodata/DemoIntro.h"

#include <filesystem>
#include <string>

namespace intro::test
{

// The demo game's intro data made below folder, with "gamedata:", "video:"
// and "gui:" pointing where the game points them; the story strings and the
// intro's background loaded as the game's engine script loads them; and the
// windows "IntroText" and "VideoPlayer" given their dialogs. Empty when all
// went well, else why not.
inline std::string LoadIntroDemo(const std::filesystem::path& folder, vorn::aFileSystem::aFSCore& core,
                                 vorn::aResManager& resources, qe::CDialogManager& ui)
{
    using vorn::aFileSystem::aPath;
    std::string error;
    if (!vorn::tools::MakeIntroData(folder, error))
        return "demo data: " + error;
    core.SetAssign(L"gamedata", aPath(folder.wstring()));
    core.SetAssign(L"video", aPath(L"gamedata:Video"));
    core.SetAssign(L"gui", aPath(L"gamedata:GUI"));
    resources.AddStringDirToTask(aPath(L"gamedata:Text\\IntroText"), "IntroText", nullptr, nullptr, false,
                                 true);
    resources.AddStringDirToTask(aPath(L"gamedata:Text\\Main"), "Main", nullptr, nullptr, false, true);
    resources.AddTheoraVideoToTask(aPath(L"video:"), "man.ogv", "IntroText", nullptr, nullptr, false, true);
    resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
    ui.LoadAndCreateDialogs("gui:intro.gui");
    if (dynamic_cast<CIntroText*>(ui.GetDialog("IntroText")) == nullptr ||
        dynamic_cast<CVideoPlayer*>(ui.GetDialog("VideoPlayer")) == nullptr)
        return "the demo's windows have no dialogs of their classes";
    return "";
}

} // namespace intro::test
