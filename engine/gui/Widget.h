#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "engine/core/Rect.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/serialize/aSerializeEntity.h"
#include "engine/gui/Keys.h"
#include "engine/gui/PropertySet.h"
#include "engine/gui/WidgetEvents.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn
{
class aFont;
class aGraphServer;
class aMask;
class aSound;
} // namespace vorn

namespace vorn::GUI
{

enum HorizontalAlignment : int32_t
{
    HALIGN_LEFT = 0,
    HALIGN_CENTER = 1,
    HALIGN_RIGHT = 2,
};

enum VerticalAlignment : int32_t
{
    VALIGN_TOP = 0,
    VALIGN_CENTER = 1,
    VALIGN_BOTTOM = 2,
};

// A node of the GUI tree: a named rectangle placed relative to its parent, with
// owned children, text properties that scripts fill in, named events, and the
// handlers the server calls for input, update and drawing. A plain widget is an
// invisible container. Main thread only.
class Widget : public PropertySet, public EventSet, public aSerialize::aSerializeEntity
{
public:
    explicit Widget(const std::string& name);
    ~Widget() override;

    static Widget* CreateWidget(const std::string& name);

    void BeginFillProperties() override;
    void EndFillProperties() override;
    virtual const char* GetTypeName() const { return "Widget"; }
    // The type names of the classes below Widget, compared exactly; false for
    // "Widget" itself.
    virtual bool IsKindOf(const std::string& name) const { return false; }
    virtual void Initialize();
    // What a widget made from data holds against the memory account, given back as it goes.
    aMemoryCharge& GetCharge() { return m_charge; }
    // The GUI file that made the widget, named when its texts are refused.
    void SetSourceFile(const std::wstring& file) { m_sourceFile = file; }
    const std::wstring& GetSourceFile() const { return m_sourceFile; }
    virtual void Update(float dt);
    virtual void Render();
    virtual void Draw() {}
    virtual void UpdateSelf(float dt);
    virtual bool CanFocus() const { return false; }
    // In widget coordinates.
    virtual bool IsTransparentAt(int32_t x, int32_t y) const { return false; }
    // In screen coordinates; the mask is not asked.
    virtual bool HitTest(int32_t x, int32_t y) const;

    virtual void OnMouseEnter(WidgetEventArgs& args);
    virtual void OnMouseLeave(WidgetEventArgs& args);
    virtual void OnMouseMove(MouseEventArgs& args);
    virtual void OnMouseDown(MouseEventArgs& args);
    virtual void OnMouseUp(MouseEventArgs& args);
    virtual void OnMouseWheel(MouseEventArgs& args);
    virtual void OnClick(MouseEventArgs& args);
    virtual void OnDoubleClick(MouseEventArgs& args);
    virtual void OnTripleClick(MouseEventArgs& args);
    virtual void OnFocusGain(WidgetEventArgs& args);
    virtual void OnFocusLost(WidgetEventArgs& args);
    virtual void OnKeyDown(KeybEventArgs& args);
    virtual void OnKeyUp(KeybEventArgs& args);
    // Text the player typed, as the keyboard's layout and input method made it;
    // only the focus widget hears it.
    virtual void OnTypedText(const std::wstring& text) { (void)text; }
    // Whether the focus on this widget asks the keyboard for text.
    virtual bool TakesText() const { return false; }
    // Whether the focus on this widget edits its text with the key (no Ctrl or
    // Alt held): a hotkey on it waits then, as one on a letter does.
    virtual bool EditsWithKey(int32_t key) const
    {
        (void)key;
        return false;
    }
    virtual void OnKeyPress(KeybEventArgs& args);
    virtual void OnEnabled(WidgetEventArgs& args);
    virtual void OnDisabled(WidgetEventArgs& args);
    virtual void OnShow(WidgetEventArgs& args);
    virtual void OnHide(WidgetEventArgs& args);
    virtual void OnTextChanged(WidgetEventArgs& args);
    virtual void OnFontChanged(WidgetEventArgs& args);
    virtual void OnMoved(WidgetEventArgs& args);
    virtual void OnSized(WidgetEventArgs& args);
    virtual void OnBeginRender(WidgetEventArgs& args);
    virtual void OnEndRender(WidgetEventArgs& args);

    // The widget does not write itself into archives.
    void Serialize(aSerialize::aSerializeUnit& unit, uint8_t version) override {}

