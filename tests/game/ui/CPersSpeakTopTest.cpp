// The dialogue panel in the game's chapter: lines queued by id, the speaker
// decoded from the id, next and close buttons over a conversation, voices from
// the room's folder, the ending line's wait for its voice, and its saved
// section (idle or talking, lines whose texts are gone, damaged bytes).
#include "game/ui/CPersSpeakTop.h"

#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "tests/game/ui/SpeakFixture.h"
#include "tests/game/ui/SpeakSection.h"
#include "quest/script/LuaBind.h"
#include "quest/script/LuaBudget.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/FramedCall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

// The fixture adds three speaker names in the PersSpeakTop group and the room's lines in the Hall
// group, each reading "Line " plus its id. It also adds one line in the chapter's group "first"
// that the room lacks.
class CPersSpeakTopTest : public game::test::SpeakTest
{
protected:
    CPersSpeakTopTest()
    {
        AddString("Anna", "PersSpeakTop", L"Anna Hale");
        AddString("Bram", "PersSpeakTop", L"Bram");
        AddString("Hero", "PersSpeakTop", L"The hero");
        for (const char* id : {"Talk_01_Anna", "Talk_02_Bram", "Talk_03_Anna", "Talk_04_Bram", "Hall_Bob",
                               "NoSpeaker", "Talk_", CPersSpeakTop::kEndingLineId})
            AddString(id, "Hall", std::wstring(L"Line ") + std::wstring(id, id + std::string(id).size()));
        AddString("Chap_1_Anna", "first", L"From the chapter");
    }

    CPersSpeakTop& Speak()
    {
        CPersSpeakTop* const speak = Dialog<CPersSpeakTop>();
        EXPECT_NE(speak, nullptr);
        return *speak;
    }

    // The shown flags of the extra next area, the next button and the close button.
    std::string Buttons()
    {
        std::string out;
        for (const char* name : {"PS_NextExt", "PS_BtnNext", "PS_BtnClose"})
            out += Part("PersSpeakTop", name)->IsVisible(true) ? "1" : "0";
        return out;
    }

    std::string Current()
    {
        // One character per queued record, 1 for the current line, so "010" means the second of
        // three.
        std::string out;
        for (const auto& record : Speak().GetRecords())
            out += record->current ? "1" : "0";
        return out;
    }

    static void WriteSection(aSerializeUnit& unit, CPersSpeakTop& speak, int32_t mode, uint32_t index,
                             uint32_t count, const std::vector<std::string>& ids)
    {
        // Writes a section by hand with the given mode, index, count and ids, all in the Hall
        // group, so the damage tests can choose each field.
        game::test::WriteSpeakSection(unit, speak, mode, index, count, ids, "Hall");
    }

    // Reads the section written (and finished) in unit.
    static void Read(CPersSpeakTop& speak, aSerializeUnit& unit)
    {
        unit.Rewind();
        speak.Serialize(unit, 0);
        unit.Finish();
    }

    vorn::test::LogCapture log;
};

} // namespace

