#pragma once

#include "engine/core/aEventReceiver.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "engine/gui/Widget.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "quest/script/CDialogBase.h"
#include "quest/script/CDialogManager.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/FramePlacements.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/support/ClassesUpToQuest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qe::test
{

// Two non-modal windows, the shade and one modal window (drawn last, as the
// game's data has it), with a caption, an info text, buttons and widgets whose
// names the GUI server or the content maker gave.
inline const char* const kDialogsGui = "window GamePanel\n{\n  AreaRect 0 600 1024 168\n"
                                       "  stylebutton Hint\n  {\n    AreaRect 10 10 80 30\n  }\n"
                                       "  statictext Caption\n  {\n    AreaRect 100 10 200 20\n  }\n"
                                       "  widget auto_deco\n  {\n    AreaRect 300 10 20 20\n  }\n"
                                       "  widget Auto_tip\n  {\n    AreaRect 330 10 20 20\n  }\n"
                                       "  widget\n  {\n    AreaRect 360 10 20 20\n  }\n}\n"
                                       "window Journal\n{\n  AreaRect 100 100 400 300\n}\n"
                                       "window ModalDialogsShadow\n{\n  AreaRect 0 0 10 10\n  Modal 1\n  AlwaysOnTop 1\n}\n"
                                       "window HintBox\n{\n  AreaRect 300 200 300 200\n  Modal 1\n  AlwaysOnTop 1\n"
                                       "  widget Frame\n  {\n    statictext InfoText\n    {\n      AreaRect 0 0 100 20\n    }\n  }\n"
                                       "  stylebutton HintOK\n  {\n    AreaRect 10 150 80 30\n  }\n"
                                       "  stylebutton HintMore\n  {\n    AreaRect 100 150 80 30\n  }\n}\n";

// Writes every dialog event as "<window>.<code>" and every manager event as "ui.<code>".
class EventTrace : public vorn::Utils::aEventReceiver
{
public:
    int OnDialog(CDialogBase* dialog, int32_t code, void* data)
    {
        std::string line = dialog->GetName() + "." + std::to_string(code);
        if (code == DE_Click)
            line += ":" + static_cast<vorn::GUI::Widget*>(data)->GetName();
        if (code == DE_UserAction)
            line += ":" + std::to_string(*static_cast<int32_t*>(data));
        if (code == DE_Shown || code == DE_BeforeShow)
            line += dialog->IsShown() ? "+" : "-";
        lines.push_back(line);
        return 0;
    }
    int OnManager(CDialogManager*, int32_t code, void*)
    {
        lines.push_back("ui." + std::to_string(code));
        return 0;
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

    std::vector<std::string> lines;
};

// The dialog manager (with its GUI server) over the recording graphics device,
// a resource manager, scripted input and a file system for GUI files. The trace
// hears every dialog after the manager and the shade.
class DialogTest : public vorn::test::GraphicsTest
{
protected:
    DialogTest()
    {
        Make();
        vorn::platform::SetInputSystem(&devices);
        input = std::make_unique<vorn::aInputServer>([] { return vorn::test::Placed(0, 0, 1024, 768); });
        vorn::test::RegisterClassesUpToQuest();
        ui = std::make_unique<CDialogManager>();
        CDialogManager::Connect(&trace, &EventTrace::OnManager);
    }

    ~DialogTest() override
    {
        ui.reset();
        input.reset();
        vorn::platform::SetInputSystem(nullptr);
    }

    // Loads text as a GUI file; the trace then listens to every dialog.
    void Load(const std::string& text = kDialogsGui, const std::string& file = "dialogs.gui")
    {
        fs.dir.Write(file, text);
        ui->LoadAndCreateDialogs("testdir:" + file);
        if (!tracing)
            CDialogBase::Connect(&trace, &EventTrace::OnDialog);
        tracing = true;
    }

    CDialogBase* Dialog(const std::string& name)
    {
        CDialogBase* const dialog = ui->GetDialog(name);
        EXPECT_NE(dialog, nullptr) << name;
        return dialog;
    }
    vorn::GUI::Widget* Part(const std::string& dialog, const std::string& name)
    {
        return Dialog(dialog)->GetWindow()->FindChild(name, true);
    }

    // A left click through the widget's Click event.
    static void Click(vorn::GUI::Widget* widget)
    {
        vorn::GUI::MouseEventArgs args(widget);
        args.button = vorn::GUI::MOUSE_LEFT;
        widget->LaunchEvent("Click", args);
    }

    // The window names of the shown list, bottom first.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> out;
        for (const CDialogBase* dialog : ui->GetShownList())
            out.push_back(dialog->GetName());
        return out;
    }

    void RenderFrame()
    {
        ASSERT_TRUE(Frame([&] { ui->Render(); }));
    }

    void AddString(const std::string& id, const std::wstring& text)
    {
        resources.AddResource(id, "", std::make_shared<vorn::aStringResource>(text));
    }

    vorn::aResManager resources;
    vorn::platform::HeadlessInputSystem devices;
    std::unique_ptr<vorn::aInputServer> input;
    vorn::test::TestFileSystem fs;
    EventTrace trace;
    std::unique_ptr<CDialogManager> ui;
    bool tracing = false;
};

} // namespace qe::test
