// The game's dialogs bound by the chapter as the game runs them: the test
// quest in the game's classes with the five windows in its GUI file, a room
// script handing items over through "pick_panel" and the player clicking
// "OK", the flights landing in the strip, and the panel's hint button asking
// the chapter's hint system.
#include "engine/core/TextUtils.h"
#include "engine/media/sound/aSound.h"
#include "game/app/CGameChapter.h"
#include "game/app/CGameEngine.h"
#include "game/app/CGameRoom.h"
#include "game/app/GameClasses.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CGameSettings.h"
#include "game/ui/CInventoryStrip.h"
#include "game/ui/CPickItems.h"
#include "platform/headless/ManualAudioOutput.h"
#include "quest/objects/CInventory.h"
#include "tests/game/ui/JournalFixture.h"
#include "tests/quest/world/QuestEngineFixture.h"
#include "tests/support/SoundFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// The panel, the journal and the two picked-item dialogs of the panel tests,
// and a game mode dialog: the five windows of the chapter's interface.
const std::string kFiveWindows = journal_test::kJournalGui +
                                 "window GameMode\n{\n  AreaRect 200 100 600 400\n  Visible 0\n"
                                 "  stylebutton btn_gmode0\n  {\n    AreaRect 10 10 200 100\n  }\n"
                                 "  stylebutton btn_gmode1\n  {\n    AreaRect 300 10 200 100\n  }\n}\n";

// Screen centres of the buttons in those windows.
constexpr int32_t kOkX = 500, kOkY = 465;
constexpr int32_t kHintX = 944, kHintY = 680;

// The interface sounds the chapter's dialogs play.
const char* const kSounds[] = {"show_pick_dialog", "hint_item", "hint_direction"};

class PickDialogsChapterTest : public qe::test::QuestEngineTest
{
protected:
    PickDialogsChapterTest()
    {
        RegisterGameClasses();
        vorn::platform::audio::SetAudioOutput(&output);
        profiles->RegisterProfileProperty("GameMode", "0", 1);
        settings.GameModes.resize(1);
        settings.GameModes[0].HintTime = 2.0f;
        Write("qe_setup.ini", "[Inventory]\nClass=GameInventory\n[Room]\nRoomShowEffect=None\n"
                              "CloseupShowEffect=None\n[Chapter]\nPickToInventoryEffect=ItemFly2Inv\n");
        for (const char* room : {"Hall", "Cellar", "Drawer"})
            Write(std::string("_Locations/Village/") + room + "/room.ini", "[Room]\nClass=GameRoom\n");
        Write("dialogs.gui", kFiveWindows);
        // Both items of the hall can go into the inventory; its hints come from the hint files alone.
        Write("_Locations/Village/Hall/items.ini", "[coin]\nIsISpyItem=1\n[lamp]\nIsISpyItem=1\n");
        Write("_Chapters/first/Hall.lua", "");
        for (const char* name : kSounds)
        {
            const std::vector<uint8_t> wav = vorn::test::MakeWav(48000, 1, 32, true, std::vector<float>(4800, 0.5f));
            Write(std::string(name) + ".wav", std::string(wav.begin(), wav.end()));
            auto sound = std::make_shared<vorn::aSound>();
            EXPECT_TRUE(sound->Load(vorn::test::TestFileSystem::Path(L"data\\" + vorn::StringToWString(name) + L".wav"),
                                    "", nullptr, const_cast<char*>("~SFX~")));
            resources.AddResource(name, "", sound);
        }
        MakeEngine<CGameEngine>();
    }

    ~PickDialogsChapterTest() override
    {
        engine.reset();
        vorn::aSound::GetEngine().Release();
        vorn::platform::audio::SetAudioOutput(nullptr);
    }

    // The first chapter playing in the hall with the GUI file's dialogs and the panel shown.
    void PlayInHall()
    {
        ASSERT_TRUE(Start());
        engine->GetDialogManager().LoadAndCreateDialogs("gamedata:dialogs.gui");
        ASSERT_TRUE(engine->PlayGame("test.list", CGameChapter::ClassTypeName(), true));
        ASSERT_TRUE(StepUntil([&] { return Chapter() != nullptr && Chapter()->GetTopState() == 2; }));
        // The chapter script traces its dialog hooks; here nobody reads the trace.
        EXPECT_EQ(ChapterLua("function trace() end"), "");
        EXPECT_EQ(ChapterLua("return chapter:JumpRoom('Hall')"), "true");
        ASSERT_TRUE(StepUntil([&] { return Room() == "Hall" && Chapter()->GetTopState() == 2; }));
        EXPECT_EQ(EngineLua("ui:ShowDialog('GamePanel')"), "");
        panel = dynamic_cast<CGamePanel*>(engine->GetDialogManager().GetDialog("GamePanel"));
        pick = dynamic_cast<CPickItems*>(engine->GetDialogManager().GetDialog("PickItems"));
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(pick, nullptr);
    }

    CGameChapter* Chapter() const { return dynamic_cast<CGameChapter*>(engine->GetCurrentChapter().get()); }
    std::string Room() const
    {
        return Chapter() != nullptr && Chapter()->GetCurrentRoom() ? Chapter()->GetCurrentRoom()->GetName() : "";
    }
    std::string RoomLua(const std::string& code)
    {
        return qe::test::RunLua(Chapter()->GetCurrentRoom()->GetLuaState(), code);
    }

    // The mouse to (x, y), then a press and a release of the left button there.
    void Click(int32_t x, int32_t y)
    {
        for (const bool down : {false, true, false})
            Step({}, x, y, down);
    }