    // Placement on the screen, through every parent and its alignment.
    int32_t GetScreenX() const;
    int32_t GetScreenY() const;
    Rect GetAbsoluteRect() const;
    // The screen rectangle, but the whole game screen along an axis that does not
    // scroll (text that cannot be scrolled to is not cut off there).
    Rect GetScrollClip(const aGraphServer& graphics, bool scrollsX, bool scrollsY) const;
    float GetEffectiveAlpha(bool ownOnly) const;
    aFont* GetFont(bool ownOnly) const;
    float GetFontSize(bool ownOnly) const;
    bool IsVisible(bool ownOnly) const;
    bool IsEnabled(bool ownOnly) const;
    bool SetVisible(bool visible);
    bool SetEnabled(bool enabled);
    // Clamps the size to the minimum and maximum, then raises Moved and Sized.
    void SetArea(const Rect& area);
    void SetPosition(int16_t x, int16_t y);
    void SetSize(uint16_t w, uint16_t h);
    void SetText(const std::wstring& text);
    void SetFontSize(float size);
    void SetMinSize(uint16_t w, uint16_t h);
    void SetMaxSize(uint16_t w, uint16_t h);
    // In widget coordinates, through the mask when there is one.
    bool IsPointInside(int32_t x, int32_t y) const;

    void AddChild(Widget* child);
    void RemoveChild(Widget* child);
    void SetParent(Widget* parent);
    void MoveToFront();
    void RaiseOnClick();
    void DestroyChildren();
    Widget* FindChild(const std::string& name, bool recursive) const;
    // In this widget's coordinates; never the widget itself.
    Widget* FindWidgetAt(int32_t x, int32_t y, bool recursive, bool skipStatic) const;
    bool ProcessHotkey(int32_t key, int32_t modifiers);
    void ApplyCursor();
    void SetSoundClick(const std::string& name);
    void SetSoundMove(const std::string& name);

    const std::string& GetName() const { return m_name; }
    const Rect& GetArea() const { return m_area; }
    int32_t GetTag() const { return m_tag; }
    void SetTag(int32_t tag) { m_tag = tag; }
    Widget* GetParent() const { return m_parent; }
    bool IsStatic() const { return m_static; }
    bool IsMouseAutoRepeat() const { return m_mouseAutoRepeat; }
    void SetMouseAutoRepeat(bool on) { m_mouseAutoRepeat = on; }
    const std::wstring& GetText() const { return m_text; }
    // Raised each time the text changes, for what is kept made from it.
    uint64_t GetTextStamp() const { return m_textStamp; }
    float GetAutoRepeatRate() const { return m_autoRepeatRate; }
    float GetAutoRepeatDelay() const { return m_autoRepeatDelay; }
    float GetFadeInTime() const { return m_fadeInTime; }
    float GetFadeOutTime() const { return m_fadeOutTime; }
    float GetHoverFade() const { return m_hoverFade; }
    float GetAlpha() const { return m_alpha; }
    void SetAlpha(float alpha) { m_alpha = alpha; }
    bool IsAlwaysOnTop() const { return m_alwaysOnTop; }
    bool GetInheritsAlpha() const { return m_inheritsAlpha; }
    bool IsNotifyRender() const { return m_notifyRender; }
    bool HasFocus() const { return m_hasFocus; }
    bool IsRiseOnClick() const { return m_riseOnClick; }
    int32_t GetClickCount() const { return m_clickCount; }
    float GetTimeSinceClick() const { return m_timeSinceClick; }
    float GetMultiClickTime() const { return m_multiClickTime; }
    const std::string& GetCursorName() const { return m_cursorName; }
    bool IsHovered() const { return m_hovered; }
    bool IsMultiClick() const { return m_multiClick; }
    bool IsModal() const { return m_modal; }
    bool IsClipByParent() const { return m_clipByParent; }
    void SetClipByParent(bool clip) { m_clipByParent = clip; }
    const aMask* GetMask() const { return m_mask; }
    // The widget's own copies of its Sound resources; null when it has none.
    aSound* GetSoundClick() const { return m_clickSound.get(); }
    aSound* GetSoundMove() const { return m_moveSound.get(); }
    const std::vector<Widget*>& GetChildren() const { return m_children; }
    // Drawn from one count that every child added or removed anywhere raises:
    // children are only ever added at the end, so siblings stand in the order
    // of their stamps, and a search that knows the count it saw knows whether
    // the tree has changed since.
    uint64_t GetAttachStamp() const { return m_attachStamp; }
    static uint64_t GetTreeChanges();
    const std::vector<Widget*>& GetRenderOrder() const { return m_renderOrder; }
    int32_t GetHorizontalAlign() const { return m_horizontalAlign; }
    int32_t GetVerticalAlign() const { return m_verticalAlign; }
    int32_t GetHotkeyKey() const { return m_hotkeyKey; }
    int32_t GetHotkeyModifiers() const { return m_hotkeyModifiers; }
    const std::vector<Hotkey>& GetHotkeys() const { return m_hotkeys; }

protected:
    void RegisterProperties();
    // Moves the widget without clamping or events, for drawing parts of it in
    // borrowed places; the caller puts the area back.
    void SetAreaQuiet(const Rect& area) { m_area = area; }
    // Replaces the text without TextChanged, for editors that raise it once an edit is whole.
    // False when the memory account refused it: the text is as it was.
    bool SetTextQuiet(const std::wstring& text) { return PHoldText(text); }
    void AddWidgetEvents();
    // Plays one of the widget's sounds from the start, unless it or an ancestor is disabled.
    void PPlaySound(aSound* sound) const;

private:
    // The offset of child inside this widget that its alignment gives.
    int32_t PAlignOffsetX(const Widget& child) const;
    int32_t PAlignOffsetY(const Widget& child) const;
    void PInsertInRenderOrder(Widget* child);
    void PRemoveFromRenderOrder(Widget* child);
    // Tells the server's mouse widget that something rose above it.
    static void PNotifyMouseWidget();
    // Holds text as the widget's own, charged before it is held, the old text's
    // charge given back after; false leaves the text as it was, with one line
    // naming the GUI file (once for a text refused again).
    bool PHoldText(const std::wstring& text);
    // A text the account refused: the widget shows none.
    void PDropText();

