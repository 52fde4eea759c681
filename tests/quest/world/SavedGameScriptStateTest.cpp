// A script's saved values and the player's save: a state that cannot write its
// values whole keeps the section it had, and a section that no longer fits the
// script (a data update) leaves the part playable as after its Init, its
// section kept for the data it fits until play changes the part.
#include "engine/core/TextUtils.h"
#include "engine/core/aEventSender.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/LuaBudget.h"
#include "quest/world/CQeCursor.h"
#include "quest/world/CRoomManager.h"
#include "tests/quest/world/SavedGameFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include <string>
#include <utility>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

// A derived room with a field of its own after the base's section, as the
// game's rooms have; a negative one is refused when read.
class OwnFieldRoom : public CRoomBase
{
    VORN_FACTORY_CLASS(OwnFieldRoom, CRoomBase, "OwnFieldRoom")

public:
    void Serialize(aSerializeUnit& unit, const uint8_t version) override
    {
        CRoomBase::Serialize(unit, version);
        int32_t own = written;
        vorn::aSerialize::SerializeInteger(unit, own);
        if (own < 0 && unit.GetMode() == aSerializeUnit::ModeRead)
            throw aSerializeException(aSerializeException::BadSize);
    }

    static inline int32_t written = 7;
};

} // namespace

class SavedGameScriptStateTest : public SavedGameTest
{
protected:
    lua_State* HallState() const { return Chapter().GetRoom("Hall", false)->GetLuaState(); }

    // The notices the save left, by name.
    std::vector<std::wstring> Notices()
    {
        std::vector<std::wstring> names;
        CQuestEngine::SaveNotice notice;
        while (engine->TakeSaveNotice(notice))
            names.push_back(notice.room);
        return names;
    }

    // Log lines holding part.
    long Lines(const std::string& part) const
    {
        const std::wstring wide = vorn::StringToWString(part);
        return std::count_if(log.Lines().begin(), log.Lines().end(),
                             [&wide](const std::wstring& line) { return line.find(wide) != std::wstring::npos; });
    }

    // A click in the middle of the current room: the player acts in it.
    void ClickInRoom()
    {
        Step({}, 500, 400, true);
        Step({}, 500, 400, false);
    }

    void WriteHall(const std::string& text) { WriteChapterFile("Hall.lua", text); }

    // The chapter and the hall each save one value (score, picks) and then,
    // once their script sets trouble, do what then says (error, loop).
    void WriteTroubleAfterTheValue(const std::string& then)
    {
        const std::string tail = " if trouble" + then + " end end\n";
        WriteHall("picks = 0\ntrouble = false\nfunction OnSerialize(a) picks = a:Serialize(picks)" + tail);
        QuestChapter::Extra() =
            "score = 0\ntrouble = false\nfunction OnSerialize(a) score = a:Serialize(score)" + tail;
    }

    // A new game played to the hall and saved at score 5 and 3 picks, then
    // played on to 9 and 9; the file as that save wrote it.
    std::vector<uint8_t> SavedAtFiveAndThreeThenPlayedOn()
    {
        MakeEngine();
        EXPECT_TRUE(StartAndPlay());
        EXPECT_TRUE(ChapterCall("JumpRoom('Hall')"));
        EXPECT_EQ(ChapterLua("score = 5"), "");
        EXPECT_EQ(RunLua(HallState(), "picks = 3"), "");
        EXPECT_TRUE(engine->SaveGameToProfile());
        const std::vector<uint8_t> saved = FileBytes(engine->GetSaveFilePath());
        EXPECT_EQ(ChapterLua("score = 9"), "");
        EXPECT_EQ(RunLua(HallState(), "picks = 9"), "");
        return saved;
    }
};

