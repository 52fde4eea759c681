/*
 * A single-line text edit box. Keys, typed text and pastes go through FilterChar and the charset
 * table, then through a length or width limit, before the text is replaced and TextChanged raised.
 * A caret index and a selection range [m_selStart, m_selEnd) index the wide text; SetCaretPos
 * clamps the caret and raises PositionChanged, and the selection helpers keep the range inside the
 * text. m_scrollOffset keeps the caret in view, measured from the glyph stops that Draw and the
 * mouse hit test share. The blink timer advances in UpdateSelf and restarts on each key or click.
 */
#include "engine/gui/EditBox.h"

#include "engine/core/TextUtils.h"
#include "engine/graphics/Paint.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aFontData.h"
#include "engine/graphics/aGraphServer.h"
#include "platform/input/InputSystem.h"
#include "platform/input/KeyCodes.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdlib>

namespace vorn::GUI
{

namespace Key = platform::Key;

namespace
{

// US keys and what the Russian layout types on them, in Windows-1251.
struct PCyrillicKey
{
    char latin;
    uint8_t cyrillic;
};

// LatinToCyrillic searches this table in order, and the first entry whose latin matches is used.
constexpr PCyrillicKey kCyrillicKeys[] = {
    {'~', 0xA8}, {'`', 0xB8},
    {'Q', 0xC9}, {'W', 0xD6}, {'E', 0xD3}, {'R', 0xCA}, {'T', 0xC5}, {'Y', 0xCD}, {'U', 0xC3}, {'I', 0xD8},
    {'O', 0xD9}, {'P', 0xC7}, {'{', 0xD5}, {'}', 0xDA},
    {'q', 0xE9}, {'w', 0xF6}, {'e', 0xF3}, {'r', 0xEA}, {'t', 0xE5}, {'y', 0xED}, {'u', 0xE3}, {'i', 0xF8},
    {'o', 0xF9}, {'p', 0xE7}, {'[', 0xF5}, {']', 0xFA},
    {'A', 0xD4}, {'S', 0xDB}, {'D', 0xC2}, {'F', 0xC0}, {'G', 0xCF}, {'H', 0xD0}, {'J', 0xCE}, {'K', 0xCB},
    {'L', 0xC4}, {':', 0xC6}, {'"', 0xDD},
    {'a', 0xF4}, {'s', 0xFB}, {'d', 0xE2}, {'f', 0xE0}, {'g', 0xEF}, {'h', 0xF0}, {'j', 0xEE}, {'k', 0xEB},
    {'l', 0xE4}, {';', 0xE6}, {'\'', 0xFD},
    {'Z', 0xDF}, {'X', 0xD7}, {'C', 0xD1}, {'V', 0xCC}, {'B', 0xC8}, {'N', 0xD2}, {'M', 0xDC}, {'<', 0xC1},
    {'>', 0xDE},
    {'z', 0xFF}, {'x', 0xF7}, {'c', 0xF1}, {'v', 0xEC}, {'b', 0xE8}, {'n', 0xF2}, {'m', 0xFC}, {',', 0xE1},
    {'.', 0xFE},
    {'@', 0x22}, {'#', 0xB9}, {'$', 0x3B}, {'^', 0x3A}, {'&', 0x3F}, {'*', 0x2A}, {'|', 0x2F}, {'/', 0x2E},
    {'?', 0x2C},
};

// The keypad types its digits whatever NumLock says.
char PKeypadDigit(const int32_t key, const char fallback)
{
    switch (key)
    {
    case Key::Numpad7: return '7';
    case Key::Numpad8: return '8';
    case Key::Numpad9: return '9';
    case Key::Numpad4: return '4';
    case Key::Numpad5: return '5';
    case Key::Numpad6: return '6';
    case Key::Numpad1: return '1';
    case Key::Numpad2: return '2';
    case Key::Numpad3: return '3';
    case Key::Numpad0: return '0';
    // Keys other than the ten keypad digits keep the character the key event carried.
    default: return fallback;
    }
}

bool PIsSpace(const wchar_t c)
{
    // Only the plain space counts, so word moves and word deletes treat every other character as
    // part of a word.
    return c == L' ';
}

// Marks an input method or a paste may send after their letter (e and a
// combining acute): the letter and its marks are one to erase and to step over.
bool PIsMark(const wchar_t c)
{
    const uint32_t code = static_cast<uint32_t>(c);
    return (code >= 0x300 && code <= 0x36F) || (code >= 0x1AB0 && code <= 0x1AFF) ||
           (code >= 0x1DC0 && code <= 0x1DFF) || (code >= 0x20D0 && code <= 0x20FF) ||
           (code >= 0x3099 && code <= 0x309A) || (code >= 0xFE00 && code <= 0xFE0F) ||
           (code >= 0xFE20 && code <= 0xFE2F);
}

// Pasted text with each run of line breaks and tabs made one space: words
// copied from a list or a table keep apart instead of running together.
std::wstring PPastedLine(const std::wstring& clipboard)
{
    // Example: L"a\r\n\tb" gives L"a b", because only the first break of a run adds a space. A
    // leading break still gives a leading space.
    std::wstring line;
    line.reserve(clipboard.size());
    bool inBreak = false;
    for (const wchar_t c : clipboard)
    {
        const bool breaks = c == L'\r' || c == L'\n' || c == L'\t';
        if (breaks && !inBreak)
            line += L' ';
        else if (!breaks)
            line += c;
        inBreak = breaks;
    }
    return line;
}

} // namespace

void SetClipboardText(const std::wstring& text)
{
    platform::WindowSystem().SetClipboardText(text);
}

std::wstring GetClipboardText()
{
    return platform::WindowSystem().GetClipboardText();
}

char LatinToCyrillic(const char c)
{
    // A layout name that parses as 409 leaves every character as typed. Any other name, including
    // one atoi reads as 0, goes on to the table.
    if (std::atoi(platform::KeyboardLayoutName().c_str()) == 409)
        return c;
    // Characters absent from the table, such as the digits, come back unchanged.
    for (const PCyrillicKey& key : kCyrillicKeys)
        if (key.latin == c)
            return static_cast<char>(key.cyrillic);
    return c;
}

Editbox::Editbox(const std::string& name) : Widget(name)
{
    // Every printable ASCII and Latin-1 character (þ and ÿ, and the ´ or ¨ a
    // dead key pressed twice gives). Not the no-break space and the soft
    // hyphen, which would make a name that reads like another.
    for (int c = 32; c <= 126; ++c)
        m_charTable[c] = true;
    for (int c = 161; c <= 255; ++c)
        m_charTable[c] = c != 173;
    // Each property is applied in EndFillProperties, and only when it is marked changed.
    AddProperty("Centered", &m_propCentered);
    AddProperty("MaxLength", &m_propMaxLength);
    AddProperty("Charset", &m_propCharset);
    AddProperty("CharCase", &m_propCharCase);
    AddProperty("NormalTextColor", &m_propNormalTextColor);
    AddProperty("DisabledTextColor", &m_propDisabledTextColor);
    AddProperty("CursorOnTime", &m_propCursorOnTime);
    AddProperty("CursorOffTime", &m_propCursorOffTime);
    AddProperty("CursorChar", &m_propCursorChar);
    AddProperty("CursorColor", &m_propCursorColor);
    AddProperty("SelectionColor", &m_propSelectionColor);
    AddProperty("AllowCopyPaste", &m_propAllowCopyPaste);
    AddProperty("ForceIntXY", &m_propForceIntXY);
    AddProperty("AllowCyrillic", &m_propAllowCyrillic);
    AddEvent("PositionChanged");
    AddEvent("EditboxFull");
}

Editbox::~Editbox() = default;

Widget* Editbox::CreateWidget(const std::string& name)
{
    return new Editbox(name);
}

void Editbox::EndFillProperties()
{
    Widget::EndFillProperties();
    // A MaxLength above zero caps the character count. Zero with a font switches InsertChar and
    // Paste to the width limit. A negative value sets no limit in either.
    if (m_propMaxLength.changed)
        m_maxLength = PropertyToInt(m_propMaxLength.text);
    if (m_propCursorOnTime.changed)
        m_cursorOnTime = PropertyToFloat(m_propCursorOnTime.text);
    if (m_propCursorOffTime.changed)
        m_cursorOffTime = PropertyToFloat(m_propCursorOffTime.text);
    // Only the first character of the property is kept as the caret glyph.
    if (m_propCursorChar.changed)
        m_cursorChar = m_propCursorChar.text.empty() ? '\0' : m_propCursorChar.text[0];
    if (m_propCursorColor.changed)
        SetCursorColor(PropertyToHex(m_propCursorColor.text));
    // Charset replaces the table built in the constructor, so only the listed bytes stay allowed
    // among codes 0 to 255.
    if (m_propCharset.changed)
        SetCharset(m_propCharset.text);
    if (m_propCharCase.changed)
    {
        // The comparison ignores case, and any value other than upper or lower leaves typed
        // letters unchanged.
        if (EqualNoCase(m_propCharCase.text, "upper"))
            m_charCase = CASE_UPPER;
        else if (EqualNoCase(m_propCharCase.text, "lower"))
            m_charCase = CASE_LOWER;
        else
            m_charCase = CASE_UNCHANGED;
    }
    if (m_propNormalTextColor.changed)
        SetNormalTextColor(PropertyToHex(m_propNormalTextColor.text));
    if (m_propDisabledTextColor.changed)
        SetDisabledTextColor(PropertyToHex(m_propDisabledTextColor.text));
    if (m_propCentered.changed)
        m_centered = PropertyToBool(m_propCentered.text);
    if (m_propSelectionColor.changed)
        SetSelectionColor(PropertyToHex(m_propSelectionColor.text));
    if (m_propAllowCopyPaste.changed)
        m_allowCopyPaste = PropertyToBool(m_propAllowCopyPaste.text);
    if (m_propForceIntXY.changed)
        m_forceIntXY = PropertyToBool(m_propForceIntXY.text);
    if (m_propAllowCyrillic.changed)
        m_allowCyrillic = PropertyToBool(m_propAllowCyrillic.text);
}

wchar_t Editbox::WidenChar(const char c)
{
    // ASCII characters keep their code: 'a' gives L'a'.
    return static_cast<wchar_t>(static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(c))));
}

