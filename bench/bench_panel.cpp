// The game panel's frame with its task list of 20 rows and its strip of 50
// cells: the panel's update and the GUI's drawing of the panel window, once in
// each central mode, against the baselines of drawing directly in a frame the
// same 20 laid-out texts, and the same icons at their scales with the same
// counters. Each panel benchmark reports its time over its baseline's as
// "ratio"; the goal is 1.5. Both are timed in processor time over runs of
// frames, the baseline beside the panel in each iteration.
#include "bench/BenchScreen.h"
#include "bench/BenchTiming.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/aInputServer.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/aTextBlock.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CGameSettings.h"
#include "game/ui/CInventoryStrip.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "quest/objects/CGameTask.h"
#include "quest/objects/CInventory.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CVizObject.h"
#include "quest/script/CDialogManager.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/FontFixture.h"
#include "tests/engine/graphics/HeadlessMachine.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/support/ClassesUpToGame.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace vorn;

namespace
{

constexpr int kRows = 20;
constexpr int kCells = 50;
constexpr int kIconSide = 48;
constexpr float kStep = 1.0f / 60;

const char* const kGui = "window GamePanel\n{\n  AreaRect 0 568 1024 200\n"
                         "  widget Panel_CENTER\n  {\n    AreaRect 100 0 824 200\n"
                         "    statictext ItemsTask\n    {\n      AreaRect 10 10 804 180\n      Font fix\n"
                         "      TextNormalColor FFFFFFFF\n      TextDisabledColor FF808080\n    }\n"
                         "    widget Inventory\n    {\n      AreaRect 10 10 804 64\n    }\n  }\n}\n";

// The caption font "system": white digit boxes for the counters.
const char* const kCounterFont = "[General]\r\nTexture=art\\system.png\r\nCharSpacing=1\r\n[Charlist]\r\n"
                                 "30=0 0 6 10 0 0\r\n31=0 0 6 10 0 0\r\n32=0 0 6 10 0 0\r\n33=0 0 6 10 0 0\r\n"
                                 "34=0 0 6 10 0 0\r\n35=0 0 6 10 0 0\r\n36=0 0 6 10 0 0\r\n37=0 0 6 10 0 0\r\n"
                                 "38=0 0 6 10 0 0\r\n39=0 0 6 10 0 0\r\n";

struct Fixture : bench::BenchScreen
{
    Fixture() : BenchScreen(test::RegisterClassesUpToGame)
    {
        AddFixFont();
        files.dir.Write("res/system.font", kCounterFont);
        files.dir.Write("res/system.png", test::MakePng(8, 16, std::vector<uint32_t>(8 * 16, 0xFFFFFFFFu)));
        if (!resources.AddOneResourceToTask<aFont>(test::TestFileSystem::Path(L"res"), "system.font", "",
                                                   nullptr, nullptr, true, true))
            std::abort();
        resources.LoadTasks(LOAD_MODE_AT_ONCE);
        settings.GamePanel.CP_IdleTimeForHide = 1e9f;
        files.dir.Write("panel.gui", kGui);
        ui = std::make_unique<qe::CDialogManager>();
        ui->LoadAndCreateDialogs("testdir:panel.gui");
        panel = dynamic_cast<CGamePanel*>(ui->GetDialog("GamePanel"));
        if (panel == nullptr)
            std::abort();
        panel->Show();
        FillInventory();
        panel->SetChapter(nullptr, &inventory);
        panel->SetPanelModes(CGamePanel::CM_Tasks, CGamePanel::BM_Closed, CGamePanel::CL_Open);
        CRoomTaskPanel& list = panel->GetTaskList();
        std::vector<std::shared_ptr<CTaskItem>> rows;
        for (int i = 0; i < kRows; ++i)
        {
            const std::string name = "task" + std::to_string(i);
            resources.AddResource(name, "", std::make_shared<aStringResource>(L"AB BA AAB ABBA"));
            tasks.push_back(std::make_unique<qe::CGameTask>(name, ""));
            rows.push_back(list.MakeRow(*tasks.back()));
        }
        list.SetRows(rows);
        list.Layout();
        if (list.GetRowCount() != kRows)
            std::abort();
        // The same texts, laid out alike, for the baseline.
        for (uint32_t i = 0; i < list.GetRowCount(); ++i)
        {
            auto block = std::make_unique<aTextBlock>(list.GetRow(i)->GetText());
            block->Update(&list.GetBox().GetTextStyle());
            const Rect rect = list.GetRow(i)->GetRect();
            places.emplace_back(float(rect.x), float(rect.y));
            blocks.push_back(std::move(block));
        }
        PlaceIcons();
    }

