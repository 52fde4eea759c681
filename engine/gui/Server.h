#pragma once

#include "engine/core/TextUtils.h"
#include "engine/core/aSingleton.h"
#include "engine/core/fs/aScriptFile.h"
#include "engine/gui/Style.h"
#include "engine/gui/Widget.h"

#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn
{
class aInputServer;
}

namespace vorn::GUI
{

// The GUI's coordinator: reads GUI scripts into widget trees under the root
// "__root__", keeps their styles and templates, turns each frame's input into
// widget events (hover, press, release, clicks, wheel, keys, hotkeys, repeats),
// keeps the keyboard focus, and draws the tree. Main thread only.
class Server : public aSingleton<Server>, public aFileSystem::aScriptFile
{
public:
    enum SectionType : uint32_t
    {
        SECTION_IGNORED = 0,
        SECTION_STYLE = 1,
        SECTION_TEMPLATE = 2,
        SECTION_WIDGET = 3,
    };

    using Template = std::vector<std::pair<std::string, std::string>>;

    Server();
    ~Server() override;

    void Update(float dt);
    void Render();
    // A widget that cannot take focus is refused and the old focus stays.
    void SetFocus(Widget* widget);
    void SetHoverWidget(Widget* widget);
    void ApplyTemplate(const std::string& name, Widget* widget);
    Style* GetStyle(const std::string& name) const;
    // A copy of source and its subtree made from their property texts, each
    // widget charged as one read from a file; null with one line when the
    // memory account refuses any of them.
    Widget* CloneWidget(const Widget* source, const std::string& name, bool attach);
    // What a widget named name is charged with these texts besides its own keys'.
    static uint64_t WidgetBytes(const std::string& name, const Template& texts);
    // How many keys the template named name sets; 0 for none.
    size_t GetTemplateKeyCount(const std::string& name) const;
    // Whether a template of that name is kept: a read that defines it again is ignored.
    bool HasTemplate(const std::string& name) const { return m_templates.count(name) != 0; }
    // Every widget's destructor reports here.
    void WidgetDestroyed(Widget* widget);
    // Shift, ctrl and alt from the keys held, the lock bits from the keyboard.
    int32_t GetModifierFlags() const;

    Widget* GetRoot() const { return m_root.get(); }
    // How many names the files read so far made for their unnamed widgets:
    // those of one read are AutoName(k) for k from its count before to after.
    int32_t GetAutoNameCount() const { return m_autoNameCounter; }
    static std::string AutoName(int32_t index);
    // The most widgets one read (a file with what it includes) makes; the
    // bundled files have a few hundred. Past it the file's further widgets are
    // left out, with one line naming the file.
    static constexpr size_t kMaxWidgetsPerRead = 10000;
    // What a widget holds with its properties and events, an estimate (not
    // measured) kept on the high side, charged against the memory account with
    // its name, key texts and templates' texts; past the account's total the
    // read's further widgets are left out.
    static constexpr uint64_t kWidgetBytes = 8192;
    Widget* GetMouseWidget() const { return m_mouseWidget; }
    Widget* GetFocus() const { return m_focus; }
    // Whether a hotkey took this key in the last Update: code that reads keys
    // itself after the GUI leaves such a key alone (a box closed by Escape does
    // not pass the same Escape to the one under it).
    bool HotkeyTook(int32_t key) const { return key >= 0 && key < 256 && m_hotkeyTook[size_t(key)] != 0; }

    // A key line's value: the tokens after the first joined by single blanks.
    static std::string JoinValueTokens(const TokenList& tokens);

protected:
    void OnScriptStart(const aFileSystem::aPath& path) override;
    bool OnScriptFinish(const aFileSystem::aPath& path) override;
    SectionHandle OnSection(SectionHandle parent, const TokenList& tokens) override;
    void OnSectionEnd(SectionHandle section) override;
    void OnKey(SectionHandle section, const TokenList& tokens) override;

private:
    SectionHandle PWidgetSection(const TokenList& tokens);
    MouseEventArgs PMouseArgs(Widget* widget, int32_t button) const;
    KeybEventArgs PKeyArgs(Widget* widget, int32_t key) const;
    // The widget under the pointer becomes the mouse widget.
    void PUpdateHover();
    void PDispatchButtons();
    void PDispatchKeys();
    // A key goes down (hotkeys first, then the focus) or up, for the focus.
    void PKeyDown(int32_t key);
    void PKeyUp(int32_t key);
    void PAutoRepeat(float dt);
    static bool PIsLive(const Widget* widget);
    // A copy named name; parts named "<oldName>_auto_..." below it become "<newName>_auto_...".
    Widget* PCloneTree(const Widget* source, const std::string& name, const std::string& oldName,
                       const std::string& newName);

    std::map<std::string, std::unique_ptr<Template>, LessNoCaseCompare> m_templates;
    std::map<std::string, std::unique_ptr<Style>, LessNoCaseCompare> m_styles;
    std::deque<Widget*> m_parents;
    std::list<Widget*> m_created;
    int32_t m_autoNameCounter = 0;
    size_t m_widgetsThisRead = 0;
    bool m_readRefused = false; // the memory account refused a widget of this read
    bool m_cloneRefused = false; // ... or a part of the copy being made
    std::wstring m_readPath; // the file being read, for the log
    std::unique_ptr<Widget> m_root;
    Widget* m_currentWidget = nullptr;
    Style* m_currentStyle = nullptr;
    Template* m_currentTemplate = nullptr;

    int32_t m_modifiers = 0;
    int32_t m_repeatKey = 0;
    float m_repeatTimer = 0.0f;
    bool m_repeating = false;
    std::array<uint8_t, 256> m_keyDown{};
    std::array<uint8_t, 256> m_hotkeyTook{};
    int32_t m_heldButton = MOUSE_NONE;
    int32_t m_lastMouseX = 0;
    int32_t m_lastMouseY = 0;
    // This frame's pointer, in screen coordinates, and wheel in notches.
    int32_t m_mouseX = 0;
    int32_t m_mouseY = 0;
    int32_t m_dx = 0;
    int32_t m_dy = 0;
    float m_wheel = 0.0f;
    Widget* m_mouseWidget = nullptr;
    Widget* m_focus = nullptr;
};

} // namespace vorn::GUI
