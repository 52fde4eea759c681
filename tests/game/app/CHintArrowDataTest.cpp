/*
 * Checks how CHintArrowData reads "Arrows.ini". Each section must name a room exactly as the
 * fixture's room list spells it. Each key is a port whose value gives an angle, plus an offset
 * when it has exactly three tokens. Find looks an entry up by room and port. Every test sets the
 * room list with UseRooms, writes the file through LoadArrows, then inspects Find, GetRooms and
 * the fixture's log; because Load empties what an earlier load kept, each case in a loop sees only
 * its own file.
 */
#include "game/app/CHintArrowData.h"

#include "tests/game/app/HintFilesFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

class CHintArrowDataTest : public vorn::test::HintFilesFixture
{
protected:
    // Writes the text as the hint file and requires Load to succeed; a failed ASSERT_TRUE here
    // ends only this helper, so the calling test goes on with whatever the object holds.
    void LoadArrows(const std::string& text)
    {
        WriteHint("Arrows.ini", text);
        ASSERT_TRUE(arrows.Load(Hints(), rooms));
    }

    CHintArrowData arrows;
};

} // namespace

TEST_F(CHintArrowDataTest, ValuesGiveAnAngleAndAnOffsetOnlyFromThreeTokens)
{
    UseRooms({"Hall"});
    struct Case
    {
        const char* value;
        float angle;
        float x;
        float y;
    };
    // Tokens split at commas or blanks ("45,10 -20"). Any count but three leaves the offset at
    // zero ("1, 2, 3, 4"). A token is read from its leading number, so "12.5deg" gives 12.5 and
    // "y" gives 0. NaN, infinities and values past float range such as 1e40 become 0, 1e-50 is
    // expected as 0, and values near the float limits pass unchanged.
    const Case cases[] = {
        {"45, 10", 45, 0, 0},
        {"45, 10, -20", 45, 10, -20},
        {"45,10 -20", 45, 10, -20},
        {"", 0, 0, 0},
        {"-90.5", -90.5f, 0, 0},
        {"1, 2, 3, 4", 1, 0, 0},
        {"12.5deg, 3x, y", 12.5f, 3, 0},
        {"abc", 0, 0, 0},
        // Nothing that is not a finite float reaches the arrow.
        {"nan, inf, -1e40", 0, 0, 0},
        {"1e40, NAN, 5", 0, 0, 5},
        {"3.4e38, -3.4e38, 1e-50", 3.4e38f, -3.4e38f, 0},
    };
    for (const Case& c : cases)
    {
        // Door is the port key; streaming c.value after each check names the failing case.
        LoadArrows(std::string("[Hall]\nDoor=") + c.value + "\n");
        const ArrowData* data = arrows.Find("Hall", "Door");
        ASSERT_NE(data, nullptr) << c.value;
        EXPECT_EQ(data->port, "Door");
        EXPECT_FLOAT_EQ(data->angle, c.angle) << c.value;
        EXPECT_FLOAT_EQ(data->offset.x, c.x) << c.value;
        EXPECT_FLOAT_EQ(data->offset.y, c.y) << c.value;
    }
}

// Sections are matched against the room list case-sensitively: "[hall]" and the unlisted "[Attic]"
// are each logged once and dropped, so only Cellar reaches GetRooms, and port lookups are
// case-sensitive too.
TEST_F(CHintArrowDataTest, RoomsMustBeListedExactly)
{
    UseRooms({"Hall", "Cellar"});
    LoadArrows("[hall]\nDoor=10\n[Cellar]\nCloseup=90\n[Attic]\nHatch=5\n");
    EXPECT_EQ(CountLines("CHintSystem::LoadArrowData(). Room not find: hall"), 1u);
    EXPECT_EQ(CountLines("CHintSystem::LoadArrowData(). Room not find: Attic"), 1u);
    EXPECT_EQ(arrows.Find("Hall", "Door"), nullptr);
    EXPECT_EQ(arrows.Find("hall", "Door"), nullptr);
    ASSERT_NE(arrows.Find("Cellar", "Closeup"), nullptr);
    EXPECT_EQ(arrows.Find("Cellar", "Closeup")->angle, 90.0f);
    EXPECT_EQ(arrows.Find("Cellar", "closeup"), nullptr);
    EXPECT_EQ(arrows.GetRooms().size(), 1u);
}

TEST_F(CHintArrowDataTest, TheFirstEntryOfAPortStaysAndRepeatsAreLogged)
{
    UseRooms({"Hall"});
    // Door appears three times: Door=30 in the same section and Door=40 in the repeated [Hall] are
    // both logged, angle 10 stays, and the repeated section appends Well after Gate.
    LoadArrows("[Hall]\nDoor=10\nGate=20\nDoor=30\n[Hall]\nDoor=40\nWell=50\n");
    EXPECT_EQ(CountLines("CHintSystem::LoadArrowData(). Data exist in room: Hall -> Door"), 2u);
    EXPECT_EQ(arrows.Find("Hall", "Door")->angle, 10.0f);
    std::vector<std::string> ports;
    for (const ArrowData& entry : arrows.GetRooms().at("Hall"))
        ports.push_back(entry.port);
    EXPECT_EQ(ports, (std::vector<std::string>{"Door", "Gate", "Well"}));
}