std::wstring Editbox::GetCursorText() const
{
    return std::wstring(1, WidenChar(m_cursorChar));
}

float Editbox::MeasureText(const std::wstring& text) const
{
    const aFont* const font = GetFont(true);
    // With no font the width is zero. Callers multiply the result by GetFontSize(true) to get
    // pixels.
    return font != nullptr ? font->GetTextSize(text).x : 0.0f;
}

std::wstring Editbox::GetSelectedText() const
{
    // This relies on m_selStart <= m_selEnd, which SetSelection keeps.
    return GetText().substr(m_selStart, m_selEnd - m_selStart);
}

void Editbox::SetCharset(const std::string& text)
{
    // Codes above 255 are not governed by this table, since FilterChar consults it only up to 255.
    m_charTable.fill(false);
    for (const char c : text)
        m_charTable[static_cast<uint8_t>(c)] = true;
}

void Editbox::RefuseChars(const std::string& text)
{
    // Refusals are added to the current table, so call this after SetCharset: SetCharset rebuilds
    // the table and would allow a refused byte again if it lists it.
    for (const char c : text)
        m_charTable[static_cast<uint8_t>(c)] = false;
}

wchar_t Editbox::FilterChar(wchar_t c) const
{
    const uint32_t code = static_cast<uint32_t>(c);
    if (m_charCase != CASE_UNCHANGED)
    {
        // Example: with CASE_UPPER, L'q' (0x71) loses bit 0x20 and becomes L'Q' (0x51), and U+0430
        // becomes U+0410.
        const bool upper = m_charCase == CASE_UPPER;
        // Latin letters differ in bit 0x20; the Cyrillic capitals U+0410..U+042F
        // lie 0x20 below their small letters, which carries past that bit.
        if ((code | 0x20u) >= 'a' && (code | 0x20u) <= 'z')
            c = static_cast<wchar_t>(upper ? code & ~0x20u : code | 0x20u);
        else if (code >= 0x410 && code <= 0x42F && !upper)
            c = static_cast<wchar_t>(code + 0x20);
        else if (code >= 0x430 && code <= 0x44F && upper)
            c = static_cast<wchar_t>(code - 0x20);
    }
    const uint32_t result = static_cast<uint32_t>(c);
    // Control codes are never text, whatever a charset lists.
    if (result < 32 || (result >= 127 && result <= 159))
        return L'\0';
    // Codes above 255 skip the table, so a charset cannot refuse them.
    if (result <= 255 && !m_charTable[result])
        return L'\0';
    // A letter the box's font cannot draw is taken all the same and drawn as
    // the font's box: refused, it vanished under the player's fingers with
    // nothing said (every letter of a Greek name).
    return c;
}