// A line whose speaker has no display name shows without a name, and says so
// in the log; only a line with no text is refused.
TEST_F(CPersSpeakTopTest, TheSpeakerIsThePartAfterTheLastUnderscoreAndALineWithoutHisNameShowsNameless)
{
    Play();
    struct Case
    {
        const char* id;
        const char* messageKey; // "" when refused
        const char* speaker;    // persName
        const wchar_t* name;    // the name shown
        const char* log;
    };
    // The speaker is the text after the last underscore: "Talk_03_Anna" gives Anna, "Talk_" gives
    // an empty speaker and "NoSpeaker" gives none. A line missing from the room's Hall strings is
    // found in the chapter's group, as "Chap_1_Anna" is found in "first".
    const Case cases[] = {
        {"Talk_03_Anna", "Hall:Talk_03_Anna", "Anna", L"Anna Hale", nullptr},
        {"Chap_1_Anna", "first:Chap_1_Anna", "Anna", L"Anna Hale",
         nullptr}, // the chapter's strings after the room's
        {"Hall_Bob", "Hall:Hall_Bob", "Bob", L"",
         "CPersSpeakTop::Add - line \"Hall_Bob\" (strings of \"Hall\") has the speaker \"Bob\", who has no "
         "name "
         "string in the group \"PersSpeakTop\""},
        {"NoSpeaker", "Hall:NoSpeaker", "", L"",
         "CPersSpeakTop::Add - line \"NoSpeaker\" (strings of \"Hall\") names no speaker"},
        {"Talk_", "Hall:Talk_", "", L"",
         "line \"Talk_\" (strings of \"Hall\") has the speaker \"\", who has no name"},
        {"Missing_Anna", "", "", L"", "CPersSpeakTop::Add - Missing_Anna string resource not find!"},
    };
    for (const Case& c : cases)
    {
        // Reset empties the panel so that each case checks only the record it added.
        Speak().Reset();
        EXPECT_EQ(ChapterLua(std::string("ui:GetDialog('PersSpeakTop'):Add('") + c.id + "')"), "") << c.id;
        // An empty messageKey marks the refused case, where no record may be added.
        const bool added = c.messageKey[0] != '\0';
        ASSERT_EQ(Speak().GetRecords().size(), added ? 1u : 0u) << c.id;
        if (added)
        {
            const CPersSpeakTop::MsgData& record = *Speak().GetRecords().front();
            EXPECT_EQ(record.persName, c.speaker) << c.id;
            // Only the two Anna lines have a shown name, so only they carry a name key.
            EXPECT_EQ(record.nameKey, c.name[0] != L'\0' ? "PersSpeakTop:Anna" : "") << c.id;
            EXPECT_EQ(record.messageKey, c.messageKey) << c.id;
            EXPECT_EQ(record.nameText.GetText(), c.name) << c.id;
        }
        if (c.log != nullptr)
        {
            EXPECT_EQ(Count(log, c.log), 1) << c.id;
        }
        EXPECT_FALSE(Speak().IsShown()) << "adding never shows";
    }
}

TEST_F(CPersSpeakTopTest, TheScriptClassSitsOverTheDialogClassAndChecksItsArgument)
{
    Play();
    // The script's panel object has CPersSpeakTop as its metatable, which sits over CDialog. A
    // number or no argument to Add is refused. GetUserAction is -1 before any click, and an
    // unknown field reads as nil.
    const qe::test::LuaCase cases[] = {
        {"d = ui:GetDialog('PersSpeakTop') return getmetatable(d) == CPersSpeakTop, "
         "getmetatable(CPersSpeakTop) == CDialog",
         "true,true"},
        {"d:Add(5)", "error: bad argument"},
        {"d:Add()", "error: bad argument"},
        {"d:Add('Talk_01_Anna') d:Show() return d:IsShown(), d:GetCurrentTextID(), d:GetUserAction()",
         "true,Talk_01_Anna,-1"},
        {"return d.Nothing", "nil"},
    };
    qe::test::ExpectLuaCases(engine->GetChapterScript()->GetState(), cases);
}

