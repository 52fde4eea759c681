/*
 * Drives CIntroText one headless input frame at a time through Step and checks its per-part
 * states: fade in, waiting, fade out and idle. The tests also cover the cover shape, the voices
 * and extra sounds, saved sections, restored games, layouts with missing widgets, the background
 * video and the Lua bindings. Every test loads its layout with LoadIntro before showing anything.
 * It then sets the text, the fade times and the room with SetOptions and calls Show. The fixture
 * registers the strings, a game mode and the game panel these tests rely on.
 */
#include "game/ui/CIntroText.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/gui/Widget.h"
#include "engine/media/video/aTheoraVideo.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CGameSettings.h"
#include "quest/script/CLuaScript.h"
#include "platform/input/KeyCodes.h"
#include "quest/script/CProfileManager.h"
#include "quest/script/LuaBudget.h"
#include "tests/engine/media/video/TheoraFiles.h"
#include "tests/game/ui/IntroFixture.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/FramedCall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The intro starts hidden, and Fader is an opaque black shape that is also hidden. GamePanel and
// PersComment sit beside it so the tests can see the intro hide them on Show.
const char* const kIntroGui = "window GamePanel\n{\n  AreaRect 0 600 1024 168\n}\n"
                              "window PersComment\n{\n  AreaRect 100 0 400 50\n}\n"
                              "window IntroText\n{\n  AreaRect 0 0 1024 768\n  Visible 0\n"
                              "  statictext IntroMsg\n  {\n    AreaRect 112 260 800 240\n  }\n"
                              "  statictext ContinueMsg\n  {\n    AreaRect 412 680 200 40\n  }\n"
                              "  shape Fader\n  {\n    AreaRect 0 0 1024 768\n    FillColor FF000000\n"
                              "    Visible 0\n  }\n}\n";

// Fade times that are not finite; AFadeTimeNotPositiveAndFiniteCompletesAtOnce expects these to
// finish at once.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The intro beside a game panel and the remarks, with the sound engine on a
// manual output, "video:" on the test folder, a game mode that offers hints,
// and the prompts and a two-part story in the string group "IntroText".
class IntroTextTest : public intro::test::MediaDialogTest
{
protected:
    // Registers a GameMode profile property and one game mode whose HintTime is 30. After the
    // intro ends, the game panel is expected to report HS_Ready. Story1 and Story2 make
    // "IntroText:Story" a two-part text. Solo is a text with no numbered parts, and Continue and
    // Exit are the two prompts.
    IntroTextTest()
    {
        profiles.RegisterProfileProperty("GameMode", "0", 1);
        GameModeSettings mode;
        mode.HintTime = 30.0f;
        settings.GameModes = {mode};
        AddText("IntroText", "Continue", L"Click to continue");
        AddText("IntroText", "Exit", L"Click to leave");
        AddText("IntroText", "Story1", L"First");
        AddText("IntroText", "Story2", L"Second");
        AddText("IntroText", "Solo", L"Alone");
    }

    void AddText(const std::string& group, const std::string& id, const std::wstring& text)
    {
        resources.AddResource(id, group, std::make_shared<vorn::aStringResource>(text));
    }

    // Loads the layout and looks up IntroText as a CIntroText. A missing window or one of another
    // class records a failure and returns null. Taking the trace drops whatever loading recorded.
    CIntroText* LoadIntro(const std::string& gui = kIntroGui)
    {
        Load(gui, "intro.gui");
        auto* const dialog = dynamic_cast<CIntroText*>(ui->GetDialog("IntroText"));
        EXPECT_NE(dialog, nullptr);
        trace.Take();
        return dialog;
    }

    // Writes a sine WAV under the given name in the test folder, which "video:" points at. That is
    // where the voice and extra-sound paths resolve.
    void WriteVoice(const std::string& file)
    {
        const std::vector<uint8_t> wav = vorn::test::MakeSineWav(48000, 1, 4800);
        fs.dir.Write(file, std::string(wav.begin(), wav.end()));
    }

    // One frame: the left button held or not, and the keys held.
    void Step(CIntroText& dialog, float dt, bool held = false, std::vector<uint8_t> keys = {})
    {
        // The headless device receives the frame before input updates, so the dialog's Update sees
        // this frame's button and keys. A closed dialog gets no Update.
        vorn::platform::HeadlessInputSystem::Frame frame;
        frame.buttons[0] = held;
        frame.keys = std::move(keys);
        devices.Push(frame);
        input->Update();
        if (dialog.IsShown())
            dialog.Update(dt);
    }