void Editbox::SetCaretPos(uint32_t position)
{
    // The caret stays within [0, text length]. An unchanged position raises no event and keeps the
    // refusal flag.
    position = std::min(position, static_cast<uint32_t>(GetText().size()));
    if (position == m_caret)
        return;
    m_caret = position;
    // Moving the caret lifts a width refusal, because the next letter lands elsewhere and is
    // judged anew.
    m_refused = false;
    WidgetEventArgs args(this);
    OnPositionChanged(args);
}

void Editbox::OnPositionChanged(WidgetEventArgs& args)
{
    LaunchEvent("PositionChanged", args);
}

void Editbox::OnEditboxFull(WidgetEventArgs& args)
{
    LaunchEvent("EditboxFull", args);
}

void Editbox::TextEdited()
{
    // m_ownEdit tells OnTextChanged that this edit has already placed the caret and selection. The
    // previous value is restored, so a call made while another is running leaves the flag as it
    // found it.
    const bool outer = m_ownEdit;
    m_ownEdit = true;
    WidgetEventArgs args(this);
    OnTextChanged(args);
    m_ownEdit = outer;
}

void Editbox::OnTextChanged(WidgetEventArgs& args)
{
    // Any new text, typed or set, ends a refusal for width.
    m_refused = false;
    // Text set from outside may be shorter than the caret or the selection, so both are clamped.
    // The box's own edits have already placed them.
    if (!m_ownEdit)
        PClampToText();
    Widget::OnTextChanged(args);
}

