// Costs that must grow linearly with the data: N and 2N of one kind, timed in
// the same run, and "growth" the time at 2N over the time at N (goal at most
// 2.5, where time square to the size would give 4):
// - labels: N static texts made under one window attached to the GUI root, as
//   a GUI file of N labels makes them (each looks for its automatic bars);
// - same-name labels: N windows, each with a text of one name and its bar beside
//   it, made first and then set up, as a GUI file's are: each text finds every
//   other window's bar of its name still free and takes the first in tree order;
// - children: a window of N children destroyed;
// - name: a folder name of N components made a real name (past the longest
//   name the system opens, as a hostile file may give it).
// The time is the process's processor time, which the neighbours on a shared
// machine do not add to.
#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSysWin32Plugin.h"
#include "engine/gui/GuiClasses.h"
#include "engine/gui/Server.h"
#include "engine/gui/Widget.h"
#include "engine/gui/WidgetFactory.h"

#include "bench/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace vorn;

namespace
{

struct Setup
{
    Setup()
    {
        RegisterCoreClasses();
        RegisterGuiClasses();
        core = std::make_unique<aFileSystem::aFSCore>();
        if (!core->RegisterPlugins())
            std::abort();
        gui = std::make_unique<GUI::Server>();
    }
    std::unique_ptr<aFileSystem::aFSCore> core;
    std::unique_ptr<GUI::Server> gui;
};

Setup& GetSetup()
{
    static Setup setup;
    return setup;
}

GUI::Widget* Make(GUI::Widget* parent, const char* cls, const std::string& name)
{
    GUI::Widget* const w = GUI::WidgetFactory::GetInstance().NewWidget(cls, name);
    parent->AddChild(w);
    w->BeginFillProperties();
    w->EndFillProperties();
    w->Initialize();
    return w;
}

void BM_Labels(benchmark::State& state)
{
    Setup& setup = GetSetup();
    const int64_t count = state.range(0);
    double seconds = 0.0;
    for (auto _ : state)
    {
        GUI::Widget* const window = Make(setup.gui->GetRoot(), "Widget", "Labels");
        seconds += bench::ProcessorTimeIteration(state, [&] {
            for (int64_t i = 0; i < count; ++i)
                Make(window, "StaticText", "label" + std::to_string(i));
        });
        delete window;
    }
    bench::ReportGrowth(state, "labels", seconds);
}

void BM_SameNameLabels(benchmark::State& state)
{
    Setup& setup = GetSetup();
    const int64_t count = state.range(0);
    double seconds = 0.0;
    for (auto _ : state)
    {
        GUI::Widget* const window = Make(setup.gui->GetRoot(), "Widget", "Windows");
        std::vector<GUI::Widget*> texts;
        for (int64_t i = 0; i < count; ++i)
        {
            GUI::Widget* const inner = Make(window, "Widget", "W" + std::to_string(i));
            GUI::Widget* const text = GUI::WidgetFactory::GetInstance().NewWidget("StaticText", "Info");
            inner->AddChild(text);
            inner->AddChild(GUI::WidgetFactory::GetInstance().NewWidget("Scrollbar", "Info_auto_vscroll"));
            texts.push_back(text);
        }
        seconds += bench::ProcessorTimeIteration(state, [&] {
            for (GUI::Widget* const text : texts)
                text->Initialize();
        });
        delete window;
    }
    bench::ReportGrowth(state, "same-name labels", seconds);
}

void BM_Children(benchmark::State& state)
{
    Setup& setup = GetSetup();
    const int64_t count = state.range(0);
    double seconds = 0.0;
    for (auto _ : state)
    {
        GUI::Widget* const window = Make(setup.gui->GetRoot(), "Widget", "Children");
        for (int64_t i = 0; i < count; ++i)
            Make(window, "Widget", "child" + std::to_string(i));
        seconds += bench::ProcessorTimeIteration(state, [&] { delete window; });
    }
    bench::ReportGrowth(state, "children", seconds);
}

void BM_RealName(benchmark::State& state)
{
    GetSetup();
    std::wstring name = L"/no such folder";
    for (int64_t i = 0; i < state.range(0); ++i)
        name += L"/a";
    double seconds = 0.0;
    size_t length = 0;
    for (auto _ : state)
        seconds += bench::ProcessorTimeIteration(state, [&] { length = aFileSystem::aFileSysWin32Plugin::ToRealName(name).size(); });
    if (length != name.size())
        state.SkipWithError("the name did not come back whole");
    bench::ReportGrowth(state, "name", seconds);
}

} // namespace

BENCHMARK(BM_Labels)->Arg(5000)->Arg(10000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameNameLabels)->Arg(5000)->Arg(10000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Children)->Arg(40000)->Arg(80000)->Arg(160000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealName)->Arg(125000)->Arg(250000)->Arg(500000)->UseManualTime()->Unit(benchmark::kMillisecond);