// Stopped for memory, or an OnSerialize that errors part-way: the chapter's and
// the room's sections stay as the last save had them, the rest is saved, the log
// and the player are told once.
TEST_F(SavedGameScriptStateTest, AStateThatCannotSaveWholeKeepsItsSavedSection)
{
    WriteTroubleAfterTheValue(" then error('boom')");
    struct Case
    {
        const char* name;
        bool chapter; // else the hall
        bool stop;    // else its OnSerialize errors after its first value
        const char* line;
    };
    const std::vector<Case> cases = {
        {"chapter stopped", true, true, "qe::CChapterBase::Serialize(). Chapter \"first\" was not saved whole"},
        {"chapter erroring", true, false, "qe::CChapterBase::Serialize(). Chapter \"first\" was not saved whole"},
        {"room stopped", false, true, "qe::CRoomManager::SaveRoomState(). Room \"Hall\" was not saved whole"},
        {"room erroring", false, false, "qe::CRoomManager::SaveRoomState(). Room \"Hall\" was not saved whole"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SavedAtFiveAndThreeThenPlayedOn();
        ASSERT_FALSE(HasFailure());
        lua_State* const L = c.chapter ? Chapter().GetScript().GetState() : HallState();
        if (c.stop)
            LuaEndState(L);
        else
            ASSERT_EQ(RunLua(L, "trouble = true"), "");
        log.Clear();
        EXPECT_TRUE(engine->SaveGameToProfile());
        EXPECT_TRUE(engine->SaveGameToProfile());
        EXPECT_EQ(Lines(std::string(c.line) + ", its script stopped: its earlier saved state is kept"), 1);
        EXPECT_EQ(Notices(), std::vector<std::wstring>{c.chapter ? L"first" : L"Hall"});

        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), c.chapter ? "5" : "9");
        EXPECT_EQ(RunLuaValue(HallState(), "picks"), c.chapter ? "9" : "3");
    }
}

// The section a save goes back to is the last one written whole or read,
// however saves that write the values whole, saves whose script errs and
// restores follow one another: each digit sets the chapter's score and saves,
// "x" sets another and saves with the script erring, "r" restores in a new
// engine.
TEST_F(SavedGameScriptStateTest, TheKeptSectionIsTheLastWholeOneThroughAnyRunOfSaves)
{
    QuestChapter::Extra() =
        "score = 0\nboom = false\n"
        "function OnSerialize(a) score = a:Serialize(score) if boom then error('boom') end end\n";
    struct Case
    {
        const char* steps;
        const char* score;
    };
    const std::vector<Case> cases = {
        {"123x", "3"}, {"1x2xx", "2"}, {"12x3x4x", "4"}, {"1rx", "1"}, {"1rxx2x", "2"}, {"12r3rx", "3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.steps);
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        for (const char* step = c.steps; *step != '\0'; ++step)
        {
            if (*step == 'r')
            {
                ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
                continue;
            }
            const std::string set =
                *step == 'x' ? std::string("boom = true score = 99") : std::string("boom = false score = ") + *step;
            ASSERT_EQ(ChapterLua(set), "");
            ASSERT_TRUE(engine->SaveGameToProfile());
        }
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), c.score);
    }
}

// A chapter section read from a file carries a keep flag and a named child of
// its own: the sections later saves write are the chapter's values alone, as
// always, whichever memory they are written into.
TEST_F(SavedGameScriptStateTest, WhatASectionReadCarriesBesideItsValuesIsNotWrittenAgain)
{
    // The file's bytes of the chapter's section holding value alone: its keep
    // flag's offset (the data follow a 3-byte size field), or npos.
    const auto find = [](const std::vector<uint8_t>& file, double value)
    {
        uint8_t bytes[8];
        std::memcpy(bytes, &value, 8);
        const auto at = std::search(file.begin(), file.end(), bytes, bytes + 8);
        return at == file.end() || at - file.begin() < 9 ? std::string::npos : size_t(at - file.begin()) - 9;
    };
    MakeEngine();
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    ASSERT_EQ(ChapterLua("score = 12345.5"), "");
    ASSERT_TRUE(engine->SaveGameToProfile());

    const vorn::aFileSystem::aPath path = engine->GetSaveFilePath();
    std::vector<uint8_t> file = FileBytes(path);
    const size_t keep = find(file, 12345.5);
    ASSERT_NE(keep, std::string::npos);
    ASSERT_EQ(file[keep], 0);
    ASSERT_EQ(file[keep + 4], 0); // the version byte
    const size_t named = keep + 1 + 3 + 13 + 2;
    ASSERT_EQ(std::vector<uint8_t>(file.begin() + named, file.begin() + named + 2), vorn::test::SizeField(0));
    file[keep] = 1;
    const std::vector<uint8_t> junk(1000, 'j');
    const std::vector<uint8_t> child =
        vorn::test::Concat({vorn::test::SizeField(1), vorn::test::StringField("junk"), {1},
                            vorn::test::SizeField(1000), junk, vorn::test::SizeField(0), vorn::test::SizeField(0)});
    file.erase(file.begin() + named, file.begin() + named + 2);
    file.insert(file.begin() + named, child.begin(), child.end());
    file.resize(file.size() - 4);
    const uint32_t crc = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), file.data(), uInt(file.size())));
    for (int i = 0; i < 4; ++i)
        file.push_back(uint8_t(crc >> (8 * i)));
    WriteBytes(path, file);

    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "12345.5");
    for (const char* score : {"1", "2", "7777.25"})
    {
        SCOPED_TRACE(score);
        ASSERT_EQ(ChapterLua(std::string("score = ") + score), "");
        ASSERT_TRUE(engine->SaveGameToProfile());
        file = FileBytes(path);
        EXPECT_EQ(std::search(file.begin(), file.end(), junk.begin(), junk.end()), file.end());
    }
    const size_t last = find(file, 7777.25);
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(file[last], 0);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + last + 19, file.begin() + last + 21), vorn::test::SizeField(0));
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "7777.25");
}