void Editbox::PClampToText()
{
    const uint32_t length = static_cast<uint32_t>(GetText().size());
    m_selStart = std::min(m_selStart, length);
    m_selEnd = std::min(m_selEnd, length);
    SetCaretPos(m_caret);
    if (GetFont(true) == nullptr)
        return;
    // No more blank room right of the text than the caret needs.
    const float scale = GetFontSize(true);
    // Example: an area 100 wide and text plus cursor scaled to 120 give room -20. An offset of -50
    // becomes -20, and a positive offset becomes 0.
    const float room = static_cast<float>(GetArea().w) - scale * MeasureText(GetText() + GetCursorText());
    m_scrollOffset = std::min(0.0f, std::max(m_scrollOffset, room));
    PAdjustScroll();
}

bool Editbox::InsertChar(wchar_t c)
{
    // A filtered-out character returns true, so a paste or a typed run goes on with the next one.
    c = FilterChar(c);
    if (c == L'\0')
        return true;
    // Judged on the text as it will be: the selection the character replaces
    // is gone by then, so a full box retyped from Ctrl+A takes its first letters.
    std::wstring text = GetText();
    uint32_t at = m_caret;
    const bool replacing = m_selStart != m_selEnd;
    if (replacing)
    {
        // The lesser end is taken in case start exceeds end, and it is clamped to the text size.
        at = std::min<uint32_t>(std::min(m_selStart, m_selEnd), static_cast<uint32_t>(text.size()));
        text.erase(at, std::max(m_selStart, m_selEnd) - at);
    }
    text.insert(text.begin() + std::min<size_t>(at, text.size()), c);
    if (m_maxLength > 0)
    {
        // Example: MaxLength 8, an 8-character text with 3 selected. The trial text is 8 - 3 + 1 =
        // 6 long, so the letter is taken.
        if (text.size() > static_cast<size_t>(m_maxLength))
            return PFull();
    }
    else if (m_maxLength == 0 && GetFont(true) != nullptr)
    {
        // Once a character did not fit, none after it is taken until the text
        // or the caret changes, or a selection is replaced: a narrow letter
        // after a refused wide one would make another word.
        if (!replacing && m_refused)
            return PFull();
        // The cursor glyph is measured with the trial text, so the caret still fits after the last
        // letter.
        const float width = GetFontSize(true) * MeasureText(text + GetCursorText());
        if (static_cast<float>(GetArea().w) < width)
        {
            m_refused = true;
            return PFull();
        }
    }
    // The edit is redone on the stored text. DeleteSelection moves the caret to the selection
    // start and raises its own TextChanged before the letter goes in.
    DeleteSelection();
    text = GetText();
    text.insert(text.begin() + std::min<size_t>(m_caret, text.size()), c);
    // Refused by the memory account: the box stays as it was, and a paste stops.
    if (!SetTextQuiet(text))
        return false;
    // The caret advances only after the new text is stored, since SetCaretPos clamps to the
    // current length.
    TextEdited();
    SetCaretPos(m_caret + 1);
    CollapseSelection(m_caret);
    return true;
}

void Editbox::EraseText(const uint32_t index, const uint32_t count)
{
    const std::wstring& text = GetText();
    // An index at or past the end erases nothing, and erase clips the count at the text end.
    if (index >= text.size())
        return;
    std::wstring rest = text;
    rest.erase(index, count);
    // The text is stored without TextChanged here; callers follow with TextEdited.
    SetTextQuiet(rest);
}

bool Editbox::PFull()
{
    // Told, so that the window can say why the letter did not come.
    WidgetEventArgs args(this);
    OnEditboxFull(args);
    return false;
}

