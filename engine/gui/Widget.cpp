/*
 * A node of the GUI tree. Each widget keeps its area relative to its parent, owns and deletes its
 * children, and keeps a separate render order in which always-on-top children sit at the back. The
 * node is drawn, hit-tested and sent mouse, key and focus events through On handlers, which update
 * state and then launch named events to subscribers. Description properties are applied in
 * EndFillProperties, only those marked changed. Screen position, alpha, font, font size,
 * visibility and enablement are resolved by walking up the parents. A global counter counts every
 * attach and detach, and the text is charged to a memory account and stamped on each change.
 */
#include "engine/gui/Widget.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/aMask.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/Keys.h"
#include "engine/gui/Server.h"
#include "engine/media/sound/aSound.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace vorn::GUI
{

namespace
{

// Children added and removed anywhere, so far.
uint64_t g_treeChanges = 0;

// Align 1 returns half the free space and 2 returns all of it; anything else gives 0. For example,
// a parent of 100 and a child of 30 give 35 for align 1 and 70 for align 2. The result is negative
// when the child is larger than the parent.
int32_t AlignOffset(int32_t align, int32_t parentSize, int32_t size)
{
    if (align == 1)
        return (parentSize - size) / 2;
    if (align == 2)
        return parentSize - size;
    return 0;
}

// The word is matched without regard to case, and anything that is not center or right, empty
// included, gives left.
int32_t WordToHorizontalAlign(const std::string& word)
{
    if (EqualNoCase(word, "center"))
        return HALIGN_CENTER;
    if (EqualNoCase(word, "right"))
        return HALIGN_RIGHT;
    return HALIGN_LEFT;
}

int32_t WordToVerticalAlign(const std::string& word)
{
    if (EqualNoCase(word, "center"))
        return VALIGN_CENTER;
    if (EqualNoCase(word, "bottom"))
        return VALIGN_BOTTOM;
    return VALIGN_TOP;
}

// The mask bit under a point of a widget of size w x h, the mask stretched over it.
bool MaskBitAt(const aMask& mask, int32_t x, int32_t y, uint16_t w, uint16_t h)
{
    // A zero size has no points, and this check also keeps the divisions below from dividing by
    // zero.
    if (w == 0 || h == 0)
        return false;
    // The point is scaled from widget size to mask size in 64 bits so the product cannot overflow.
    // For example, x 120 on a widget 200 wide with a mask 50 wide gives 30.
    const uint64_t mx = static_cast<uint64_t>(static_cast<uint32_t>(x)) * mask.GetWidth() / w;
    const uint64_t my = static_cast<uint64_t>(static_cast<uint32_t>(y)) * mask.GetHeight() / h;
    return mask.IsSet(static_cast<int32_t>(std::min<uint64_t>(mx, INT32_MAX)),
                      static_cast<int32_t>(std::min<uint64_t>(my, INT32_MAX)));
}

// A private copy of the named Sound resource, so that the widget plays its own
// instance; null (the miss logged by the resource manager) when there is none.
std::unique_ptr<aSound> CopySound(const std::string& name)
{
    // An empty name means no sound, with no lookup and so no log line.
    if (name.empty())
        return nullptr;
    aResManager* const resources = aResManager::GetInstance();
    const aSound* const sound = resources != nullptr ? resources->GetSound(name, "", true) : nullptr;
    return sound != nullptr ? std::make_unique<aSound>(*sound) : nullptr;
}

} // namespace

// Properties and base events are registered before any subclass constructor runs, so subclasses
// can add to both.
Widget::Widget(const std::string& name) : aSerializeEntity(name), m_name(name)
{
    RegisterProperties();
    AddWidgetEvents();
}

Widget::~Widget()
{
    // The widget first leaves its parent's lists, then deletes its own children, and tells the
    // server last.
    if (m_parent != nullptr)
        m_parent->RemoveChild(this);
    DestroyChildren();
    if (Server* const server = Server::GetInstance())
        server->WidgetDestroyed(this);
}

Widget* Widget::CreateWidget(const std::string& name)
{
    return new Widget(name);
}

// Binds each description property name to the slot that EndFillProperties reads through its text
// and changed flag.
void Widget::RegisterProperties()
{
    AddProperty("AreaRect", &m_propAreaRect);
    AddProperty("Region", &m_propRegion);
    AddProperty("Visible", &m_propVisible);
    AddProperty("Enabled", &m_propEnabled);
    AddProperty("Static", &m_propStatic);
    AddProperty("MouseAutoRepeat", &m_propMouseAutoRepeat);
    AddProperty("AutoRepeatRate", &m_propAutoRepeatRate);
    AddProperty("AutoRepeatDelay", &m_propAutoRepeatDelay);
    AddProperty("FadeInTime", &m_propFadeInTime);
    AddProperty("FadeOutTime", &m_propFadeOutTime);
    AddProperty("SoundMove", &m_propSoundMove);
    AddProperty("SoundClick", &m_propSoundClick);
    AddProperty("Parent", &m_propParent);
    AddProperty("Font", &m_propFont);
    AddProperty("FontSize", &m_propFontSize);
    AddProperty("Text", &m_propText);
    AddProperty("Alpha", &m_propAlpha);
    AddProperty("InheritsAlpha", &m_propInheritsAlpha);
    AddProperty("AlwaysOnTop", &m_propAlwaysOnTop);
    AddProperty("RiseOnClick", &m_propRiseOnClick);
    AddProperty("NotifyRender", &m_propNotifyRender);
    AddProperty("MultiClick", &m_propMultiClick);
    AddProperty("MultiClickTime", &m_propMultiClickTime);
    AddProperty("HorizontalAlign", &m_propHorizontalAlign);
    AddProperty("VerticalAlign", &m_propVerticalAlign);
    AddProperty("Modal", &m_propModal);
    AddProperty("Cursor", &m_propCursor);
    AddProperty("ClipByParent", &m_propClipByParent);
    AddProperty("Tag", &m_propTag);
    AddProperty("Hotkey", &m_propHotkey);
}

void Widget::AddWidgetEvents()
{
    // These are the names that the handlers below pass to LaunchEvent; subclasses add their own,
    // as AddTrackEvents does.
    for (const char* name :
         {"FocusGain", "FocusLost", "Hide", "Show", "Enabled", "Disabled", "MouseEnter", "MouseLeave", "MouseDown",
          "MouseUp", "MouseMove", "MouseWheel", "Click", "DoubleClick", "TripleClick", "KeyDown", "KeyUp",
          "KeyPress", "TextChanged", "FontChanged", "Moved", "Sized", "BeginRender", "EndRender"})
        AddEvent(name);
}

void Widget::BeginFillProperties()
{
    PropertySet::BeginFillProperties();
}

void Widget::EndFillProperties()
{
    // Only properties marked changed are applied. Font comes before FontSize and Text, so the
    // FontChanged and TextChanged handlers already see the new font. Enabled and Visible go
    // through their setters, so they raise their events.
    aResManager* const resources = aResManager::GetInstance();
    WidgetEventArgs args(this);

    // Written directly rather than through SetArea, so no size clamp applies and no Moved or Sized
    // event is raised.
    if (m_propAreaRect.changed)
        m_area = PropertyToRect(m_propAreaRect.text);
    // A missing mask resource leaves m_mask null, and then the whole area counts as inside.
    if (m_propRegion.changed)
        m_mask = resources != nullptr ? resources->GetMask(m_propRegion.text, "", true) : nullptr;
    if (m_propSoundMove.changed)
        SetSoundMove(m_propSoundMove.text);
    if (m_propSoundClick.changed)
        SetSoundClick(m_propSoundClick.text);
    if (m_propFont.changed)
    {
        m_font = resources != nullptr ? resources->GetFont(m_propFont.text, "", true) : nullptr;
        OnFontChanged(args);
    }
    if (m_propFontSize.changed)
        SetFontSize(PropertyToFloat(m_propFontSize.text));
    if (m_propText.changed)
    {
        // A refused text leaves the widget with empty text rather than the old text, and
        // TextChanged fires in both cases.
        if (!PHoldText(resources != nullptr ? resources->GetStringText(m_propText.text, "", true) : std::wstring()))
            PDropText();
        OnTextChanged(args);
    }
    if (m_propEnabled.changed)
        SetEnabled(PropertyToBool(m_propEnabled.text));
    if (m_propVisible.changed)
        SetVisible(PropertyToBool(m_propVisible.text));
    if (m_propStatic.changed)
        m_static = PropertyToBool(m_propStatic.text);
    if (m_propMouseAutoRepeat.changed)
        m_mouseAutoRepeat = PropertyToBool(m_propMouseAutoRepeat.text);
    if (m_propAutoRepeatDelay.changed)
        m_autoRepeatDelay = PropertyToFloat(m_propAutoRepeatDelay.text);
    if (m_propAutoRepeatRate.changed)
        m_autoRepeatRate = PropertyToFloat(m_propAutoRepeatRate.text);
    if (m_propFadeInTime.changed)
        m_fadeInTime = PropertyToFloat(m_propFadeInTime.text);
    if (m_propFadeOutTime.changed)
        m_fadeOutTime = PropertyToFloat(m_propFadeOutTime.text);
    if (m_propHorizontalAlign.changed)
        m_horizontalAlign = WordToHorizontalAlign(m_propHorizontalAlign.text);
    if (m_propVerticalAlign.changed)
        m_verticalAlign = WordToVerticalAlign(m_propVerticalAlign.text);
    if (m_propAlwaysOnTop.changed)
        m_alwaysOnTop = PropertyToBool(m_propAlwaysOnTop.text);
    if (m_propRiseOnClick.changed)
        m_riseOnClick = PropertyToBool(m_propRiseOnClick.text);
    if (m_propNotifyRender.changed)
        m_notifyRender = PropertyToBool(m_propNotifyRender.text);
    if (m_propMultiClick.changed)
        m_multiClick = PropertyToBool(m_propMultiClick.text);
    if (m_propMultiClickTime.changed)
        m_multiClickTime = PropertyToFloat(m_propMultiClickTime.text);
    if (m_propModal.changed)
        m_modal = PropertyToBool(m_propModal.text);
    if (m_propCursor.changed)
        m_cursorName = m_propCursor.text;
    if (m_propClipByParent.changed)
        m_clipByParent = PropertyToBool(m_propClipByParent.text);
    if (m_propTag.changed)
        m_tag = PropertyToInt(m_propTag.text);
    if (m_propAlpha.changed)
        m_alpha = PropertyToFloat(m_propAlpha.text);
    if (m_propInheritsAlpha.changed)
        m_inheritsAlpha = PropertyToBool(m_propInheritsAlpha.text);
    if (m_propHotkey.changed)
    {
        // Several hotkeys may be parsed; the first also fills the single key and modifier fields,
        // which are 0 when there is none.
        m_hotkeys = StringToHotkeys(m_propHotkey.text);
        m_hotkeyKey = m_hotkeys.empty() ? 0 : m_hotkeys.front().key;
        m_hotkeyModifiers = m_hotkeys.empty() ? 0 : m_hotkeys.front().modifiers;
    }
}

void Widget::Initialize()
{
    m_clickCount = 0;
    m_hasFocus = false;
}

void Widget::Update(float dt)
{
    // The widget updates its own state before its children's.
    UpdateSelf(dt);
    // By index: an update may add children.
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->Update(dt);
}

void Widget::UpdateSelf(float dt)
{
    // The hover fade moves toward 1 while the widget is hovered and enabled, and toward 0
    // otherwise; a zero fade time jumps straight there. For example, a fade-in of 0.5 s with dt
    // 0.1 adds 0.2 per frame and reaches 1 after five frames.
    if (m_hovered && IsEnabled(false))
    {
        if (m_fadeInTime == 0.0f)
            m_hoverFade = 1.0f;
        else
            m_hoverFade = std::min(1.0f, m_hoverFade + dt / m_fadeInTime);
    }
    else
    {
        if (m_fadeOutTime == 0.0f)
            m_hoverFade = 0.0f;
        else
            m_hoverFade = std::max(0.0f, m_hoverFade - dt / m_fadeOutTime);
    }
    // This is the time OnMouseDown compares with m_multiClickTime to chain presses.
    m_timeSinceClick += dt;
}

void Widget::Render()
{
    // A hidden widget, or one with any hidden ancestor, skips itself and its whole subtree.
    if (!IsVisible(false))
        return;
    aGraphServer* const graphics = aGraphServer::GetServer();
    // The clip region on entry is saved; children are clipped against it and it is restored
    // afterwards.
    const Rect saved = graphics != nullptr ? graphics->GetClipRegion() : Rect();
    const Rect screen = GetAbsoluteRect();

    WidgetEventArgs args(this);
    OnBeginRender(args);
    Draw();

    bool clipping = false;
    // The clip changes only when a child's ClipByParent differs from the previous child's, so a
    // run of children with the same setting costs one call. Clipping children get the entry region
    // intersected with this widget's screen rect.
    for (size_t i = 0; i < m_renderOrder.size(); ++i)
    {
        Widget* const child = m_renderOrder[i];
        if (child->m_clipByParent != clipping && graphics != nullptr)
        {
            clipping = child->m_clipByParent;
            graphics->SetClipRegion(clipping ? saved.Intersect(screen) : saved);
        }
        child->Render();
    }
    // Clipping can only be true when graphics was non-null, and the region is restored only if the
    // last child left clipping on.
    if (clipping)
        graphics->SetClipRegion(saved);

    WidgetEventArgs endArgs(this);
    OnEndRender(endArgs);
}

bool Widget::HitTest(int32_t x, int32_t y) const
{
    if (!IsVisible(false))
        return false;
    const int32_t sx = GetScreenX();
    const int32_t sy = GetScreenY();
    // The right and bottom edges are exclusive: at sx 5 with width 10, x hits from 5 to 14.
    if (x < sx || y < sy || x >= sx + m_area.w || y >= sy + m_area.h)
        return false;
    // The transparency test takes local coordinates.
    return !IsTransparentAt(x - sx, y - sy);
}

void Widget::PPlaySound(aSound* const sound) const
{
    // A widget disabled by itself or by any ancestor plays no sounds.
    if (sound != nullptr && IsEnabled(false))
        sound->Play(false, false);
}

void Widget::OnMouseEnter(WidgetEventArgs& args)
{
    PPlaySound(m_moveSound.get());
    m_hovered = true;
    LaunchEvent("MouseEnter", args);
}

void Widget::OnMouseLeave(WidgetEventArgs& args)
{
    m_hovered = false;
    LaunchEvent("MouseLeave", args);
}

void Widget::OnMouseMove(MouseEventArgs& args)
{
    ApplyCursor();
    LaunchEvent("MouseMove", args);
    // Any move pushes the time past the multi-click window, so the next press starts a new series.
    m_timeSinceClick = m_multiClickTime + 1.0f;
}

void Widget::OnMouseDown(MouseEventArgs& args)
{
    LaunchEvent("MouseDown", args);
    if (args.button == MOUSE_LEFT)
    {
        // The count restarts unless MultiClick is set, fewer than three presses were counted, and
        // the press came within the window. For example, a fourth quick press resets the count to
        // 0 and then counts it as 1. A second quick press raises DoubleClick and a third raises
        // TripleClick.
        if (!(m_multiClick && m_clickCount < 3 && m_timeSinceClick <= m_multiClickTime))
            m_clickCount = 0;
        ++m_clickCount;
        if (m_clickCount == 2)
            OnDoubleClick(args);
        else if (m_clickCount == 3)
            OnTripleClick(args);
        m_timeSinceClick = 0.0f;
    }
    // The notice that something rose above the pointer is no press: it takes no focus.
    if (args.button == MOUSE_NONE)
        return;
    // Any real press, left or other, moves the focus here.
    if (Server* const server = Server::GetInstance())
        server->SetFocus(this);
}

void Widget::OnMouseUp(MouseEventArgs& args)
{
    LaunchEvent("MouseUp", args);
    // Click fires only when the series is on its first press and the release falls inside the
    // widget, tested as local coordinates. A double click therefore raises no second Click.
    if (args.button == MOUSE_LEFT && m_clickCount == 1 && IsPointInside(args.x, args.y))
        OnClick(args);
}

void Widget::OnMouseWheel(MouseEventArgs& args)
{
    LaunchEvent("MouseWheel", args);
}

void Widget::OnClick(MouseEventArgs& args)
{
    PPlaySound(m_clickSound.get());
    LaunchEvent("Click", args);
}

void Widget::OnDoubleClick(MouseEventArgs& args)
{
    PPlaySound(m_clickSound.get());
    LaunchEvent("DoubleClick", args);
}

void Widget::OnTripleClick(MouseEventArgs& args)
{
    LaunchEvent("TripleClick", args);
}

void Widget::OnFocusGain(WidgetEventArgs& args)
{
    m_hasFocus = true;
    LaunchEvent("FocusGain", args);
}

void Widget::OnFocusLost(WidgetEventArgs& args)
{
    m_hasFocus = false;
    LaunchEvent("FocusLost", args);
}

void Widget::OnKeyDown(KeybEventArgs& args)
{
    LaunchEvent("KeyDown", args);
}

void Widget::OnKeyUp(KeybEventArgs& args)
{
    LaunchEvent("KeyUp", args);
}

void Widget::OnKeyPress(KeybEventArgs& args)
{
    LaunchEvent("KeyPress", args);
}

void Widget::OnEnabled(WidgetEventArgs& args)
{
    LaunchEvent("Enabled", args);
}

void Widget::OnDisabled(WidgetEventArgs& args)
{
    LaunchEvent("Disabled", args);
}

void Widget::OnShow(WidgetEventArgs& args)
{
    // A modal widget rises in front of its siblings whenever it is shown.
    if (m_modal)
        MoveToFront();
    LaunchEvent("Show", args);
}

void Widget::OnHide(WidgetEventArgs& args)
{
    if (Server* const server = Server::GetInstance())
    {
        Widget* const focus = server->GetFocus();
        // Focus held by this widget, or by one found by name in its subtree, is cleared before
        // Hide is launched.
        if (focus != nullptr && (focus == this || FindChild(focus->GetName(), true) != nullptr))
            server->SetFocus(nullptr);
    }
    LaunchEvent("Hide", args);
}

void Widget::OnTextChanged(WidgetEventArgs& args)
{
    LaunchEvent("TextChanged", args);
}

void Widget::OnFontChanged(WidgetEventArgs& args)
{
    LaunchEvent("FontChanged", args);
}

void Widget::OnMoved(WidgetEventArgs& args)
{
    LaunchEvent("Moved", args);
}

void Widget::OnSized(WidgetEventArgs& args)
{
    LaunchEvent("Sized", args);
}

void Widget::OnBeginRender(WidgetEventArgs& args)
{
    // BeginRender and EndRender reach subscribers only while NotifyRender is set.
    if (m_notifyRender)
        LaunchEvent("BeginRender", args);
}

void Widget::OnEndRender(WidgetEventArgs& args)
{
    if (m_notifyRender)
        LaunchEvent("EndRender", args);
}

int32_t Widget::PAlignOffsetX(const Widget& child) const
{
    // The child is aligned within this widget's size.
    return AlignOffset(child.m_horizontalAlign, m_area.w, child.m_area.w);
}

int32_t Widget::PAlignOffsetY(const Widget& child) const
{
    return AlignOffset(child.m_verticalAlign, m_area.h, child.m_area.h);
}

int32_t Widget::GetScreenX() const
{
    if (m_parent == nullptr)
        return m_area.x;
    // The screen position is the widget's own offset, plus its alignment in the parent, plus the
    // parent's screen position, computed recursively. For example, a parent at 100 with a child at
    // x 10, centred with width 50 in a parent 200 wide, gives 10 + 75 + 100 = 185.
    return m_area.x + m_parent->PAlignOffsetX(*this) + m_parent->GetScreenX();
}

int32_t Widget::GetScreenY() const
{
    if (m_parent == nullptr)
        return m_area.y;
    return m_area.y + m_parent->PAlignOffsetY(*this) + m_parent->GetScreenY();
}

Rect Widget::GetAbsoluteRect() const
{
    // The coordinates are narrowed to int16 for Rect.
    return Rect(static_cast<int16_t>(GetScreenX()), static_cast<int16_t>(GetScreenY()), m_area.w, m_area.h);
}

Rect Widget::GetScrollClip(const aGraphServer& graphics, bool scrollsX, bool scrollsY) const
{
    // An axis that does not scroll is opened to the whole game screen, so only the scrolling axis
    // clips.
    Rect clip = GetAbsoluteRect();
    if (!scrollsX)
    {
        clip.x = 0;
        clip.w = graphics.GetGameWidth();
    }
    if (!scrollsY)
    {
        clip.y = 0;
        clip.h = graphics.GetGameHeight();
    }
    return clip;
}

float Widget::GetEffectiveAlpha(bool ownOnly) const
{
    // Alpha multiplies down the chain while each link inherits. For example, 0.5 under a parent of
    // 0.8 gives 0.4.
    if (!ownOnly && m_inheritsAlpha && m_parent != nullptr)
        return m_alpha * m_parent->GetEffectiveAlpha(false);
    return m_alpha;
}

aFont* Widget::GetFont(bool ownOnly) const
{
    if (ownOnly)
        return m_font;
    // The nearest widget up the chain that has its own font wins; the result is null when none has
    // one.
    for (const Widget* w = this; w != nullptr; w = w->m_parent)
        if (w->m_font != nullptr)
            return w->m_font;
    return nullptr;
}

float Widget::GetFontSize(bool ownOnly) const
{
    if (ownOnly)
        return m_fontSize;
    // A size of 0 counts as unset and is inherited from the nearest ancestor that has one.
    for (const Widget* w = this; w != nullptr; w = w->m_parent)
        if (w->m_fontSize != 0.0f)
            return w->m_fontSize;
    return 0.0f;
}

bool Widget::IsVisible(bool ownOnly) const
{
    if (!m_visible)
        return false;
    // Unless ownOnly is set, the widget is hidden when any ancestor is hidden.
    return ownOnly || m_parent == nullptr || m_parent->IsVisible(false);
}

bool Widget::IsEnabled(bool ownOnly) const
{
    if (!m_enabled)
        return false;
    return ownOnly || m_parent == nullptr || m_parent->IsEnabled(false);
}

bool Widget::SetVisible(bool visible)
{
    // Show or Hide fires only on a real change; the state after the call is returned.
    if (m_visible != visible)
    {
        m_visible = visible;
        WidgetEventArgs args(this);
        if (visible)
            OnShow(args);
        else
            OnHide(args);
    }
    return m_visible;
}

bool Widget::SetEnabled(bool enabled)
{
    if (m_enabled != enabled)
    {
        m_enabled = enabled;
        WidgetEventArgs args(this);
        if (enabled)
            OnEnabled(args);
        else
            OnDisabled(args);
    }
    return m_enabled;
}

void Widget::SetArea(const Rect& area)
{
    const Rect old = m_area;
    m_area = area;
    // The size is clamped to the minimum first, then to the maximum, where a maximum of 0 means no
    // limit. When the minimum exceeds the maximum, the minimum wins.
    if (m_area.w < m_minWidth)
        m_area.w = m_minWidth;
    else if (m_maxWidth != 0 && m_area.w > m_maxWidth)
        m_area.w = m_maxWidth;
    if (m_area.h < m_minHeight)
        m_area.h = m_minHeight;
    else if (m_maxHeight != 0 && m_area.h > m_maxHeight)
        m_area.h = m_maxHeight;

    // Moved and then Sized are raised, each only when that part changed after clamping.
    if (m_area.x != old.x || m_area.y != old.y)
    {
        WidgetEventArgs args(this);
        OnMoved(args);
    }
    if (m_area.w != old.w || m_area.h != old.h)
    {
        WidgetEventArgs args(this);
        OnSized(args);
    }
}

void Widget::SetPosition(int16_t x, int16_t y)
{
    // SetPosition and SetSize both go through SetArea, so the clamps and events apply.
    SetArea(Rect(x, y, m_area.w, m_area.h));
}

void Widget::SetSize(uint16_t w, uint16_t h)
{
    SetArea(Rect(m_area.x, m_area.y, w, h));
}

bool Widget::PHoldText(const std::wstring& text)
{
    // Setting the same text succeeds without a new charge or a new stamp.
    if (text == m_text)
        return true;
    // The byte count includes a terminator: 10 characters cost 11 * sizeof(wchar_t), and empty
    // text costs 0.
    const uint64_t bytes = text.empty() ? 0 : (static_cast<uint64_t>(text.size()) + 1) * sizeof(wchar_t);
    // A script setting the same refused text each frame is refused quietly:
    // its line is in the log already.
    const size_t hash = m_textRefused ? std::hash<std::wstring>()(text) : 0;
    aMemoryCharge charge;
    // A repeat of the last refused text is tried quietly with TryGrow; any other text goes through
    // Grow, which names the refusal in the log.
    const bool held = m_textRefused && hash == m_refusedTextHash
                          ? charge.TryGrow(bytes)
                          : charge.Grow(bytes, m_sourceFile, L"a widget's text", L"vorn::GUI::Widget::SetText().");
    if (!held)
    {
        // The hash is computed here only when the last attempt was not refused; otherwise the one
        // computed above is reused.
        m_refusedTextHash = m_textRefused ? hash : std::hash<std::wstring>()(text);
        m_textRefused = true;
        return false;
    }
    m_textRefused = false;
    m_text = text;
    m_textCharge = std::move(charge);
    // The stamp rises on every stored change, so caches keyed by it, such as TextStops::Get, are
    // remade.
    ++m_textStamp;
    return true;
}

void Widget::PDropText()
{
    // Dropping the text also releases its charge and still bumps the stamp.
    m_text = std::wstring();
    m_textCharge.Clear();
    ++m_textStamp;
}

void Widget::SetText(const std::wstring& text)
{
    if (!PHoldText(text))
        PDropText();
    WidgetEventArgs args(this);
    OnTextChanged(args);
}

void Widget::SetFontSize(float size)
{
    // The comparison is exact, and no FontChanged event fires when the size is unchanged.
    if (size == m_fontSize)
        return;
    m_fontSize = size;
    WidgetEventArgs args(this);
    OnFontChanged(args);
}

void Widget::SetMinSize(uint16_t w, uint16_t h)
{
    // The new limits act at the next SetArea and leave the current area as it is.
    m_minWidth = w;
    m_minHeight = h;
}

void Widget::SetMaxSize(uint16_t w, uint16_t h)
{
    m_maxWidth = w;
    m_maxHeight = h;
}

bool Widget::IsPointInside(int32_t x, int32_t y) const
{
    // The coordinates are local; without a mask, the whole rectangle counts as inside.
    if (x < 0 || y < 0 || x >= m_area.w || y >= m_area.h)
        return false;
    return m_mask == nullptr || MaskBitAt(*m_mask, x, y, m_area.w, m_area.h);
}

void Widget::PInsertInRenderOrder(Widget* child)
{
    // Always-on-top children are appended at the very back, so they are drawn last and hit first.
    // Others are inserted before the trailing run of always-on-top children. For example, adding C
    // to [A, B, T1, T2] gives [A, B, C, T1, T2].
    if (child->m_alwaysOnTop)
    {
        m_renderOrder.push_back(child);
        return;
    }
    auto at = m_renderOrder.end();
    while (at != m_renderOrder.begin() && (*(at - 1))->m_alwaysOnTop)
        --at;
    m_renderOrder.insert(at, child);
}

void Widget::PRemoveFromRenderOrder(Widget* child)
{
    // From the back: the last children added, and those going first when all
    // go, lie there.
    const auto found = std::find(m_renderOrder.rbegin(), m_renderOrder.rend(), child);
    // A widget that is not listed is ignored.
    if (found != m_renderOrder.rend())
        m_renderOrder.erase(std::next(found).base());
}

uint64_t Widget::GetTreeChanges()
{
    // The counter rises on each attach and detach anywhere, so callers compare it with a value
    // they saved earlier.
    return g_treeChanges;
}

void Widget::AddChild(Widget* child)
{
    // A null child and the widget itself are refused.
    if (child == nullptr || child == this)
        return;
    // Re-parenting leaves the old parent first, so a widget sits in only one parent's lists.
    if (child->m_parent != nullptr)
        child->m_parent->RemoveChild(child);
    child->m_parent = this;
    // The attach stamp is the counter's value right after this attach.
    child->m_attachStamp = ++g_treeChanges;
    m_children.push_back(child);
    PInsertInRenderOrder(child);
}

void Widget::RemoveChild(Widget* child)
{
    PRemoveFromRenderOrder(child);
    // From the back, as the render order: the last added go first.
    const auto found = std::find(m_children.rbegin(), m_children.rend(), child);
    if (found != m_children.rend())
    {
        m_children.erase(std::next(found).base());
        child->m_parent = nullptr;
        ++g_treeChanges;
    }
}

void Widget::SetParent(Widget* parent)
{
    // SetParent(nullptr) on a root returns here, before m_parent is used.
    if (parent == m_parent)
        return;
    if (parent != nullptr)
        parent->AddChild(this);
    else
        m_parent->RemoveChild(this);
}

void Widget::PNotifyMouseWidget()
{
    Server* const server = Server::GetInstance();
    Widget* const mouse = server != nullptr ? server->GetMouseWidget() : nullptr;
    if (mouse == nullptr)
        return;
    // The widget under the pointer gets a MouseDown with no button. It launches MouseDown but
    // neither counts a click nor takes focus.
    MouseEventArgs args(mouse);
    args.button = MOUSE_NONE;
    mouse->OnMouseDown(args);
}

void Widget::MoveToFront()
{
    if (m_parent == nullptr)
        return;
    PNotifyMouseWidget();
    // The notice may detach this widget through a handler, so the parent is checked again.
    if (m_parent == nullptr)
        return;
    m_parent->PRemoveFromRenderOrder(this);
    m_parent->PInsertInRenderOrder(this);
}

void Widget::RaiseOnClick()
{
    // Every widget from this one upward that has RiseOnClick set moves to the front of its own
    // siblings.
    for (Widget* w = this; w != nullptr; w = w->m_parent)
    {
        if (w->m_riseOnClick && w->m_parent != nullptr)
        {
            PNotifyMouseWidget();
            // When a handler detached w, continue steps to its now null parent and ends the loop.
            if (w->m_parent == nullptr)
                continue;
            w->m_parent->PRemoveFromRenderOrder(w);
            w->m_parent->PInsertInRenderOrder(w);
        }
    }
}

void Widget::DestroyChildren()
{
    // The last first: each child leaves both lists from their ends, so many
    // children go in time linear in their number. A child's destructor may
    // still remove a sibling, which is then no longer listed.
    while (!m_children.empty())
    {
        Widget* const child = m_children.back();
        m_children.pop_back();
        PRemoveFromRenderOrder(child);
        // Each child is unlinked and counted before it is deleted.
        child->m_parent = nullptr;
        ++g_treeChanges;
        delete child;
    }
}

Widget* Widget::FindChild(const std::string& name, bool recursive) const
{
    // The search goes depth-first in add order: each child is tested before its own subtree, names
    // are compared without case, and the first match wins.
    for (Widget* const child : m_children)
    {
        if (EqualNoCase(child->m_name, name))
            return child;
        if (recursive)
            if (Widget* const found = child->FindChild(name, true))
                return found;
    }
    return nullptr;
}

Widget* Widget::FindWidgetAt(int32_t x, int32_t y, bool recursive, bool skipStatic) const
{
    // The search runs front-most first, and recursion passes the point relative to the child.
    for (auto it = m_renderOrder.rbegin(); it != m_renderOrder.rend(); ++it)
    {
        const Widget* const child = *it;
        if (!child->IsVisible(false) || (skipStatic && child->m_static))
            continue;
        const int32_t cx = child->m_area.x + PAlignOffsetX(*child);
        const int32_t cy = child->m_area.y + PAlignOffsetY(*child);
        // A hit on a descendant wins over the child itself.
        if (recursive)
            if (Widget* const found = child->FindWidgetAt(x - cx, y - cy, true, skipStatic))
                return found;

        int32_t left = cx, top = cy, right = cx + child->m_area.w, bottom = cy + child->m_area.h;
        // With ClipByParent set, the child's hit area is cut to this widget's bounds.
        if (child->m_clipByParent)
        {
            left = std::max(left, 0);
            top = std::max(top, 0);
            right = std::min<int32_t>(right, m_area.w);
            bottom = std::min<int32_t>(bottom, m_area.h);
        }
        if (x >= left && x < right && y >= top && y < bottom)
        {
            // A mask decides the hit when there is one; otherwise the transparency test decides.
            const bool hit = child->m_mask != nullptr
                                 ? MaskBitAt(*child->m_mask, x - cx, y - cy, child->m_area.w, child->m_area.h)
                                 : !child->IsTransparentAt(x - cx, y - cy);
            if (hit)
                return const_cast<Widget*>(child);
        }
        // A visible modal child that was not hit blocks everything behind it, so the result is
        // null.
        if (child->m_modal)
            return nullptr;
    }
    return nullptr;
}

bool Widget::ProcessHotkey(int32_t key, int32_t modifiers)
{
    // A copy: a click may reorder or change the children.
    const std::vector<Widget*> order = m_renderOrder;
    // The search runs front-most first and skips hidden children; a modal child stops the search
    // even when it is disabled.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        Widget* const child = *it;
        if (!child->m_visible)
            continue;
        // Only enabled subtrees are searched for hotkeys.
        if (child->m_enabled && child->ProcessHotkey(key, modifiers))
            return true;
        if (child->m_modal)
            break;
    }
    // Only the low three modifier bits are compared, and they must match exactly; a key of 0 never
    // matches.
    const auto answers = [key, modifiers](const Hotkey& hotkey)
    { return hotkey.key == key && (modifiers & 7) == hotkey.modifiers; };
    if (key != 0 && std::any_of(m_hotkeys.begin(), m_hotkeys.end(), answers))
    {
        // A hotkey acts as a click, so the click sound and the Click event follow as for a mouse
        // click.
        MouseEventArgs args(this);
        args.handled = true;
        args.modifiers = modifiers;
        OnClick(args);
        return true;
    }
    return false;
}

void Widget::ApplyCursor()
{
    aGraphServer* const graphics = aGraphServer::GetServer();
    if (graphics == nullptr)
        return;
    // The widget's own cursor name wins; otherwise the arrow is used if that resource exists, and
    // if not the cursor stays as it is.
    if (!m_cursorName.empty())
    {
        graphics->SetCursor(m_cursorName, "");
        return;
    }
    aResManager* const resources = aResManager::GetInstance();
    if (resources != nullptr && resources->GetCursor("arrow", "", false) != nullptr)
        graphics->SetCursor("arrow", "");
}

void Widget::SetSoundClick(const std::string& name)
{
    // The old copy goes first: it stops when it is still playing.
    m_clickSound.reset();
    m_clickSound = CopySound(name);
}

void Widget::SetSoundMove(const std::string& name)
{
    // The old sound is released before the new copy is made, as for the click sound.
    m_moveSound.reset();
    m_moveSound = CopySound(name);
}

} // namespace vorn::GUI