    vorn::GUI::Widget* Child(const char* name) { return Part("IntroText", name); }

    qe::CProfileManager profiles;
    CGameSettings settings;
};

} // namespace

TEST_F(IntroTextTest, NumberedPartsFadeInWaitForAClickAndEndUnderTheCover)
{
    CIntroText* const dialog = LoadIntro();
    ASSERT_NE(dialog, nullptr);
    WriteVoice("vo_story1.ogg");
    WriteVoice("vo_story2.ogg");
    auto* const panel = dynamic_cast<CGamePanel*>(Dialog("GamePanel"));
    ASSERT_NE(panel, nullptr);
    panel->Show();
    Dialog("PersComment")->Show();
    dialog->SetOptions("IntroText:Story", 0.5f, 0.25f, "");
    dialog->Show();
    EXPECT_FALSE(panel->IsShown());
    EXPECT_FALSE(Dialog("PersComment")->IsShown());
    EXPECT_EQ(Child("ContinueMsg")->GetText(), L"Click to continue");
    ASSERT_NE(dialog->GetVoice(), nullptr);
    EXPECT_TRUE(const_cast<vorn::aSound*>(dialog->GetVoice())->IsPlaying());

    vorn::GUI::Widget* const message = Child("IntroMsg");
    vorn::GUI::Widget* const fader = Child("Fader");
    // Frames: dt, the button held; then the state, the part to come, the text and
    // its alpha, the cover (-1 hidden, else its alpha).
    struct Tick
    {
        float dt;
        bool held;
        int32_t state;
        int32_t part;
        const wchar_t* text;
        float alpha;
        float cover;
    };
    // Worked trace with fade in 0.5 and fade out 0.25. Alpha after a fade-in frame is elapsed/0.5,
    // so 0.1 gives 0.2 and the cover shows 1 − 0.2 = 0.8. A fade-out frame of 0.125 gives 1 −
    // 0.125/0.25 = 0.5, and the next 0.125 moves to the next part. Part holds the number of the
    // part to come, so "First" shows while it is 2. The cover is used on the first part's fade-in
    // and the last part's fade-out only.
    const Tick ticks[] = {
        {0.0f, false, CIntroText::ST_FadeIn, 2, L"First", 0.0f, 1.0f},
        {0.1f, true, CIntroText::ST_FadeIn, 2, L"First", 0.2f, 0.8f},
        // A release while fading shows the page whole; it does not turn it.
        {0.1f, false, CIntroText::ST_Waiting, 2, L"First", 1.0f, -1.0f},
        {1.0f, false, CIntroText::ST_Waiting, 2, L"First", 1.0f, -1.0f},
        {0.1f, true, CIntroText::ST_Waiting, 2, L"First", 1.0f, -1.0f},  // pressed: not yet
        {0.1f, false, CIntroText::ST_FadeOut, 2, L"First", 1.0f, -1.0f}, // released
        {0.125f, false, CIntroText::ST_FadeOut, 2, L"First", 0.5f, -1.0f},
        {0.125f, false, CIntroText::ST_FadeIn, 3, L"Second", 0.0f, -1.0f}, // the next part, no cover
        {0.5f, false, CIntroText::ST_Waiting, 3, L"Second", 1.0f, -1.0f},
        {0.1f, true, CIntroText::ST_Waiting, 3, L"Second", 1.0f, -1.0f},
        {0.1f, false, CIntroText::ST_FadeOut, 3, L"Second", 1.0f, 0.0f}, // the last part: the cover comes
        {0.125f, false, CIntroText::ST_FadeOut, 3, L"Second", 0.5f, 0.5f},
        {0.125f, false, CIntroText::ST_Idle, 3, L"", 0.0f, -1.0f},
    };
    int frame = 0;
    for (const Tick& t : ticks)
    {
        // The button's release, not its press, acts: the held frames leave the state as it was.
        Step(*dialog, t.dt, t.held);
        EXPECT_EQ(dialog->GetState(), t.state) << frame;
        EXPECT_EQ(dialog->GetPartNumber(), t.part) << frame;
        EXPECT_EQ(message->GetText(), t.text) << frame;
        EXPECT_NEAR(message->GetAlpha(), t.alpha, 1e-5f) << frame;
        EXPECT_EQ(fader->IsVisible(true), t.cover >= 0.0f) << frame;
        if (t.cover >= 0.0f)
        {
            EXPECT_NEAR(fader->GetAlpha(), t.cover, 1e-5f) << frame;
        }
        ++frame;
    }
    EXPECT_FALSE(dialog->IsShown());
    // Ending restores the panel that Show hid, and stops the voice that Show started from
    // vo_story1.ogg.
    EXPECT_TRUE(panel->IsShown()) << "the game panel comes back";
    EXPECT_EQ(panel->GetHintState(), CGamePanel::HS_Ready);
    EXPECT_FALSE(const_cast<vorn::aSound*>(dialog->GetVoice())->IsPlaying());
}