void Editbox::Paste()
{
    const std::wstring clipboard = PPastedLine(GetClipboardText());
    // A box bound by its width takes letters one by one while they fit: few.
    if (m_maxLength == 0 && GetFont(true) != nullptr)
    {
        // InsertChar returns false on the first letter that does not fit or that memory refuses,
        // which ends the paste. Filtered letters return true and are skipped.
        for (const wchar_t c : clipboard)
            if (!InsertChar(c))
                break;
        return;
    }
    // Otherwise the paste is one edit: a letter at a time would copy and
    // measure the whole text once for each letter of a long paste.
    std::wstring in;
    for (const wchar_t c : clipboard)
    {
        const wchar_t filtered = FilterChar(c);
        if (filtered != L'\0')
            in += filtered;
    }
    std::wstring text = GetText();
    uint32_t at = std::min<uint32_t>(m_caret, static_cast<uint32_t>(text.size()));
    if (m_selStart != m_selEnd)
    {
        at = std::min<uint32_t>(std::min(m_selStart, m_selEnd), static_cast<uint32_t>(text.size()));
        text.erase(at, std::max(m_selStart, m_selEnd) - at);
    }
    bool cut = false;
    if (m_maxLength > 0)
    {
        const size_t limit = static_cast<size_t>(m_maxLength);
        // Example: MaxLength 10, 7 characters left once the selection is removed, and 5 to paste.
        // Room is 3, so 3 go in and EditboxFull is raised.
        const size_t room = limit - std::min(text.size(), limit);
        cut = in.size() > room;
        in.resize(std::min(in.size(), room));
    }
    // With nothing to insert, the text and the selection stay as they were.
    if (in.empty())
    {
        if (cut)
            PFull();
        return;
    }
    text.insert(at, in);
    // Refused by the memory account: the box stays as it was.
    if (!SetTextQuiet(text))
        return;
    // The selection collapses to the insert point before TextChanged, so handlers see no range
    // over the old text.
    m_selStart = m_selEnd = at;
    TextEdited();
    SetCaretPos(at + static_cast<uint32_t>(in.size()));
    CollapseSelection(m_caret);
    // This is raised after the text changes, so a handler sees the shortened paste already in
    // place.
    if (cut)
        PFull();
}

void Editbox::DeleteSelection()
{
    if (m_selStart == m_selEnd)
        return;
    // This relies on m_selStart <= m_selEnd, as SetSelection orders them.
    EraseText(m_selStart, m_selEnd - m_selStart);
    m_selEnd = m_selStart;
    SetCaretPos(m_selStart);
    TextEdited();
}

void Editbox::SetSelection(const uint32_t a, const uint32_t b)
{
    // Inside the text: a copy or cut reads the selected characters.
    const uint32_t length = static_cast<uint32_t>(GetText().size());
    // The ends are ordered here, so every other method can take m_selStart as the lesser one.
    m_selStart = std::min(std::min(a, b), length);
    m_selEnd = std::min(std::max(a, b), length);
}

uint32_t Editbox::PWordLeft(const uint32_t position) const
{
    const std::wstring& text = GetText();
    uint32_t i = position;
    // Example: in L"ab cd", from 5 the first loop stops at once and the second walks back over
    // "cd" to 3. From 3 the first loop skips the space and the second returns 0.
    while (i > 0 && PIsSpace(text[i - 1]))
        --i;
    while (i > 0 && !PIsSpace(text[i - 1]))
        --i;
    return i;
}

uint32_t Editbox::PWordRight(const uint32_t position) const
{
    const std::wstring& text = GetText();
    const uint32_t length = static_cast<uint32_t>(text.size());
    uint32_t i = position;
    // This skips the rest of the current word and then the spaces after it, so the caret lands
    // where the next word starts.
    while (i < length && !PIsSpace(text[i]))
        ++i;
    while (i < length && PIsSpace(text[i]))
        ++i;
    return i;
}

uint32_t Editbox::PLetterLeft(const uint32_t position) const
{
    const std::wstring& text = GetText();
    uint32_t i = std::min<uint32_t>(position, static_cast<uint32_t>(text.size()));
    if (i == 0)
        return 0;
    // It steps back one, then past any marks, so it lands on the base letter and the letter and
    // its marks move or erase together.
    --i;
    while (i > 0 && PIsMark(text[i]))
        --i;
    return i;
}

uint32_t Editbox::PLetterRight(const uint32_t position) const
{
    const std::wstring& text = GetText();
    const uint32_t length = static_cast<uint32_t>(text.size());
    // At the end of the text this gives length + 1, which SetCaretPos clamps back.
    uint32_t i = position + 1;
    while (i < length && PIsMark(text[i]))
        ++i;
    return i;
}