    // Fifty hidden-object items of a 48 x 48 picture, every fifth cell holding three of its item.
    void FillInventory()
    {
        aImage image;
        image.Create(kIconSide, kIconSide);
        ImageLockInfo info;
        if (!image.Lock(info, nullptr, false))
            std::abort();
        for (int y = 0; y < kIconSide; ++y)
            for (int x = 0; x < kIconSide; ++x)
                info.pixels[y * info.pitch + x] = 0xFF000000u | uint32_t(x * 5) << 16 | uint32_t(y * 5);
        image.Unlock();
        resources.AddResource("icon", "Bench", std::make_shared<Sprite>(image, Rect(0, 0, kIconSide, kIconSide)));
        std::string text;
        std::string ispy;
        for (int i = 0; i < kCells; ++i)
        {
            text += "[cell" + std::to_string(i) + "]\nClass=sprite\nImage=icon\nPosition=0 0\n";
            ispy += "[cell" + std::to_string(i) + "]\nIsISpyItem=1\n";
        }
        aFileSystem::aOptionsFile objects;
        objects.Parse(text);
        aFileSystem::aOptionsFile itemsIni;
        itemsIni.Parse(ispy);
        items.CreateItems("Bench", nullptr, &objects, &itemsIni);
        for (int i = 0; i < kCells; ++i)
        {
            const qe::CInventoryItem carried(items.GetItem("cell" + std::to_string(i), false));
            for (int k = 0; k < (i % 5 == 0 ? 3 : 1); ++k)
                inventory.AddItem(&carried);
        }
        if (inventory.GetCellCount() != kCells)
            std::abort();
    }

    // Where the strip draws the icons it shows (those over its window) and their counters.
    void PlaceIcons()
    {
        const CInventoryStrip* const strip = CInventoryStrip::Of(panel);
        counterFont = resources.GetFont("system", "", false);
        if (strip == nullptr || counterFont == nullptr)
            std::abort();
        int32_t x0 = 0, y0 = 0, w = 0, h = 0;
        strip->GetStripScreenRect(x0, y0, w, h);
        const int32_t cell = strip->GetCellSize();
        for (int i = 0; i < kCells; ++i)
        {
            qe::CInventoryItem* const item = inventory.GetFirstItemFromCell(i);
            const float k = strip->GetItemIconScale(kIconSide, kIconSide);
            const aVector2 c(float(x0) + cell / 2.0f + float(i * (cell + 4)), float(y0) + cell / 2.0f);
            const float left = std::floor(c.x - kIconSide * k / 2.0f + 0.5f);
            if (left >= float(x0 + w))
                break;
            icons.push_back({item, aVector2(left, std::floor(c.y - kIconSide * k / 2.0f + 0.5f)), aVector2(k, k),
                             CInventoryStrip::CounterText(inventory, i), aVector2()});
            const aVector2 size = counterFont->GetTextSize(icons.back().counter);
            icons.back().counterAt = aVector2(c.x - size.x / 2.0f, float(y0 + cell) - size.y);
        }
    }

    ~Fixture()
    {
        panel->SetChapter(nullptr, nullptr);
        ui.reset();
    }