// A click on a modal window over the page (the pause, woken by it) is that
// window's, while the page fades in as once it waits.
TEST_F(IntroTextTest, AReleaseOnAModalWindowOverAFadingPageIsThatWindows)
{
    CIntroText* const dialog = LoadIntro();
    ASSERT_NE(dialog, nullptr);
    fs.dir.Write("pause.gui", "window Pause\n{\n  AreaRect 0 0 1024 768\n  Visible 0\n  Modal 1\n}\n");
    ui->LoadAndCreateDialogs("testdir:pause.gui");
    dialog->SetOptions("IntroText:Story", 0.5f, 0.25f, "");
    dialog->Show();
    // 0.1 s into the fade, alpha is 0.2. The press and release while Pause is up go to Pause, yet
    // the fade keeps running: 0.3 s of 0.5 gives 0.6. Once Pause closes, the next click shows the
    // page whole.
    Step(*dialog, 0.1f);
    ui->ShowDialog("Pause");
    Step(*dialog, 0.1f, true);
    Step(*dialog, 0.1f);
    EXPECT_EQ(dialog->GetState(), CIntroText::ST_FadeIn);
    EXPECT_NEAR(Child("IntroMsg")->GetAlpha(), 0.6f, 1e-5f);
    ui->CloseDialog("Pause");
    Step(*dialog, 0.1f, true);
    Step(*dialog, 0.1f);
    EXPECT_EQ(dialog->GetState(), CIntroText::ST_Waiting);
}

// The keys the game's other screens answer move the text on as a click does:
// a press while the page fades in shows it whole, the next turns it. Alt+Enter
// (the screen mode), Ctrl with a key, and other keys turn nothing.
TEST_F(IntroTextTest, SpaceEnterAndEscapeMoveTheTextOnAsAClickDoes)
{
    namespace Key = vorn::platform::Key;
    struct Row
    {
        std::vector<uint8_t> keys;
        bool movesOn;
    };
    // Only Space, Return, NumpadEnter and Escape move on. Each of these alone does so, while with
    // Alt or Control held nothing moves. A and Tab are ignored.
    const Row rows[] = {
        {{Key::Space}, true},
        {{Key::Return}, true},
        {{Key::NumpadEnter}, true},
        {{Key::Escape}, true},
        {{Key::LeftAlt, Key::Return}, false},
        {{Key::RightControl, Key::Space}, false},
        {{Key::A}, false},
        {{Key::Tab}, false},
    };
    CIntroText* const dialog = LoadIntro();
    ASSERT_NE(dialog, nullptr);
    for (const Row& row : rows)
    {
        const std::string at = "key " + std::to_string(row.keys.back());
        dialog->SetOptions("IntroText:Story", 0.5f, 0.25f, "");
        dialog->Show();
        // The first empty frame uses up the opening frame that the page ignores, so the key frame
        // that follows is read.
        Step(*dialog, 0.1f);
        Step(*dialog, 0.1f, false, row.keys);
        Step(*dialog, 0.1f);
        EXPECT_EQ(dialog->GetState(), row.movesOn ? CIntroText::ST_Waiting : CIntroText::ST_FadeIn) << at;
        Step(*dialog, 1.0f);
        ASSERT_EQ(dialog->GetState(), CIntroText::ST_Waiting) << at;
        // Keys act in the frame they are pressed in: the fade-out is checked right after the key
        // frame, with no release frame between.
        Step(*dialog, 0.1f, false, row.keys);
        EXPECT_EQ(dialog->GetState(), row.movesOn ? CIntroText::ST_FadeOut : CIntroText::ST_Waiting) << at;
        Step(*dialog, 0.1f);
        // Closing lets the next row start from a fresh SetOptions and Show.
        dialog->Close();
    }
}