void Editbox::MoveCaretLeft(const int32_t modifiers)
{
    if (m_caret > 0)
        SetCaretPos((modifiers & MODIFIER_CTRL) != 0 ? PWordLeft(m_caret) : PLetterLeft(m_caret));
    const uint32_t c = m_caret;
    // Example: with selection [2,5] and the caret at 5, Shift+Left gives c = 4 >= 2, so [2,4].
    // With the caret at 2, c = 1 < 2, so [1,5].
    if ((modifiers & MODIFIER_SHIFT) == 0)
        CollapseSelection(c);
    else if (c > 0 && c >= m_selStart)
        SetSelection(m_selStart, c);
    else
        SetSelection(c, m_selEnd);
}

void Editbox::MoveCaretRight(const int32_t modifiers)
{
    SetCaretPos((modifiers & MODIFIER_CTRL) != 0 ? PWordRight(m_caret) : PLetterRight(m_caret));
    const uint32_t c = m_caret;
    // Example: with selection [2,5] and the caret at 2, Shift+Right gives c = 3 <= 5, so [3,5].
    // With the caret at 5, c = 6 > 5, so [2,6].
    if ((modifiers & MODIFIER_SHIFT) == 0)
        CollapseSelection(c);
    else if (c != GetText().size() && c <= m_selEnd)
        SetSelection(c, m_selEnd);
    else
        SetSelection(m_selStart, c);
}

void Editbox::MoveCaretHome(const int32_t modifiers)
{
    const uint32_t old = m_caret;
    SetCaretPos(0);
    if ((modifiers & MODIFIER_SHIFT) == 0)
        CollapseSelection(0);
    else
        SetSelection(0, old != m_selStart ? m_selStart : m_selEnd);
}

void Editbox::MoveCaretEnd(const int32_t modifiers)
{
    const uint32_t old = m_caret;
    const uint32_t length = static_cast<uint32_t>(GetText().size());
    SetCaretPos(length);
    if ((modifiers & MODIFIER_SHIFT) == 0)
        CollapseSelection(length);
    else
        SetSelection(old == m_selEnd ? m_selStart : m_selEnd, length);
}

void Editbox::DeleteBack(const int32_t modifiers)
{
    // A selection is erased whole, with or without Ctrl.
    if (m_selStart != m_selEnd)
    {
        DeleteSelection();
        return;
    }
    if (m_caret == 0)
        return;
    const uint32_t p = (modifiers & MODIFIER_CTRL) != 0 ? PWordLeft(m_caret) : PLetterLeft(m_caret);
    const uint32_t n = m_caret - p;
    // The caret and the selection move to p before the erase, so neither points past the shortened
    // text.
    SetCaretPos(p);
    CollapseSelection(p);
    EraseText(p, n);
    TextEdited();
}

void Editbox::DeleteForward(const int32_t modifiers)
{
    if (m_selStart != m_selEnd)
    {
        DeleteSelection();
        return;
    }
    if (m_caret >= GetText().size())
        return;
    const uint32_t end = (modifiers & MODIFIER_CTRL) != 0 ? PWordRight(m_caret) : PLetterRight(m_caret);
    EraseText(m_caret, end - m_caret);
    TextEdited();
}

bool Editbox::EditsWithKey(const int32_t key) const
{
    // These six keys are the ones OnKeyDown handles itself rather than passing to PEnterChar.
    return key == Key::Backspace || key == Key::Delete || key == Key::Left || key == Key::Right || key == Key::Home ||
           key == Key::End;
}

void Editbox::OnKeyDown(KeybEventArgs& args)
{
    const int32_t m = args.modifiers;
    // Ctrl shortcuts work only with AllowCopyPaste. Without it, Ctrl+A, C, X and V fall to
    // PEnterChar, which drops them because Ctrl is held.
    const bool command = m_allowCopyPaste && (m & MODIFIER_CTRL) != 0;
    switch (args.key)
    {
    case Key::Backspace: DeleteBack(m); break;
    case Key::Home: MoveCaretHome(m); break;
    case Key::Left: MoveCaretLeft(m); break;
    case Key::Right: MoveCaretRight(m); break;
    case Key::End: MoveCaretEnd(m); break;
    case Key::Delete: DeleteForward(m); break;
    case Key::A:
        if (!command)
            PEnterChar(args);
        else
        {
            // Select all also puts the caret at the end of the text.
            SetSelection(0, static_cast<uint32_t>(GetText().size()));
            SetCaretPos(static_cast<uint32_t>(GetText().size()));
        }
        break;
    case Key::C:
        if (!command)
            PEnterChar(args);
        else if (m_selStart != m_selEnd)
            SetClipboardText(GetSelectedText());
        break;
    case Key::X:
        // With nothing selected, neither the clipboard nor the text changes.
        if (!command)
            PEnterChar(args);
        else if (m_selStart != m_selEnd)
        {
            SetClipboardText(GetSelectedText());
            DeleteSelection();
        }
        break;
    case Key::V:
        if (!command)
            PEnterChar(args);
        else
            Paste();
        break;
    default: PEnterChar(args); break;
    }
    // Every key, handled or not, restarts the blink, scrolls to the caret, plays the click and
    // reaches the base handler.
    EndKey(args);
}

