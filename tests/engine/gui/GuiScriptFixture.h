#pragma once

#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/gui/GuiFixture.h"

#include <string>

namespace vorn::test
{

// The GUI fixture with a file system for GUI scripts and the resources they name.
class GuiScriptTest : public GuiTest
{
protected:
    GUI::Widget* root() { return gui->GetRoot(); }

    // Reads text as a GUI script. Windows start hidden; show shows them.
    void Load(const std::string& text, bool show = true)
    {
        fs.dir.Write("test.gui", text);
        gui->Parse(fs.Path(L"test.gui"));
        if (show)
            for (GUI::Widget* w : root()->GetChildren())
                w->SetVisible(true);
    }

    template <class T>
    T* Find(const std::string& name)
    {
        T* const w = dynamic_cast<T*>(root()->FindChild(name, true));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // A left click through the Click event.
    static void Click(GUI::Widget* w)
    {
        GUI::MouseEventArgs args(w);
        args.button = GUI::MOUSE_LEFT;
        w->LaunchEvent("Click", args);
    }

    TestFileSystem fs;
};

} // namespace vorn::test
