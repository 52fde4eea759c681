/*
 * A fixture that runs the game engine on the test quest with sound going to a manual output whose
 * samples the test pulls itself. The constructor installs that output, registers the game classes,
 * writes the GUI text and builds a CGameEngine, and the destructor undoes these in reverse order.
 * A test first supplies voices and strings, then calls Play to start the engine, load the dialogs
 * and enter a room. It then drives and inspects the result through Part, Click, Loudest and Count.
 */
#pragma once

// The test quest played in the game's classes with the dialogue panel, the
// minigame hint and the pause menu loaded from "speak.gui", the game settings,
// and the mixer on a manual output: the hall's "Voice" folder holds the voices
// of the lines that have one.
#include "engine/graphics/resources/aStringResource.h"
#include "engine/gui/Widget.h"
#include "engine/media/sound/aSound.h"
#include "game/app/CGameChapter.h"
#include "game/app/CGameEngine.h"
#include "game/app/GameClasses.h"
#include "game/ui/CGameSettings.h"
#include "platform/headless/ManualAudioOutput.h"
#include "quest/world/CRoomBase.h"
#include "tests/quest/world/QuestEngineFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoundFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace game::test
{

// One rate serves both the output and the generated voices, so a voice of N seconds and a pull of
// N seconds cover the same number of samples.
constexpr uint32_t kSpeakRate = 48000;

// Every top-level window starts hidden (Visible 0). The widget names here are the ones tests look
// up through Part, such as Part("PersSpeakTop", "persMsg").
inline const char* const kSpeakGui = "window PersSpeakTop\n{\n  AreaRect 0 0 1024 200\n  Visible 0\n"
                                     "  widget PS_InfoPanel\n  {\n    AreaRect 0 0 1024 200\n"
                                     "    widget PS_SpeakPanel\n    {\n      AreaRect 0 0 1024 150\n"
                                     "      statictext persName\n      {\n        AreaRect 20 30 150 30\n"
                                     "        TextNormalColor FFAABBCC\n      }\n"
                                     "      statictext persMsg\n      {\n        AreaRect 200 40 700 100\n"
                                     "        TextNormalColor FF102030\n      }\n    }\n"
                                     "    stylebutton PS_NextExt\n    {\n      AreaRect 0 150 900 50\n    }\n"
                                     "    stylebutton PS_BtnNext\n    {\n      AreaRect 900 150 60 40\n    }\n"
                                     "    stylebutton PS_BtnClose\n    {\n      AreaRect 960 150 60 40\n    }\n"
                                     "  }\n}\n"
                                     "window HintMG\n{\n  AreaRect 200 200 600 300\n  Visible 0\n"
                                     "  statictext HintInfo\n  {\n    AreaRect 20 20 560 200\n  }\n"
                                     "  widget Buttons\n  {\n    AreaRect 0 240 600 60\n"
                                     "    stylebutton HintOK\n    {\n      AreaRect 250 0 100 40\n    }\n  }\n}\n"
                                     "window InGameMenu\n{\n  AreaRect 300 200 400 300\n  Visible 0\n"
                                     "  stylebutton Resume\n  {\n    AreaRect 150 100 100 40\n  }\n}\n"
                                     "window Solve\n{\n  AreaRect 900 20 100 40\n  Visible 0\n}\n";

class SpeakTest : public qe::test::QuestEngineTest
{
protected:
    SpeakTest()
    {
        // The output is installed before the engine exists. The destructor clears it only after
        // the engine and the sound engine are gone.
        vorn::platform::audio::SetAudioOutput(&output);
        RegisterGameClasses();
        // The file is only written here; Play loads it as "gamedata:speak.gui" once the engine has
        // started.
        Write("speak.gui", kSpeakGui);
        MakeEngine<CGameEngine>();
    }

    ~SpeakTest() override
    {
        // The engine is released first, then the sound engine. The global output pointer is
        // cleared before the output member itself is destroyed, so nothing is left pointing at a
        // dead object.
        engine.reset();
        vorn::aSound::GetEngine().Release();
        vorn::platform::audio::SetAudioOutput(nullptr);
    }

    // A voice of seconds of a sine in the hall's "Voice" folder.
    void WriteVoice(const std::string& id, float seconds)
    {
        // Mono, with the length truncated to whole samples: 1.5 s gives 72000 samples at 48000 Hz.
        const std::vector<uint8_t> bytes =
            vorn::test::MakeVorbis(kSpeakRate, 1, static_cast<uint32_t>(seconds * kSpeakRate));
        Write("_Locations/Village/Hall/Voice/" + id + ".ogg", std::string(bytes.begin(), bytes.end()));
    }

    void AddString(const std::string& id, const std::string& group, const std::wstring& text)
    {
        resources.AddResource(id, group, std::make_shared<vorn::aStringResource>(text));
    }

    // The engine started with the dialogs, then the first chapter in the game's
    // class; with a room, that room entered.
    void Play(const std::string& room = "Hall")
    {
        // Each ASSERT here returns from Play only, so callers should check HasFatalFailure or rely
        // on the test stopping at its next assertion.
        ASSERT_TRUE(Start());
        engine->GetDialogManager().LoadAndCreateDialogs("gamedata:speak.gui");
        ASSERT_TRUE(engine->PlayGame("test.list", CGameChapter::ClassTypeName(), true));
        // The first wait needs both a CGameChapter and a top state of 2 before any room jump is
        // sent.
        ASSERT_TRUE(StepUntil([&] { return Chapter() != nullptr && Chapter()->GetTopState() == 2; }));
        // An empty room name stops after the chapter has started, leaving whatever room the
        // chapter opens with.
        if (room.empty())
            return;
        EXPECT_EQ(ChapterLua("return chapter:JumpRoom('" + room + "')"), "true");
        // It waits on the name and the state again, because the jump is only done once the chapter
        // is back at state 2 in the new room.
        ASSERT_TRUE(StepUntil([&] { return RoomName() == room && Chapter()->GetTopState() == 2; }));
    }

    // Null when there is no chapter or the current one is not a CGameChapter.
    CGameChapter* Chapter() const { return dynamic_cast<CGameChapter*>(engine->GetCurrentChapter().get()); }
    std::string RoomName() const
    {
        // Gives an empty string when there is no chapter or no room, so StepUntil's predicate
        // never dereferences null while loading.
        return Chapter() != nullptr && Chapter()->GetCurrentRoom() ? Chapter()->GetCurrentRoom()->GetName() : "";
    }

    template <class T> T* Dialog() const { return CDMHelper::GetDialog<T>(); }
    vorn::GUI::Widget* Part(const char* dialog, const char* name)
    {
        qe::CDialogBase* const found = engine->GetDialogManager().GetDialog(dialog);
        // The child search is recursive, so nested names like persMsg are found; an unknown dialog
        // gives null.
        return found != nullptr ? found->GetWindow()->FindChild(name, true) : nullptr;
    }

    // A left click through the widget's Click event.
    static void Click(vorn::GUI::Widget* widget)
    {
        ASSERT_NE(widget, nullptr);
        vorn::GUI::MouseEventArgs args(widget);
        args.button = vorn::GUI::MOUSE_LEFT;
        widget->LaunchEvent("Click", args);
    }

    // The loudest sample of the next seconds of the mix.
    float Loudest(float seconds)
    {
        // The number of samples pulled is seconds times the rate, truncated. Silence or an empty
        // pull returns 0.
        const std::vector<float> frames = output.Pull(static_cast<uint32_t>(seconds * kSpeakRate));
        float loudest = 0.0f;
        for (const float sample : frames)
            loudest = std::max(loudest, std::fabs(sample));
        return loudest;
    }

    static int Count(const vorn::test::LogCapture& log, const std::string& text)
    {
        // Each char is copied into one wchar_t, which matches only for ASCII text. Count adds one
        // per matching line, not per occurrence.
        const std::wstring wide(text.begin(), text.end());
        int count = 0;
        for (const std::wstring& line : log.Lines())
            count += line.find(wide) != std::wstring::npos ? 1 : 0;
        return count;
    }

    vorn::platform::audio::ManualAudioOutput output{kSpeakRate};
    CGameSettings settings;
};

} // namespace game::test