// A chapter with no section saved yet has nothing to keep: the save fails and
// the file saved before stays as it was.
TEST_F(SavedGameScriptStateTest, AChapterNeverSavedWholeLeavesTheEarlierFileWhole)
{
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    ASSERT_TRUE(engine->SaveGameToProfile());
    const std::vector<uint8_t> earlier = FileBytes(engine->GetSaveFilePath());

    MakeEngine();
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Cellar')"));
    LuaEndState(Chapter().GetScript().GetState());
    EXPECT_FALSE(engine->SaveGameToProfile());
    EXPECT_EQ(engine->GetLastSaveError(), L"The values of 'first' cannot be saved or read whole.");
    EXPECT_EQ(FileBytes(engine->GetSaveFilePath()), earlier);
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(Chapter().GetCurrentRoom()->GetName(), "Hall");
}

// A state whose OnSerialize is stopped in the save itself (the frame's bound
// passed in it): kept as it was, its section would lag what the frame did to
// the rest (the chapter's store): the save is not written, the earlier file
// stays byte for byte and the log names the part; the next save that ends is
// whole. A state switched off before the save keeps its section, as above.
TEST_F(SavedGameScriptStateTest, AStateStoppedInTheSaveItselfLeavesTheEarlierFile)
{
    WriteTroubleAfterTheValue(" and a:IsSaving() then while true do end");
    struct Case
    {
        const char* name;
        bool chapter; // else the hall
        const char* line;
    };
    const Case cases[] = {
        {"chapter", true, "qe::CChapterBase::Serialize(). Chapter \"first\" was stopped while it saved its values"},
        {"room", false, "qe::CRoomManager::SaveRoomState(). Room \"Hall\" was stopped while it saved its values"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One frame moves both on; the save in it is stopped in one part.
        const std::vector<uint8_t> earlier = SavedAtFiveAndThreeThenPlayedOn();
        ASSERT_FALSE(HasFailure());
        lua_State* const L = c.chapter ? Chapter().GetScript().GetState() : HallState();
        ASSERT_EQ(RunLua(L, "trouble = true"), "");
        log.Clear();
        LuaStartFrame(0.05);
        EXPECT_FALSE(engine->SaveGameToProfile());
        LuaEndFrames();
        EXPECT_EQ(Lines(c.line), 1);
        EXPECT_EQ(FileBytes(engine->GetSaveFilePath()), earlier);
        EXPECT_TRUE(Notices().empty());

        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "5");
        EXPECT_EQ(RunLuaValue(HallState(), "picks"), "3");
        // Played on, the part saves whole again.
        ASSERT_EQ(ChapterLua("score = 7"), "");
        ASSERT_EQ(RunLua(HallState(), "picks = 7"), "");
        EXPECT_TRUE(engine->SaveGameToProfile());
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score") + "/" + RunLuaValue(HallState(), "picks"),
                  "7/7");
    }
}