// Only the page the text opens on ignores its first frame (the key that opened
// the text is not meant for it). A later page that took a long frame to show
// (its voice read) has the keys pressed meanwhile in its first frame: Space
// there shows it whole as it does a frame later.
TEST_F(IntroTextTest, AKeyInTheFirstFrameOfALaterPageIsTaken)
{
    namespace Key = vorn::platform::Key;
    CIntroText* const dialog = LoadIntro();
    ASSERT_NE(dialog, nullptr);
    dialog->SetOptions("IntroText:Story", 0.5f, 0.25f, "");
    dialog->Show();
    // The opening page ignores its first frame, so this Space leaves it fading in.
    Step(*dialog, 0.1f, false, {Key::Space});
    EXPECT_EQ(dialog->GetState(), CIntroText::ST_FadeIn) << "the opening key turned the first page";
    Step(*dialog, 1.0f);
    ASSERT_EQ(dialog->GetState(), CIntroText::ST_Waiting);
    // Space starts the fade-out. The 0.1 and 0.3 frames that follow exceed the 0.25 fade-out, so
    // the second page begins fading in.
    Step(*dialog, 0.1f, false, {Key::Space});
    Step(*dialog, 0.1f);
    Step(*dialog, 0.3f);
    ASSERT_EQ(dialog->GetState(), CIntroText::ST_FadeIn);
    ASSERT_EQ(Child("IntroMsg")->GetText(), L"Second");
    // This is the second page's first frame; Space here shows it whole at alpha 1.
    Step(*dialog, 0.1f, false, {Key::Space});
    EXPECT_EQ(dialog->GetState(), CIntroText::ST_Waiting) << "Space on the second page was ignored";
    EXPECT_NEAR(Child("IntroMsg")->GetAlpha(), 1.0f, 1e-5f);
}

TEST_F(IntroTextTest, ATextOfItsOwnIsShownAloneAndTheClosingMessageAsksToLeave)
{
    vorn::test::LogCapture log;
    CIntroText* const dialog = LoadIntro();
    ASSERT_NE(dialog, nullptr);
    struct Case
    {
        const char* id;
        const wchar_t* text;
        const wchar_t* prompt;
    };
    AddText("Main", "FINAL_MESSAGE", L"The end");
    // Main:FINAL_MESSAGE gets the Exit prompt ("Click to leave"); any other text gets the Continue
    // prompt.
    const Case cases[] = {
        {"IntroText:Solo", L"Alone", L"Click to continue"},
        {"Main:FINAL_MESSAGE", L"The end", L"Click to leave"},
    };
    for (const Case& c : cases)
    {
        // An id with no numbered parts gives part number 0 right after SetOptions.
        dialog->SetOptions(c.id, 0.0f, 0.0f, "");
        EXPECT_EQ(dialog->GetPartNumber(), 0);
        dialog->Show();
        EXPECT_EQ(Child("IntroMsg")->GetText(), c.text) << c.id;
        EXPECT_EQ(Child("ContinueMsg")->GetText(), c.prompt) << c.id;
        // With zero fade times, the release frame starts the fade-out. Since no part follows, the
        // fader is in FM_CoverIn mode, and one more frame closes the dialog.
        Step(*dialog, 0.0f);
        Step(*dialog, 0.0f, true);
        Step(*dialog, 0.0f);
        EXPECT_EQ(dialog->GetFaderMode(), CIntroText::FM_CoverIn) << c.id << ": no part follows";
        Step(*dialog, 0.0f);
        EXPECT_FALSE(dialog->IsShown()) << c.id;
    }
    // A text with no page at all is skipped: it ends at once, the player sees
    // no missing-string text, and the log says which text has no first page.
    auto* const panel = dynamic_cast<CGamePanel*>(Dialog("GamePanel"));
    ASSERT_NE(panel, nullptr);
    // The panel is closed first so that its reappearance proves the skipped text still ran its
    // ending.
    panel->Close();
    dialog->SetOptions("IntroText:Missing", 0.0f, 0.0f, "");
    dialog->Show();
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(Child("IntroMsg")->GetText(), L"");
    EXPECT_TRUE(panel->IsShown()) << "what follows the text goes on";
    // The end of a text is no missing string; the missing first page is one line.
    std::vector<std::wstring> missing;
    // Only the "no first page" line may appear: looking past the last part must not log a missing
    // string. The lookup names both the bare id and the id with "1" appended.
    for (const std::wstring& line : log.Lines())
        if (line.find(L"GetTextOrId") != std::wstring::npos ||
            line.find(L"no first page") != std::wstring::npos)
            missing.push_back(line);
    EXPECT_EQ(missing,
              std::vector<std::wstring>{
                  L"CIntroText::ShowText(). Text \"IntroText:Missing\" has no first page: the strings have "
                  L"neither \"IntroText:Missing\" nor \"IntroText:Missing1\". It is skipped."});
}