// A line's texts are set on its text blocks (and laid out) when a script adds
// it: a line of 8 million characters is paid for before it is set, as a
// dialog's caption is. Each call ends within a frame of 0.2 s and its eighth,
// paid or refused; refused with little left, it adds nothing.
TEST_F(CPersSpeakTopTest, ALinesTextIsChargedBeforeItIsSet)
{
    Play();
    // One id holds 8 Mi characters, so setting and laying out its text costs a measurable share of
    // a frame.
    AddString("Huge_Anna", "Hall", std::wstring(size_t{8} << 20, L'x'));
    lua_State* const L = engine->GetChapterScript()->GetState();
    ASSERT_EQ(ChapterLua("function Call() ui:GetDialog('PersSpeakTop'):Add('Huge_Anna') end"), "");
    // call empties the panel, runs the script's Call with the given seconds left in the frame,
    // stores the time it took in spent and returns whether the call ended.
    const auto call = [&](const double left, double& spent)
    {
        Speak().Reset();
        return vorn::test::CallInFrame(L, "Call", left, spent);
    };
    double spent = 0.0;
    // With 0.2 s left the call must end within 0.225 s, the frame plus its eighth, and 0.05 s more
    // for the machine.
    call(0.2, spent);
    EXPECT_LT(spent, 0.225 + 0.05);

    double whole = 0.0;
    // A whole frame's budget lets the line be paid for, so the one record holds the full text.
    ASSERT_TRUE(call(qe::kScriptSecondsPerFrame, whole));
    ASSERT_EQ(Speak().GetRecords().size(), 1u);
    EXPECT_EQ(Speak().GetRecords().front()->messageText.GetText().size(), size_t{8} << 20);

    // With 0.002 s left the charge is refused and nothing is added. The refused call must use
    // under a quarter of the time the whole one did.
    EXPECT_FALSE(call(0.002, spent));
    EXPECT_TRUE(Speak().GetRecords().empty()) << "added past its charge";
    EXPECT_LT(spent * 4, whole) << "stopped only after its work";
}

TEST_F(CPersSpeakTopTest, ThreeLinesStepOnNextAndTheLastOneCloses)
{
    Play();
    CPersSpeakTop& speak = Speak();
    // Only the close button shows while idle, and Show with no lines logs and stays hidden.
    EXPECT_EQ(Buttons(), "001") << "idle";
    speak.Show();
    EXPECT_EQ(Count(log, "CPersSpeakTop::Show() - attempt show empty speak."), 1);
    EXPECT_FALSE(speak.IsShown());

    for (const char* id : {"Talk_01_Anna", "Talk_02_Bram", "Talk_03_Anna"})
        ASSERT_TRUE(speak.AddLine(id));
    speak.Show();
    struct Step
    {
        const char* click; // the widget clicked before the check; null: none
        int32_t index;
        const char* current;
        const char* buttons;
        const char* textId;
    };
    // Clicking either next control steps one line. On the last line PS_BtnNext hides and the close
    // button appears, while PS_NextExt stays.
    const Step steps[] = {
        {nullptr, 0, "100", "110", "Talk_01_Anna"},
        {"PS_BtnNext", 1, "010", "110", "Talk_02_Bram"},
        {"PS_NextExt", 2, "001", "101", "Talk_03_Anna"},
    };
    for (const Step& s : steps)
    {
        if (s.click != nullptr)
            Click(Part("PersSpeakTop", s.click));
        EXPECT_EQ(speak.GetIndex(), s.index) << s.index;
        EXPECT_EQ(speak.GetMode(), CPersSpeakTop::MODE_Showing);
        EXPECT_EQ(Current(), s.current) << s.index;
        EXPECT_EQ(Buttons(), s.buttons) << s.index;
        EXPECT_EQ(speak.GetCurrentTextId(), s.textId);
        EXPECT_TRUE(speak.IsShown());
    }
    EXPECT_EQ(speak.GetUserAction(), CPersSpeakTop::ACTION_Next);

    // A second show is refused; a line added now joins the running conversation.
    speak.Show();
    EXPECT_EQ(Count(log, "CPersSpeakTop::Show() - mode error."), 1);
    ASSERT_TRUE(speak.AddLine("Talk_04_Bram"));
    EXPECT_EQ(speak.GetIndex(), 2);
    Click(Part("PersSpeakTop", "PS_NextExt"));
    EXPECT_EQ(speak.GetCurrentTextId(), "Talk_04_Bram");
    EXPECT_EQ(Buttons(), "101");

    // Next on the last line closes the panel and drops the conversation.
    qe::test::TakeQuestTrace();
    Click(Part("PersSpeakTop", "PS_NextExt"));
    EXPECT_FALSE(speak.IsShown());
    EXPECT_EQ(speak.GetMode(), CPersSpeakTop::MODE_Idle);
    EXPECT_EQ(speak.GetIndex(), -1);
    EXPECT_TRUE(speak.GetRecords().empty());
    EXPECT_EQ(speak.GetCurrentTextId(), "");
    EXPECT_EQ(Buttons(), "001");
    EXPECT_EQ(qe::test::TakeQuestTrace(),
              (std::vector<std::string>{"qe.OnDialogClick PersSpeakTop PS_NextExt",
                                        "qe.OnDialogClose PersSpeakTop"}));

    // The close button ends a conversation on its first line.
    ASSERT_TRUE(speak.AddLine("Talk_01_Anna"));
    ASSERT_TRUE(speak.AddLine("Talk_02_Bram"));
    speak.Show();
    Click(Part("PersSpeakTop", "PS_BtnClose"));
    EXPECT_FALSE(speak.IsShown());
    EXPECT_EQ(speak.GetUserAction(), CPersSpeakTop::ACTION_Close);
    EXPECT_TRUE(speak.GetRecords().empty());
}