    CGameSettings settings;
    std::unique_ptr<qe::CDialogManager> ui;
    CGamePanel* panel = nullptr;
    std::vector<std::unique_ptr<qe::CGameTask>> tasks;
    std::vector<std::unique_ptr<aTextBlock>> blocks;
    std::vector<aVector2> places;
    qe::CLogicItemManager items;
    qe::CInventory inventory;
    struct Icon
    {
        qe::CInventoryItem* item;
        aVector2 at;
        aVector2 scale;
        std::wstring counter;
        aVector2 counterAt;
    };
    std::vector<Icon> icons;
    const aFont* counterFont = nullptr;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// Frames drawn in each timed run: one frame's drawing took some 20 us of an
// iteration of 140 us (the scene's start and end, the device log), and the
// clock's own cost and jitter weighed on so short a time.
constexpr int kFramesPerRun = 16;

// kFramesPerRun drawings in one scene, and their processor seconds.
template <class Draw> double DrawRun(Fixture& fixture, const Draw& draw)
{
    fixture.server->beginScene();
    const double seconds = bench::ProcessorSeconds(
        [&]
        {
            for (int frame = 0; frame < kFramesPerRun; ++frame)
                draw();
        });
    fixture.server->endScene();
    fixture.machine->ClearCalls();
    return seconds;
}

// The time of a run of draw alone (an iteration is kFramesPerRun frames).
template <class Draw> void TimeFrames(benchmark::State& state, Fixture& fixture, const Draw& draw)
{
    for (auto _ : state)
        state.SetIterationTime(DrawRun(fixture, draw));
}

void DirectTexts(Fixture& fixture)
{
    for (size_t i = 0; i < fixture.blocks.size(); ++i)
        fixture.blocks[i]->Draw(fixture.places[i]);
}

void DirectStripIcons(Fixture& fixture)
{
    for (const Fixture::Icon& icon : fixture.icons)
    {
        icon.item->Render(1.0f, &icon.at, &icon.scale);
        if (!icon.counter.empty())
            fixture.counterFont->DrawText(icon.counterAt, icon.counter, true, aColor(0xFFFFFFFFu));
    }
}

void BM_DirectTexts(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    TimeFrames(state, fixture, [&] { DirectTexts(fixture); });
}

void ReportRatio(benchmark::State& state, double seconds, double baseline)
{
    if (baseline > 0.0)
    {
        state.counters["ratio"] = seconds / baseline;
        state.counters["goal"] = 1.5;
    }
    else
        state.SkipWithError("the baseline did not run");
}

// The panel's frames in a central mode against the baseline's, run beside
// them in each iteration so that both meet the same load of a shared machine.
template <class Baseline> void PanelFrames(benchmark::State& state, int32_t centralMode, const Baseline& baseline)
{
    Fixture& fixture = GetFixture();
    fixture.panel->SetPanelModes(centralMode, CGamePanel::BM_Closed, CGamePanel::CL_Open);
    double seconds = 0.0;
    double baselineSeconds = 0.0;
    for (auto _ : state)
    {
        const double run = DrawRun(fixture,
                                   [&]
                                   {
                                       fixture.panel->Update(kStep);
                                       fixture.ui->Render();
                                   });
        state.SetIterationTime(run);
        seconds += run;
        baselineSeconds += DrawRun(fixture, [&] { baseline(fixture); });
    }
    ReportRatio(state, seconds, baselineSeconds);
}

void BM_PanelFrame(benchmark::State& state)
{
    PanelFrames(state, CGamePanel::CM_Tasks, DirectTexts);
}

void BM_DirectStripIcons(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    TimeFrames(state, fixture, [&] { DirectStripIcons(fixture); });
}

void BM_PanelStripFrame(benchmark::State& state)
{
    PanelFrames(state, CGamePanel::CM_Inventory, DirectStripIcons);
}

} // namespace

BENCHMARK(BM_DirectTexts)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PanelFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_DirectStripIcons)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PanelStripFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