    // The sounds of kSounds playing now, each sound stopped after it is read.
    std::vector<std::string> Heard()
    {
        std::vector<std::string> out;
        for (const char* name : kSounds)
        {
            vorn::aSound* const sound = resources.GetSound(name, "", false);
            if (sound != nullptr && sound->IsPlaying())
            {
                out.emplace_back(name);
                sound->Stop();
            }
        }
        return out;
    }

    bool InStrip(const std::string& item) const
    {
        const CInventoryStrip* const strip = CInventoryStrip::Of(panel);
        return strip != nullptr && strip->FindCellOfItem(item) < Chapter()->GetInventory()->GetCellCount();
    }

    vorn::platform::audio::ManualAudioOutput output{48000};
    CGameSettings settings;
    CGamePanel* panel = nullptr;
    CPickItems* pick = nullptr;
};

} // namespace

TEST_F(PickDialogsChapterTest, ARoomScriptHandsItemsOverAndEachOkFliesOneIntoTheStrip)
{
    PlayInHall();
    EXPECT_EQ(panel->GetChapter(), Chapter());
    EXPECT_EQ(RoomLua("pick_panel:AddItems('lamp, coin', false)"), "");
    // Two items on offer: the first one shown, without the single item's sound.
    EXPECT_TRUE(pick->IsShown());
    EXPECT_EQ(journal_test::Records(*pick), (std::vector<std::string>{"lamp:0:lamp_CLONE_0", "coin:0:coin_CLONE_1"}));
    EXPECT_EQ(Heard(), std::vector<std::string>());

    // "OK" flies the lamp and shows the coin alone, with its sound.
    Click(kOkX, kOkY);
    EXPECT_EQ(Chapter()->GetPickAnimations().size(), 1u);
    EXPECT_TRUE(pick->IsShown());
    EXPECT_EQ(Heard(), std::vector<std::string>{"show_pick_dialog"});
    EXPECT_TRUE(StepUntil([&] { return Chapter()->GetPickAnimations().empty(); }, 120));
    EXPECT_TRUE(Chapter()->GetInventory()->IsItemExisting("lamp"));
    EXPECT_TRUE(InStrip("lamp"));

    // The last "OK" closes the dialog; its flight lands and the entry is gone.
    Click(kOkX, kOkY);
    EXPECT_FALSE(pick->IsShown());
    EXPECT_TRUE(StepUntil([&] { return Chapter()->GetPickAnimations().empty(); }, 120));
    EXPECT_TRUE(InStrip("coin"));
    EXPECT_TRUE(pick->GetEntries().empty());
    EXPECT_EQ(Chapter()->GetInventory()->GetCellCount(), 2);
}

TEST_F(PickDialogsChapterTest, AnOfferWaitsInItsRoomAndShowsAgainOnReturn)
{
    PlayInHall();
    EXPECT_EQ(RoomLua("pick_panel:AddItems('lamp', false)"), "");
    EXPECT_TRUE(pick->IsShown());
    EXPECT_EQ(Heard(), std::vector<std::string>{"show_pick_dialog"});

    // Away from the hall the offer waits; back in it, it shows again.
    EXPECT_EQ(ChapterLua("return chapter:JumpRoom('Cellar')"), "true");
    ASSERT_TRUE(StepUntil([&] { return Room() == "Cellar" && Chapter()->GetTopState() == 2; }));
    EXPECT_EQ(ChapterLua("ui:CloseDialog('PickItems')"), "");
    EXPECT_FALSE(pick->IsShown());
    EXPECT_EQ(ChapterLua("return chapter:JumpRoom('Hall')"), "true");
    ASSERT_TRUE(StepUntil([&] { return Room() == "Hall" && Chapter()->GetTopState() == 2; }));
    EXPECT_TRUE(pick->IsShown());
    EXPECT_EQ(journal_test::Records(*pick), std::vector<std::string>{"lamp:0:lamp_CLONE_0"});
    EXPECT_EQ(Heard(), std::vector<std::string>{"show_pick_dialog"});
}

// The hint button's click asks the chapter; what it answers decides whether
// the charge is spent.
TEST_F(PickDialogsChapterTest, TheHintButtonAsksTheChaptersHintSystem)
{
    struct Case
    {
        const char* items;
        const char* map;
        int32_t kind;
        std::vector<std::string> heard;
        bool spent;
    };
    const Case cases[] = {
        // The lamp is to be found in the hall: shown there, the charge spent.
        {"[lamp]\nLocation=Hall\n", "", 3, {"hint_item"}, true},
        // Only the drawer has something to find: the way there, the charge kept.
        {"[key]\nLocation=Drawer\n", "[Hall]\nDrawer=lamp\n", 2, {"hint_direction"}, false},
        // Nothing to find: no hint, the charge kept.
        {"", "", 0, {}, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.items);
        Write("_Chapters/first/Hints/Items.ini", test.items);
        Write("_Chapters/first/Hints/Map.ini", test.map);
        MakeEngine<CGameEngine>();
        PlayInHall();
        ASSERT_EQ(panel->GetHintState(), CGamePanel::HS_Ready);
        Heard();
        Click(kHintX, kHintY);
        EXPECT_EQ(Heard(), test.heard);
        EXPECT_EQ(panel->GetHintState() != CGamePanel::HS_Ready, test.spent) << panel->GetHintState();
        // The same request straight to the chapter answers the kind the button heard.
        EXPECT_EQ(Chapter()->ShowHint(), test.kind);
    }
}
