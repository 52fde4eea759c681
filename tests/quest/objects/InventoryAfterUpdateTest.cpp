// An item the player carries, saved, and read back after a data update that
// gave the item's picture another file name.
#include "engine/core/aMemoryAccount.h"
#include "engine/graphics/resources/aCursor.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CVizObjMask.h"
#include "quest/objects/CVizObjSprite.h"
#include "quest/objects/CVizObjText.h"
#include "quest/objects/CVizObjectManager.h"
#include "tests/quest/objects/VizFixture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qe::test
{
namespace
{

class InventoryAfterUpdateTest : public VizTest
{
protected:
    // The room as the data has it: "ring" a sprite drawn from the picture named.
    std::unique_ptr<CLogicItem> Ring(CVizObjectManager& viz, const std::string& picture)
    {
        Write("objects.ini", "[ring]\nClass=sprite\nImage=" + picture + "\nPosition=10 10\n");
        WriteOpaquePicture(picture, 8, 8);
        LoadRoom();
        std::vector<std::string> names;
        viz.CreateRoomObjects(kRoom, names);
        aOptionsFile ini;
        ini.Parse("[ring]\nIsISpyItem=1\n");
        ini.SetSection("ring");
        auto item = std::make_unique<CLogicItem>();
        item->Load("ring", kRoom, viz.GetObjectA("ring", false), ini, &viz);
        return item;
    }

    // A 4 x 4 mask, every bit set.
    static std::string Mask()
    {
        return vorn::test::MakeRawPng(4, 4, std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>{0xF0}));
    }

    // Whether the icon draws anything.
    bool Drawn(const CVizObjectPtr& icon)
    {
        return icon && !Recorded([&] { icon->Render(1.0f); }, {HeadlessOp::SpriteDraw}).empty();
    }
};

// The carried item keeps the picture's file name; after the update renamed it
// the item must not come back as an empty slot while the room's item draws the new one.
TEST_F(InventoryAfterUpdateTest, ACarriedItemKeepsAPictureWhenTheUpdateRenamedItsFile)
{
    // The picture's file name after the update: the same (a check of the fixture), or another.
    for (const char* const picture : {"ring", "ring_v2"})
    {
        SCOPED_TRACE(picture);
        CVizObjectManager before;
        const std::unique_ptr<CLogicItem> ring = Ring(before, "ring");
        CInventoryItem carried;
        ASSERT_TRUE(carried.Create(ring.get(), 0));
        ASSERT_TRUE(Drawn(carried.GetIcon())) << "the fixture draws the carried item";
        const auto saved = Written([&](aSerializeUnit& u) { carried.Serialize(u, 0); });

        // The next start, on the updated data.
        resources.DeleteGroup(kRoom);
        std::filesystem::remove(files.dir.Path() / RoomFile("Images/ring.png"));
        CVizObjectManager after;
        const std::unique_ptr<CLogicItem> updated = Ring(after, picture);
        CInventoryItem read;
        read.Serialize(*saved, 0);
        saved->Finish();
        EXPECT_EQ(read.GetName(), "ring");
        EXPECT_TRUE(Drawn(read.GetIcon())) << "the carried item shows no picture";
        resources.DeleteGroup(kRoom);
    }
}

// Each kind of object whose save names a file: read back in place (a room
// object made again from the updated data) or made afresh (a clone a script
// made, named after its source), after the update renamed the file, kept it,
// or dropped the object.
TEST_F(InventoryAfterUpdateTest, SavedFileNamesFallBackToWhatTheDataNamesNow)
{
    const std::string font = vorn::test::kFixtureFont;
    const auto png = [](uint32_t w, uint32_t h) { return vorn::test::MakePng(w, h, std::vector<uint32_t>(w * h, ~0u)); };
    // What a row reads back: the object, or for an item row the room's item.
    struct Restored
    {
        CVizObjectPtr object;
        const CLogicItem* item = nullptr;
    };
    using Name = std::function<std::string(const Restored&)>;
    using Shown = std::function<bool(const Restored&)>;
    const Name imageName = [](const Restored& r)
    { return dynamic_cast<const CVizObjSprite&>(*r.object).GetImageName(); };
    const Name maskName = [](const Restored& r) { return dynamic_cast<const CVizObjMask&>(*r.object).GetMaskName(); };
    const Name fontName = [](const Restored& r) { return dynamic_cast<const CVizObjText&>(*r.object).GetFontName(); };
    const Name cursorName = [](const Restored& r) { return r.item->GetCursorForNormal(); };
    const Shown drawn = [this](const Restored& r)
    { return !Recorded([&] { r.object->Render(1.0f); }, {HeadlessOp::SpriteDraw}).empty(); };
    const Shown hasMask = [](const Restored& r)
    { return dynamic_cast<const CVizObjMask&>(*r.object).GetMask().GetWidth() != 0; };
    const Shown hasFont = [](const Restored& r)
    { return dynamic_cast<const CVizObjText&>(*r.object).GetFont() != nullptr; };
    const Shown hasCursor = [this](const Restored& r)
    { return resources.GetTyped<vorn::aCursor>(r.item->GetCursorForNormal(), "", false) != nullptr; };

    using Files = std::vector<std::pair<std::string, std::string>>;
    struct Row
    {
        const char* what;
        bool inPlace;
        const char* name;
        // objects.ini and layouts.list before and after the update, and the files each time.
        std::string objectsBefore;
        Files filesBefore;
        std::string objectsAfter;
        std::string layoutsAfter;
        Files filesAfter;
        Name fileName;
        Shown shown;
        std::string expected;
        bool expectShown;
        // For an item row: the item's keys and the cursors there before and after the update.
        std::string itemBefore = std::string();
        std::vector<std::string> cursorsBefore = {};
        std::string itemAfter = std::string();
        std::vector<std::string> cursorsAfter = {};
    };
    const Row rows[] = {
        {"room sprite", true, "ring", "[ring]\nClass=sprite\n", {{"Images/ring.png", png(8, 8)}},
         "[ring]\nClass=sprite\nImage=ring_v2\n", "", {{"Images/ring_v2.png", png(8, 8)}}, imageName, drawn,
         "ring_v2", true},
        {"cloned sprite", false, "ring", "[ring]\nClass=sprite\n", {{"Images/ring.png", png(8, 8)}},
         "[ring]\nClass=sprite\nImage=ring_v2\n", "", {{"Images/ring_v2.png", png(8, 8)}}, imageName, drawn,
         "ring_v2", true},
        {"cloned sprite of a layouts line", false, "ring", "[ring]\nClass=sprite\n",
         {{"Images/ring.png", png(8, 8)}}, "", "ring {Position=1 1; Image=ring_v2}\n",
         {{"Images/ring_v2.png", png(8, 8)}}, imageName, drawn, "ring_v2", true},
        {"cloned tiled sprite", false, "floor", "[floor]\nClass=tiled_sprite\nSize=16 16\n",
         {{"Images/floor.png", png(4, 4)}}, "[floor]\nClass=tiled_sprite\nSize=16 16\nImage=floor_v2\n", "",
         {{"Images/floor_v2.png", png(4, 4)}}, imageName, drawn, "floor_v2", true},
        {"room mask", true, "m_hole", "[m_hole]\nClass=mask\n", {{"Images/m_hole.mask", Mask()}},
         "[m_hole]\nClass=mask\nImage=m_hole_v2\n", "", {{"Images/m_hole_v2.mask", Mask()}}, maskName, hasMask,
         "m_hole_v2", true},
        {"cloned mask", false, "m_hole", "[m_hole]\nClass=mask\n", {{"Images/m_hole.mask", Mask()}},
         "[m_hole]\nClass=mask\nImage=m_hole_v2\n", "", {{"Images/m_hole_v2.mask", Mask()}}, maskName, hasMask,
         "m_hole_v2", true},
        {"room text's font", true, "label", "[label]\nClass=text\nFont=fix\n",
         {{"Fonts/fix.font", font}, {"Fonts/fix.png", png(32, 16)}}, "[label]\nClass=text\nFont=fix_v2\n", "",
         {{"Fonts/fix_v2.font", font}, {"Fonts/fix_v2.png", png(32, 16)}}, fontName, hasFont, "fix_v2", true},
        {"cloned text's font", false, "label", "[label]\nClass=text\nFont=fix\n",
         {{"Fonts/fix.font", font}, {"Fonts/fix.png", png(32, 16)}}, "[label]\nClass=text\nFont=fix_v2\n", "",
         {{"Fonts/fix_v2.font", font}, {"Fonts/fix_v2.png", png(32, 16)}}, fontName, hasFont, "fix_v2", true},
        // The saved picture is still there: the save wins, as a name a script chose must.
        {"saved picture kept", false, "ring", "[ring]\nClass=sprite\n", {{"Images/ring.png", png(8, 8)}},
         "[ring]\nClass=sprite\nImage=ring_v2\n", "",
         {{"Images/ring.png", png(8, 8)}, {"Images/ring_v2.png", png(8, 8)}}, imageName, drawn, "ring", true},
        {"item's cursor", true, "ring", "[ring]\nClass=sprite\n", {{"Images/ring.png", png(8, 8)}},
         "[ring]\nClass=sprite\n", "", {{"Images/ring.png", png(8, 8)}}, cursorName, hasCursor, "pointer", true,
         "CursorForNormal=hand\n", {"hand"}, "CursorForNormal=pointer\n", {"pointer"}},
        {"item's cursor kept", true, "ring", "[ring]\nClass=sprite\n", {{"Images/ring.png", png(8, 8)}},
         "[ring]\nClass=sprite\n", "", {{"Images/ring.png", png(8, 8)}}, cursorName, hasCursor, "hand", true,
         "CursorForNormal=hand\n", {"hand"}, "CursorForNormal=pointer\n", {"hand", "pointer"}},
        // Neither the picture nor the object is left: the saved name stays, without a picture.
        {"object dropped", false, "ring", "[ring]\nClass=sprite\n", {{"Images/ring.png", png(8, 8)}},
         "[other]\nClass=sprite\n", "", {{"Images/other.png", png(8, 8)}}, imageName, drawn, "ring", false},
    };
    const std::filesystem::path room = files.dir.Path() / RoomFile("");
    // The room's item over the object, as the room's items.ini describes it.
    const auto item = [](CVizObjectManager& viz, const std::string& name, const std::string& keys)
    {
        aOptionsFile ini;
        ini.Parse("[" + name + "]\n" + keys);
        ini.SetSection(name);
        auto made = std::make_unique<CLogicItem>();
        made->Load(name, kRoom, viz.GetObjectA(name, false), ini, &viz);
        return made;
    };
    const auto cursors = [this](const std::vector<std::string>& names)
    {
        resources.DeleteGroup("");
        for (const std::string& name : names)
            resources.AddResource(name, "", std::make_shared<vorn::aCursor>());
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const bool itemRow = !row.itemBefore.empty();
        std::filesystem::remove_all(room);
        Write("objects.ini", row.objectsBefore);
        for (const auto& file : row.filesBefore)
            Write(file.first, file.second);
        cursors(row.cursorsBefore);
        LoadRoom();
        CVizObjectManager before;
        std::vector<std::string> names;
        before.CreateRoomObjects(kRoom, names);
        Restored saved;
        std::unique_ptr<CLogicItem> savedItem;
        if (itemRow)
            saved.item = (savedItem = item(before, row.name, row.itemBefore)).get();
        else
            saved.object = row.inPlace ? before.GetObjectA(row.name, false)
                                       : before.CloneObject(before.GetObjectA(row.name, false), "copy");
        ASSERT_TRUE(saved.object || saved.item);
        ASSERT_TRUE(row.shown(saved)) << "the fixture shows the object";
        const auto unit = Written(
            [&](aSerializeUnit& u)
            {
                if (itemRow)
                    savedItem->Serialize(u, 0);
                else if (row.inPlace)
                    before.Serialize(u, 0);
                else
                    SerializeVizObjectPtr(u, saved.object);
            });

        // The next start, on the updated data.
        resources.DeleteGroup(kRoom);
        std::filesystem::remove_all(room);
        if (!row.objectsAfter.empty())
            Write("objects.ini", row.objectsAfter);
        if (!row.layoutsAfter.empty())
            Write("layouts.list", row.layoutsAfter);
        for (const auto& file : row.filesAfter)
            Write(file.first, file.second);
        cursors(row.cursorsAfter);
        LoadRoom();
        CVizObjectManager after;
        names.clear();
        after.CreateRoomObjects(kRoom, names);
        Restored read;
        std::unique_ptr<CLogicItem> readItem;
        if (itemRow)
        {
            read.item = (readItem = item(after, row.name, row.itemAfter)).get();
            readItem->Serialize(*unit, 0);
        }
        else if (row.inPlace)
        {
            after.Serialize(*unit, 0);
            read.object = after.GetObjectA(row.name, false);
        }
        else
            SerializeVizObjectPtr(*unit, read.object);
        unit->Finish();
        ASSERT_TRUE(read.object || read.item);
        EXPECT_EQ(row.fileName(read), row.expected);
        EXPECT_EQ(row.shown(read), row.expectShown);
        resources.DeleteGroup(kRoom);
        resources.DeleteGroup("");
    }
}

// What a restore keeps of a room's data to fall back to is held against the
// memory account until a room's objects are next made; a keep the account
// refuses leaves the saved name, with a line naming the room. Objects read in
// place were just made from the data and keep nothing.
TEST_F(InventoryAfterUpdateTest, WhatARestoreKeepsOfTheRoomDataIsCharged)
{
    const auto png = vorn::test::MakePng(8, 8, std::vector<uint32_t>(64, ~0u));
    // A text without a picture, as most are, beside the sprite a script cloned.
    const std::string before = "[ring]\nClass=sprite\n[label]\nClass=text\n";
    const std::string after = "[ring]\nClass=sprite\nImage=ring_v2\n[label]\nClass=text\n";
    for (const bool refused : {false, true})
    {
        SCOPED_TRACE(refused ? "refused" : "kept");
        std::filesystem::remove_all(files.dir.Path() / RoomFile(""));
        Write("objects.ini", before);
        Write("Images/ring.png", png);
        LoadRoom();
        CVizObjectManager saving;
        std::vector<std::string> names;
        saving.CreateRoomObjects(kRoom, names);
        // The room's own objects, saved before the clone joins them.
        const auto room = Written([&](aSerializeUnit& u) { saving.Serialize(u, 0); });
        CVizObjectPtr copy = saving.CloneObject(saving.GetObjectA("ring", false), "copy");
        const auto clone = Written([&](aSerializeUnit& u) { SerializeVizObjectPtr(u, copy); });

        resources.DeleteGroup(kRoom);
        std::filesystem::remove_all(files.dir.Path() / RoomFile(""));
        Write("objects.ini", after);
        Write("Images/ring_v2.png", png);
        LoadRoom();
        CVizObjectManager reading;
        names.clear();
        reading.CreateRoomObjects(kRoom, names);
        const uint64_t made = vorn::aMemoryAccount::GetUsed();
        reading.Serialize(*room, 0);
        room->Finish();
        EXPECT_EQ(vorn::aMemoryAccount::GetUsed(), made) << "the room's own objects kept its data";

        // The picture the fallback binds is loaded first, so that only the keep is left to charge.
        ASSERT_NE(resources.GetSprite("ring_v2", kRoom, false), nullptr);
        const uint64_t total = vorn::aMemoryAccount::GetTotal();
        if (refused)
            vorn::aMemoryAccount::SetTotal(vorn::aMemoryAccount::GetUsed());
        vorn::test::LogCapture log;
        CVizObjectPtr read;
        SerializeVizObjectPtr(*clone, read);
        clone->Finish();
        vorn::aMemoryAccount::SetTotal(total);
        ASSERT_TRUE(read);
        const uint64_t kept = vorn::aMemoryAccount::GetUsed();
        EXPECT_EQ(dynamic_cast<const CVizObjSprite&>(*read).GetImageName(), refused ? "ring" : "ring_v2");
        EXPECT_EQ(log.Contains(" bytes refused"), refused);
        EXPECT_EQ(kept > made, !refused) << "what is kept of the room's data is not charged";

        // A room made again lets what was kept go.
        CVizObjectManager next;
        names.clear();
        next.CreateRoomObjects(kRoom, names);
        EXPECT_EQ(vorn::aMemoryAccount::GetUsed(), made);
        resources.DeleteGroup(kRoom);
    }
}

// A save may spell a room's name in any case, as the game finds rooms: each
// spelling must not read and keep the room's data once more.
TEST_F(InventoryAfterUpdateTest, ARoomsDataIsKeptOnceWhateverTheCaseOfItsName)
{
    const auto png = vorn::test::MakePng(8, 8, std::vector<uint32_t>(64, ~0u));
    Write("objects.ini", "[ring]\nClass=sprite\n");
    Write("Images/ring.png", png);
    LoadRoom();
    std::vector<std::unique_ptr<aSerializeUnit>> clones;
    for (const char* const room : {"Hall", "HALL", "hall"})
    {
        CVizObjectManager saving;
        std::vector<std::string> names;
        saving.CreateRoomObjects(room, names);
        CVizObjectPtr copy = saving.CloneObject(saving.GetObjectA("ring", false), "copy");
        ASSERT_TRUE(copy);
        clones.emplace_back(Written([&](aSerializeUnit& u) { SerializeVizObjectPtr(u, copy); }));
    }

    resources.DeleteGroup(kRoom);
    std::filesystem::remove_all(files.dir.Path() / RoomFile(""));
    Write("objects.ini", "[ring]\nClass=sprite\nImage=ring_v2\n");
    Write("Images/ring_v2.png", png);
    LoadRoom();
    CVizObjectManager reading;
    std::vector<std::string> names;
    reading.CreateRoomObjects(kRoom, names);
    // What the files say after the first read shows whether they were read again.
    std::vector<CVizObjectPtr> read(clones.size());
    for (size_t i = 0; i < clones.size(); ++i)
    {
        SerializeVizObjectPtr(*clones[i], read[i]);
        clones[i]->Finish();
        ASSERT_TRUE(read[i]);
        EXPECT_EQ(dynamic_cast<const CVizObjSprite&>(*read[i]).GetImageName(), "ring_v2")
            << "the room's data was read again for " << i;
        Write("objects.ini", "[ring]\nClass=sprite\nImage=ring_v3\n");
        Write("Images/ring_v3.png", png);
    }
    resources.DeleteGroup(kRoom);
}

} // namespace
} // namespace qe::test