TEST_F(CPersSpeakTopTest, ASpeakersColourTintsTheMessageOnly)
{
    // Colours are keyed by the speaker in lower case. Anna's colour tints her message only; her
    // name, and Bram's message and name, keep their style colours.
    settings.SpeakerColorsMap.emplace("anna", 0xFF112233u);
    Play();
    ASSERT_TRUE(Speak().AddLine("Talk_01_Anna"));
    ASSERT_TRUE(Speak().AddLine("Talk_02_Bram"));
    const CPersSpeakTop::MsgData& anna = *Speak().GetRecords()[0];
    const CPersSpeakTop::MsgData& bram = *Speak().GetRecords()[1];
    EXPECT_EQ(anna.messageText.GetStyle().GetColor().argb, 0xFF112233u);
    EXPECT_EQ(anna.nameText.GetStyle().GetColor().argb, 0xFFAABBCCu);
    EXPECT_EQ(bram.messageText.GetStyle().GetColor().argb, 0xFF102030u);
    EXPECT_EQ(bram.nameText.GetStyle().GetColor().argb, 0xFFAABBCCu);
    // Each block is as wide as its widget.
    EXPECT_EQ(anna.nameText.GetBoxWidth(), 150.0f);
    EXPECT_EQ(anna.messageText.GetBoxWidth(), 700.0f);
    EXPECT_EQ(Speak().GetTextArea(), vorn::Rect(20, 30, 880, 110));
}

