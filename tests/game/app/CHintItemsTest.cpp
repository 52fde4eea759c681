/*
 * Checks how CHintItems reads "Items.ini" into one record per section, keyed by the exact section
 * name. Each record's Depends list is resolved into pointers to other records of the same object.
 * Locations are matched against the fixture's room list and rewritten to its spelling, and layer
 * names are upper-cased. An optional CHintMap lets Load report targets in rooms that the map has
 * no section for. Tests load text through LoadItems, fetch records through Item, and count the
 * fixture's log lines.
 */
#include "game/app/CHintItems.h"
#include "game/app/CHintMap.h"

#include "tests/game/app/HintFilesFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{

using Names = std::vector<std::string>;

class CHintItemsTest : public vorn::test::HintFilesFixture
{
protected:
    void LoadItems(const std::string& text)
    {
        WriteHint("Items.ini", text);
        ASSERT_TRUE(items.Load(Hints(), rooms));
    }

    // Returns a reference even when the record is missing: the failure is recorded and a static
    // default HintItem is returned, so the later checks fail instead of dereferencing null.
    const HintItem& Item(const std::string& name)
    {
        const HintItem* item = items.GetLogicItem(name);
        if (item == nullptr)
        {
            ADD_FAILURE() << "no record " << name;
            static const HintItem none;
            return none;
        }
        return *item;
    }

    // Turns the resolved depend pointers back into names, in list order, for comparison.
    static Names DependNames(const HintItem& item)
    {
        Names names;
        for (const HintItem* depend : item.depends)
            names.push_back(depend->name);
        return names;
    }

    CHintItems items;
};

} // namespace

TEST_F(CHintItemsTest, ReadsEveryFieldAsTheFileWritesIt)
{
    UseRooms({"HALL", "Cellar", "Tower"});
    LoadItems("[key_gold]\nLocation=Hall, cellar,Garden Tower\nLayer=key_gold\nHighlightLayer=lid, Box_1\n"
              "CloseIfUse=chest,DOOR\nCStore=well_open:1\nCloseByClick=1\n");
    const HintItem& key = Item("key_gold");
    EXPECT_EQ(key.name, "key_gold");
    EXPECT_EQ(key.locations, (Names{"HALL", "Cellar", "Tower"}));
    EXPECT_EQ(key.layer, "KEY_GOLD");
    EXPECT_EQ(key.highlightLayers, (Names{"LID", "BOX_1"}));
    EXPECT_EQ(key.closeIfUse, (Names{"CHEST", "DOOR"}));
    EXPECT_EQ(key.cstore, "well_open:1");
    EXPECT_TRUE(key.closeByClick);
    // A freshly read record starts in STATE_OPEN with no depends.
    EXPECT_EQ(key.state, HintItem::STATE_OPEN);
    EXPECT_TRUE(key.depends.empty());
    EXPECT_EQ(CountLines("CHintItems::Load(). Room not find: Garden (testdir:Hints/Items.ini:2" ": no such room in the chapter's \"_rooms.list\")"), 1u);
}

TEST_F(CHintItemsTest, AbsentKeysGiveDefaultsAndOnlyAMissingLocationIsLogged)
{
    UseRooms({"Hall"});
    LoadItems("[Bare]\n");
    const HintItem& bare = Item("Bare");
    EXPECT_TRUE(bare.locations.empty());
    EXPECT_TRUE(bare.layer.empty());
    EXPECT_TRUE(bare.cstore.empty());
    EXPECT_FALSE(bare.closeByClick);
    EXPECT_TRUE(bare.highlightLayers.empty());
    // Only the missing Location is logged; every other absent key just leaves its default.
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(CountLines("Cannot find key \"Location\" in section [Bare] !"), 1u);
}

TEST_F(CHintItemsTest, CloseByClickIsAnyNonzeroInteger)
{
    UseRooms({"Hall"});
    // Read as a leading integer: a blank before and letters after are ignored, so " 7x" is true,
    // while "0x1" stops at the 0, and "yes" or an empty value gives false.
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"-2", true}, {" 7x", true}, {"0", false}, {"", false}, {"yes", false}, {"0x1", false},
    };
    for (const auto& c : cases)
    {
        LoadItems(std::string("[A]\nLocation=Hall\nCloseByClick=") + c.first + "\n");
        EXPECT_EQ(Item("A").closeByClick, c.second) << c.first;
    }
}

