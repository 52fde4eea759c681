#pragma once

#include "engine/core/aColor.h"
#include "engine/gui/TextStops.h"
#include "engine/gui/Widget.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::GUI
{

// The window system's clipboard as text. Copying an empty text empties it;
// reading answers empty when it holds no text.
void SetClipboardText(const std::wstring& text);
std::wstring GetClipboardText();

// The Windows-1251 letter the Russian layout puts on the key that types c on a US
// keyboard; c itself on the US layout ("00000409") and for keys without a letter.
char LatinToCyrillic(char c);

// A single line of text entry: takes the keyboard focus, shows its text in its
// own font with a blinking caret and a selection, filters typed characters
// through a table and a case rule, limits the text by a count or by its width,
// and copies to and pastes from the clipboard. Caret and selection are indexes
// into the text, kept inside it whatever replaces the text.
class Editbox : public Widget
{
public:
    enum CharCase : int32_t
    {
        CASE_UPPER = 0,
        CASE_LOWER = 1,
        CASE_UNCHANGED = 2,
    };

    explicit Editbox(const std::string& name);
    ~Editbox() override;

    static Widget* CreateWidget(const std::string& name);

    void EndFillProperties() override;
    const char* GetTypeName() const override { return "Editbox"; }
    bool IsKindOf(const std::string& name) const override { return name == "Editbox"; }
    void Draw() override;
    void UpdateSelf(float dt) override;
    bool CanFocus() const override { return true; }
    void OnFocusGain(WidgetEventArgs& args) override;
    // A left click puts the caret at the nearest letter boundary.
    void OnMouseDown(MouseEventArgs& args) override;
    void OnKeyDown(KeybEventArgs& args) override;
    // Each character goes in as a typed key's would, through the table and the
    // case rule, until the box is full.
    void OnTypedText(const std::wstring& text) override;
    bool TakesText() const override { return true; }
    bool EditsWithKey(int32_t key) const override;
    void OnTextChanged(WidgetEventArgs& args) override;

    // Limited to the text's length; PositionChanged when the caret moves.
    virtual void SetCaretPos(uint32_t position);
    // False when the text is full (the caller stops); a refused character is
    // dropped and answers true.
    virtual bool InsertChar(wchar_t c);
    // Fewer characters when the text ends first; raises nothing.
    virtual void EraseText(uint32_t index, uint32_t count);
    virtual void Paste();
    virtual void MoveCaretHome(int32_t modifiers);
    virtual void MoveCaretEnd(int32_t modifiers);
    virtual void OnPositionChanged(WidgetEventArgs& args);
    virtual void OnEditboxFull(WidgetEventArgs& args);

    // Only the bytes of text may be typed; codes above 255 are not listed.
    void SetCharset(const std::string& text);
    // The bytes of text may no longer be typed, whatever the table held.
    void RefuseChars(const std::string& text);
    // c in the case rule, or 0 when it is a control code or the table refuses
    // it. A letter the font lacks is kept: the font draws its box for it.
    wchar_t FilterChar(wchar_t c) const;
    void DeleteSelection();
    void SetSelection(uint32_t a, uint32_t b);
    void MoveCaretLeft(int32_t modifiers);
    void MoveCaretRight(int32_t modifiers);
    void DeleteBack(int32_t modifiers);
    void DeleteForward(int32_t modifiers);
    void SetNormalTextColor(uint32_t argb) { m_normalColor = aFColor(argb); }
    void SetDisabledTextColor(uint32_t argb) { m_disabledColor = aFColor(argb); }
    void SetCursorColor(uint32_t argb) { m_cursorColor = aFColor(argb); }
    void SetSelectionColor(uint32_t argb) { m_selectionColor = aFColor(argb); }

    uint32_t GetCaret() const { return m_caret; }
    uint32_t GetSelStart() const { return m_selStart; }
    uint32_t GetSelEnd() const { return m_selEnd; }
    std::wstring GetSelectedText() const;
    float GetScrollOffset() const { return m_scrollOffset; }
    bool IsCaretVisible() const { return m_caretVisible; }
    float GetBlinkTimer() const { return m_blinkTimer; }
    int32_t GetMaxLength() const { return m_maxLength; }
    int32_t GetCharCase() const { return m_charCase; }
    bool IsCentered() const { return m_centered; }
    bool IsAllowCopyPaste() const { return m_allowCopyPaste; }
    bool IsAllowCyrillic() const { return m_allowCyrillic; }
    bool IsForceIntXY() const { return m_forceIntXY; }
    char GetCursorChar() const { return m_cursorChar; }
    const aFColor& GetNormalTextColor() const { return m_normalColor; }
    const aFColor& GetDisabledTextColor() const { return m_disabledColor; }
    const aFColor& GetCursorColor() const { return m_cursorColor; }
    const aFColor& GetSelectionColor() const { return m_selectionColor; }

protected:
    // Raises TextChanged for an edit of the box's own; OnTextChanged tells these
    // from texts put in from outside by IsOwnEdit.
    void TextEdited();
    bool IsOwnEdit() const { return m_ownEdit; }
    // What follows every key: the blink restarts, the caret is scrolled into
    // view, the click sounds and KeyDown is raised.
    void EndKey(KeybEventArgs& args);
    // The cursor character as text: its byte widened as a signed value.
    std::wstring GetCursorText() const;
    // Typed bytes become text characters widened as signed values (0xE9 is 0xFFE9).
    static wchar_t WidenChar(char c);
    // Unscaled, in the own font; 0 without it.
    float MeasureText(const std::wstring& text) const;
    void CollapseSelection(uint32_t position) { m_selStart = m_selEnd = position; }

    aFColor m_normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    aFColor m_disabledColor{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f};
    aFColor m_cursorColor{1.0f, 1.0f, 1.0f, 1.0f};
    aFColor m_selectionColor{0.0f, 0.0f, 1.0f, 128.0f / 255.0f};
    bool m_allowCopyPaste = false;
    bool m_forceIntXY = true;
    float m_blinkTimer = 0.0f;
    bool m_caretVisible = false;

private:
    void PAdjustScroll();
    // Where the pen stands after each count of characters of the text's first
    // line (0 through all), at the font's own size (TextStops).
    const std::vector<float>& PStops() const;
    // Unscaled width of the first count characters, from the stops.
    float PWidthOf(size_t count) const;
    // Keeps caret, selection and scroll inside a text that changed from outside.
    void PClampToText();
    void PEnterChar(KeybEventArgs& args);
    // The start of the word before position, and the start of the word after it.
    uint32_t PWordLeft(uint32_t position) const;
    uint32_t PWordRight(uint32_t position) const;
    // One letter left or right, with the marks that follow it.
    uint32_t PLetterLeft(uint32_t position) const;
    uint32_t PLetterRight(uint32_t position) const;
    // Raises EditboxFull; answers false, as a refused insert does.
    bool PFull();

    char m_cursorChar = '|';
    bool m_centered = false;
    int32_t m_maxLength = 0;
    uint32_t m_caret = 0;
    // A character was refused for width, and neither the caret nor the text
    // has changed since.
    bool m_refused = false;
    float m_cursorOnTime = 0.7f;
    float m_cursorOffTime = 0.7f;
    std::array<bool, 256> m_charTable{};
    int32_t m_charCase = CASE_UNCHANGED;
    uint32_t m_selStart = 0;
    uint32_t m_selEnd = 0;
    float m_scrollOffset = 0.0f;
    bool m_allowCyrillic = false;
    bool m_ownEdit = false;
    // The focus comes with a mouse press: it does not select all.
    bool m_focusByClick = false;
    mutable TextStops m_stops;

    PropertyValue m_propCentered, m_propMaxLength, m_propCharset, m_propCharCase, m_propNormalTextColor,
        m_propDisabledTextColor, m_propCursorOnTime, m_propCursorOffTime, m_propCursorChar, m_propCursorColor,
        m_propSelectionColor, m_propAllowCopyPaste, m_propForceIntXY, m_propAllowCyrillic;
};

} // namespace vorn::GUI