TEST_F(IntroTextTest, TheCloseEventMayShowTheNextText)
{
    CIntroText* const dialog = LoadIntro();
    ASSERT_NE(dialog, nullptr);
    WriteVoice("vo_solo.ogg");
    // The chain's handler runs from the story's close event and shows Solo with 1-second fades.
    // The loop alternates press and release at dt 0 until the text id changes, which the 12-frame
    // cap bounds.
    intro::test::CloseChain chain(dialog);
    chain.next = [dialog]
    {
        dialog->SetOptions("IntroText:Solo", 1.0f, 1.0f, "");
        dialog->Show();
    };
    dialog->SetOptions("IntroText:Story", 0.0f, 0.0f, "");
    dialog->Show();
    for (int i = 0; i < 12 && dialog->GetTextId() == "IntroText:Story"; ++i)
        Step(*dialog, 0.0f, i % 2 == 0);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetState(), CIntroText::ST_FadeIn);
    EXPECT_EQ(Child("IntroMsg")->GetText(), L"Alone");
    ASSERT_NE(dialog->GetVoice(), nullptr);
    // The voice that Solo's Show starts from vo_solo.ogg must survive the closing of the story
    // before it.
    EXPECT_TRUE(const_cast<vorn::aSound*>(dialog->GetVoice())->IsPlaying())
        << "the new text's voice plays on";
}

TEST_F(IntroTextTest, AFadeTimeNotPositiveAndFiniteCompletesAtOnce)
{
    CIntroText* const dialog = LoadIntro();
    ASSERT_NE(dialog, nullptr);
    // Zero, negative, NaN and both infinities all finish a fade within a zero-length frame.
    for (const float time : {0.0f, -1.0f, kNaN, kInf, -kInf})
    {
        dialog->SetOptions("IntroText:Story", time, time, "");
        dialog->Show();
        // The first frame already reaches Waiting at full alpha. The press and release then give
        // FadeOut, and the next frame begins the second part.
        Step(*dialog, 0.0f);
        EXPECT_EQ(dialog->GetState(), CIntroText::ST_Waiting) << time;
        EXPECT_FLOAT_EQ(Child("IntroMsg")->GetAlpha(), 1.0f) << time;
        Step(*dialog, 0.0f, true);
        Step(*dialog, 0.0f);
        EXPECT_EQ(dialog->GetState(), CIntroText::ST_FadeOut) << time;
        Step(*dialog, 0.0f);
        EXPECT_EQ(dialog->GetState(), CIntroText::ST_FadeIn) << time << ": the second part";
        dialog->Close();
        EXPECT_EQ(dialog->GetState(), CIntroText::ST_Idle);
    }
}

// A fade-out of a day, or one too long for a frame's step to move its clock,
// would hold the page with no key or click taken: a click ends it, as one
// shows a fading-in page whole.
TEST_F(IntroTextTest, AClickEndsAFadeOutOfAnyLength)
{
    CIntroText* const dialog = LoadIntro();
    ASSERT_NE(dialog, nullptr);
    for (const float time : {86400.0f, 1e30f})
    {
        // Fade-in 0 makes the page wait at once. Fade-out 86400 or 1e30 would not end in
        // 0.1-second frames, so only the second click can end it.
        dialog->SetOptions("IntroText:Story", 0.0f, time, "");
        dialog->Show();
        Step(*dialog, 0.0f);
        Step(*dialog, 0.1f, true);
        Step(*dialog, 0.1f);
        ASSERT_EQ(dialog->GetState(), CIntroText::ST_FadeOut) << time;
        // After the click ends the fade-out, the next 0.1 s frame shows the second part. Fade-in 0
        // leaves it Waiting at part 3.
        Step(*dialog, 0.1f, true);
        Step(*dialog, 0.1f);
        Step(*dialog, 0.1f);
        EXPECT_EQ(dialog->GetState(), CIntroText::ST_Waiting) << time << ": the second part";
        EXPECT_EQ(dialog->GetPartNumber(), 3) << time;
        dialog->Close();
    }
}

