#include "engine/gui/Server.h"

#include "engine/core/ILog.h"
#include "engine/core/IGraphics.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/Utf.h"
#include "engine/graphics/aInputServer.h"
#include "engine/gui/Keys.h"
#include "engine/gui/WidgetFactory.h"
#include "platform/input/KeyCodes.h"

#include <algorithm>
#include <utility>

namespace vorn::GUI
{

namespace
{

namespace Key = platform::Key;

// The widget and its ancestors, the root first.
std::vector<Widget*> Chain(Widget* widget)
{
    std::vector<Widget*> chain;
    for (Widget* w = widget; w != nullptr; w = w->GetParent())
        chain.push_back(w);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

bool KeyDown(const aInputServer& input, uint8_t key)
{
    return input.GetKeyState(key) >= KEY_PRESSED;
}

} // namespace

Server::Server()
{
    Widget* root = WidgetFactory::GetInstance().NewWidget("Widget", "__root__");
    if (root == nullptr)
        root = new Widget("__root__");
    m_root.reset(root);
    const IGraphics* const graphics = IGraphics::GetInstance();
    if (graphics != nullptr)
    {
        const IGraphics::ScreenRect screen = graphics->GetScreenRect();
        m_root->SetArea(Rect(0, 0, static_cast<uint16_t>(screen.w), static_cast<uint16_t>(screen.h)));
    }
    m_root->Initialize();
    m_currentWidget = m_root.get();
}

Server::~Server()
{
    m_root.reset();
}

// ---- Scripts -------------------------------------------------------------------------

std::string Server::JoinValueTokens(const TokenList& tokens)
{
    std::string value;
    for (size_t i = 1; i < tokens.size(); ++i)
    {
        if (i > 1)
            value += ' ';
        value += tokens[i];
    }
    return value;
}

void Server::OnScriptStart(const aFileSystem::aPath& path)
{
    LogFileOnlyW(L"GUI script '" + path.GetText() + L"' parsing started");
    m_widgetsThisRead = 0;
    m_readRefused = false;
    m_readPath = path.GetText();
    m_parents.clear();
    m_currentWidget = m_root.get();
    m_currentStyle = nullptr;
    m_currentTemplate = nullptr;
}

bool Server::OnScriptFinish(const aFileSystem::aPath& path)
{
    // Initialize may reach back into the server; the list is walked by position.
    while (!m_created.empty())
    {
        Widget* const widget = m_created.front();
        m_created.pop_front();
        widget->Initialize();
        if (widget->GetParent() == m_root.get())
            widget->SetVisible(false);
    }
    m_parents.clear();
    m_currentWidget = m_root.get();
    LogFileOnlyW(L"GUI script '" + path.GetText() + L"' parsing finished");
    return true;
}

Server::SectionHandle Server::OnSection(SectionHandle parent, const TokenList& tokens)
{
    if (tokens.empty())
        return SECTION_IGNORED;
    if (parent == SECTION_IGNORED && EqualNoCase(tokens[0], "style"))
    {
        if (tokens.size() < 2)
        {
            LogLine("Server - style name not specified in section header");
            return SECTION_IGNORED;
        }
        if (m_styles.count(tokens[1]) != 0)
        {
            LogLine("Server - style '" + tokens[1] + "' already exists");
            return SECTION_IGNORED;
        }
        auto style = std::make_unique<Style>();
        m_currentStyle = style.get();
        m_styles.emplace(tokens[1], std::move(style));
        m_currentStyle->BeginFillProperties();
        return SECTION_STYLE;
    }
    if (parent == SECTION_IGNORED && EqualNoCase(tokens[0], "template"))
    {
        if (tokens.size() < 2)
        {
            LogLine("Server. Template name not specified section header");
            return SECTION_IGNORED;
        }
        if (m_templates.count(tokens[1]) != 0)
        {
            LogLine("Server - template '" + tokens[1] + "' already exists");
            return SECTION_IGNORED;
        }
        auto entries = std::make_unique<Template>();
        m_currentTemplate = entries.get();
        m_templates.emplace(tokens[1], std::move(entries));
        return SECTION_TEMPLATE;
    }
    if (parent == SECTION_IGNORED || parent == SECTION_WIDGET)
        return PWidgetSection(tokens);
    return SECTION_IGNORED;
}

uint64_t Server::WidgetBytes(const std::string& name, const Template& texts)
{
    uint64_t bytes = kWidgetBytes + name.size();
    for (const auto& [key, value] : texts)
        bytes += key.size() + value.size();
    return bytes;
}

size_t Server::GetTemplateKeyCount(const std::string& name) const
{
    const auto found = m_templates.find(name);
    return found != m_templates.end() ? found->second->size() : 0;
}

std::string Server::AutoName(const int32_t index)
{
    return FormatString("auto_%04d", index);
}

Server::SectionHandle Server::PWidgetSection(const TokenList& tokens)
{
    // Each widget costs a few kilobytes and its share of the start and the
    // close; a file of very many would hold both up.
    if (m_widgetsThisRead >= kMaxWidgetsPerRead)
    {
        if (m_widgetsThisRead++ == kMaxWidgetsPerRead)
            LogLineW(L"vorn::GUI::Server::Parse(). " + QuoteStringW(m_readPath) + L": more widgets than the limit of " +
                     std::to_wstring(kMaxWidgetsPerRead) + L", the rest are left out");
        return SECTION_IGNORED;
    }
    std::string name;
    size_t firstParameter = 1;
    if (tokens.size() > 1 && tokens[1].size() >= 2 && tokens[1][0] != '<')
    {
        name = tokens[1];
        firstParameter = 2;
    }
    else
    {
        name = AutoName(m_autoNameCounter);
        ++m_autoNameCounter;
    }

    // Reads do not end with the game's memory: each new one would take more.
    // The account's one line names the file; the rest of the read is left out.
    // A template's texts are copied into each widget that names it.
    uint64_t bytes = WidgetBytes(name, {});
    for (size_t i = firstParameter; i < tokens.size(); ++i)
    {
        const std::string& parameter = tokens[i];
        const auto found = parameter.size() > 2 && parameter.front() == '<' && parameter.back() == '>'
                               ? m_templates.find(parameter.substr(1, parameter.size() - 2))
                               : m_templates.end();
        if (found != m_templates.end())
            bytes += WidgetBytes(std::string(), *found->second) - kWidgetBytes;
    }
    aMemoryCharge charge;
    if (m_readRefused || !charge.Grow(bytes, m_readPath, L"a widget", L"vorn::GUI::Server::Parse()."))
    {
        m_readRefused = true;
        return SECTION_IGNORED;
    }
    Widget* const widget = WidgetFactory::GetInstance().NewWidget(tokens[0], name);
    if (widget == nullptr)
        return SECTION_IGNORED;
    widget->GetCharge() = std::move(charge);
    widget->SetSourceFile(m_readPath);
    ++m_widgetsThisRead;

    m_parents.push_back(m_currentWidget);
    m_currentWidget->AddChild(widget);
    m_created.push_back(widget);
    m_currentWidget = widget;
    widget->BeginFillProperties();
    for (size_t i = firstParameter; i < tokens.size(); ++i)
    {
        const std::string& parameter = tokens[i];
        if (parameter.size() > 2 && parameter.front() == '<' && parameter.back() == '>')
            ApplyTemplate(parameter.substr(1, parameter.size() - 2), widget);
        else
            LogLine("Server - invalid template parameter " + std::to_string(i - firstParameter + 1));
    }
    return SECTION_WIDGET;
}

void Server::OnSectionEnd(SectionHandle section)
{
    if (section == SECTION_STYLE && m_currentStyle != nullptr)
    {
        m_currentStyle->EndFillProperties();
        m_currentStyle = nullptr;
    }
    else if (section == SECTION_WIDGET && !m_parents.empty())
    {
        m_currentWidget->EndFillProperties();
        m_currentWidget = m_parents.back();
        m_parents.pop_back();
    }
}

void Server::OnKey(SectionHandle section, const TokenList& tokens)
{
    if (tokens.empty())
        return;
    const std::string value = JoinValueTokens(tokens);
    if (section == SECTION_STYLE && m_currentStyle != nullptr)
        m_currentStyle->Set(tokens[0], value);
    else if (section == SECTION_TEMPLATE && m_currentTemplate != nullptr)
        m_currentTemplate->emplace_back(tokens[0], value);
    else if (section == SECTION_WIDGET)
    {
        // A widget keeps its key texts: a file of long texts holds them all.
        if (m_readRefused || !m_currentWidget->GetCharge().Grow(tokens[0].size() + value.size(), m_readPath,
                                                                 L"a widget's text", L"vorn::GUI::Server::Parse()."))
        {
            m_readRefused = true;
            return;
        }
        m_currentWidget->Set(tokens[0], value);
    }
}

void Server::ApplyTemplate(const std::string& name, Widget* widget)
{
    const auto found = m_templates.find(name);
    if (found == m_templates.end())
    {
        LogLine("Server::ApplyTemplate - template '" + name + "' not found");
        return;
    }
    for (const auto& [key, value] : *found->second)
        widget->Set(key, value);
}

Style* Server::GetStyle(const std::string& name) const
{
    const auto found = m_styles.find(name);
    if (found == m_styles.end())
    {
        LogLine("Server::GetStyle - style '" + name + "' not found!");
        return nullptr;
    }
    return found->second.get();
}

// ---- Cloning -------------------------------------------------------------------------

Widget* Server::CloneWidget(const Widget* source, const std::string& name, bool attach)
{
    if (source == nullptr)
        return nullptr;
    m_cloneRefused = false;
    Widget* const copy = PCloneTree(source, name, source->GetName(), name);
    if (copy == nullptr)
        return nullptr;
    // Attached before Initialize: compound widgets look their parts up from there.
    if (attach && source->GetParent() != nullptr)
        copy->SetParent(source->GetParent());
    copy->Initialize();
    return copy;
}

Widget* Server::PCloneTree(const Widget* source, const std::string& name, const std::string& oldName,
                           const std::string& newName)
{
    std::vector<std::string> keys;
    source->GetPropertyNames(keys);
    Template texts;
    for (const std::string& key : keys)
    {
        std::string text = source->Get(key, true);
        if (!text.empty())
            texts.emplace_back(key, std::move(text));
    }
    // Copies count as the widgets read from files do: rows made for every
    // entry of a list would otherwise grow past the game's memory unseen. The
    // line names the copy asked for, not its part.
    aMemoryCharge charge;
    if (!charge.Grow(WidgetBytes(name, texts), Utf8ToUtf16(newName), L"a widget's copy",
                     L"vorn::GUI::Server::CloneWidget()."))
    {
        m_cloneRefused = true;
        return nullptr;
    }
    Widget* const copy = WidgetFactory::GetInstance().NewWidget(source->GetTypeName(), name);
    if (copy == nullptr)
        return nullptr;
    copy->GetCharge() = std::move(charge);

    copy->BeginFillProperties();
    for (const auto& [key, text] : texts)
        copy->Set(key, text);
    copy->EndFillProperties();

    // The parts of a compound widget are named after it, so they follow its new name.
    const std::string prefix = oldName + "_auto_";
    for (const Widget* const child : source->GetChildren())
    {
        std::string childName = child->GetName();
        if (childName.size() >= prefix.size() && EqualNoCase(childName.substr(0, prefix.size()), prefix))
            childName = newName + "_auto_" + childName.substr(prefix.size());
        Widget* const childCopy = PCloneTree(child, childName, oldName, newName);
        // A part refused by the account leaves no half copy behind.
        if (childCopy == nullptr && m_cloneRefused)
        {
            delete copy;
            return nullptr;
        }
        if (childCopy == nullptr)
            continue;
        childCopy->SetParent(copy);
        childCopy->Initialize();
    }
    return copy;
}

// ---- Focus and hover -----------------------------------------------------------------

void Server::SetFocus(Widget* widget)
{
    if (widget != nullptr && !widget->CanFocus())
        return;
    if (Widget* const old = m_focus)
    {
        WidgetEventArgs args(old);
        old->OnFocusLost(args);
    }
    m_focus = widget;
    m_repeatKey = -1;
    // Keys still held stay held: the press that moved the focus (Enter on a
    // dialog's OK that opens the next one) is spent, and must not press the
    // new window's Enter too.
    if (widget != nullptr)
    {
        WidgetEventArgs args(widget);
        widget->OnFocusGain(args);
    }
}

void Server::SetHoverWidget(Widget* widget)
{
    if (widget == m_mouseWidget)
        return;
    const std::vector<Widget*> oldChain = Chain(m_mouseWidget);
    const std::vector<Widget*> newChain = Chain(widget);
    size_t common = 0;
    while (common < oldChain.size() && common < newChain.size() && oldChain[common] == newChain[common])
        ++common;
    for (size_t i = common; i < oldChain.size(); ++i)
    {
        WidgetEventArgs args(oldChain[i]);
        oldChain[i]->OnMouseLeave(args);
    }
    for (size_t i = common; i < newChain.size(); ++i)
    {
        WidgetEventArgs args(newChain[i]);
        newChain[i]->OnMouseEnter(args);
    }
    m_mouseWidget = widget;
    if (widget != nullptr && widget->IsEnabled(false))
        widget->ApplyCursor();
}

void Server::WidgetDestroyed(Widget* widget)
{
    if (m_mouseWidget == widget)
        m_mouseWidget = nullptr;
    if (m_focus == widget)
        m_focus = nullptr;
    m_created.remove(widget);
    m_parents.erase(std::remove(m_parents.begin(), m_parents.end(), widget), m_parents.end());
    if (m_currentWidget == widget)
        m_currentWidget = m_root.get();
}

// ---- Input ---------------------------------------------------------------------------

int32_t Server::GetModifierFlags() const
{
    const aInputServer* const input = aInputServer::GetInstance();
    if (input == nullptr)
        return 0;
    int32_t flags = 0;
    if (KeyDown(*input, Key::LeftShift) || KeyDown(*input, Key::RightShift))
        flags |= MODIFIER_SHIFT;
    if (KeyDown(*input, Key::LeftControl) || KeyDown(*input, Key::RightControl))
        flags |= MODIFIER_CTRL;
    if (KeyDown(*input, Key::LeftAlt) || KeyDown(*input, Key::RightAlt))
        flags |= MODIFIER_ALT;
    const platform::LockKeys& locks = input->GetLockKeys();
    if (locks.capsLock)
        flags |= MODIFIER_CAPSLOCK;
    if (locks.scrollLock)
        flags |= MODIFIER_SCROLLLOCK;
    if (locks.numLock)
        flags |= MODIFIER_NUMLOCK;
    return flags;
}

bool Server::PIsLive(const Widget* widget)
{
    return widget != nullptr && widget->IsEnabled(false);
}

MouseEventArgs Server::PMouseArgs(Widget* widget, int32_t button) const
{
    MouseEventArgs args(widget);
    args.modifiers = m_modifiers;
    args.button = button;
    args.wheel = m_wheel;
    args.x = m_mouseX - widget->GetScreenX();
    args.y = m_mouseY - widget->GetScreenY();
    args.dx = m_dx;
    args.dy = m_dy;
    return args;
}

KeybEventArgs Server::PKeyArgs(Widget* widget, int32_t key) const
{
    KeybEventArgs args(widget);
    args.modifiers = m_modifiers;
    args.key = key;
    args.character = ScanCodeToChar(key, m_modifiers);
    const aInputServer* const input = aInputServer::GetInstance();
    args.typesText = input == nullptr || !input->IsTextFromDevice();
    return args;
}

void Server::Update(float dt)
{
    const aInputServer* const input = aInputServer::GetInstance();
    if (input != nullptr)
    {
        input->GetMouseXY(m_mouseX, m_mouseY);
        m_dx = m_mouseX - m_lastMouseX;
        m_dy = m_mouseY - m_lastMouseY;
        m_lastMouseX = m_mouseX;
        m_lastMouseY = m_mouseY;
        m_modifiers = GetModifierFlags();
        m_wheel = static_cast<float>(input->GetMouseWheel()) / 120.0f;

        m_hotkeyTook.fill(0);
        PDispatchButtons();
        PDispatchKeys();
        PAutoRepeat(dt);
        // The input method composes only while a text box listens.
        aInputServer::GetInstance()->SetTextInput(PIsLive(m_focus) && m_focus->TakesText());
        if (m_heldButton == MOUSE_NONE)
            PUpdateHover();
        if (Widget* const mouse = m_mouseWidget)
        {
            MouseEventArgs args = PMouseArgs(mouse, m_heldButton);
            if (m_dx != 0 || m_dy != 0)
                mouse->OnMouseMove(args);
            if (m_wheel != 0.0f && m_mouseWidget == mouse)
            {
                MouseEventArgs wheelArgs = PMouseArgs(mouse, m_heldButton);
                mouse->OnMouseWheel(wheelArgs);
            }
        }
    }
    m_root->Update(dt);
}

void Server::PUpdateHover()
{
    SetHoverWidget(m_root->FindWidgetAt(m_mouseX - m_root->GetScreenX(), m_mouseY - m_root->GetScreenY(), true, true));
}

void Server::PDispatchButtons()
{
    const aInputServer& input = *aInputServer::GetInstance();
    if (m_heldButton != MOUSE_NONE && !input.IsMouseButtonDown(m_heldButton))
    {
        const int32_t released = m_heldButton;
        m_heldButton = MOUSE_NONE;
        if (PIsLive(m_mouseWidget))
        {
            MouseEventArgs args = PMouseArgs(m_mouseWidget, released);
            m_mouseWidget->OnMouseUp(args);
        }
    }
    if (m_heldButton != MOUSE_NONE)
        return;
    for (int32_t button = MOUSE_LEFT; button <= MOUSE_MIDDLE; ++button)
    {
        if (!input.IsMouseButtonDown(button))
            continue;
        // A pointer that jumped and pressed within one frame presses where it
        // went down, not on the widget it was over before the jump nor on one
        // it moved on to since.
        const Point pressAt = input.GetMousePressPos(button);
        SetHoverWidget(m_root->FindWidgetAt(pressAt.x - m_root->GetScreenX(),
                                            pressAt.y - m_root->GetScreenY(), true, true));
        m_heldButton = button;
        m_repeatTimer = 0.0f;
        m_repeatKey = -1;
        m_repeating = false;
        if (PIsLive(m_mouseWidget))
        {
            m_mouseWidget->RaiseOnClick();
            if (m_mouseWidget != nullptr)
            {
                MouseEventArgs args = PMouseArgs(m_mouseWidget, button);
                m_mouseWidget->OnMouseDown(args);
            }
        }
        return;
    }
}

void Server::PDispatchKeys()
{
    const aInputServer& input = *aInputServer::GetInstance();
    // The frame's presses first, in the order typed: a key pressed and let go
    // within one frame, which no key state shows, still types, and one let go
    // and pressed again types twice.
    if (m_heldButton == MOUSE_NONE)
    {
        // Shift as it was when each key went down, not as it is at the frame's
        // end: a capital typed fast has its Shift let go by then, and a key
        // typed just before a Shift is not shifted by it. The device tells it
        // for each press where it can; else only presses are known, so Shift
        // counts from its own press on, as it was at the previous frame's end
        // before that, and a Shift up by the frame's end is taken to have
        // shifted the one key pressed after it.
        const auto isShift = [](int32_t key) { return key == Key::LeftShift || key == Key::RightShift; };
        const int32_t frameEnd = m_modifiers;
        const bool shiftAtEnd = (frameEnd & MODIFIER_SHIFT) != 0;
        const std::vector<uint8_t>& presses = input.GetKeyPresses();
        const std::vector<bool>& told = input.GetKeyPressShifts();
        // Alt and Ctrl as they were at each press: a quick Alt+Enter (the
        // window's switch) or Ctrl+A has let go of the modifier by the frame's
        // end and is no plain key; a letter typed just before one went down is
        // no command.
        const std::pair<const std::vector<bool>*, int32_t> perPress[] = {
            {&input.GetKeyPressAlts(), MODIFIER_ALT}, {&input.GetKeyPressCtrls(), MODIFIER_CTRL}};
        const bool known = told.size() == presses.size();
        const std::wstring& text = input.GetTypedText();
        const std::vector<uint32_t>& textAt = input.GetKeyPressTextAt();
        size_t typed = 0;
        const auto typeUpTo = [&](size_t end)
        {
            end = std::min(end, text.size());
            if (end > typed && PIsLive(m_focus))
                m_focus->OnTypedText(text.substr(typed, end - typed));
            typed = std::max(typed, end);
        };
        bool shift = m_keyDown[Key::LeftShift] != 0 || m_keyDown[Key::RightShift] != 0;
        for (size_t i = 0; i < presses.size(); ++i)
        {
            if (i < textAt.size())
                typeUpTo(textAt[i]);
            const uint8_t key = presses[i];
            if (isShift(key))
                shift = true;
            const bool shifted = known ? told[i] || isShift(key) : shift;
            m_modifiers = shifted ? (frameEnd | MODIFIER_SHIFT) : (frameEnd & ~MODIFIER_SHIFT);
            for (const auto& [downs, flag] : perPress)
                if (i < downs->size())
                    m_modifiers = (*downs)[i] ? (m_modifiers | flag) : (m_modifiers & ~flag);
            if (m_keyDown[key] != 0)
                PKeyUp(key);
            PKeyDown(key);
            if (!KeyDown(input, key))
                PKeyUp(key);
            if (!isShift(key) && !shiftAtEnd)
                shift = false;
        }
        m_modifiers = frameEnd;
        typeUpTo(text.size());
    }
    for (int32_t key = 0; key < 256; ++key)
    {
        const bool down = KeyDown(input, static_cast<uint8_t>(key));
        if (down && m_keyDown[key] == 0 && m_heldButton == MOUSE_NONE)
            PKeyDown(key);
        else if (!down && m_keyDown[key] != 0)
            PKeyUp(key);
    }
}

void Server::PKeyDown(int32_t key)
{
    m_keyDown[key] = 1;
    m_repeatTimer = 0.0f;
    m_repeatKey = key;
    m_repeating = false;
    // A letter typed into a text box is the box's alone: a button's hotkey on
    // the same key would fire under the typing. Ctrl and Alt make commands.
    // So are the keys the box edits with (Backspace, the arrows).
    const bool typed = PIsLive(m_focus) && m_focus->TakesText() &&
                       (m_modifiers & (MODIFIER_CTRL | MODIFIER_ALT)) == 0 &&
                       (aInputServer::IsTypingKey(static_cast<uint8_t>(key), (m_modifiers & MODIFIER_NUMLOCK) != 0) ||
                        m_focus->EditsWithKey(key));
    if (!typed && m_root->ProcessHotkey(key, m_modifiers))
    {
        m_hotkeyTook[size_t(key) & 0xFF] = 1;
        return;
    }
    if (PIsLive(m_focus))
    {
        KeybEventArgs args = PKeyArgs(m_focus, key);
        m_focus->OnKeyDown(args);
    }
}

void Server::PKeyUp(int32_t key)
{
    m_keyDown[key] = 0;
    if (m_repeatKey == key)
        m_repeatKey = -1;
    if (PIsLive(m_focus))
    {
        KeybEventArgs args = PKeyArgs(m_focus, key);
        m_focus->OnKeyUp(args);
    }
}

void Server::PAutoRepeat(float dt)
{
    const bool mouse = m_heldButton != MOUSE_NONE;
    if (!mouse && m_repeatKey == -1)
        return;
    m_repeatTimer += dt;
    Widget* const target = mouse ? m_mouseWidget : m_focus;
    if (!PIsLive(target))
        return;
    if (!m_repeating)
    {
        if (!(target->GetAutoRepeatDelay() <= m_repeatTimer))
            return;
        m_repeating = true;
        m_repeatTimer = 0.0f;
    }
    else
    {
        if (!(target->GetAutoRepeatRate() <= m_repeatTimer))
            return;
        m_repeatTimer -= target->GetAutoRepeatRate();
    }

    if (mouse)
    {
        MouseEventArgs args = PMouseArgs(target, m_heldButton);
        if (target->IsMouseAutoRepeat() && target->IsPointInside(args.x, args.y))
            target->OnMouseDown(args);
    }
    else if (m_repeatKey >= 0 && m_repeatKey < 256)
    {
        KeybEventArgs args = PKeyArgs(target, m_repeatKey);
        target->OnKeyDown(args);
    }
}

void Server::Render()
{
    m_root->Render();
}

} // namespace vorn::GUI