// The section kept before the last one, whose memory the next save reuses, is
// held as the game's other data is: counted while the account has room, let
// go where it has none, and the saves written either way.
TEST_F(SavedGameScriptStateTest, TheSpareSectionIsCountedWithTheGamesData)
{
    QuestChapter::Extra() = "score = 0\nlocal s = string.rep('v', 4 * 1048576)\n"
                            "function OnSerialize(a) score = a:Serialize(score) a:Serialize(s) end\n";
    for (const bool room : {true, false})
    {
        SCOPED_TRACE(room ? "room for it" : "no room");
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        ASSERT_EQ(ChapterLua("score = 1"), "");
        ASSERT_TRUE(engine->SaveGameToProfile());
        {
            const uint64_t before = vorn::aMemoryAccount::GetUsed();
            const vorn::test::MemoryTotal total(room ? uint64_t{64} << 20 : uint64_t{1} << 20);
            for (const char* score : {"2", "3"})
            {
                ASSERT_EQ(ChapterLua(std::string("score = ") + score), "");
                ASSERT_TRUE(engine->SaveGameToProfile());
                if (room)
                    EXPECT_GE(vorn::aMemoryAccount::GetUsed(), before + (uint64_t{4} << 20));
                else
                    EXPECT_LE(total.PeakGrowth(), uint64_t{1} << 20);
            }
        }
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "3");
    }
}

// A room's script that saves one value more after an update: the room comes back
// entered and playable as after its Init, the old section stays through any
// number of saves (the old data gives it back), its own entry and frames
// changing its values, until the player clicks in the room.
TEST_F(SavedGameScriptStateTest, ARoomWhoseSectionNoLongerFitsIsPlayableAndKeepsIt)
{
    const std::string old = "picks = 0\nentries = 0\nfunction OnEntry() entries = entries + 1 end\n"
                            "function OnSerialize(a) picks = a:Serialize(picks) end\n";
    // Its own hooks change what it saves: no play of the player's.
    const std::string update = "picks = 0\nmore = 0\nentries = 0\n"
                               "function OnEntry() entries = entries + 1 more = more + 1 end\n"
                               "function OnUpdate() more = more + 1 end\n"
                               "function OnSerialize(a) picks = a:Serialize(picks) more = a:Serialize(more) end\n";
    WriteHall(old);
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    ASSERT_EQ(RunLua(HallState(), "picks = 3"), "");
    ASSERT_TRUE(engine->SaveGameToProfile());

    WriteHall(update);
    for (int start = 0; start < 2; ++start)
    {
        log.Clear();
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(Lines("saved state for room Hall is not compatible!"), 1);
        ASSERT_EQ(Chapter().GetCurrentRoom()->GetName(), "Hall");
        EXPECT_EQ(Chapter().GetCurrentRoom()->GetState(), CRoomBase::ROOM_Entered);
        EXPECT_EQ(RunLuaValue(HallState(), "entries"), "1");
        EXPECT_EQ(RunLuaValue(HallState(), "picks"), "0");
        for (int frame = 0; frame < 30; ++frame)
            Step();
        EXPECT_TRUE(engine->SaveGameToProfile());
    }

    WriteHall(old);
    log.Clear();
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(RunLuaValue(HallState(), "picks"), "3");
    EXPECT_EQ(Lines("is not compatible!"), 0);

    // Play in the updated room is saved.
    WriteHall(update);
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    ASSERT_EQ(RunLua(HallState(), "picks = 7"), "");
    ClickInRoom();
    ASSERT_TRUE(engine->SaveGameToProfile());
    log.Clear();
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(RunLuaValue(HallState(), "picks"), "7");
    EXPECT_EQ(Lines("is not compatible!"), 0);
}

// A chapter script that gains an OnSerialize reads an older save's empty
// section: the chapter plays on as after its Init, and the empty section is
// saved until play changes the script's values.
TEST_F(SavedGameScriptStateTest, AChapterWhoseSectionNoLongerFitsPlaysOnAndKeepsIt)
{
    const std::string older = "score = 0\n";
    const std::string newer = "score = 0\nfunction OnSerialize(a) score = a:Serialize(score) end\n";
    QuestChapter::Extra() = older;
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    ASSERT_EQ(RunLua(HallState(), "picks = 2"), "");
    ASSERT_TRUE(engine->SaveGameToProfile());

    QuestChapter::Extra() = newer;
    log.Clear();
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(Lines("saved state for chapter first is not compatible!"), 1);
    EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "0");
    EXPECT_EQ(RunLuaValue(HallState(), "picks"), "2");
    EXPECT_EQ(Chapter().GetCurrentRoom()->GetState(), CRoomBase::ROOM_Entered);
    ASSERT_TRUE(engine->SaveGameToProfile());

    QuestChapter::Extra() = older;
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(RunLuaValue(HallState(), "picks"), "2");

    QuestChapter::Extra() = newer;
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    ASSERT_EQ(ChapterLua("score = 4"), "");
    ClickInRoom();
    ASSERT_TRUE(engine->SaveGameToProfile());
    log.Clear();
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "4");
    EXPECT_EQ(Lines("is not compatible!"), 0);
}