TEST_F(CPersSpeakTopTest, VoicesComeFromTheRoomsFolderAndPauseWithTheScene)
{
    // A 2 s voice is written for the first line only; the second line has none.
    WriteVoice("Talk_01_Anna", 2.0f);
    Play();
    CPersSpeakTop& speak = Speak();
    ASSERT_TRUE(speak.AddLine("Talk_01_Anna"));
    ASSERT_TRUE(speak.AddLine("Talk_02_Bram"));
    // A script's Show reads no file in its own call: the voice comes with the next update.
    EXPECT_EQ(ChapterLua("ui:GetDialog('PersSpeakTop'):Show()"), "");
    EXPECT_FALSE(speak.GetVoice()->IsLoaded());
    speak.Update(0.0f);
    ASSERT_TRUE(speak.GetVoice()->IsLoaded());
    EXPECT_GT(Loudest(0.1f), 0.1f);

    // Pausing the scene pauses the voice: it stays silent and its position does not move until the
    // pause ends.
    Chapter()->SetScenePause(true);
    EXPECT_TRUE(speak.GetVoice()->IsPaused());
    const uint32_t pausedAt = speak.GetVoice()->GetPosition();
    EXPECT_EQ(Loudest(0.1f), 0.0f);
    EXPECT_EQ(speak.GetVoice()->GetPosition(), pausedAt);
    Chapter()->SetScenePause(false);
    EXPECT_GT(Loudest(0.1f), 0.1f);
    EXPECT_GT(speak.GetVoice()->GetPosition(), pausedAt);

    // An id that would climb out of the room's "Voice" folder plays nothing.
    WriteVoice("Evil_Anna", 1.0f);
    // A voice file exists for Evil_Anna, so the empty voice below comes from the id's path and not
    // from a missing file.
    const std::string climbing = "..\\Voice\\Evil_Anna";
    AddString(climbing, "Hall", L"Words");
    speak.Reset();
    ASSERT_TRUE(speak.AddLine(climbing));
    speak.Show();
    EXPECT_EQ(speak.GetCurrentTextId(), climbing);
    EXPECT_FALSE(speak.GetVoice()->IsLoaded());
    // Close ends that talk, so two fresh lines start again from the first.
    speak.Close();
    ASSERT_TRUE(speak.AddLine("Talk_01_Anna"));
    ASSERT_TRUE(speak.AddLine("Talk_02_Bram"));
    speak.Show();

    // A line without a voice file is silent; pausing then touches nothing.
    Click(Part("PersSpeakTop", "PS_BtnNext"));
    EXPECT_FALSE(speak.GetVoice()->IsLoaded());
    EXPECT_EQ(Loudest(0.1f), 0.0f);
    Chapter()->SetScenePause(true);
    Chapter()->SetScenePause(false);
    EXPECT_EQ(speak.GetCurrentTextId(), "Talk_02_Bram");
}

// A pause that comes between the line and the update that reads its voice
// holds the voice as it holds one already playing.
TEST_F(CPersSpeakTopTest, AVoiceReadAfterThePauseBeganWaitsForItsEnd)
{
    WriteVoice("Talk_01_Anna", 2.0f);
    Play();
    CPersSpeakTop& speak = Speak();
    ASSERT_TRUE(speak.AddLine("Talk_01_Anna"));
    speak.Show();
    // The pause begins after Show but before the Update that loads the voice, and the voice still
    // loads paused and silent until the pause ends.
    Chapter()->SetScenePause(true);
    speak.Update(0.0f);
    ASSERT_TRUE(speak.GetVoice()->IsLoaded());
    EXPECT_TRUE(speak.GetVoice()->IsPaused());
    EXPECT_EQ(Loudest(0.1f), 0.0f);
    Chapter()->SetScenePause(false);
    EXPECT_GT(Loudest(0.1f), 0.1f);
}

TEST_F(CPersSpeakTopTest, WithoutARoomTheTextIdStaysEmptyAndNoVoicePlays)
{
    WriteVoice("Chap_1_Anna", 1.0f);
    // Play("") starts with no room. The chapter's line still shows and is current, but its text id
    // is empty to C++ and to scripts alike, and no voice loads.
    Play("");
    ASSERT_EQ(RoomName(), "");
    CPersSpeakTop& speak = Speak();
    ASSERT_TRUE(speak.AddLine("Chap_1_Anna"));
    speak.Show();
    EXPECT_TRUE(speak.IsShown());
    EXPECT_EQ(Current(), "1");
    EXPECT_EQ(speak.GetCurrentTextId(), "");
    EXPECT_FALSE(speak.GetVoice()->IsLoaded());
    EXPECT_EQ(ChapterLua("return ui:GetDialog('PersSpeakTop'):GetCurrentTextID()"), "");
}