void Editbox::PEnterChar(KeybEventArgs& args)
{
    // A key held with Ctrl or Alt is a command, never a letter: Ctrl+A in a
    // box without copy and paste must not type "a".
    if ((args.modifiers & (MODIFIER_CTRL | MODIFIER_ALT)) != 0 || !args.typesText)
        return;
    // Keypad digits replace the event's character before the layout table is applied.
    args.character = PKeypadDigit(args.key, args.character);
    if (m_allowCyrillic)
        args.character = LatinToCyrillic(args.character);
    InsertChar(WidenChar(args.character));
}

void Editbox::OnTypedText(const std::wstring& text)
{
    // A disabled box takes no typed text.
    if (!IsEnabled(false))
        return;
    // Typing stops at the first letter over the limit or refused by memory, as a paste does.
    for (const wchar_t c : text)
        if (!InsertChar(c))
            break;
    m_blinkTimer = 0.0f;
    PAdjustScroll();
    PPlaySound(GetSoundClick());
}

void Editbox::EndKey(KeybEventArgs& args)
{
    m_blinkTimer = 0.0f;
    PAdjustScroll();
    PPlaySound(GetSoundClick());
    Widget::OnKeyDown(args);
}

void Editbox::PAdjustScroll()
{
    if (GetFont(true) == nullptr)
        return;
    const float scale = GetFontSize(true);
    const float cursor = scale * MeasureText(GetCursorText());
    const float before = scale * PWidthOf(m_caret);
    const float width = static_cast<float>(GetArea().w);
    // Example: area 100, caret at 104 with a 6-wide cursor and offset 0. Since 110 > 100, the
    // offset becomes -10 and the text scrolls left. At 90 the sum is 96, which fits, so the offset
    // stays.
    if (m_scrollOffset + before + cursor > width)
        m_scrollOffset = width - before - cursor;
    else if (m_scrollOffset + before < 0.0f)
        m_scrollOffset = -before;
}

void Editbox::OnMouseDown(MouseEventArgs& args)
{
    // A click gives the focus without selecting all: the caret goes where the
    // player clicked, to mend a name in its middle.
    const bool press = args.button != MOUSE_NONE;
    // OnFocusGain reads this flag during the base call, so a click does not select all. It is
    // cleared right away, so later focus gains do.
    m_focusByClick = press;
    Widget::OnMouseDown(args);
    m_focusByClick = false;
    if (!press || !HasFocus() || args.button != MOUSE_LEFT)
        return;
    const std::vector<float>& stops = PStops();
    const float scale = GetFontSize(true);
    uint32_t at = 0;
    if (!stops.empty() && scale != 0.0f && std::isfinite(scale))
    {
        // Centred text with no scroll starts half the free width in; otherwise the scroll offset
        // is the origin, as in Draw.
        const float origin = m_centered && m_scrollOffset >= 0.0f
                                 ? (static_cast<float>(GetArea().w) - scale * stops.back()) * 0.5f
                                 : m_scrollOffset;
        // The pen is in unscaled font units, the same units as the stops.
        const float pen = (static_cast<float>(args.x) - origin) / scale;
        const auto after = std::lower_bound(stops.begin(), stops.end(), pen);
        size_t nearest = static_cast<size_t>(after - stops.begin());
        // Example: stops 0, 10, 20 and pen 14. lower_bound finds 20 at index 2, and 14 - 10 = 4 is
        // less than 20 - 14 = 6, so the caret goes to 1. A pen past the last stop takes the last
        // index.
        if (nearest >= stops.size() || (nearest > 0 && pen - stops[nearest - 1] < stops[nearest] - pen))
            nearest = nearest > 0 ? nearest - 1 : 0;
        at = static_cast<uint32_t>(nearest);
        // Never between a letter and its marks.
        const std::wstring& text = GetText();
        while (at > 0 && at < text.size() && PIsMark(text[at]))
            ++at;
    }
    SetCaretPos(at);
    CollapseSelection(m_caret);
    m_blinkTimer = 0.0f;
    m_caretVisible = true;
    PAdjustScroll();
}