// The chapter's own hooks change what it saves after the restore (its restore
// hook, its frames), or its read and the values to go back to stop part-way:
// none of it is the player's, and the older data finds its values again.
TEST_F(SavedGameScriptStateTest, AChapterAsAfterItsInitKeepsItsSectionUntilThePlayerActs)
{
    struct Case
    {
        const char* name;
        const char* newer;
    };
    const Case cases[] = {
        {"own hooks", "score = 0\nlabel = 'x'\nfunction OnGameRestored() score = score + 1 end\n"
                      "function OnUpdate() score = score + 1 end\n"
                      "function OnSerialize(a) score = a:Serialize(score) label = a:Serialize(label) end\n"},
        // Its third call stops: the values read first and no way back to them.
        {"stops part-way", "score = 0\nlabel = 'x'\ncalls = 0\n"
                           "function OnSerialize(a) calls = calls + 1 score = a:Serialize(score)\n"
                           "if calls == 3 then error('stopped') end label = a:Serialize(label) end\n"},
    };
    const std::string older = "score = 0\nfunction OnSerialize(a) score = a:Serialize(score) end\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QuestChapter::Extra() = older;
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        ASSERT_EQ(ChapterLua("score = 5"), "");
        ASSERT_TRUE(engine->SaveGameToProfile());

        QuestChapter::Extra() = c.newer;
        log.Clear();
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(Lines("saved state for chapter first is not compatible!"), 1);
        EXPECT_EQ(Lines("cannot be put back"), 0);
        // As after its Init, not half of the older values, with the engine's global.
        EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "label"), "x");
        EXPECT_EQ(ChapterLua("assert(qe ~= nil)"), "");
        for (int frame = 0; frame < 10; ++frame)
            Step();
        ASSERT_TRUE(engine->SaveGameToProfile());

        QuestChapter::Extra() = older;
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "5");
    }
}

// A click a dialog takes (the journal's, a hint's, the panel's) whose handler
// changes the chapter's or the room's values is play too, though the room never
// hears it: the next save writes those values, not the section kept from before.
TEST_F(SavedGameScriptStateTest, AClickADialogTakesIsPlayInThePartsItChanges)
{
    struct Case
    {
        const char* name;
        bool chapter; // else the hall
        const char* click;
        // Sets "seen" to what the click changed.
        const char* check;
        const char* expected;
    };
    const Case cases[] = {
        {"chapter", true, "onDialogClick = function() score = 8 end\n", "seen = score", "8"},
        {"room", false, "onDialogClick = function() room:GetItem('lamp'):Hide() end\n",
         "seen = tostring(room:GetItem('lamp'):IsVisible())", "false"},
    };
    const std::string older = "score = 0\nfunction OnSerialize(a) score = a:Serialize(score) end\n";
    const std::string newer = "score = 0\nlabel = 'x'\n"
                              "function OnSerialize(a) score = a:Serialize(score) label = a:Serialize(label) end\n";
    const std::string hallOlder = "picks = 0\nfunction OnSerialize(a) picks = a:Serialize(picks) end\n";
    const std::string hallNewer =
        "picks = 0\nmore = 0\nfunction OnSerialize(a) picks = a:Serialize(picks) more = a:Serialize(more) end\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteHall(hallOlder);
        QuestChapter::Extra() = older;
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        ASSERT_EQ(ChapterLua("score = 5"), "");
        ASSERT_TRUE(engine->SaveGameToProfile());

        // The update: the part the case plays in no longer fits its section.
        if (c.chapter)
            QuestChapter::Extra() = newer + c.click;
        else
        {
            WriteHall(hallNewer);
            QuestChapter::Extra() = older + c.click;
        }
        log.Clear();
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        ASSERT_EQ(Lines("is not compatible!"), 1);
        engine->GetDialogManager().LoadAndCreateDialogs("gamedata:dialogs.gui");
        ASSERT_TRUE(engine->GetDialogManager().ShowDialog("Menu"));
        for (const bool left : {false, true, false})
            Step({}, 50, 25, left);
        ASSERT_EQ(ChapterLua(c.check), "");
        ASSERT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "seen"), c.expected);
        engine->GetDialogManager().CloseDialog("Menu");
        ASSERT_TRUE(engine->SaveGameToProfile());
        ASSERT_TRUE(engine->SaveGameToProfile());

        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        ASSERT_EQ(ChapterLua(c.check), "");
        EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "seen"), c.expected);
    }
}

