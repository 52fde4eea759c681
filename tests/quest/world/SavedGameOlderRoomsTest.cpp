// Saves written before the rooms and the chapter's values shared what the
// stores leave of a save's bound may hold more rooms than fit beside them. A
// game loaded from one must still be able to save its chapter's values: the
// rooms past the share are dropped at the load and come back as after their
// Init, one line each.
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeFile.h"
#include "tests/quest/world/SavedGameFixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::aSerialize::aSerializeFile;
using vorn::aSerialize::aSerializeUnit;

// Large texts for the scripts, joined from 64 KiB blocks: string.rep adds a
// text a byte at a time, and 14 MiB of it took 2 s of processor time under the
// sanitizers on a loaded machine, which is a frame's whole bound. These rows
// are about what a save holds, not about the frame.
const char* const kBytes = "local function bytes(c, n)\n"
                           "  local block, parts = string.rep(c, 65536), {}\n"
                           "  for i = 1, n / 65536 do parts[i] = block end\n"
                           "  return table.concat(parts)\n"
                           "end\n";

// A hall whose state holds size bytes, made outside its save (Fill).
const std::string kSizedHall = std::string(kBytes) +
                               "size = 0\nkept = ''\nfunction Fill(n) kept = bytes('x', n) size = n end\n"
                               "function OnSerialize(a) size = a:Serialize(size) kept = a:Serialize(kept) end\n";

// A save file's saved room states, taken out of its room manager's section
// and put back as the room manager writes them.
class SavedRooms
{
public:
    explicit SavedRooms(const vorn::aFileSystem::aPath& path)
    {
        m_file.OpenForRead(path.GetText(true));
        for (const std::string& name : m_file.GetChildNames())
            if (name.find("RoomManager") != std::string::npos)
                m_section = m_file.OpenChild(name, 0);
        if (m_section == nullptr)
            throw std::runtime_error("no room manager's section");
        PSection();
    }

    // The section of the room whose name ends in room.
    std::string SectionOf(const std::string& room) const
    {
        for (const std::string& name : rooms.GetChildNames())
            if (name.size() > room.size() + 1 &&
                name.compare(name.size() - room.size() - 1, room.size(), room) == 0)
                return name;
        return std::string();
    }

    // The file's bytes with the rooms as they now are.
    std::vector<uint8_t> Bytes()
    {
        m_section->BeginWrite(true);
        PSection();
        m_section->Finish();
        aSerializeUnit stream(aSerializeUnit::ModeWrite);
        m_file.Transfer(stream);
        std::vector<uint8_t> bytes = stream.TakeData();
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size()));
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(crc >> shift));
        return bytes;
    }

    aSerializeFile rooms;

private:
    // The section read or written, as its mode is: the room manager's layout.
    void PSection()
    {
        uint8_t version = 0;
        m_section->SerializeBytes(&version, 1);
        m_section->SerializeStringList(m_completed);
        m_section->SerializeStringList(m_unloads);
        rooms.Transfer(*m_section);
        vorn::aSerialize::SerializeStringVector(*m_section, m_reload);
    }

    aSerializeFile m_file;
    aSerializeUnit* m_section = nullptr;
    std::list<std::string> m_completed;
    std::list<std::string> m_unloads;
    std::vector<std::string> m_reload;
};

} // namespace

class SavedGameOlderRoomsTest : public SavedGameTest
{
protected:
    // The save into, with room's section as the save from holds it (an older
    // save's room put into a newer save); path is the file used to read both.
    std::vector<uint8_t> WithRoomOf(const vorn::aFileSystem::aPath& path, const std::vector<uint8_t>& into,
                                    const std::vector<uint8_t>& from, const std::string& room)
    {
        WriteBytes(path, into);
        SavedRooms target(path);
        WriteBytes(path, from);
        SavedRooms source(path);
        const std::string section = source.SectionOf(room);
        if (section.empty())
        {
            ADD_FAILURE() << "no section of " << room;
            return {};
        }
        target.rooms.TakeChild(source.rooms, section);
        return target.Bytes();
    }

    SavedGameOlderRoomsTest()
    {
        for (const char* room : {"Hall", "Cellar"})
            Write(std::string("_Chapters/first/") + room + ".lua",
                  std::string(kBytes) + "local s = bytes('x', 5.5 * 1048576)\n"
                  "pieces = 0\nfunction OnSerialize(a) pieces = a:Serialize(pieces) for i = 1, pieces do "
                  "a:Serialize(s) end end\n");
        // 8 MiB of the chapter's values: beside them and the stores' 36 MiB at
        // their most, 20 MiB are left for rooms.
        QuestChapter::Extra() = std::string(kBytes) +
                                "score = 0 big = 2\nlocal s = bytes('y', 4 * 1048576)\n"
                                "function OnSerialize(a)\n"
                                "  score, big = a:Serialize(score, big)\n"
                                "  for i = 1, big do a:Serialize(s) end\n"
                                "end\n";
    }