TEST_F(CPersSpeakTopTest, TheEndingLinesCloseButtonWaitsForItsVoice)
{
    // Both voices last 0.25 s, and the test pins the ending line's id at 17 characters.
    WriteVoice(CPersSpeakTop::kEndingLineId, 0.25f);
    WriteVoice("Talk_01_Anna", 0.25f);
    ASSERT_EQ(std::string(CPersSpeakTop::kEndingLineId).size(), 17u);
    Play();
    CPersSpeakTop& speak = Speak();
    for (const char* id : {"Talk_01_Anna", CPersSpeakTop::kEndingLineId})
    {
        speak.Reset();
        ASSERT_TRUE(speak.AddLine(id));
        speak.Show();
        // For the ending line the close button stays hidden through 0.1 s and shows only after 0.4
        // s, past its 0.25 s voice. An ordinary line shows it from the first update.
        const bool ending = id == std::string(CPersSpeakTop::kEndingLineId);
        speak.Update(0.0f);
        EXPECT_EQ(Buttons(), ending ? "100" : "101") << id;
        // Loudest plays the mix for the given seconds, so the voice moves on by the same time that
        // Update then gives the panel.
        Loudest(0.1f);
        speak.Update(0.1f);
        EXPECT_EQ(Buttons(), ending ? "100" : "101") << id;
        Loudest(0.3f);
        speak.Update(0.3f);
        EXPECT_EQ(Buttons(), "101") << id;
        speak.Close();
    }
}

TEST_F(CPersSpeakTopTest, TheChaptersStartResetsThePanel)
{
    Play();
    ASSERT_TRUE(Speak().AddLine("Talk_01_Anna"));
    // Moving to the next chapter and stepping until it is "second" must leave the panel idle and
    // empty, with index -1.
    ASSERT_TRUE(engine->NextChapter());
    ASSERT_TRUE(StepUntil([&] { return Chapter() != nullptr && Chapter()->GetName() == "second"; }));
    EXPECT_TRUE(Speak().GetRecords().empty());
    EXPECT_EQ(Speak().GetMode(), CPersSpeakTop::MODE_Idle);
    EXPECT_EQ(Speak().GetIndex(), -1);
}

TEST_F(CPersSpeakTopTest, SavesAnIdlePanelWithIndexMinusOneAndRestoresItIdle)
{
    Play();
    CPersSpeakTop& speak = Speak();
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    speak.Serialize(unit, 0);
    unit.Finish();
    aSerializeUnit expected(aSerializeUnit::ModeWrite);
    // The idle save must match, byte for byte, a hand-written section with mode 0, index
    // 0xFFFFFFFF (that is, -1 as unsigned) and no records.
    WriteSection(expected, speak, 0, 0xFFFFFFFFu, 0, {});
    expected.Finish();
    EXPECT_EQ(unit.GetData(), expected.GetData());

    // Queued but not yet shown: the lines come back, none of them current, no voice.
    WriteVoice("Talk_01_Anna", 1.0f);
    ASSERT_TRUE(speak.AddLine("Talk_01_Anna"));
    ASSERT_TRUE(speak.AddLine("Talk_02_Bram"));
    aSerializeUnit queued(aSerializeUnit::ModeWrite);
    speak.Serialize(queued, 0);
    queued.Finish();
    speak.Reset();
    // A panel saved with lines queued but not shown comes back with those lines at index -1, none
    // current, hidden and with no voice.
    Read(speak, queued);
    EXPECT_EQ(speak.GetRecords().size(), 2u);
    EXPECT_EQ(speak.GetIndex(), -1);
    EXPECT_EQ(Current(), "00");
    EXPECT_FALSE(speak.IsShown());
    EXPECT_EQ(speak.GetCurrentTextId(), "");
    EXPECT_FALSE(speak.GetVoice()->IsLoaded());

    // A queued line whose text is gone is dropped; the panel stays without a current line.
    resources.DeleteOneResource("Talk_01_Anna", "Hall", "String", false);
    speak.Reset();
    Read(speak, queued);
    EXPECT_EQ(speak.GetRecords().size(), 1u);
    EXPECT_EQ(speak.GetIndex(), -1);
    EXPECT_EQ(Current(), "0");
    EXPECT_FALSE(speak.GetVoice()->IsLoaded());

    // The usual save: no conversation at all.
    speak.Reset();
    Read(speak, unit);
    EXPECT_TRUE(speak.GetRecords().empty());
    EXPECT_EQ(speak.GetIndex(), -1);
    EXPECT_EQ(speak.GetMode(), CPersSpeakTop::MODE_Idle);
    EXPECT_EQ(Buttons(), "001");
}

