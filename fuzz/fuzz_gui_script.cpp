// GUI scripts of arbitrary bytes through the sectioned reader into the GUI
// server: no crash, no hang, and afterwards no section is left open, every
// top-level window is hidden and each widget is its parent's child.
#include "engine/core/fs/AnsiFile.h"
#include "engine/gui/GuiClasses.h"
#include "engine/gui/Server.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

using vorn::GUI::Widget;

class FuzzServer : public vorn::GUI::Server
{
public:
    void Run(const vorn::aFileSystem::AnsiFile::LineList& lines)
    {
        const vorn::aFileSystem::aPath path(L"gui:fuzz.gui");
        OnScriptStart(path);
        ParseLines(lines, path, true);
        OnScriptFinish(path);
    }
};

size_t Check(const Widget& widget, size_t depth)
{
    if (depth > 1024)
        std::abort();
    if (widget.GetChildren().size() != widget.GetRenderOrder().size())
        std::abort();
    size_t count = 1;
    for (const Widget* child : widget.GetChildren())
    {
        if (child->GetParent() != &widget)
            std::abort();
        count += Check(*child, depth + 1);
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (vorn::RegisterGuiClasses(), true);
    (void)registered;

    vorn::aFileSystem::AnsiFile lines;
    lines.AddText(std::string(reinterpret_cast<const char*>(data), size), false);

    FuzzServer server;
    server.Run(lines.GetLines());
    // A second script over the styles and templates of the first.
    server.Run(lines.GetLines());

    const Widget& root = *server.GetRoot();
    for (const Widget* window : root.GetChildren())
        if (window->IsVisible(true))
            std::abort();
    Check(root, 0);

    // Every widget survives being cloned from its property texts.
    if (!root.GetChildren().empty())
        delete server.CloneWidget(root.GetChildren().front(), "copy", false);
    server.Update(0.02f);
    return 0;
}
