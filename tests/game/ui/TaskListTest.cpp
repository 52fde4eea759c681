/*
 * Tests the room's task list: rows made from game tasks, their text looked up in the room's string
 * group by task id and count left, their widths and shrinking, their completed states and the
 * area's expansion. The fixture loads the panel and binds a fresh list to its "ItemsTask" widget
 * in List, which must run before Add or ClearRows. Add keeps its own vector of rows and hands the
 * whole vector to the list after each append, so ClearRows has to empty both together. CountingRow
 * counts wording layouts, so the tests can check that a count change costs the same whatever the
 * size of the string table. The last test goes through the full panel's ShowTask path instead of
 * the fixture's list.
 */
#include "tests/game/ui/CGamePanelFixture.h"

#include "engine/gui/StaticText.h"
#include "quest/objects/CGameTask.h"
#include "quest/objects/CTaskManager.h"
#include "tests/support/LogCapture.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using panel_test::PanelTest;

namespace
{

// The task list on the panel's "ItemsTask" (560 x 120 at (220, 630), font
// "fix"), with the room's strings.
class TaskListTest : public PanelTest
{
protected:
    // Each call loads the panel again and replaces the previous list, so rows are only meaningful
    // against the list made last.
    CRoomTaskPanel& List(const TaskPanelSettings& rows)
    {
        LoadPanel();
        list = std::make_unique<CRoomTaskPanel>();
        list->Init(panel->GetPanelWidget("ItemsTask"), rows);
        // Lookups go into the qe::test::kRoom group, whose misses are logged under the "Hall:"
        // prefix, as the first test shows.
        list->SetStringGroup(qe::test::kRoom);
        return *list;
    }

    // Returns the unrounded width in the "fix" font; tests take its ceil to compare it with
    // integer row widths.
    float Width(const std::wstring& text) { return resources.GetFont("fix", "", false)->GetTextSize(text).x; }

    static std::string Text(const CTaskItem& row)
    {
        // Narrows each wide character to a char, which holds because every expected text here is
        // ASCII.
        return std::string(row.GetText().begin(), row.GetText().end());
    }

    // A row for the task after the others, as the game panel adds one.
    CTaskItem& Add(const qe::CGameTask& task)
    {
        // The list gets every row again in insertion order, and the returned reference stays valid
        // while rows holds its shared_ptr, that is until ClearRows.
        rows.push_back(list->MakeRow(task));
        list->SetRows(rows);
        return *rows.back();
    }

    void ClearRows()
    {
        // Both are emptied so the next Add becomes row 0 in the list and in the vector alike.
        rows.clear();
        list->Clear();
    }

    std::unique_ptr<CRoomTaskPanel> list;
    std::vector<std::shared_ptr<CTaskItem>> rows;
};

} // namespace

// Total 0 looks the id up as it is; otherwise the lookup is name_<total minus found>, held to at
// least 1, and a missing or empty string shows "@" plus the key looked up.
TEST_F(TaskListTest, RowTextFollowsTheCountLeftAndFallsBackToTheId)
{
    AddText("lamp", L"AB");
    AddText("coin_5", L"AAAAA");
    AddText("coin_3", L"AAA");
    AddText("coin_1", L"A");
    AddText("vase_1", L"");
    CRoomTaskPanel& shown = List(TaskPanelSettings());
    vorn::test::LogCapture log;
    struct Case
    {
        const char* name;
        uint16_t total, found;
        const char* text;
    };
    // Traces: coin 5 with 2 found leaves 3, giving coin_3 "AAA"; 1 found leaves 4, which has no
    // string, giving "@coin_4"; 9 found is held to coin_1, giving "A".
    const Case cases[] = {
        {"lamp", 0, 0, "AB"},      {"key", 0, 0, "@key"},     {"coin", 5, 0, "AAAAA"},
        {"coin", 5, 1, "@coin_4"}, {"coin", 5, 2, "AAA"},     {"coin", 5, 5, "A"},
        {"coin", 5, 9, "A"},       {"vase", 1, 0, "@vase_1"}, // an empty string counts as missing
    };
    for (const Case& c : cases)
    {
        qe::CGameTask task(c.name, "", c.total);
        for (uint16_t n = 0; n < c.found; ++n)
            task.IncCounter();
        // Cleared each case so GetRow(0) is this case's row.
        ClearRows();
        Add(task);
        ASSERT_EQ(shown.GetRowCount(), 1u);
        EXPECT_EQ(Text(*shown.GetRow(0)), c.text) << c.name << " " << c.found;
    }
    // Each id shown in its place is logged, once however often its row is made.
    ClearRows();
    // The "key" row is made again, but its miss must not be logged a second time.
    Add(qe::CGameTask("key", "", 0));
    std::vector<std::wstring> missing;
    for (const std::wstring& line : log.Lines())
        if (line.find(L"GetTextOrId") != std::wstring::npos)
            missing.push_back(line.substr(0, line.find(L" not found!") + 11)); // then the tables looked in
    // One entry per missing key, in the order they were first met.
    EXPECT_EQ(missing, (std::vector<std::wstring>{
                               L"vorn::aResManager::GetTextOrId(). String \"Hall:key\" not found!",
                               L"vorn::aResManager::GetTextOrId(). String \"Hall:coin_4\" not found!",
                               L"vorn::aResManager::GetTextOrId(). String \"Hall:vase_1\" not found!"}));
}