TEST_F(CPersSpeakTopTest, ARunningConversationComesBackOnItsLineWithItsVoice)
{
    WriteVoice("Talk_02_Bram", 1.0f);
    Play();
    CPersSpeakTop& speak = Speak();
    for (const char* id : {"Talk_01_Anna", "Talk_02_Bram", "Talk_03_Anna"})
        ASSERT_TRUE(speak.AddLine(id));
    speak.Show();
    // One Next puts the talk on Talk_02_Bram, at index 1, before the save.
    Click(Part("PersSpeakTop", "PS_BtnNext"));
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    speak.Serialize(unit, 0);
    unit.Finish();
    speak.Close();
    // Reading reopens the panel on the saved line with that line's buttons; the voice loads only
    // with the next Update.
    Read(speak, unit);
    EXPECT_TRUE(speak.IsShown());
    EXPECT_EQ(speak.GetMode(), CPersSpeakTop::MODE_Showing);
    EXPECT_EQ(speak.GetIndex(), 1);
    EXPECT_EQ(Current(), "010");
    EXPECT_EQ(speak.GetCurrentTextId(), "Talk_02_Bram");
    EXPECT_EQ(Buttons(), "110");
    speak.Update(0.0f);
    EXPECT_TRUE(speak.GetVoice()->IsLoaded()) << "the voice comes with the first update";
    EXPECT_GT(Loudest(0.1f), 0.1f);
    EXPECT_EQ(speak.GetRecords()[2]->messageText.GetText(), L"Line Talk_03_Anna");

    // A line whose text is gone is dropped with a log line: the talk goes on from its start.
    resources.DeleteOneResource("Talk_01_Anna", "Hall", "String", false);
    speak.Close();
    Read(speak, unit);
    EXPECT_EQ(
        Count(log,
              "CPersSpeakTop::MsgData::InitResources - Error init record resources 'Hall:Talk_01_Anna'."),
        1);
    EXPECT_EQ(speak.GetRecords().size(), 2u);
    EXPECT_EQ(speak.GetIndex(), 0);
    EXPECT_EQ(speak.GetCurrentTextId(), "Talk_02_Bram");
    EXPECT_EQ(Buttons(), "110");

    // A speaker whose name is gone since the save keeps his lines, shown without a name, as Add does.
    resources.DeleteOneResource("Bram", "PersSpeakTop", "String", false);
    speak.Close();
    Read(speak, unit);
    EXPECT_EQ(Count(log, "has no name string \"PersSpeakTop:Bram\" now: it shows with no name."), 1);
    ASSERT_EQ(speak.GetRecords().size(), 2u);
    EXPECT_EQ(speak.GetIndex(), 0);
    EXPECT_EQ(speak.GetCurrentTextId(), "Talk_02_Bram");
    EXPECT_EQ(speak.GetRecords()[0]->nameText.GetText(), L"");
    EXPECT_EQ(speak.GetRecords()[0]->messageText.GetText(), L"Line Talk_02_Bram");
}