TEST_F(IntroTextTest, VoiceFilesAreNamedAfterThePartLowerCased)
{
    // The part after the first colon is lower-cased, then placed between "video:vo_" and ".ogg".
    // An id with no colon is used whole. "A:B:C" keeps everything after the first colon, and ":"
    // leaves an empty name.
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"IntroText:Story1", L"video:vo_story1.ogg"},
        {"NoColon2", L"video:vo_nocolon2.ogg"},
        {"A:B:C", L"video:vo_b:c.ogg"},
        {":", L"video:vo_.ogg"},
    };
    for (const auto& [id, path] : cases)
        EXPECT_EQ(CIntroText::VoicePath(id), path) << id;
}

TEST_F(IntroTextTest, ExtraSoundsPlayUntilTheDialogClosesAndMissingOnesAreLogged)
{
    CIntroText* const dialog = LoadIntro();
    ASSERT_NE(dialog, nullptr);
    WriteVoice("Owl.ogg");
    dialog->SetOptions("IntroText:Solo", 1.0f, 1.0f, "");
    dialog->Show();
    // "Owl" resolves to Owl.ogg in the test folder. "nothing" has no file, so it logs one error
    // line and adds no sound.
    dialog->PlaySound("Owl");
    dialog->PlaySound("nothing");
    EXPECT_EQ(Count("CIntroText::PlaySound(). Error. nothing"), 1);
    EXPECT_EQ(dialog->GetExtraSoundCount(), 1u);
    // Close stops and drops every extra sound and leaves the dialog Idle.
    dialog->Close();
    EXPECT_EQ(dialog->GetExtraSoundCount(), 0u);
    EXPECT_EQ(dialog->GetState(), CIntroText::ST_Idle);
}

// A script's extra sound is read and decoded in its call: charged before, so
// that with little of the frame left the call is stopped before that work and
// plays nothing (a call stopped after it would have the sound playing). A
// streamed sound costs its call little, so the two runs' times tell nothing.
TEST_F(IntroTextTest, AScriptsSoundIsChargedBeforeItLoads)
{
    CIntroText* const dialog = LoadIntro();
    ASSERT_NE(dialog, nullptr);
    // A Vorbis file of about two million samples, so that reading and decoding take real time
    // within the call.
    const std::vector<uint8_t> ogg = vorn::test::MakeVorbis(48000, 2, 1u << 21);
    fs.dir.Write("Long.ogg", std::string(ogg.begin(), ogg.end()));
    dialog->SetOptions("IntroText:Solo", 1.0f, 1.0f, "");
    dialog->Show();
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    qe::LuaPushObject(L, dialog);
    lua_setglobal(L, "intro");
    ASSERT_EQ(qe::test::RunLua(L, "function Call() intro:PlaySound('Long') end"), "");
    double whole = 0.0;
    // With a whole frame's budget, the call completes and the sound plays. The elapsed times go
    // into whole and spent and are not compared.
    ASSERT_TRUE(vorn::test::CallInFrame(L, "Call", qe::kScriptSecondsPerFrame, whole));
    EXPECT_EQ(dialog->GetExtraSoundCount(), 1u);
    dialog->StopSounds();
    double spent = 0.0;
    // With 0.002 s left, CallInFrame reports the call stopped. No sound was added, which shows the
    // charge came before the load.
    EXPECT_FALSE(vorn::test::CallInFrame(L, "Call", 0.002, spent));
    EXPECT_EQ(dialog->GetExtraSoundCount(), 0u) << "stopped only after its work";
}