// A group row's fixed width is the ceil of its widest wording among the counts still ahead; here
// all of 5, 3 and 1, so "AAAAA".
TEST_F(TaskListTest, GroupRowIsAsWideAsItsWidestWordingAndNeverNarrows)
{
    AddText("coin_5", L"AAAAA");
    AddText("coin_3", L"AAA");
    AddText("coin_1", L"A");
    List(TaskPanelSettings());
    qe::CGameTask task("coin", "", 5);
    CTaskItem& row = Add(task);
    const int32_t widest = static_cast<int32_t>(std::ceil(Width(L"AAAAA")));
    EXPECT_EQ(row.GetFixedWidth(), widest);
    for (int found = 1; found <= 5; ++found)
    {
        task.IncCounter();
        // The row only sees the new count when OnChangeTask follows IncCounter.
        row.OnChangeTask(task);
        EXPECT_EQ(row.GetWidth(), widest) << found;
    }
    // 5 found of 5 leaves count 1, whose wording is "A", yet the width above stayed at "AAAAA".
    EXPECT_EQ(Text(row), "A");
}

// Only counts from the current count left down to 1 are measured, so coin_6 (above the total) and
// coin_03 never widen the row despite their ten letters.
TEST_F(TaskListTest, GroupRowIsAsWideAsTheWidestWordingOfTheCountsLeft)
{
    AddText("coin_5", L"AAAAA");
    AddText("coin_3", L"AAA");
    AddText("coin_1", L"A");
    AddText("coin_6", L"AAAAAAAAAA");  // past the total
    AddText("coin_03", L"AAAAAAAAAA"); // not a count as the game writes one
    List(TaskPanelSettings());
    const struct
    {
        uint16_t found;
        const wchar_t* widest;
    } cases[] = {{0, L"AAAAA"}, {2, L"AAA"}, {3, L"A"}};
    for (const auto& c : cases)
    {
        qe::CGameTask task("coin", "", 5);
        for (uint16_t n = 0; n < c.found; ++n)
            task.IncCounter();
        ClearRows();
        EXPECT_EQ(Add(task).GetFixedWidth(), static_cast<int32_t>(std::ceil(Width(c.widest)))) << c.found;
    }
}

namespace
{

// A row that counts the wordings it lays out.
class CountingRow : public CTaskItem
{
public:
    using CTaskItem::CTaskItem;
    // Mutable because MeasureWording is const.
    mutable int layouts = 0;

protected:
    // Counts every measurement, then measures as the base row does.
    int32_t MeasureWording(const std::wstring& text) const override
    {
        ++layouts;
        return CTaskItem::MeasureWording(text);
    }
};

} // namespace

// Two tables, of 20 and 400 wordings, each 1 to 7 letters long (count % 7 + 1), so the widest is 7
// letters in both.
TEST_F(TaskListTest, ACountChangeCostsTheSameHoweverManyWordingsTheTaskHas)
{
    // A change once laid out every wording still within reach: a table of
    // thousands of them made each IncCounter cost thousands of layouts.
    CRoomTaskPanel& shown = List(TaskPanelSettings());
    TaskListSettings settings;
    settings.stringGroup = qe::test::kRoom;
    std::vector<int> layouts;
    for (const int wordings : {20, 400})
    {
        const std::string name = "coin" + std::to_string(wordings);
        for (int count = 1; count <= wordings; ++count)
            AddText(name + "_" + std::to_string(count), std::wstring(static_cast<size_t>(count % 7 + 1), L'A'));
        qe::CGameTask task(name, "", static_cast<uint16_t>(wordings));
        // Made directly rather than through the list, with settings carrying only the string
        // group.
        CountingRow row(task, &shown.GetBox().GetTextStyle(), &settings);
        // Captured before any change; the width must not move while the counts advance.
        const int32_t widest = row.GetFixedWidth();
        for (int found = 1; found <= 10; ++found)
        {
            task.IncCounter();
            row.OnChangeTask(task);
        }
        layouts.push_back(row.layouts);
        EXPECT_EQ(row.GetFixedWidth(), widest);
        EXPECT_EQ(widest, static_cast<int32_t>(std::ceil(Width(L"AAAAAAA"))));
        // After 10 finds the count left is wordings - 10: for 20 that is 10, giving 10 % 7 + 1 = 4
        // letters; for 400 it is 390, giving 6.
        EXPECT_EQ(Text(row), std::string(static_cast<size_t>((wordings - 10) % 7 + 1), 'A'));
    }
    // Equal counts show that the layouts done per change do not grow with the table size.
    EXPECT_EQ(layouts[0], layouts[1]) << "layouts over ten changes, by 20 and by 400 wordings";
}

