// A GUI file of N unnamed windows read a second time with the dialog manager,
// as a script's ui:LoadAndCreateDialogs may, while another file's N windows are
// there too: the second read must cost no more than a linear share of the
// files. (Most of it is making the windows, which go again.) Timed at N and 2N in the same run, "growth"
// the time at 2N over the time at N (goal at most 2.5, where time square to the
// size would give 4). The time is the process's processor time.
#include "bench/BenchScreen.h"
#include "engine/gui/Widget.h"
#include "quest/script/CDialogManager.h"
#include "tests/support/ClassesUpToQuest.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>

using namespace vorn;

namespace
{

std::map<int64_t, double> g_seconds;

void BM_FileReadAgain(benchmark::State& state)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "window\n{\n  AreaRect 0 0 10 10\n}\n";
    double seconds = 0.0;
    for (auto _ : state)
    {
        bench::BenchScreen screen(test::RegisterClassesUpToQuest);
        screen.files.dir.Write("many.gui", text);
        screen.files.dir.Write("other.gui", text);
        auto ui = std::make_unique<qe::CDialogManager>();
        ui->LoadAndCreateDialogs("testdir:other.gui");
        ui->LoadAndCreateDialogs("testdir:many.gui");
        const size_t windows = ui->GetGuiServer().GetRoot()->GetChildren().size();
        const std::clock_t start = std::clock();
        ui->LoadAndCreateDialogs("testdir:many.gui");
        const double taken = double(std::clock() - start) / CLOCKS_PER_SEC;
        state.SetIterationTime(taken);
        seconds += taken;
        if (ui->GetGuiServer().GetRoot()->GetChildren().size() != windows)
            state.SkipWithError("the file read again added windows");
    }
    const double perRun = seconds / double(state.iterations());
    g_seconds[state.range(0)] = perRun;
    const auto half = g_seconds.find(state.range(0) / 2);
    if (half != g_seconds.end() && half->second > 0.0)
    {
        state.counters["growth"] = perRun / half->second;
        state.counters["goal"] = 2.5;
    }
}

} // namespace

BENCHMARK(BM_FileReadAgain)->Arg(16000)->Arg(32000)->Arg(64000)->UseManualTime()->Unit(benchmark::kMillisecond);