TEST_F(IntroTextTest, SavesTheNestedBasePartThenItsOwnFieldsAndRestartsWhenOpen)
{
    CIntroText* const dialog = LoadIntro();
    ASSERT_NE(dialog, nullptr);
    dialog->SetOptions("IntroText:Story", 0.5f, 0.25f, "Field");
    dialog->Show();
    // A 0.5 s frame completes the first fade-in. Press and release start the fade-out, and 0.25 s
    // completes it, so part 3 is the one to come.
    Step(*dialog, 0.5f);
    Step(*dialog, 0.0f, true);
    Step(*dialog, 0.0f);
    Step(*dialog, 0.25f);
    ASSERT_EQ(dialog->GetPartNumber(), 3);
    vorn::aSerialize::aSerializeUnit unit(vorn::aSerialize::aSerializeUnit::ModeWrite);
    dialog->Serialize(unit, 0);
    unit.Finish();

    // The expected data holds only the dialog's four fields: id, room, fade-in and fade-out. Equal
    // data shows the base part went into a child section and not into this level.
    vorn::aSerialize::aSerializeUnit expected(vorn::aSerialize::aSerializeUnit::ModeWrite);
    std::string id = "IntroText:Story", room = "Field";
    float in = 0.5f, out = 0.25f;
    vorn::aSerialize::SerializeString(expected, id);
    vorn::aSerialize::SerializeString(expected, room);
    vorn::aSerialize::SerializeFloat(expected, in);
    vorn::aSerialize::SerializeFloat(expected, out);
    expected.Finish();
    EXPECT_EQ(unit.GetData(), expected.GetData()) << "the base part is a child";

    // The options are overwritten first, so the values checked after the read can only come from
    // the section.
    dialog->SetOptions("other", 9.0f, 9.0f, "");
    unit.Rewind();
    dialog->Serialize(unit, 0);
    unit.Finish();
    EXPECT_EQ(dialog->GetTextId(), "IntroText:Story");
    EXPECT_EQ(dialog->GetRoomName(), "Field");
    EXPECT_FLOAT_EQ(dialog->GetFadeInTime(), 0.5f);
    EXPECT_FLOAT_EQ(dialog->GetFadeOutTime(), 0.25f);
    // Restoring a shown intro starts it over at the first part: FadeIn, alpha 0, and the cover
    // shown as on Show.
    ui->OnGameRestored();
    EXPECT_EQ(dialog->GetState(), CIntroText::ST_FadeIn);
    EXPECT_EQ(dialog->GetPartNumber(), 2) << "back to the first part";
    EXPECT_EQ(Child("IntroMsg")->GetText(), L"First");
    EXPECT_FLOAT_EQ(Child("IntroMsg")->GetAlpha(), 0.0f);
    EXPECT_TRUE(Child("Fader")->IsVisible(true)) << "the cover clears again as on showing";

    // A closed intro is left alone.
    dialog->Close();
    ui->OnGameRestored();
    EXPECT_EQ(dialog->GetState(), CIntroText::ST_Idle);
}

TEST_F(IntroTextTest, ADamagedSectionIsAnArchiveError)
{
    CIntroText* const dialog = LoadIntro();
    ASSERT_NE(dialog, nullptr);
    using intro::test::PutBytes;
    using intro::test::PutFloat;
    using intro::test::PutText;
    using vorn::aSerialize::aSerializeUnit;
    struct Case
    {
        const char* what;
        bool base;
        std::function<void(aSerializeUnit&)> tail;
    };
    // Each section is cut short or padded at a different field: no base child, no id, four 0xFF
    // bytes where the id should begin, no times, one time, or one byte after the last field.
    const Case cases[] = {
        {"no base part", false,
         [](aSerializeUnit& u)
         {
             PutText(u, "a");
             PutText(u, "b");
             PutFloat(u, 1);
             PutFloat(u, 1);
         }},
        {"no text id", true, [](aSerializeUnit&) {}},
        {"a bogus size", true,
         [](aSerializeUnit& u) {
             PutBytes(u, {0xFF, 0xFF, 0xFF, 0xFF});
         }},
        {"no times", true,
         [](aSerializeUnit& u)
         {
             PutText(u, "a");
             PutText(u, "b");
         }},
        {"one time", true,
         [](aSerializeUnit& u)
         {
             PutText(u, "a");
             PutText(u, "b");
             PutFloat(u, 1);
         }},
        {"a byte too many", true,
         [](aSerializeUnit& u)
         {
             PutText(u, "a");
             PutText(u, "b");
             PutFloat(u, 1);
             PutFloat(u, 1);
             PutBytes(u, {0});
         }},
    };
    for (const Case& c : cases)
    {
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        if (c.base)
            qe::SerializeDialogBase(unit, *dialog);
        c.tail(unit);
        unit.Finish();
        unit.Rewind();
        // Reading has to fail either in Serialize or in Finish, when leftover or missing data is
        // found.
        EXPECT_ANY_THROW({
            dialog->Serialize(unit, 0);
            unit.Finish();
        }) << c.what;
        // The unit is aborted after the failed read so it can be dropped unfinished before the
        // next case.
        unit.Abort();
    }
}