TEST_F(CHintArrowDataTest, LoadingEmptiesTheDataAndAMissingFileAnswersFalse)
{
    UseRooms({"Hall"});
    LoadArrows("[Hall]\nDoor=10\n");
    // The second load replaces the first, so Door from the earlier file must be gone.
    LoadArrows("[Hall]\nGate=10\n");
    EXPECT_EQ(arrows.Find("Hall", "Door"), nullptr);
    std::filesystem::remove(files.dir / "Hints" / "Arrows.ini");
    // With the file removed, Load answers false and leaves no rooms at all, not even the Gate
    // entry read before.
    EXPECT_FALSE(arrows.Load(Hints(), rooms));
    EXPECT_TRUE(arrows.GetRooms().empty());
    EXPECT_EQ(arrows.Find("Hall", "Gate"), nullptr);
}

// A copy answers from its own entries, also once the original has read
// another file or is gone; an assigned copy drops what it held.
TEST_F(CHintArrowDataTest, CopiesFindTheirOwnEntries)
{
    UseRooms({"Hall", "Yard"});
    LoadArrows("[Hall]\nDoor=10\n[Yard]\nGate=20\nWell=30\n");
    // The original lives on the heap so that reset below destroys it while copy and assigned still
    // exist.
    auto original = std::make_unique<CHintArrowData>(arrows);
    const CHintArrowData copy(*original);
    CHintArrowData assigned;
    // Reloading gives arrows a Stair entry that neither copy may see; assigned first takes that
    // state and is then overwritten from original.
    LoadArrows("[Hall]\nStair=40\n");
    assigned = arrows;
    assigned = *original;
    original.reset();
    for (const CHintArrowData* data : {&copy, static_cast<const CHintArrowData*>(&assigned)})
    {
        ASSERT_NE(data->Find("Yard", "Well"), nullptr);
        // The pointer Find returns must lie inside the object's own vector, Well being the second
        // entry of Yard.
        EXPECT_EQ(data->Find("Yard", "Well"), &data->GetRooms().at("Yard")[1]);
        EXPECT_EQ(data->Find("Hall", "Door")->angle, 10.0f);
        EXPECT_EQ(data->Find("Hall", "Stair"), nullptr);
    }
    // The source keeps its own later Stair entry.
    EXPECT_NE(arrows.Find("Hall", "Stair"), nullptr);
}

// The lines that name where an entry stands are those of the file as read: a
// signature is warned about once, and CR LF breaks count one line each.
TEST_F(CHintArrowDataTest, EntryLinesOfASignedFileWithCrLfAndOneWarning)
{
    UseRooms({"Hall"});
    // A UTF-8 signature and CR LF breaks; lines count from the signature's line: 1 [Hall], 2 Door,
    // 3 blank, 4 [Hall] again, 5 Well.
    LoadArrows("\xEF\xBB\xBF[Hall]\r\nDoor=10\r\n\r\n[Hall]\r\nWell=50\r\n");
    size_t warnings = 0;
    for (const std::wstring& line : log.Lines())
        warnings += line.find(L"detected UTF signature") != std::wstring::npos ? 1 : 0;
    EXPECT_EQ(warnings, 1u);
    EXPECT_EQ(arrows.Find("Hall", "Door")->line, 2);
    EXPECT_EQ(arrows.Find("Hall", "Well")->line, 5);
}

TEST_F(CHintArrowDataTest, EachEntryKnowsItsLineInTheFile)
{
    UseRooms({"Hall", "Cellar"});
    // Comments, empty lines, a key before any section, a line without '=' and
    // a skipped room all count as lines.
    LoadArrows("Stray=1\r\n; note\r\n\r\n[Attic]\r\nDoor=1\r\n[Hall]\r\nDoor=10\r\nno equals\r\n"
               "/ slash\r\nWindow=20\r\nDoor=30\r\n[Cellar]\r\n\r\nStairs=5\r\n");
    struct Case
    {
        const char* room;
        const char* port;
        int line;
    };
    const Case cases[] = {{"Hall", "Door", 7}, {"Hall", "Window", 10}, {"Cellar", "Stairs", 14}};
    for (const Case& c : cases)
    {
        const ArrowData* data = arrows.Find(c.room, c.port);
        ASSERT_NE(data, nullptr) << c.room << " " << c.port;
        EXPECT_EQ(data->line, c.line) << c.room << " " << c.port;
    }
}