    std::string m_name;
    Rect m_area;
    int32_t m_tag = 0;
    Widget* m_parent = nullptr;
    uint64_t m_attachStamp = 0;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_static = false;
    bool m_mouseAutoRepeat = false;
    std::wstring m_text;
    aMemoryCharge m_textCharge;
    size_t m_refusedTextHash = 0;
    bool m_textRefused = false;
    uint64_t m_textStamp = 0;
    float m_autoRepeatRate = 0.3f;
    float m_autoRepeatDelay = 0.3f;
    float m_fadeInTime = 0.0f;
    float m_fadeOutTime = 0.0f;
    float m_hoverFade = 0.0f;
    float m_alpha = 1.0f;
    uint16_t m_minWidth = 0;
    uint16_t m_maxWidth = 0;
    uint16_t m_minHeight = 0;
    uint16_t m_maxHeight = 0;
    bool m_alwaysOnTop = false;
    bool m_inheritsAlpha = true;
    bool m_notifyRender = false;
    bool m_hasFocus = false;
    bool m_riseOnClick = false;
    int32_t m_clickCount = 0;
    float m_timeSinceClick = 0.0f;
    float m_multiClickTime = 0.5f;
    std::string m_cursorName;
    bool m_hovered = false;
    bool m_multiClick = false;
    bool m_modal = false;
    bool m_clipByParent = true;
    aResHold<aFont> m_font;
    float m_fontSize = 1.0f;
    std::unique_ptr<aSound> m_moveSound;
    std::unique_ptr<aSound> m_clickSound;
    aResHold<aMask> m_mask;
    std::vector<Widget*> m_children;
    std::vector<Widget*> m_renderOrder;
    aMemoryCharge m_charge;
    std::wstring m_sourceFile;
    int32_t m_verticalAlign = VALIGN_TOP;
    int32_t m_horizontalAlign = HALIGN_LEFT;
    int32_t m_hotkeyKey = 0;
    int32_t m_hotkeyModifiers = 0;
    // Every key the widget answers, the first of them the one above.
    std::vector<Hotkey> m_hotkeys;

    PropertyValue m_propAreaRect, m_propRegion, m_propVisible, m_propEnabled, m_propStatic, m_propMouseAutoRepeat,
        m_propFadeInTime, m_propFadeOutTime, m_propSoundMove, m_propSoundClick, m_propParent, m_propFont,
        m_propFontSize, m_propText, m_propAlpha, m_propInheritsAlpha, m_propRiseOnClick, m_propAutoRepeatDelay,
        m_propAutoRepeatRate, m_propAlwaysOnTop, m_propHorizontalAlign, m_propVerticalAlign, m_propNotifyRender,
        m_propMultiClick, m_propMultiClickTime, m_propModal, m_propCursor, m_propClipByParent, m_propTag,
        m_propHotkey;
};

} // namespace vorn::GUI
