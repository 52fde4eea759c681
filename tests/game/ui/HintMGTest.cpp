// The minigame hint and the pause menu in the game's chapter: the room's
// hint, else its description, else the reminder, the OK button, the hint button over a
// minigame, the cursor's item given back when the menu opens, both closed by a
// restored game, and their saved sections and script classes.
#include "game/ui/CHintMG.h"

#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "game/ui/CInGameMenu.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/world/CQeCursor.h"
#include "tests/game/ui/SpeakFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

class HintMGTest : public game::test::SpeakTest
{
protected:
    CHintMG& Hint()
    {
        CHintMG* const hint = Dialog<CHintMG>();
        EXPECT_NE(hint, nullptr);
        return *hint;
    }
    CInGameMenu& Menu()
    {
        CInGameMenu* const menu = Dialog<CInGameMenu>();
        EXPECT_NE(menu, nullptr);
        return *menu;
    }
    std::wstring HintText() { return Part("HintMG", "HintInfo")->GetText(); }

    void Enter(const std::string& room)
    {
        EXPECT_EQ(ChapterLua("return chapter:JumpRoom('" + room + "')"), "true");
        ASSERT_TRUE(StepUntil([&] { return RoomName() == room && Chapter()->GetTopState() == 2; }));
    }

    vorn::test::LogCapture log;
};

} // namespace

TEST_F(HintMGTest, TheHintShowsTheRoomsDescriptionOrTheReminder)
{
    AddString("MG_Description", "Hall", L"Turn the three wheels.");
    Play("");
    struct Step
    {
        const char* room; // "" stays where it is
        std::wstring text;
    };
    const Step steps[] = {
        {"", L""}, // no room: the text is left as it was
        {"Hall", L"Turn the three wheels."},
        {"Cellar", CHintMG::kMissingDescription},
        {"Hall", L"Turn the three wheels."},
    };
    for (const Step& s : steps)
    {
        if (s.room[0] != '\0')
            Enter(s.room);
        Hint().Show();
        EXPECT_TRUE(Hint().IsShown()) << s.room;
        EXPECT_EQ(HintText(), s.text) << s.room;
        Hint().Close();
    }
    // The reminder stands in for a text the room lacks: said once in the log.
    size_t told = 0;
    for (const std::wstring& line : log.Lines())
        told += line.rfind(L"vorn::aResManager::GetTextOrId(). String \"Cellar:MG_Description\" not found! ", 0) == 0
                    ? 1
                    : 0;
    EXPECT_EQ(told, 1u);

    // A room's own hint is told instead of its goal, which its band shows already.
    AddString("MG_Hint", "Hall", L"Start with the left wheel.");
    Hint().Show();
    EXPECT_EQ(HintText(), L"Start with the left wheel.");
    Hint().Close();

    // OK closes it with action 0.
    Hint().Show();
    qe::test::TakeQuestTrace();
    Click(Part("HintMG", "HintOK"));
    EXPECT_FALSE(Hint().IsShown());
    EXPECT_EQ(Hint().GetUserAction(), 0);
    EXPECT_EQ(qe::test::TakeQuestTrace(),
              (std::vector<std::string>{"qe.OnDialogClick HintMG HintOK", "qe.OnDialogClose HintMG"}));
}

TEST_F(HintMGTest, TheHintButtonOverAMinigameOpensTheHint)
{
    AddString("MG_Description", "Hall", L"Turn the three wheels.");
    Play();
    engine->GetDialogManager().ShowDialog("Solve");
    EXPECT_EQ(Chapter()->ShowHint(), 0);
    EXPECT_TRUE(Hint().IsShown());
    EXPECT_EQ(HintText(), L"Turn the three wheels.");
    // Open already: left as it is.
    EXPECT_EQ(Chapter()->ShowHint(), 0);
    EXPECT_TRUE(Hint().IsShown());
}

TEST_F(HintMGTest, OpeningTheMenuGivesTheCursorsItemBack)
{
    Write("_Chapters/first/Hall.lua", "returned = 0\n"
                                      "function OnNeedReturnItemToRoom() returned = returned + 1 end\n");
    Play();
    const qe::CLogicItem* const lamp = Chapter()->GetCurrentRoom()->GetItemManager()->GetItem("lamp", true);
    ASSERT_NE(lamp, nullptr);
    ASSERT_TRUE(engine->GetCursor().SetItemFromRoom(lamp));
    const auto returned = [&] { return qe::test::RunLua(Chapter()->GetCurrentRoom()->GetLuaState(), "return returned"); };
    EXPECT_EQ(returned(), "0");
    Menu().Show();
    EXPECT_TRUE(Menu().IsShown());
    EXPECT_EQ(returned(), "1");
    // Shown already: nothing more.
    Menu().Show();
    EXPECT_EQ(returned(), "2") << "the item goes back before the base decides";
    EXPECT_EQ(ChapterLua("return getmetatable(ui:GetDialog('InGameMenu')) == CDialog"), "true");
}