TEST_F(CHintItemsTest, DependsFindRecordsByExactNameOnceEachAndForwardToo)
{
    UseRooms({"Hall"});
    // Chest depends on KEY_GOLD before that section appears, and on itself, and Lid depends back
    // on Chest. Lookups are exact, so key_gold is logged once and skipped, and the second KEY_GOLD
    // adds nothing.
    LoadItems("[Chest]\nLocation=Hall\nDepends=KEY_GOLD, key_gold, Lid,KEY_GOLD Chest\n"
              "[KEY_GOLD]\nLocation=Hall\n"
              "[Lid]\nLocation=Hall\nDepends=Chest\n");
    EXPECT_EQ(DependNames(Item("Chest")), (Names{"KEY_GOLD", "Lid", "Chest"}));
    EXPECT_EQ(Item("Chest").depends[0], &Item("KEY_GOLD"));
    EXPECT_EQ(DependNames(Item("Lid")), Names{"Chest"});
    EXPECT_EQ(CountLines("CHintItems::GetLogicItem(). Item not find : key_gold"), 1u);
}

TEST_F(CHintItemsTest, ARepeatedSectionIsLoggedAndAddsToTheFirstRecord)
{
    UseRooms({"Hall", "Cellar"});
    // The second [Key] adds Cellar to the first record's locations and adds only Key to its
    // depends, since Box is there already; the record count stays two.
    LoadItems("[Key]\nLocation=Hall\nDepends=Box\n[Box]\nLocation=Hall\n[Key]\nLocation=Cellar\nDepends=Box, Key\n");
    EXPECT_EQ(CountLines("CHintItems::Load(). Item dublicate : Key"), 1u);
    ASSERT_EQ(items.GetItems().size(), 2u);
    EXPECT_EQ(Item("Key").locations, (Names{"Hall", "Cellar"}));
    EXPECT_EQ(DependNames(Item("Key")), (Names{"Box", "Key"}));
}

TEST_F(CHintItemsTest, ManyRepeatsLogTheFirstFewAndKeepEachDependOnce)
{
    UseRooms({"Hall"});
    // Past the length at which the depends are no longer searched one by one.
    std::string text;
    Names expected;
    // Forty [Gate] sections, each depending on a new Bolt_i and on Bolt_(i/2), which an earlier
    // section already named (i = 0 names Bolt_0 twice). That gives 39 repeats: 16 are logged and
    // the other 23 are summed up in one line.
    for (int i = 0; i < 40; ++i)
    {
        text += "[Gate]\nLocation=Hall\nDepends=Bolt_" + std::to_string(i) + ", Bolt_" + std::to_string(i / 2) +
                "\n[Bolt_" + std::to_string(i) + "]\nLocation=Hall\n";
        expected.push_back("Bolt_" + std::to_string(i));
    }
    LoadItems(text);
    EXPECT_EQ(CountLines("CHintItems::Load(). Item dublicate : Gate"), 16u);
    EXPECT_EQ(CountLines("CHintItems::Load(). 23 more repeated items not logged."), 1u);
    EXPECT_EQ(DependNames(Item("Gate")), expected);
}

TEST_F(CHintItemsTest, RecordsAreKeyedByteWiseAndCaseSensitively)
{
    UseRooms({"Hall"});
    LoadItems("[b]\nLocation=Hall\n[B]\nLocation=Hall\n[a]\nLocation=Hall\n");
    Names order;
    for (const auto& entry : items.GetItems())
        order.push_back(entry.first);
    // Keys follow std::string ordering, where upper-case letters sort before lower-case, hence B,
    // a, b.
    EXPECT_EQ(order, (Names{"B", "a", "b"}));
    EXPECT_EQ(items.GetLogicItem("A"), nullptr);
    EXPECT_EQ(CountLines("CHintItems::GetLogicItem(). Item not find : A"), 1u);
}