TEST_F(IntroTextTest, AWindowLackingWidgetsIsLoggedOnceAndTheStoryStillEnds)
{
    CIntroText* const dialog = LoadIntro("window IntroText\n{\n  AreaRect 0 0 1024 768\n  Visible 0\n}\n");
    ASSERT_NE(dialog, nullptr);
    // One Init line names all three missing widgets in the order IntroMsg, Fader, ContinueMsg.
    EXPECT_EQ(Count("CIntroText::Init(). Dialog \"IntroText\" lacks IntroMsg, Fader, ContinueMsg."), 1);
    dialog->SetOptions("IntroText:Story", 0.1f, 0.1f, "");
    dialog->Show();
    // Alternating press and release at 0.1-second fades must close the story within 20 frames even
    // with no widgets. Rendering afterwards must cope with their absence.
    for (int i = 0; i < 20 && dialog->IsShown(); ++i)
        Step(*dialog, 0.1f, i % 2 == 0);
    EXPECT_FALSE(dialog->IsShown());
    RenderFrame();
}

TEST_F(IntroTextTest, TheBackgroundVideoPlaysLoopedAndIsDrawnBeforeTheText)
{
    // A 64×32 Theora file of 3 frames is registered in the group "IntroText" before the layout
    // loads, so the dialog picks it up as its background.
    vorn::test::theora::VideoParams params;
    params.width = 64;
    params.height = 32;
    params.frames = 3;
    fs.dir.Write("man.ogv", vorn::test::theora::MakeOgg(params));
    ASSERT_TRUE(resources.AddTheoraVideoToTask(vorn::aFileSystem::aPath(L"video:"), "man.ogv", "IntroText",
                                               nullptr, nullptr, false, true));
    resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
    CIntroText* const dialog = LoadIntro();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->GetBackgroundVideo(), nullptr);
    EXPECT_TRUE(dialog->GetBackgroundVideo()->IsPlaying());
    // The reported width is half the encoded width, because the other half carries alpha.
    EXPECT_EQ(dialog->GetBackgroundVideo()->GetWidth(), 32u) << "the alpha half beside the picture";
    dialog->SetOptions("IntroText:Solo", 1.0f, 1.0f, "");
    dialog->Show();
    // Ten 0.1-second frames run well past the three video frames, so the video is still playing
    // only if it loops.
    for (int i = 0; i < 10; ++i)
        Step(*dialog, 0.1f);
    EXPECT_TRUE(dialog->GetBackgroundVideo()->IsPlaying()) << "it loops";

    // The calls are cleared first so that only this frame's sprite draws are searched.
    machine->ClearCalls();
    RenderFrame();
    const std::vector<std::string> drawn = machine->Texts({vorn::platform::gfx::HeadlessOp::SpriteDraw});
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(),
                            [](const std::string& t)
                            { return t.find("src 0,0,32,32 at 0,61 FFFFFFFF") != t.npos; }))
        << "the frame, without its alpha half, at (0, 61) in white";
}

TEST_F(IntroTextTest, TheScriptClassChecksItsArguments)
{
    CIntroText* const dialog = LoadIntro();
    ASSERT_NE(dialog, nullptr);
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    qe::LuaPushObject(L, dialog);
    lua_setglobal(L, "intro");
    // A string fade time, a missing room, a numeric id or a numeric sound name each raises "bad
    // argument". A correct call sets the room and fade-out, which are checked after the cases run.
    const qe::test::LuaCase cases[] = {
        {"intro:SetOptions('IntroText:Story', '1', 1, '')", "error: bad argument"},
        {"intro:SetOptions('IntroText:Story', 1, 1)", "error: bad argument"},
        {"intro:SetOptions(5, 1, 1, '')", "error: bad argument"},
        {"intro:PlaySound(5)", "error: bad argument"},
        {"intro:SetOptions('IntroText:Story', 0.5, 2, 'Field') intro:Show() return intro:IsShown()", "true"},
        {"return getmetatable(intro) == CIntroText, getmetatable(CIntroText) == CDialog", "true,true"},
    };
    qe::test::ExpectLuaCases(L, cases);
    EXPECT_EQ(dialog->GetRoomName(), "Field");
    EXPECT_FLOAT_EQ(dialog->GetFadeOutTime(), 2.0f);
}