TEST_F(CPersSpeakTopTest, ADamagedSectionIsAnArchiveErrorAndChangesNothing)
{
    Play();
    CPersSpeakTop& speak = Speak();
    ASSERT_TRUE(speak.AddLine("Talk_01_Anna"));
    const std::vector<std::string> two = {"Talk_01_Anna", "Talk_02_Bram"};
    struct Case
    {
        const char* what;
        int32_t mode;
        uint32_t index;
        uint32_t count;
        std::vector<std::string> ids;
        int32_t code;
    };
    // These cases give a mode other than 0 or 1, or an index outside the records (past them, -2 as
    // unsigned, or any index into an empty panel in mode 1), which all throw BadSize. A count
    // beyond the ids written throws NoMoreChildren.
    const Case cases[] = {
        {"mode 2", 2, 0, 2, two, aSerializeException::BadSize},
        {"mode -1", -1, 0xFFFFFFFFu, 2, two, aSerializeException::BadSize},
        {"index past the records", 1, 2, 2, two, aSerializeException::BadSize},
        {"index -2", 1, 0xFFFFFFFEu, 2, two, aSerializeException::BadSize},
        {"index of an empty panel", 1, 0, 0, {}, aSerializeException::BadSize},
        {"more records than children", 1, 0, 3, two, aSerializeException::NoMoreChildren},
        {"a huge count", 0, 0xFFFFFFFFu, 0xFFFFFFF0u, two, aSerializeException::NoMoreChildren},
    };
    for (const Case& c : cases)
    {
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        WriteSection(unit, speak, c.mode, c.index, c.count, c.ids);
        unit.Finish();
        unit.Rewind();
        // A code of -1 stands for no exception; after a throw the unit is aborted.
        int32_t code = -1;
        try
        {
            speak.Serialize(unit, 0);
            unit.Finish();
        }
        catch (const aSerializeException& error)
        {
            code = error.GetCode();
            unit.Abort();
        }
        EXPECT_EQ(code, c.code) << c.what;
        // A failed read must leave the panel as it was, with its one queued line and in idle mode.
        EXPECT_EQ(speak.GetRecords().size(), 1u) << c.what;
        EXPECT_EQ(speak.GetMode(), CPersSpeakTop::MODE_Idle) << c.what;
    }
}

TEST_F(CPersSpeakTopTest, AWindowLackingWidgetsLogsOnceAndTheTalkStillRuns)
{
    // The window lacks persName and both buttons, and its persMsg is a style button rather than a
    // static text.
    Write("speak.gui", "window PersSpeakTop\n{\n  AreaRect 0 0 1024 200\n  Visible 0\n"
                       "  widget PS_InfoPanel\n  {\n    AreaRect 0 0 1024 200\n"
                       "    widget PS_SpeakPanel\n    {\n      AreaRect 0 0 1024 150\n"
                       "      stylebutton persMsg\n      {\n        AreaRect 200 40 700 100\n      }\n    }\n"
                       "    stylebutton PS_NextExt\n    {\n      AreaRect 0 150 900 50\n    }\n  }\n}\n");
    Play();
    // The window's load logs one line that names every lacking widget and every widget of the
    // wrong type.
    EXPECT_EQ(Count(log, "CPersSpeakTop::Init()"), 1);
    EXPECT_EQ(Count(log,
                    "CPersSpeakTop::Init(). Dialog \"PersSpeakTop\" lacks persName, PS_BtnNext, PS_BtnClose; "
                    "not static texts: persMsg."),
              1);
    CPersSpeakTop& speak = Speak();
    ASSERT_TRUE(speak.AddLine("Talk_01_Anna"));
    ASSERT_TRUE(speak.AddLine("Talk_02_Bram"));
    speak.Show();
    // Without the text widgets the text area is an empty rect, yet a frame still draws, and
    // PS_NextExt still steps through the talk and closes it.
    EXPECT_EQ(speak.GetTextArea(), vorn::Rect());
    // Drawing a line without its text widgets draws nothing and breaks nothing.
    Step();
    Click(Part("PersSpeakTop", "PS_NextExt"));
    EXPECT_EQ(speak.GetIndex(), 1);
    Click(Part("PersSpeakTop", "PS_NextExt"));
    EXPECT_FALSE(speak.IsShown());
}