TEST_F(TaskListTest, RowWidensForAWordingTheStringsGainAfterTheRowWasMade)
{
    // A script may queue more of the room's strings while its rows are shown: the
    // next count change lays the row out against the strings as they are then.
    AddText("coin_3", L"A");
    AddText("coin_1", L"A");
    CRoomTaskPanel& shown = List(TaskPanelSettings());
    TaskListSettings settings;
    settings.stringGroup = qe::test::kRoom;
    qe::CGameTask task("coin", "", 3);
    CountingRow row(task, &shown.GetBox().GetTextStyle(), &settings);
    EXPECT_EQ(row.GetFixedWidth(), static_cast<int32_t>(std::ceil(Width(L"A"))));
    // Added after the row was made; 1 found leaves count 2, so the next change picks it up.
    AddText("coin_2", L"AAAAA");
    task.IncCounter();
    row.OnChangeTask(task);
    EXPECT_EQ(Text(row), "AAAAA");
    EXPECT_EQ(row.GetFixedWidth(), static_cast<int32_t>(std::ceil(Width(L"AAAAA"))));
    // Deleted and queued again with other texts: measured again as well.
    dialogResources.DeleteGroup(qe::test::kRoom);
    AddText("coin_1", L"AAAAAAAAA");
    task.IncCounter();
    row.OnChangeTask(task);
    EXPECT_EQ(row.GetFixedWidth(), static_cast<int32_t>(std::ceil(Width(L"AAAAAAAAA"))));
}

// 1999 of 2000 found leaves count 1, so only gem_1 ("AA") is measured, not the eight-letter
// wordings of the other 1999 counts.
TEST_F(TaskListTest, ARowMadeNearlyDoneLaysOutOnlyTheCountsLeft)
{
    // A loaded game makes its rows again: a task with one item left to find lays
    // out that count's wording, not the thousands the table has for its total.
    CRoomTaskPanel& shown = List(TaskPanelSettings());
    TaskListSettings settings;
    settings.stringGroup = qe::test::kRoom;
    constexpr int kTotal = 2000;
    for (int count = 1; count <= kTotal; ++count)
        AddText("gem_" + std::to_string(count), count == 1 ? L"AA" : L"AAAAAAAA");
    qe::CGameTask task("gem", "", kTotal);
    for (int found = 1; found < kTotal; ++found)
        task.IncCounter();
    // Made first for a single task: the constructor's layouts are not counted.
    CountingRow row(qe::CGameTask("lamp", "", 0), &shown.GetBox().GetTextStyle(), &settings);
    // Switching the row to the nearly done task must cost exactly one layout.
    row.OnChangeTask(task);
    EXPECT_EQ(row.layouts, 1);
    EXPECT_EQ(row.GetFixedWidth(), static_cast<int32_t>(std::ceil(Width(L"AA"))));
}

// A minimum width of 150 widens a one-letter row; long text wraps inside the 200 maximum and is
// scaled down toward the 20-pixel height.
TEST_F(TaskListTest, MinAndMaxWidthBoundTheRowAndTallTextShrinks)
{
    TaskPanelSettings settings;
    settings.TaskMinWidth = 150;
    settings.TaskMaxWidth = 200;
    settings.TaskMaxHeight = 20;
    AddText("short", L"A");
    AddText("long", L"AAAA AAAA AAAA AAAA AAAA AAAA AAAA AAAA AAAA AAAA");
    List(settings);
    EXPECT_EQ(Add(qe::CGameTask("short", "")).GetWidth(), 150);
    CTaskItem& tall = Add(qe::CGameTask("long", ""));
    // The text block's box takes the maximum width, which is what forces the wrapping.
    EXPECT_EQ(tall.GetTextBlock().GetBoxWidth(), 200.0f);
    EXPECT_LE(tall.GetWidth(), 200) << "wrapped inside the row";
    EXPECT_GT(tall.GetTextBlock().GetLineCount(), 1u);
    const float scale = tall.GetTextBlock().GetStyle().GetScale();
    EXPECT_LT(scale, 1.0f) << "shrunk to approach the allowed height";
    EXPECT_GT(scale, 0.0f);
}