void Editbox::OnFocusGain(WidgetEventArgs& args)
{
    const uint32_t length = static_cast<uint32_t>(GetText().size());
    // Keyboard focus in a box with copy and paste selects all, so typing replaces the text. The
    // caret goes to the end either way.
    if (m_allowCopyPaste && !m_focusByClick)
        SetSelection(0, length);
    m_blinkTimer = 0.0f;
    m_caretVisible = true;
    SetCaretPos(length);
    Widget::OnFocusGain(args);
}

void Editbox::UpdateSelf(const float dt)
{
    if (HasFocus())
    {
        const float period = m_cursorOnTime + m_cursorOffTime;
        // Without a period the caret stays shown.
        if (period > 0.0f)
        {
            // Example: on 0.5 and off 0.5 give a period of 1. A timer of 0.7 is past the on time,
            // so the caret is hidden.
            m_blinkTimer = std::fmod(m_blinkTimer + dt, period);
            m_caretVisible = m_cursorOnTime > m_blinkTimer;
        }
        else
            m_caretVisible = true;
    }
    Widget::UpdateSelf(dt);
}

const std::vector<float>& Editbox::PStops() const
{
    // Callers read stops[i] as the unscaled width of the first i characters and stops.back() as
    // the width of the whole text.
    return m_stops.Get(GetFont(true), GetText(), GetTextStamp(), true, GetSourceFile(),
                       L"the glyph places of an edit box's text", L"vorn::GUI::Editbox::Draw().");
}

float Editbox::PWidthOf(const size_t count) const
{
    const std::vector<float>& stops = PStops();
    // A count past the last stop takes the last stop; with no stops the width is zero.
    return stops.empty() ? 0.0f : stops[std::min(count, stops.size() - 1)];
}

void Editbox::Draw()
{
    aGraphServer* const graphics = aGraphServer::GetServer();
    const aFont* const font = GetFont(true);
    if (graphics == nullptr || font == nullptr || font->GetData() == nullptr)
        return;
    const std::vector<float>& stops = PStops();
    // With no stops nothing is drawn, not even the caret.
    if (stops.empty())
        return;
    const Rect saved = graphics->GetClipRegion();
    const Rect box = GetAbsoluteRect();
    // Drawing is clipped to the box within whatever clip was already set, and the saved clip is
    // put back at the end.
    graphics->SetClipRegion(saved.Intersect(box));

    const std::wstring& text = GetText();
    const float scale = GetFontSize(true);
    const aVector2 scaling(scale, scale);
    const float lineHeight = scale * static_cast<float>(font->GetData()->GetLineHeight());
    const float screenX = static_cast<float>(GetScreenX());
    const float y = static_cast<float>(GetScreenY()) + (static_cast<float>(GetArea().h) - lineHeight) * 0.5f;
    // The origin matches OnMouseDown, so a click lands on the glyph drawn under it.
    float x = m_centered && m_scrollOffset >= 0.0f
                  ? (static_cast<float>(GetArea().w) - scale * stops.back()) * 0.5f + screenX
                  : screenX + m_scrollOffset;
    const float alpha = GetEffectiveAlpha(false);
    const auto faded = [alpha](aFColor colour)
    {
        colour.ScaleAlpha(alpha);
        return colour.ToColor();
    };
    const bool enabled = IsEnabled(false);

    // The selection rectangle is drawn under the text, and only while focused, enabled and with
    // copy and paste allowed.
    if (m_allowCopyPaste && m_selStart != m_selEnd && HasFocus() && enabled)
    {
        const float from = PWidthOf(std::min(m_selStart, m_selEnd));
        DrawRect(x + scale * from, y, scale * (PWidthOf(std::max(m_selStart, m_selEnd)) - from), lineHeight, true,
                 faded(m_selectionColor));
    }
    // Only the glyphs in the box are drawn: a long text costs a frame what it shows.
    m_stops.Draw(*font, text, aVector2(x, y), saved.Intersect(box), m_forceIntXY,
                 faded(enabled ? m_normalColor : m_disabledColor), scale);
    if (HasFocus() && enabled && m_caretVisible)
    {
        if (!text.empty())
            x += std::trunc(scale * PWidthOf(m_caret));
        font->DrawText(aVector2(x, y), GetCursorText(), m_forceIntXY, faded(m_cursorColor), &scaling);
    }

    graphics->SetClipRegion(saved);
}

} // namespace vorn::GUI
