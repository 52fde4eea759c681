// The game panel's frame with its task list of 20 rows: the panel's update and
// the GUI's drawing of the panel window against the baseline of drawing the
// same 20 laid-out texts directly in a frame. The panel's benchmark reports its
// time over the baseline's as "ratio"; the goal is 1.5.
#include "bench/BenchTiming.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/aTextBlock.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CGameSettings.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "quest/objects/CGameTask.h"
#include "quest/script/CDialogManager.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/FontFixture.h"
#include "tests/engine/graphics/HeadlessMachine.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/support/ClassesUpToGame.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace vorn;

namespace
{

constexpr int kRows = 20;
constexpr float kStep = 1.0f / 60;

const char* const kGui = "window GamePanel\n{\n  AreaRect 0 568 1024 200\n"
                         "  widget Panel_CENTER\n  {\n    AreaRect 100 0 824 200\n"
                         "    statictext ItemsTask\n    {\n      AreaRect 10 10 804 180\n      Font fix\n"
                         "      TextNormalColor FFFFFFFF\n      TextDisabledColor FF808080\n    }\n  }\n}\n";

struct Fixture
{
    Fixture() : machine(std::make_shared<platform::gfx::HeadlessGraphics>())
    {
        test::RegisterClassesUpToGame();
        test::InstallHeadlessMachine(machine, windows, cursors);
        server = std::make_unique<aGraphServer>(1024, 768, false, false, true, false, true);
        platform::SetInputSystem(&devices);
        input = std::make_unique<aInputServer>([] { return aFramePlacement::Unscaled(1024, 768); });
        resources.EnableLoadOnMultiThreads(false);
        files.dir.Write("res/fix.font", test::kFixtureFont);
        files.dir.Write("res/fix.png", test::MakePng(32, 16, std::vector<uint32_t>(32 * 16, 0xFF808080u)));
        if (!resources.AddOneResourceToTask<aFont>(test::TestFileSystem::Path(L"res"), "fix.font", "", nullptr,
                                                   nullptr, true, true))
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
        panel->SetPanelModes(CGamePanel::CM_Tasks, CGamePanel::BM_Closed, CGamePanel::CL_Open);
        CRoomTaskPanel& list = panel->GetTaskList();
        for (int i = 0; i < kRows; ++i)
        {
            const std::string name = "task" + std::to_string(i);
            resources.AddResource(name, "", std::make_shared<aStringResource>(L"AB BA AAB ABBA"));
            tasks.push_back(std::make_unique<qe::CGameTask>(name, ""));
            list.AddTask(*tasks.back());
        }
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
    }

    ~Fixture()
    {
        ui.reset();
        input.reset();
        platform::SetInputSystem(nullptr);
    }

    std::shared_ptr<platform::gfx::HeadlessGraphics> machine;
    platform::HeadlessWindowSystem windows;
    platform::HeadlessCursorSystem cursors;
    std::unique_ptr<aGraphServer> server;
    platform::HeadlessInputSystem devices;
    std::unique_ptr<aInputServer> input;
    test::TestFileSystem files;
    aResManager resources;
    CGameSettings settings;
    std::unique_ptr<qe::CDialogManager> ui;
    CGamePanel* panel = nullptr;
    std::vector<std::unique_ptr<qe::CGameTask>> tasks;
    std::vector<std::unique_ptr<aTextBlock>> blocks;
    std::vector<aVector2> places;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

double g_directSeconds = 0.0;

void BM_DirectTexts(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    double seconds = 0.0;
    for (auto _ : state)
    {
        // The frame's present is the same for both and stays out of the time.
        fixture.server->beginScene();
        seconds += bench::TimeIteration(state,
                                        [&]
                                        {
                                            for (size_t i = 0; i < fixture.blocks.size(); ++i)
                                                fixture.blocks[i]->Draw(fixture.places[i]);
                                        });
        fixture.server->endScene();
        fixture.machine->ClearCalls();
    }
    g_directSeconds = seconds / double(state.iterations());
}

void BM_PanelFrame(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    double seconds = 0.0;
    for (auto _ : state)
    {
        fixture.server->beginScene();
        seconds += bench::TimeIteration(state,
                                        [&]
                                        {
                                            fixture.panel->Update(kStep);
                                            fixture.ui->Render();
                                        });
        fixture.server->endScene();
        fixture.machine->ClearCalls();
    }
    if (g_directSeconds > 0.0)
    {
        state.counters["ratio"] = seconds / double(state.iterations()) / g_directSeconds;
        state.counters["goal"] = 1.5;
    }
    else
        state.SkipWithError("the baseline did not run");
}

} // namespace

BENCHMARK(BM_DirectTexts)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PanelFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