// A maximum height of 0 can never be met, so shrinking stops at a positive finite scale and logs
// the warning once per task.
TEST_F(TaskListTest, ShrinkingStopsAboveZeroAndNeedsAFontWithAHeight)
{
    // No height allowed at all: every step shrinks, but the scale stays above 0.
    TaskPanelSettings settings;
    settings.TaskMaxWidth = 100;
    settings.TaskMaxHeight = 0;
    AddText("lamp", L"AAAA AAAA AAAA");
    List(settings);
    const float scale = Add(qe::CGameTask("lamp", "")).GetTextBlock().GetStyle().GetScale();
    EXPECT_GT(scale, 0.0f);
    EXPECT_TRUE(std::isfinite(scale));
    EXPECT_EQ(LogCount("CTaskItem::OnChangeTask(). warning, task \"lamp\" not fit in defined area!"), 1);

    // Without a font there is no pixel to shrink by: the text stays as it is.
    vorn::aTextStyle bare;
    TaskListSettings noFont;
    noFont.panel = settings;
    noFont.stringGroup = qe::test::kRoom;
    // A default text style has no font, so the row keeps scale 1 rather than shrinking.
    CTaskItem row(qe::CGameTask("lamp", ""), &bare, &noFont);
    EXPECT_EQ(row.GetTextBlock().GetStyle().GetScale(), 1.0f);
}

TEST_F(TaskListTest, CompletedRowTakesTheDisabledColourAndPlaysItsEffectOnce)
{
    CRoomTaskPanel& shown = List(TaskPanelSettings());
    CTaskItem& lamp = Add(qe::CGameTask("lamp", ""));
    CTaskItem& key = Add(qe::CGameTask("key", ""));
    // Without the effect the row completes at once and takes the grey colour; with it the row
    // waits.
    shown.MarkRowCompleted(lamp, false);
    shown.MarkRowCompleted(key, true);
    EXPECT_EQ(lamp.GetState(), CTaskItem::TI_Completed);
    EXPECT_EQ(lamp.GetTextBlock().GetStyle().GetColor().argb, 0xFF808080u);
    EXPECT_EQ(key.GetState(), CTaskItem::TI_EffectWaiting);
    shown.Layout();
    shown.Update(0.1f);
    // An Update alone does not move a waiting row on; the following Draw starts the effect.
    EXPECT_EQ(key.GetState(), CTaskItem::TI_EffectWaiting) << "only a draw starts it";
    shown.Draw();
    EXPECT_EQ(key.GetState(), CTaskItem::TI_EffectPlaying);
    shown.Update(0.1f);
    // No effect is configured here, so the next Update finishes it.
    EXPECT_EQ(key.GetState(), CTaskItem::TI_Completed) << "without an effect it ends at once";
    // The grey is applied to the row's own style, not to the box's shared text style.
    EXPECT_EQ(shown.GetBox().GetTextStyle().GetColor().argb, 0xFFFFFFFFu)
        << "the other rows keep the normal colour";
}

// 150 rows overflow the 560 x 120 box; with AutoExpandSize the area shifts left by the widget's x
// of 220 so that it starts at the screen's left edge.
TEST_F(TaskListTest, RowsThatDoNotFitExpandTheAreaAcrossTheScreen)
{
    TaskPanelSettings settings;
    settings.AutoExpandSize = true;
    CRoomTaskPanel& shown = List(settings);
    for (int index = 0; index < 150; ++index)
        Add(qe::CGameTask("task" + std::to_string(index), ""));
    shown.Layout();
    EXPECT_EQ(shown.GetAreaOffset().x, -220) << "a wide widget spans the screen's width";
    EXPECT_EQ(shown.GetAreaOffset().y, 0);
}

TEST_F(TaskListTest, ShowTaskDrawsACompletedRowInTheDisabledColour)
{
    ASSERT_NE(LoadPanel(), nullptr);
    Start();
    // The lamp task is already done when the list is shown; the key task is still open.
    ShowLampDoneAndKeyOpen(SharedRoom());
    CRoomTaskPanel& shown = panel->GetTaskList();
    ASSERT_EQ(shown.GetRowCount(), 2u);
    EXPECT_EQ(shown.GetRow(0)->GetId(), "lamp");
    // A row completed before the list was filled skips the effect and is drawn grey at once.
    EXPECT_EQ(shown.GetRow(0)->GetState(), CTaskItem::TI_Completed) << "filled again: no animation";
    const std::set<uint32_t> colours = DrawnColours();
    EXPECT_NE(colours.find(0xFF808080u), colours.end()) << "the completed row";
    EXPECT_NE(colours.find(0xFFFFFFFFu), colours.end()) << "the open row";
}