// What the chapter's store told a room lives in the room's values: a room back
// as after its Init hears the store again, or a door a lever elsewhere opened
// stays shut for good.
TEST_F(SavedGameScriptStateTest, ARoomBackAsAfterItsInitHearsTheStoreAgain)
{
    const std::string older = "opened = 0\nfunction OnChapterStoreEvent_door(v) opened = v end\n"
                              "function OnSerialize(a) opened = a:Serialize(opened) end\n";
    const std::string newer = "opened = 0\nmore = 0\nfunction OnChapterStoreEvent_door(v) opened = v end\n"
                              "function OnSerialize(a) opened = a:Serialize(opened) more = a:Serialize(more) end\n";
    WriteHall(older);
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    ASSERT_EQ(ChapterLua("cstore:SetKey('door', 1)"), "");
    ASSERT_EQ(RunLuaValue(HallState(), "opened"), "1");
    ASSERT_TRUE(engine->SaveGameToProfile());

    WriteHall(newer);
    for (int start = 0; start < 2; ++start)
    {
        log.Clear();
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        ASSERT_EQ(Lines("saved state for room Hall is not compatible!"), 1);
        EXPECT_EQ(RunLuaValue(HallState(), "opened"), "1");
        ASSERT_TRUE(engine->SaveGameToProfile());
    }
}

// A healthy save is read without the chapter's or a room's values written
// first: a script that saves what only play sets logs no error at the load.
TEST_F(SavedGameScriptStateTest, AHealthySaveRunsNoWriteOfItsPartsAtTheLoad)
{
    const std::string chapter = "hero = nil\nscore = 0\n"
                                "function OnSerialize(a) if a:IsSaving() then score = hero.score end "
                                "score = a:Serialize(score) end\n";
    const std::string hall = "hero = nil\npicks = 0\n"
                             "function OnSerialize(a) if a:IsSaving() then picks = hero.picks end "
                             "picks = a:Serialize(picks) end\n";
    for (const bool room : {false, true})
    {
        SCOPED_TRACE(room ? "room" : "chapter");
        if (room)
        {
            WriteHall(hall);
            QuestChapter::Extra() = "";
        }
        else
            QuestChapter::Extra() = chapter;
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        ASSERT_EQ(room ? RunLua(HallState(), "hero = {picks = 6}") : ChapterLua("hero = {score = 6}"), "");
        ASSERT_TRUE(engine->SaveGameToProfile());

        log.Clear();
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(room ? RunLuaValue(HallState(), "picks") : RunLuaValue(Chapter().GetScript().GetState(), "score"),
                  "6");
        EXPECT_EQ(Lines("hero"), 0);
        EXPECT_EQ(Lines("not compatible"), 0);
    }
}

// An update whose script saves no values any more: the section does not fit,
// but nothing was read into the state made for the restore, which is the part
// as after its Init. Its file's top level (a line, a draw, a tune) runs once.
TEST_F(SavedGameScriptStateTest, APartWhoseScriptReadNothingRunsItsFileOnce)
{
    const std::string older = "score = 0\nfunction OnSerialize(a) score = a:Serialize(score) end\n";
    const std::string newer = "LogError('top level ran')\nscore = 0\n";
    for (const bool room : {false, true})
    {
        SCOPED_TRACE(room ? "room" : "chapter");
        QuestChapter::Extra() = room ? "" : older;
        WriteHall(room ? older : "");
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        ASSERT_EQ(RunLua(room ? HallState() : Chapter().GetScript().GetState(), "score = 5"), "");
        ASSERT_TRUE(engine->SaveGameToProfile());

        if (room)
            WriteHall(newer);
        else
            QuestChapter::Extra() = newer;
        log.Clear();
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        lua_State* const L = room ? HallState() : Chapter().GetScript().GetState();
        EXPECT_EQ(Lines("not compatible"), 1);
        EXPECT_EQ(Lines("top level ran"), 1);
        EXPECT_EQ(RunLuaValue(L, "score"), "0");
        EXPECT_EQ(RunLua(L, room ? "assert(room ~= nil and cstore ~= nil)" : "assert(qe ~= nil and chapter ~= nil)"),
                  "");
        ASSERT_TRUE(engine->SaveGameToProfile());

        if (room)
            WriteHall(older);
        else
            QuestChapter::Extra() = older;
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(RunLuaValue(room ? HallState() : Chapter().GetScript().GetState(), "score"), "5");
    }
}

