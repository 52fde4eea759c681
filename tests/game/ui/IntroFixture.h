#pragma once

#include "engine/core/aEventReceiver.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aPath.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/sound/aSound.h"
#include "game/ui/CIntroText.h"
#include "game/ui/CVideoPlayer.h"
#include "platform/headless/ManualAudioOutput.h"
#include "quest/script/CDialogManager.h"
#include "tests/quest/script/DialogFixture.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/LogCapture.h"
#include "tools/demodata/DemoIntro.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace intro::test
{

// Fields of a saved section written by hand, as the dialogs write theirs.
inline void PutText(vorn::aSerialize::aSerializeUnit& unit, std::string value)
{
    vorn::aSerialize::SerializeString(unit, value);
}
inline void PutFloat(vorn::aSerialize::aSerializeUnit& unit, float value)
{
    vorn::aSerialize::SerializeFloat(unit, value);
}
inline void PutBytes(vorn::aSerialize::aSerializeUnit& unit, std::vector<uint8_t> bytes)
{
    unit.SerializeBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Runs next once, from the dialog's close event, as a chapter script that
// chains its texts or videos does.
struct CloseChain : vorn::Utils::aEventReceiver
{
    explicit CloseChain(qe::CDialogBase* dialog)
    {
        qe::CDialogBase::Connect(dialog, this, &CloseChain::OnEvent);
    }
    int OnEvent(qe::CDialogBase* /*dialog*/, int32_t code, void* /*data*/)
    {
        if (code != qe::DE_Closed || !next)
            return 0;
        const std::function<void()> run = std::move(next);
        next = nullptr;
        run();
        return 0;
    }
    std::function<void()> next;
};

// The dialogs of the game over the recording device, with the sound engine on
// a manual output (voices and videos need it), "video:" on the test folder and
// the log captured.
class MediaDialogTest : public qe::test::DialogTest
{
protected:
    MediaDialogTest()
    {
        vorn::test::RegisterClassesUpToGame();
        vorn::platform::audio::SetAudioOutput(&output);
        fs.core.SetAssign(L"video", vorn::aFileSystem::aPath(fs.dir.Path().wstring()));
    }
    ~MediaDialogTest() override
    {
        ui.reset();
        vorn::aSound::GetEngine().Release();
        vorn::platform::audio::SetAudioOutput(nullptr);
    }

    // The logged lines that hold text.
    int Count(const std::string& text) const
    {
        const std::wstring wide(text.begin(), text.end());
        int count = 0;
        for (const std::wstring& line : log.Lines())
            count += line.find(wide) != std::wstring::npos ? 1 : 0;
        return count;
    }

    vorn::platform::audio::ManualAudioOutput output{48000};
    vorn::test::LogCapture log;
};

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