TEST_F(HintMGTest, ARestoredGameClosesBothAndTheirSectionsHoldTheBasePartOnly)
{
    Play();
    for (qe::CDialogBase* dialog : {static_cast<qe::CDialogBase*>(&Hint()), static_cast<qe::CDialogBase*>(&Menu())})
    {
        dialog->Show();
        dialog->SetUserTag("tag");
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        dialog->Serialize(unit, 0);
        unit.Finish();
        aSerializeUnit base(aSerializeUnit::ModeWrite);
        if (dialog == &Hint())
            qe::SerializeDialogBase(base, *dialog);
        else
            dialog->qe::CDialogBase::Serialize(base, 0);
        base.Finish();
        EXPECT_EQ(unit.GetData(), base.GetData()) << dialog->GetName();
        EXPECT_EQ(unit.GetData().empty(), dialog == &Hint()) << "only the hint nests its base part";

        dialog->Close();
        dialog->SetUserTag("");
        unit.Rewind();
        dialog->Serialize(unit, 0);
        unit.Finish();
        EXPECT_TRUE(dialog->IsShown()) << dialog->GetName();
        EXPECT_EQ(dialog->GetUserTag(), "tag");
        engine->GetDialogManager().OnGameRestored();
        EXPECT_FALSE(dialog->IsShown()) << dialog->GetName();
    }

    // A byte too many in the hint's section.
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    Hint().Serialize(unit, 0);
    uint8_t extra = 1;
    unit.SerializeBytes(&extra, 1);
    unit.Finish();
    unit.Rewind();
    EXPECT_THROW(
        {
            Hint().Serialize(unit, 0);
            unit.Finish();
        },
        aSerializeException);
}

TEST_F(HintMGTest, TheScriptClassSitsOverTheDialogClass)
{
    Play();
    const qe::test::LuaCase cases[] = {
        {"h = ui:GetDialog('HintMG') return getmetatable(h) == CHintMG, getmetatable(CHintMG) == CDialog",
         "true,true"},
        {"h:Show() return h:IsShown(), h:GetUserAction()", "true,-1"},
        {"h.Show()", "error: "},
        {"h:Close() return h:IsShown()", "false"},
    };
    qe::test::ExpectLuaCases(engine->GetChapterScript()->GetState(), cases);
}

TEST_F(HintMGTest, AHintWindowLackingItsWidgetsLogsOnceAndStillOpensAndCloses)
{
    struct Case
    {
        const char* gui;
        const char* line;
    };
    const Case cases[] = {
        {"window HintMG\n{\n  AreaRect 0 0 10 10\n  Visible 0\n}\n",
         "CHintMG::Init(). Dialog \"HintMG\" lacks HintInfo, HintOK."},
        // Below the window's own children the text is not the hint's.
        {"window HintMG\n{\n  AreaRect 0 0 10 10\n  Visible 0\n  widget Frame\n  {\n"
         "    statictext HintInfo\n    {\n      AreaRect 0 0 5 5\n    }\n  }\n"
         "  stylebutton HintOK\n  {\n    AreaRect 0 0 5 5\n  }\n}\n",
         "CHintMG::Init(). Dialog \"HintMG\" lacks HintInfo."},
        {"window HintMG\n{\n  AreaRect 0 0 10 10\n  Visible 0\n  stylebutton HintInfo\n  {\n"
         "    AreaRect 0 0 5 5\n  }\n  stylebutton HintOK\n  {\n    AreaRect 0 0 5 5\n  }\n}\n",
         "CHintMG::Init(). Dialog \"HintMG\" not a static text: HintInfo."},
    };
    for (const Case& c : cases)
    {
        Write("speak.gui", c.gui);
        MakeEngine<CGameEngine>();
        log.Clear();
        Play();
        EXPECT_EQ(Count(log, "CHintMG::Init()"), 1) << c.gui;
        EXPECT_EQ(Count(log, c.line), 1) << c.gui;
        Hint().Show();
        EXPECT_TRUE(Hint().IsShown());
        Hint().Close();
        EXPECT_FALSE(Hint().IsShown());
    }
}