// A derived room whose own fields are refused after its base and its script
// read whole: its Init hook, run again in a new state, sees the room as after
// its Init, and the room listens once when it is entered again.
TEST_F(SavedGameScriptStateTest, ARoomRefusedAfterItsBaseIsAsAfterItsInitAndListensOnce)
{
    OwnFieldRoom::RegisterInFactory();
    Write("_Locations/Village/Hall/room.ini", "[Room]\nClass=OwnFieldRoom\n");
    WriteHall("picks = 0\nseen = -1\nfunction OnAfterLoadInit() seen = room:GetEntryCounter() end\n"
              "function OnSerialize(a) picks = a:Serialize(picks) end\n");
    const auto cursors = [] { return vorn::Utils::aEventSender<CQeCursor>::GetClassListeners().GetSize(); };
    MakeEngine();
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    ASSERT_EQ(RunLua(HallState(), "picks = 3"), "");
    ASSERT_TRUE(engine->SaveGameToProfile());
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    ASSERT_EQ(RunLuaValue(HallState(), "picks"), "3");
    const size_t healthy = cursors();
    OwnFieldRoom::written = -1;
    ASSERT_TRUE(engine->SaveGameToProfile());
    OwnFieldRoom::written = 7;

    log.Clear();
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(Lines("saved state for room Hall is not compatible!"), 1);
    EXPECT_EQ(Lines("cannot be put back"), 0);
    EXPECT_EQ(RunLuaValue(HallState(), "picks"), "0");
    EXPECT_EQ(RunLuaValue(HallState(), "seen"), "0");
    EXPECT_EQ(Chapter().GetCurrentRoom()->GetState(), CRoomBase::ROOM_Entered);
    EXPECT_EQ(cursors(), healthy);
}

// A room whose read stops part-way, by an error (a value that changed its type,
// or one the script raises) or its budget, where putting its values back would
// stop the same way: it is not left with half of the older values but comes
// back as after its Init (no script ran in its new state), no box speaks of a
// put-back, and the older data finds its values again.
TEST_F(SavedGameScriptStateTest, ARoomWhoseReadStopsPartWayComesBackAsAfterItsInit)
{
    const std::string stoppedRead = "label = 'x'\ncalls = 0\nfunction OnSerialize(a) calls = calls + 1 "
                                    "label = a:Serialize(label) if a:IsLoading() then ";
    struct Case
    {
        const char* name;
        std::string newer;
        const char* line;
        bool incompatible;
        // Values as after the room's Init.
        std::vector<std::pair<const char*, const char*>> values;
    };
    const Case cases[] = {
        {"a value of another type",
         "lamp = 'unlit'\nfunction OnSerialize(a) lamp = a:Serialize(lamp) local shown = lamp:upper() end\n",
         "saved state for room Hall is not compatible!",
         true,
         {{"lamp", "unlit"}}},
        {"errors",
         stoppedRead + "error('stopped') end end\n",
         "saved state for room Hall is not compatible!",
         true,
         {{"label", "x"}, {"calls", "0"}}},
        {"budget",
         stoppedRead + "while true do end end end\n",
         "its script was stopped while it read its saved values",
         false,
         {{"label", "x"}, {"calls", "0"}}},
    };
    const std::string older = "picks = 0\nfunction OnSerialize(a) picks = a:Serialize(picks) end\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteHall(older);
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        ASSERT_EQ(RunLua(HallState(), "picks = 3"), "");
        ASSERT_TRUE(engine->SaveGameToProfile());

        WriteHall(c.newer);
        log.Clear();
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(Lines(c.line), 1);
        EXPECT_EQ(Lines("not compatible"), c.incompatible ? 1 : 0);
        EXPECT_EQ(Lines("cannot be put back"), 0);
        for (const auto& [name, value] : c.values)
            EXPECT_EQ(RunLuaValue(HallState(), name), value) << name;
        EXPECT_EQ(Chapter().GetCurrentRoom()->GetState(), CRoomBase::ROOM_Entered);
        ASSERT_TRUE(engine->SaveGameToProfile());

        WriteHall(older);
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(RunLuaValue(HallState(), "picks"), "3");
    }
}

