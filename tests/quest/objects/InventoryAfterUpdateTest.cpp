// An item the player carries, saved, and read back after a data update that
// gave the item's picture another file name.
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CVizObjectManager.h"
#include "tests/quest/objects/VizFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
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

    // Whether the icon draws anything.
    bool Drawn(const CVizObjectPtr& icon)
    {
        return icon && !Recorded([&] { icon->Render(1.0f); }, {HeadlessOp::SpriteDraw}).empty();
    }
};

// Fails: the carried item keeps the picture's old file name, and after the
// update renamed it the item is read back with no picture: an empty slot in
// the inventory, told only in the log, though the room's item draws the new one.
TEST_F(InventoryAfterUpdateTest, DISABLED_ACarriedItemKeepsAPictureWhenTheUpdateRenamedItsFile)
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

} // namespace
} // namespace qe::test