    // A game saved in the drawer, room grown to 11 MiB and unloaded before:
    // its section is kept in the save as it was written. The save's path.
    vorn::aFileSystem::aPath SaveWithRoomKept(const std::string& room)
    {
        MakeEngine();
        EXPECT_TRUE(StartAndPlay());
        EXPECT_TRUE(ChapterCall("JumpRoom('" + room + "')"));
        EXPECT_EQ(RunLua(Chapter().GetRoom(room, false)->GetLuaState(), "pieces = 2"), "");
        EXPECT_TRUE(ChapterCall("JumpRoom('Drawer')"));
        EXPECT_EQ(ChapterLua("chapter:SafeDeleteRoom('" + room + "') score = 7"), "");
        StepUntil([this, room] { return !Chapter().GetRoom(room, false); });
        EXPECT_TRUE(engine->SaveGameToProfile());
        return engine->GetSaveFilePath();
    }

    std::string RoomPieces(const std::string& room)
    {
        EXPECT_TRUE(ChapterCall("JumpRoom('" + room + "')"));
        return RunLuaValue(Chapter().GetRoom(room, false)->GetLuaState(), "pieces");
    }
};

// Two saves, each with one room of 11 MiB kept, made into one with both (22
// MiB of rooms where 20 MiB are left): the hall, past the share, starts over;
// the cellar keeps its state; the chapter's values are saved again.
TEST_F(SavedGameOlderRoomsTest, RoomsPastTheShareComeBackAsAfterTheirInitAndTheChapterSavesAgain)
{
    const vorn::aFileSystem::aPath path = SaveWithRoomKept("Cellar");
    const std::vector<uint8_t> withCellar = FileBytes(path);
    SaveWithRoomKept("Hall");
    const std::vector<uint8_t> older = WithRoomOf(path, FileBytes(path), withCellar, "Cellar");
    WriteBytes(path, older);
    ASSERT_GT(older.size(), size_t(22) << 20);

    log.Clear();
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_TRUE(log.Contains(std::string("Room \"Hall\": its saved state (")));
    EXPECT_TRUE(log.Contains(std::string("the room comes back as after its Init")));
    EXPECT_FALSE(log.Contains(std::string("Room \"Cellar\": its saved state")));
    EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "7");

    EXPECT_EQ(ChapterLua("score = 8"), "");
    log.Clear();
    EXPECT_TRUE(engine->SaveGameToProfile());
    EXPECT_EQ(engine->GetLastSaveFailure(), CQuestEngine::SaveFailure::None);
    EXPECT_FALSE(log.Contains(std::string("its earlier saved state is kept")));
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "8");
    EXPECT_EQ(RoomPieces("Cellar"), "2");
    EXPECT_EQ(RoomPieces("Hall"), "0");
}

// The room the player stands in, saved at 16.5 MiB when the chapter's values
// were small, beside 12 MiB of values: it alone passes the 16 MiB left. It
// comes back as after its Init, told, and the next save holds it as played since.
TEST_F(SavedGameOlderRoomsTest, TheRoomPlayedInPastTheShareComesBackAsAfterItsInitAndSavesAgain)
{
    MakeEngine();
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    ASSERT_EQ(ChapterLua("big = 0"), "");
    ASSERT_EQ(RunLua(Chapter().GetRoom("Hall", false)->GetLuaState(), "pieces = 3"), "");
    ASSERT_TRUE(engine->SaveGameToProfile());
    const vorn::aFileSystem::aPath path = engine->GetSaveFilePath();
    const std::vector<uint8_t> largeHall = FileBytes(path);

    ASSERT_EQ(ChapterLua("big = 3 score = 7"), "");
    ASSERT_EQ(RunLua(Chapter().GetRoom("Hall", false)->GetLuaState(), "pieces = 0"), "");
    ASSERT_TRUE(engine->SaveGameToProfile());
    const std::vector<uint8_t> older = WithRoomOf(path, FileBytes(path), largeHall, "Hall");
    WriteBytes(path, older);
    ASSERT_GT(older.size(), size_t(28) << 20);

    log.Clear();
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_TRUE(log.Contains(std::string("Room \"Hall\": its saved state (")));
    EXPECT_EQ(Chapter().GetCurrentRoom()->GetName(), "Hall");
    EXPECT_EQ(RunLuaValue(Chapter().GetRoom("Hall", false)->GetLuaState(), "pieces"), "0");
    EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "7");

    ASSERT_EQ(RunLua(Chapter().GetRoom("Hall", false)->GetLuaState(), "pieces = 1"), "");
    log.Clear();
    EXPECT_TRUE(engine->SaveGameToProfile());
    EXPECT_FALSE(log.Contains(std::string("its earlier saved state is kept")));
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(RunLuaValue(Chapter().GetRoom("Hall", false)->GetLuaState(), "pieces"), "1");
}