// A room back as after its Init keeps its older section; what the store tells
// it meanwhile (as it happens, or as it catches up at its entry) lives in its
// new values only, so the older data hears it again.
TEST_F(SavedGameScriptStateTest, AKeptRoomTellsTheOlderDataWhatTheStoreToldIt)
{
    const std::string older = "opened = 0\nfunction OnChapterStoreEvent_door(v) opened = v end\n"
                              "function OnSerialize(a) opened = a:Serialize(opened) end\n";
    // Counts what it is told.
    const std::string newer = "opened = 0\nmore = 0\n"
                              "function OnChapterStoreEvent_door(v) opened = v more = more + 1 end\n"
                              "function OnSerialize(a) opened = a:Serialize(opened) more = a:Serialize(more) end\n";
    for (const bool inHall : {true, false})
    {
        SCOPED_TRACE(inHall ? "heard as it happened" : "heard at its entry");
        WriteHall(older);
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        ASSERT_EQ(ChapterLua("cstore:SetKey('lamp', 1)"), "");
        ASSERT_TRUE(engine->SaveGameToProfile());

        WriteHall(newer);
        log.Clear();
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        ASSERT_EQ(Lines("saved state for room Hall is not compatible!"), 1);
        if (!inHall)
        {
            ASSERT_TRUE(ChapterCall("JumpRoom('Cellar')"));
        }
        ASSERT_EQ(ChapterLua("cstore:SetKey('door', 2)"), "");
        if (!inHall)
        {
            ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        }
        ASSERT_EQ(RunLuaValue(HallState(), "opened"), "2");
        ASSERT_TRUE(Chapter().GetRoom("Hall", false)->GetSavedSection().KeepsSection());
        ASSERT_TRUE(engine->SaveGameToProfile());

        WriteHall(older);
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        for (int frame = 0; frame < 3; ++frame)
            Step();
        EXPECT_EQ(RunLuaValue(HallState(), "opened"), "2");
    }

    // Once the player acts in the room, what it heard is play: not told again.
    WriteHall(newer);
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    ASSERT_EQ(RunLuaValue(HallState(), "more"), "1");
    ASSERT_EQ(ChapterLua("cstore:SetKey('door', 3)"), "");
    ClickInRoom();
    ASSERT_TRUE(engine->SaveGameToProfile());
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    for (int frame = 0; frame < 3; ++frame)
        Step();
    EXPECT_EQ(RunLuaValue(HallState(), "more"), "2");

    // A change its own entry makes, heard before its catch-up starts, is in
    // none of the older section either.
    WriteHall(older);
    MakeEngine();
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    ASSERT_TRUE(engine->SaveGameToProfile());
    WriteHall(newer + "function OnEntry() cstore:SetKey('door', 4) end\n");
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    ASSERT_EQ(RunLuaValue(HallState(), "opened"), "4");
    ASSERT_TRUE(engine->SaveGameToProfile());
    WriteHall(older);
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    for (int frame = 0; frame < 3; ++frame)
        Step();
    EXPECT_EQ(RunLuaValue(HallState(), "opened"), "4");
}

// A budget that stops the chapter's script while it reads its values: the save
// is whole, no box calls it incompatible, and the chapter's section stays.
TEST_F(SavedGameScriptStateTest, AReadStoppedByABudgetIsNoIncompatibleSave)
{
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    ASSERT_EQ(ChapterLua("score = 5"), "");
    ASSERT_TRUE(engine->SaveGameToProfile());

    QuestChapter::Extra() = "score = 0\nfunction OnSerialize(a) score = a:Serialize(score) "
                            "if a:IsLoading() then while true do end end end\n";
    log.Clear();
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(Lines("not compatible"), 0);
    EXPECT_EQ(Lines("its script was stopped while it read its saved values"), 1);
    ASSERT_TRUE(engine->SaveGameToProfile());

    QuestChapter::Extra() = "score = 0\nfunction OnSerialize(a) score = a:Serialize(score) end\n";
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "5");
}

} // namespace qe::test
