#pragma once

// A memo with both bars over a monospaced font, for the memo's fuzz target and
// its benchmark: printable ASCII 10 wide and 12 high, "W" 150 wide (wider than
// the memo, so it gets a line of its own), and U+0300 of no width (the layout
// drops it). The clipboard is the headless window system's.
#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/GuiClasses.h"
#include "engine/gui/Memo.h"
#include "engine/gui/WidgetFactory.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "platform/window/WindowSystem.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace vorn::rig
{

class MemoRig
{
public:
    MemoRig()
    {
        RegisterCoreClasses();
        RegisterGuiClasses();
        platform::SetWindowSystem(&m_windows);
        m_core = std::make_unique<aFileSystem::aFSCore>();
        const aFileSystem::aPath folder(L"temp:memo_rig");
        if (!m_core->RegisterPlugins() || !aFileSystem::CreateFolder(folder))
            std::abort();
        std::string description = "[General]\nTexture=rig.png\nCharSpacing=0\nLineSpacing=0\n[Charlist]\n";
        for (int code = 0x20; code < 0x7F; ++code)
        {
            char line[32];
            std::snprintf(line, sizeof line, "%X=0 0 %d 12 0 0\n", code, code == 'W' ? 150 : 10);
            description += line;
        }
        description += "300=0 0 0 12 0 0\n";
        const aFileSystem::aPath file(L"temp:memo_rig\\rig.font");
        auto font = std::make_shared<aFont>();
        if (!aFileSystem::SaveFile(file, description.data(), static_cast<uint32_t>(description.size())) ||
            !font->Load(file, "", nullptr, nullptr))
            std::abort();
        m_resources.AddResource("rig", "", font);
    }

    ~MemoRig() { platform::SetWindowSystem(nullptr); }

    // A new memo 100 x 60 with its two bars, under the given extra keys.
    std::unique_ptr<GUI::Memo> Make(const std::initializer_list<std::pair<const char*, std::string>>& keys) const
    {
        auto memo = std::make_unique<GUI::Memo>("Mm");
        PAddBar(*memo, "Mm_auto_vscroll", "90 0 10 60", true);
        PAddBar(*memo, "Mm_auto_hscroll", "0 50 100 10", false);
        memo->BeginFillProperties();
        memo->Set("AreaRect", "10 10 100 60");
        memo->Set("Font", "rig");
        for (const auto& [key, value] : keys)
            memo->Set(key, value);
        memo->EndFillProperties();
        memo->Initialize();
        return memo;
    }

    void SetClipboard(const std::wstring& text) { m_windows.SetClipboardText(text); }

private:
    static void PAddBar(GUI::Memo& memo, const std::string& name, const char* area, bool vertical)
    {
        GUI::Widget* const bar = GUI::WidgetFactory::GetInstance().NewWidget("scrollbar", name);
        GUI::Widget* const thumb = GUI::WidgetFactory::GetInstance().NewWidget("widget", name + "_auto_thumb");
        if (bar == nullptr || thumb == nullptr)
            std::abort();
        memo.AddChild(bar);
        bar->AddChild(thumb);
        thumb->BeginFillProperties();
        thumb->Set("AreaRect", "0 0 10 10");
        thumb->EndFillProperties();
        thumb->Initialize();
        bar->BeginFillProperties();
        bar->Set("AreaRect", area);
        bar->Set("Vertical", vertical ? "1" : "0");
        bar->EndFillProperties();
        bar->Initialize();
    }

    platform::HeadlessWindowSystem m_windows;
    std::unique_ptr<aFileSystem::aFSCore> m_core;
    aResManager m_resources;
};

} // namespace vorn::rig