// A save this game wrote, its chapter's store full of changed keys and the
// room played in as large as the save let it be: loaded, the room keeps its
// state (what the write let in must come back), and saves again.
TEST_F(SavedGameOlderRoomsTest, ARoomTheSaveLetInKeepsItsStateBesideAStoreOfManyChangedKeys)
{
    Write("_Chapters/first/Hall.lua", kSizedHall);
    MakeEngine();
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    CGameDataStore& store = Chapter().GetChapterStore();
    char key[16];
    vorn::aVariant value;
    for (int32_t i = 0; i < 650000; ++i)
    {
        std::snprintf(key, sizeof(key), "k%06d", i);
        value.SetInt(i);
        ASSERT_TRUE(store.SetValue(key, value));
    }
    // The largest room state the save still takes, to within 1 MiB.
    lua_State* const hall = Chapter().GetRoom("Hall", false)->GetLuaState();
    int mib = 14;
    for (; mib > 0; --mib)
    {
        ASSERT_EQ(RunLua(hall, "Fill(" + std::to_string(mib) + " * 1048576)"), "");
        log.Clear();
        ASSERT_TRUE(engine->SaveGameToProfile());
        if (!log.Contains(std::string("limit of 64 MiB")))
            break;
    }
    ASSERT_GT(mib, 0);

    log.Clear();
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_FALSE(log.Contains(std::string("Room \"Hall\": its saved state (")));
    EXPECT_EQ(RunLuaValue(Chapter().GetRoom("Hall", false)->GetLuaState(), "size"),
              std::to_string(mib * 1048576));
    log.Clear();
    EXPECT_TRUE(engine->SaveGameToProfile());
    EXPECT_FALSE(log.Contains(std::string("its earlier saved state is kept")));
}

// An older save whose room in play passes the share by less than the store's
// log may take once its count of changes is read: the check before the rooms
// take their states lets it in, so the room that took its state goes back as
// after its Init once the chapter's section is read, and later saves hold it.
TEST_F(SavedGameOlderRoomsTest, ARoomPastTheShareByLessThanTheLogsCountComesBackAsAfterItsInit)
{
    Write("_Chapters/first/Hall.lua", kSizedHall);
    MakeEngine();
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    vorn::aVariant value;
    value.SetInt(1);
    ASSERT_TRUE(Chapter().GetChapterStore().SetValue("seen", value));
    lua_State* const hall = Chapter().GetRoom("Hall", false)->GetLuaState();
    // The largest state the save takes beside 8 MiB of values, to within 1/4 MiB.
    int quarters = 14 * 4;
    for (; quarters > 0; --quarters)
    {
        ASSERT_EQ(RunLua(hall, "Fill(" + std::to_string(quarters) + " * 262144)"), "");
        log.Clear();
        ASSERT_TRUE(engine->SaveGameToProfile());
        if (!log.Contains(std::string("limit of 64 MiB")))
            break;
    }
    ASSERT_GT(quarters, 0);
    const vorn::aFileSystem::aPath path = engine->GetSaveFilePath();
    const std::vector<uint8_t> fitting = FileBytes(path);
    // Half a MiB more, saved where the chapter's values were 4 MiB smaller.
    ASSERT_EQ(ChapterLua("big = 1"), "");
    ASSERT_TRUE(engine->SaveGameToProfile());
    ASSERT_EQ(RunLua(hall, "Fill(" + std::to_string(quarters + 2) + " * 262144)"), "");
    // What play made of its objects goes with the state: a copy of the lamp, the coin hidden.
    CLogicItemManager& items = *Chapter().GetRoom("Hall", false)->GetItemManager();
    ASSERT_NE(items.CloneItem(items.GetItem("lamp", true), "_2", false), nullptr);
    items.GetItem("coin", true)->SetVisible(false);
    log.Clear();
    ASSERT_TRUE(engine->SaveGameToProfile());
    ASSERT_FALSE(log.Contains(std::string("limit of 64 MiB")));
    const std::vector<uint8_t> older = WithRoomOf(path, fitting, FileBytes(path), "Hall");
    WriteBytes(path, older);

    log.Clear();
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(RunLuaValue(Chapter().GetRoom("Hall", false)->GetLuaState(), "size"), "0");
    CLogicItemManager& reset = *Chapter().GetRoom("Hall", false)->GetItemManager();
    EXPECT_FALSE(reset.IsItemExisting("lamp_2"));
    EXPECT_TRUE(reset.GetItem("coin", true)->IsVisible());
    EXPECT_EQ(Chapter().GetRoom("Hall", false)->GetState(), CRoomBase::ROOM_Entered);
    log.Clear();
    EXPECT_TRUE(engine->SaveGameToProfile());
    EXPECT_FALSE(log.Contains(std::string("limit of 64 MiB")));
    EXPECT_FALSE(log.Contains(std::string("its earlier saved state is kept")));
}

} // namespace qe::test