TEST_F(CHintItemsTest, ACopyPointsItsDependsAtItsOwnRecords)
{
    UseRooms({"Hall"});
    LoadItems("[Door]\nLocation=Hall\nDepends=Key\n[Key]\nLocation=Hall\n");
    CHintItems copy(items);
    CHintItems assigned;
    assigned = items;
    for (CHintItems* other : {&copy, &assigned})
    {
        HintItem* door = other->GetLogicItem("Door");
        ASSERT_NE(door, nullptr);
        ASSERT_EQ(door->depends.size(), 1u);
        // Each copy's depend pointer must equal its own Key record, not the source's.
        EXPECT_EQ(door->depends[0], other->GetLogicItem("Key"));
    }
    // Clearing the source must leave the copy intact; setting the copy's Key state shows through
    // Door's depend pointer, so both reach one record.
    items.Clear();
    copy.GetLogicItem("Key")->state = HintItem::STATE_DONE;
    EXPECT_EQ(copy.GetLogicItem("Door")->depends[0]->state, HintItem::STATE_DONE);
}

TEST_F(CHintItemsTest, GetOrAddMakesADefaultRecordOnce)
{
    // Needs no loaded file: GetOrAdd creates a record with only its name set, and later calls
    // return that same pointer with its state kept.
    HintItem* const made = items.GetOrAdd("Saved");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "Saved");
    made->state = HintItem::STATE_USED;
    EXPECT_EQ(items.GetOrAdd("Saved"), made);
    EXPECT_EQ(items.GetOrAdd("Saved")->state, HintItem::STATE_USED);
}

TEST_F(CHintItemsTest, LoadingEmptiesTheRecordsAndAMissingFileAnswersFalse)
{
    UseRooms({"Hall"});
    LoadItems("[Old]\nLocation=Hall\n");
    LoadItems("[New]\nLocation=Hall\n");
    EXPECT_EQ(items.GetItems().size(), 1u);
    std::filesystem::remove(files.dir / "Hints" / "Items.ini");
    EXPECT_FALSE(items.Load(Hints(), rooms));
    EXPECT_TRUE(items.GetItems().empty());
}

// With the map read, a target whose room the map has no section for (no hint
// leads there) is logged at its "Location" line, once per room it names.
TEST_F(CHintItemsTest, ATargetInARoomTheMapLacksIsLoggedAtItsLocation)
{
    UseRooms({"Hall", "Cellar", "Loft"});
    // The map has sections for Hall and Cellar only, so Loft has none.
    WriteHint("Map.ini", "[Hall]\nCellar=trapdoor\n[Cellar]\nHall=trapdoor\n");
    CHintMap map;
    ASSERT_TRUE(map.Load(Hints(), rooms));
    WriteHint("Items.ini", "[crowbar]\nLocation=Cellar\n\n[crate]\nDepends=crowbar\nLocation=Loft, Hall\n[lamp]\n"
                           "CloseByClick=1\n");
    // Drops what loading the map logged, so only the item messages are counted.
    log.Clear();
    std::set<std::string> named;
    ASSERT_TRUE(items.Load(Hints(), rooms, &map, &named));
    EXPECT_EQ(Item("crate").locations, (Names{"Loft", "Hall"}));
    EXPECT_EQ(named, std::set<std::string>{"Loft"});
    EXPECT_EQ(CountLines("CHintItems::Load(). Room without map: Loft (testdir:Hints/Items.ini:6: target [crate] lies "
                         "in a room that has no section in \"Map.ini\", so no hint leads there)"),
              1u);
    // A section without "Location" names the section's line where it has to.
    EXPECT_EQ(CountLines("Cannot find key \"Location\" in section [lamp] !"), 1u);
    EXPECT_EQ(log.Lines().size(), 2u);

    // Without the map nothing is said of it.
    log.Clear();
    ASSERT_TRUE(items.Load(Hints(), rooms));
    // Without the map, only the lamp's missing Location is logged.
    EXPECT_EQ(log.Lines().size(), 1u);
}
