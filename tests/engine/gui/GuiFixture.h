#pragma once

#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "tests/support/ClassesUpToGui.h"
#include "engine/gui/Server.h"
#include "engine/gui/Widget.h"
#include "engine/gui/WidgetFactory.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "tests/engine/graphics/FramePlacements.h"
#include "tests/engine/graphics/GraphicsFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace vorn::test
{

// Writes "<widget>.<event>" into a trace each time its event is launched.
class TraceSubscriber : public GUI::Subscriber
{
public:
    TraceSubscriber(std::vector<std::string>& trace, std::string label) : m_trace(trace), m_label(std::move(label)) {}
    bool operator()(const GUI::EventArgs&) const override
    {
        m_trace.push_back(m_label);
        return false;
    }

private:
    std::vector<std::string>& m_trace;
    std::string m_label;
};

// A stand-in for the widget kinds that take the keyboard focus (edit boxes).
class FocusProbe : public GUI::Widget
{
public:
    using Widget::Widget;
    static Widget* CreateWidget(const std::string& name) { return new FocusProbe(name); }
    const char* GetTypeName() const override { return "FocusProbe"; }
    bool IsKindOf(const std::string& name) const override { return name == "FocusProbe"; }
    bool CanFocus() const override { return true; }
};

// The GUI server over a graphics server on the recording device, a resource
// manager and an input server fed by scripted headless frames.
class GuiTest : public GraphicsTest
{
protected:
    using Frame = platform::HeadlessInputSystem::Frame;

    GuiTest()
    {
        Make();
        platform::SetInputSystem(&devices);
        input = std::make_unique<aInputServer>([] { return Placed(0, 0, 1024, 768); });
        test::RegisterClassesUpToGui();
        GUI::WidgetFactory::GetInstance().Register("focusprobe", &FocusProbe::CreateWidget);
        gui = std::make_unique<GUI::Server>();
    }

    ~GuiTest() override
    {
        gui.reset();
        input.reset();
        platform::SetInputSystem(nullptr);
    }

    // A widget made and attached the way a script does it.
    GUI::Widget* Add(GUI::Widget* parent, const std::string& cls, const std::string& name,
                     std::initializer_list<std::pair<const char*, const char*>> properties = {})
    {
        GUI::Widget* const w = GUI::WidgetFactory::GetInstance().NewWidget(cls, name);
        parent->AddChild(w);
        w->BeginFillProperties();
        for (const auto& [key, value] : properties)
            w->Set(key, value);
        w->EndFillProperties();
        w->Initialize();
        return w;
    }

    void Watch(GUI::Widget* w, std::initializer_list<const char*> events)
    {
        for (const char* e : events)
            w->SubscribeEvent(e, new TraceSubscriber(trace, w->GetName() + "." + e));
    }

    // One frame: the input state, the input server, then the GUI.
    void Step(const Frame& frame, float dt = 0.02f)
    {
        devices.Push(frame);
        input->Update();
        gui->Update(dt);
    }
    static Frame At(int32_t x, int32_t y, bool left = false, bool right = false,
                    std::initializer_list<uint8_t> keys = {})
    {
        Frame f;
        f.moveCursor = true;
        f.cursorX = x;
        f.cursorY = y;
        f.buttons[0] = left;
        f.buttons[1] = right;
        f.keys = keys;
        return f;
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(trace);
        return out;
    }

    aResManager resources;
    platform::HeadlessInputSystem devices;
    std::unique_ptr<aInputServer> input;
    std::unique_ptr<GUI::Server> gui;
    std::vector<std::string> trace;
};

} // namespace vorn::test
