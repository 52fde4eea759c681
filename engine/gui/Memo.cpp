/*
 * A multi-line text editor built on Editbox: it splits the text into lines, wrapping words at the
 * widget's width when word wrap is on, and removes characters whose glyphs take no room from the
 * text itself. Text, font, size and some property changes only set m_relayout; PRelayoutIfPending
 * runs RebuildLayout later, from UpdateSelf, SetCaretPos and the caret moves, so every caret and
 * line lookup needs a current layout first. Inserts and erases are recorded as cInsertTextEvent
 * steps in an optional history, which is cleared whenever the text is replaced from outside. Two
 * auto scrollbars drive the horizontal and vertical offsets used by Draw, and each line may carry
 * precomputed glyph stops that let drawing and caret placement skip measuring.
 */
#include "engine/gui/Memo.h"

#include "engine/graphics/Paint.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aFontData.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/gui/Scrollbar.h"
#include "engine/gui/TextStops.h"
#include "platform/input/KeyCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorn::GUI
{

namespace Key = platform::Key;

namespace
{

// Capacity the history is created with; SetHistorySize then sets the size actually asked for.
constexpr uint32_t kFirstHistoryCapacity = 64;

} // namespace

// Takes the recorded text back out at its position and leaves the caret there with an empty
// selection.
void Memo::cInsertTextEvent::Undo()
{
    std::wstring text = m_memo->GetText();
    // A position past the current end is moved to the end; erase then removes only what lies
    // before the end.
    const uint32_t position = std::min(m_position, static_cast<uint32_t>(text.size()));
    text.erase(position, m_text.size());
    m_memo->SetTextQuiet(text);
    m_memo->RebuildLayout();
    m_memo->CollapseSelection(position);
    m_memo->SetCaretPos(position);
    // Last: a listener may clear the history, and this step with it.
    WidgetEventArgs args(m_memo);
    m_memo->LaunchEvent("TextChanged", args);
}

// Puts the recorded text back in; with m_selectOnRedo the inserted span is selected, so position 3
// and text "ab" select 3..5, otherwise the caret sits at 5 with nothing selected.
void Memo::cInsertTextEvent::Redo()
{
    std::wstring text = m_memo->GetText();
    const uint32_t position = std::min(m_position, static_cast<uint32_t>(text.size()));
    const uint32_t end = position + static_cast<uint32_t>(m_text.size());
    text.insert(position, m_text);
    m_memo->SetTextQuiet(text);
    m_memo->RebuildLayout();
    if (m_selectOnRedo)
        m_memo->SetSelection(position, end);
    else
        m_memo->CollapseSelection(end);
    m_memo->SetCaretPos(end);
    WidgetEventArgs args(m_memo);
    m_memo->LaunchEvent("TextChanged", args);
}

// RebuildLayout launches the RebuildLayout event registered here at the end of each layout.
Memo::Memo(const std::string& name) : Editbox(name)
{
    AddProperty("LineSpacing", &m_propLineSpacing);
    AddProperty("WordWrap", &m_propWordWrap);
    AddProperty("HistorySize", &m_propHistorySize);
    AddProperty("ReadOnly", &m_propReadOnly);
    AddEvent("RebuildLayout");
}

Memo::~Memo() = default;

Widget* Memo::CreateWidget(const std::string& name)
{
    return new Memo(name);
}

// Spacing, wrap and read-only set a pending layout only when the parsed value differs from the
// current one; read-only counts because layout trims leading spaces from lines shown read-only.
void Memo::EndFillProperties()
{
    Editbox::EndFillProperties();
    if (m_propLineSpacing.changed)
    {
        const float spacing = PropertyToFloat(m_propLineSpacing.text);
        m_relayout = m_relayout || spacing != m_lineSpacing;
        m_lineSpacing = spacing;
    }
    if (m_propWordWrap.changed)
    {
        const bool wrap = PropertyToBool(m_propWordWrap.text);
        m_relayout = m_relayout || wrap != m_wordWrap;
        m_wordWrap = wrap;
    }
    if (m_propHistorySize.changed)
        SetHistorySize(PropertyToInt(m_propHistorySize.text));
    if (m_propReadOnly.changed)
    {
        const bool readOnly = PropertyToBool(m_propReadOnly.text);
        m_relayout = m_relayout || readOnly != m_readOnly;
        m_readOnly = readOnly;
    }
}

// Zero or less drops the history, so the undo keys do nothing; a positive size creates it on first
// use, for example 100 creates it with 64 and then sets its capacity to 100.
void Memo::SetHistorySize(const int32_t size)
{
    if (size <= 0)
    {
        m_history.reset();
        return;
    }
    if (!m_history)
        m_history = std::make_unique<Utils::aHistory>(kFirstHistoryCapacity);
    m_history->SetCapacity(static_cast<uint32_t>(size));
}

// Hooks the handler to the bar's PositionChanged so the memo's offset follows the bar, and sets
// its page to the given extent; returns null when no such bar exists, and every later use of the
// bars checks for null.
Scrollbar* Memo::PAdoptBar(const std::string& suffix, bool (Memo::*handler)(const EventArgs&), const float pageSize)
{
    Scrollbar* const bar = FindAutoScrollbar(*this, suffix, BarSearch::OwnSubtree, true);
    if (bar == nullptr)
        return nullptr;
    bar->SubscribeEvent("PositionChanged", new _memberBinder<Memo>(this, handler));
    bar->SetPageSize(pageSize);
    return bar;
}

void Memo::Initialize()
{
    Widget::Initialize();
    m_hBar = PAdoptBar("_auto_hscroll", &Memo::OnHScroll, GetArea().w);
    m_vBar = PAdoptBar("_auto_vscroll", &Memo::OnVScroll, GetArea().h);
    m_hOffset = 0.0f;
    m_vOffset = 0.0f;
}

// The font's unscaled line height, or 0 without font data; used as a margin on the horizontal
// content size and in the horizontal caret check.
float Memo::PLineHeight() const
{
    const aFont* const font = GetFont(true);
    return font != nullptr && font->GetData() != nullptr ? static_cast<float>(font->GetData()->GetLineHeight())
                                                          : 0.0f;
}

// Distance between the tops of two lines: font size times the sum of the font's line height, the
// font's spacing and the memo's extra spacing; size 2, height 10, spacing 1 and extra 0.5 give 23.
float Memo::GetLineStep() const
{
    const aFont* const font = GetFont(true);
    if (font == nullptr || font->GetData() == nullptr)
        return 0.0f;
    const aFontDetail::aBaseFontData& data = *font->GetData();
    return GetFontSize(true) * (static_cast<float>(data.GetLineHeight()) + data.GetLineSpacing() + m_lineSpacing);
}

// Each line holds half-open positions [start, end) in the kept text and its characters, its
// newline included; m_dropped collects, in ascending order, the old-text indices of characters
// left out.
void Memo::RebuildLayout()
{
    m_relayout = false;
    m_dropped.clear();
    const aFont* const font = GetFont(true);
    if (font == nullptr || font->GetData() == nullptr)
        return;
    aFontDetail::aBaseFontData& data = *font->GetData();
    const std::wstring& text = GetText();
    const size_t length = text.size();
    const float width = static_cast<float>(GetArea().w);
    m_contentWidth = 0.0f;
    m_lines.clear();

    // The text without the characters that take no room.
    std::wstring kept;
    // e counts positions in the kept text, i in the text being read; they part once a character is
    // dropped.
    uint32_t e = 0;
    size_t i = 0;
    aFontDetail::aGlyphPen pen(data, data.GetCharSpacing());
    while (i < length)
    {
        MemoLine line;
        line.start = e;
        float lineWidth = 0.0f;
        // Where the line stood just after its last space.
        bool spaceSeen = false;
        size_t afterSpaceRead = 0;
        uint32_t afterSpaceEnd = 0;
        size_t afterSpaceLength = 0;
        bool finalNewline = false;
        pen.NewLine();
        while (i < length)
        {
            const wchar_t c = text[i];
            // A newline stays in its line and ends it; a text ending in one gets an empty last
            // line after it so the caret has a line to sit on.
            if (c == L'\n')
            {
                line.text += c;
                ++e;
                ++i;
                finalNewline = i == length;
                break;
            }
            const aFontDetail::aGlyphStep step = pen.Look(c);
            // A glyph that takes no room never ends a line.
            if (m_wordWrap && step.advance != 0.0f && step.advance + lineWidth >= width)
            {
                // A glyph too wide for any line gets one of its own.
                if (line.text.empty())
                {
                    // The glyph is taken without widening the line, so the read always moves on.
                    line.text += c;
                    ++e;
                    ++i;
                }
                else if (spaceSeen && line.text.size() > afterSpaceLength)
                {
                    // The line falls back to just after its last space; when that space was the
                    // line's last character, the line simply breaks at the current glyph.
                    line.text.resize(afterSpaceLength);
                    e = afterSpaceEnd;
                    i = afterSpaceRead;
                    // The word is read again on the next line.
                    while (!m_dropped.empty() && m_dropped.back() >= i)
                        m_dropped.pop_back();
                }
                break;
            }
            if (step.advance != 0.0f)
            {
                line.text += c;
                ++e;
                lineWidth += pen.Take(step);
            }
            else
                m_dropped.push_back(static_cast<uint32_t>(i));
            ++i;
            if (c == L' ')
            {
                spaceSeen = true;
                afterSpaceRead = i;
                afterSpaceEnd = e;
                afterSpaceLength = line.text.size();
            }
        }
        m_contentWidth = std::max(m_contentWidth, font->GetTextSize(line.text).x);
        line.end = e;
        kept += line.text;
        m_lines.push_back(std::move(line));
        if (finalNewline)
            m_lines.push_back(MemoLine{e, e + 1, std::wstring(), {}});
    }
    // Rebuilt from the lines as laid out, before read-only trims them for show.
    if (!m_dropped.empty())
    {
        // The stored text becomes the kept text, and every position now refers to it.
        SetTextQuiet(kept);
        // Positions of the old text mean nothing in the new one, unless every
        // dropped character is one that the running edit has yet to record.
        const bool own = m_ownInsert && m_dropped.front() >= m_ownFrom && m_dropped.back() < m_ownTo;
        if (m_history && !own)
            m_history->Clear();
        // Caret and selection keep to the characters they stood at.
        const auto shifted = [this](uint32_t p)
        {
            // Counts the dropped indices below p: with {2, 5} dropped, p = 6 becomes 4 and p = 5
            // becomes 4, so a position at a dropped character moves to the next kept one.
            return p - static_cast<uint32_t>(std::lower_bound(m_dropped.begin(), m_dropped.end(), p) -
                                             m_dropped.begin());
        };
        SetSelection(shifted(GetSelStart()), shifted(GetSelEnd()));
        Editbox::SetCaretPos(shifted(GetCaret()));
    }
    const uint32_t newLength = static_cast<uint32_t>(GetText().size());
    // Clamps the selection to the new length and reapplies the caret through Editbox, so layout
    // itself does not scroll to the caret.
    SetSelection(std::min(GetSelStart(), newLength), std::min(GetSelEnd(), newLength));
    Editbox::SetCaretPos(GetCaret());
    if (m_readOnly)
        for (MemoLine& line : m_lines)
            line.text.erase(0, line.text.find_first_not_of(L' '));

    // Built after the trim, so the stops match the text as drawn.
    PMakeStops(*font);

    // One extra line step of room below the last line: 3 lines at step 20 give 80.
    m_contentHeight = m_lines.empty() ? 0.0f : static_cast<float>(m_lines.size() + 1) * GetLineStep();
    SetBarContentSize(m_hBar, m_contentWidth + PLineHeight());
    SetBarContentSize(m_vBar, m_contentHeight);
    WidgetEventArgs args(this);
    LaunchEvent("RebuildLayout", args);
}

// Nothing happens when the size is unchanged; with the caret on the last line and an earlier
// non-zero size, the position is set to the new size, the far end.
void Memo::SetBarContentSize(Scrollbar* const bar, const float size)
{
    if (bar == nullptr || bar->GetContentSize() == size)
        return;
    float position = bar->GetPosition();
    if (bar->GetContentSize() != 0.0f && !m_lines.empty() &&
        LineOfPosition(GetCaret()) == static_cast<int32_t>(m_lines.size()) - 1)
        position = size;
    bar->SetContentSize(size);
    bar->SetPosition(position);
}

int32_t Memo::LineOfPosition(const uint32_t p) const
{
    if (m_lines.empty())
        return -1;
    if (p == m_lines.back().end)
        return static_cast<int32_t>(m_lines.size()) - 1;
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].start <= p && p < m_lines[i].end)
            return static_cast<int32_t>(i);
    return -1;
}

void Memo::PRelayoutIfPending()
{
    if (m_relayout)
        RebuildLayout();
}

void Memo::SetCaretPos(const uint32_t position)
{
    // The caret is set before layout runs, and layout runs before the line lookup, which needs
    // current lines.
    Editbox::SetCaretPos(position);
    PRelayoutIfPending();
    const int32_t line = LineOfPosition(GetCaret());
    if (line < 0)
        return;
    EnsureLineVisible(line);
    EnsureCaretColumnVisible();
}

void Memo::EnsureLineVisible(const int32_t line)
{
    if (m_vBar == nullptr || !m_vBar->IsVisible(true) || line < 0 || line >= static_cast<int32_t>(m_lines.size()))
        return;
    const float step = GetLineStep();
    const float height = static_cast<float>(GetArea().h);
    const float top = static_cast<float>(line) * step;
    const float position = m_vBar->GetPosition();
    const float d = top - position;
    if (d < 0.0f)
        m_vBar->SetPosition(top);
    else if (d >= height - step)
        m_vBar->SetPosition(position + step * ((d - height) / step + 1.0f) + step);
}

void Memo::EnsureCaretColumnVisible()
{
    const int32_t l = LineOfPosition(GetCaret());
    if (m_hBar == nullptr || !m_hBar->IsVisible(true) || l < 0)
        return;
    const MemoLine& line = m_lines[static_cast<size_t>(l)];
    // Caret offset in the line, capped at the line's length.
    const uint32_t count = std::min(GetCaret() - line.start, line.end - line.start);
    const float column = MeasureText(GetText().substr(line.start, count));
    const float position = m_hBar->GetPosition();
    const float lineHeight = PLineHeight();
    const float d = column - position;
    if (d < 0.0f)
        m_hBar->SetPosition(column);
    else if (d >= static_cast<float>(GetArea().w) - lineHeight)
        m_hBar->SetPosition(column - m_hBar->GetPageSize() + lineHeight);
}

void Memo::PSelectTo(const uint32_t old, const bool anchorAtEnd, const int32_t modifiers)
{
    const uint32_t caret = GetCaret();
    if ((modifiers & MODIFIER_SHIFT) == 0)
    {
        CollapseSelection(caret);
        return;
    }
    // The end the caret was not at stays; with the caret inside, the far one.
    const uint32_t anchor = anchorAtEnd ? (old == GetSelStart() ? GetSelEnd() : GetSelStart())
                                        : (old == GetSelEnd() ? GetSelStart() : GetSelEnd());
    SetSelection(caret, anchor);
}

void Memo::MoveCaretHome(const int32_t modifiers)
{
    PRelayoutIfPending();
    const uint32_t old = GetCaret();
    const int32_t line = LineOfPosition(old);
    // A caret on no line goes to 0.
    SetCaretPos(line < 0 ? 0 : m_lines[static_cast<size_t>(line)].start);
    PSelectTo(old, true, modifiers);
}

void Memo::MoveCaretEnd(const int32_t modifiers)
{
    PRelayoutIfPending();
    const uint32_t old = GetCaret();
    const int32_t line = LineOfPosition(old);
    const bool last = line < 0 || line == static_cast<int32_t>(m_lines.size()) - 1;
    // Off the last line the caret goes to end - 1, the position of the line's last character, its
    // newline when it has one.
    SetCaretPos(last ? static_cast<uint32_t>(GetText().size()) : m_lines[static_cast<size_t>(line)].end - 1);
    PSelectTo(old, false, modifiers);
}

void Memo::MoveCaretLines(const int32_t modifiers, const int32_t delta)
{
    if (GetText().empty())
        return;
    PRelayoutIfPending();
    if (m_lines.empty())
        return;
    const uint32_t old = GetCaret();
    const int64_t from = std::max<int32_t>(LineOfPosition(old), 0);
    const int64_t to = std::clamp<int64_t>(from + delta, 0, static_cast<int64_t>(m_lines.size()) - 1);
    if (to == from)
        return;
    const MemoLine& source = m_lines[static_cast<size_t>(from)];
    const MemoLine& target = m_lines[static_cast<size_t>(to)];
    const uint32_t column = old - source.start;
    // The offset from the line start carries over, capped at the target's end - 1: column 4 into
    // [12,15) gives 14.
    SetCaretPos(target.start + column < target.end - 1 ? target.start + column : target.end - 1);
    PSelectTo(old, true, modifiers);
}

bool Memo::InsertChar(wchar_t c)
{
    if (m_readOnly)
        return false;
    if (c != L'\n')
    {
        // A newline skips the filter; a character the filter turns into 0 is swallowed yet
        // reported as handled.
        c = FilterChar(c);
        if (c == L'\0')
            return true;
    }
    // A text already at the maximum length refuses the character.
    if (GetMaxLength() > 0 && GetText().size() >= static_cast<size_t>(GetMaxLength()))
        return false;
    return PInsertText(std::wstring(1, c), false);
}

bool Memo::PInsertText(const std::wstring& in, const bool selectOnRedo)
{
    DeleteSelection();
    std::wstring text = GetText();
    // The selection is deleted first, so the caret is where the text goes in.
    const uint32_t at = std::min(GetCaret(), static_cast<uint32_t>(text.size()));
    text.insert(at, in);
    // Refused by the memory account: nothing was put in, so no step to undo.
    if (!SetTextQuiet(text))
        return false;
    // OnTextChanged counts texts put in from outside, so a change in this counter across a call
    // shows a listener replaced the text.
    const uint64_t outside = m_outsideTexts;
    TextEdited();
    // A listener that put in a text of its own has ended this edit.
    if (outside != m_outsideTexts)
        return true;
    m_ownInsert = true;
    m_ownFrom = at;
    m_ownTo = at + static_cast<uint32_t>(in.size());
    RebuildLayout();
    m_ownInsert = false;
    // Checked again because the RebuildLayout event can reach listeners too.
    if (outside != m_outsideTexts)
        return true;
    // What stayed of the characters put in, and where they begin now.
    std::wstring stayed;
    uint32_t position = at;
    auto drop = m_dropped.begin();
    // With dropped {1, 5}, at 4 and three characters put in, index 1 lies before at, so they begin
    // at 3, and index 5 is the second one put in, so only the first and third stay.
    for (; drop != m_dropped.end() && *drop < at; ++drop)
        --position;
    for (uint32_t k = 0; k < in.size(); ++k)
    {
        if (drop != m_dropped.end() && *drop == at + k)
            ++drop;
        else
            stayed += in[k];
    }
    if (m_history && !stayed.empty())
        m_history->Add(std::make_unique<cInsertTextEvent>(position, stayed, this, selectOnRedo));
    // The caret goes after what stayed, with nothing selected.
    SetCaretPos(position + static_cast<uint32_t>(stayed.size()));
    CollapseSelection(GetCaret());
    return true;
}

void Memo::EraseText(const uint32_t index, const uint32_t count)
{
    const std::wstring& text = GetText();
    if (index >= text.size())
        return;
    // The erased text, clamped by substr at the end, is recorded as an insert event at index
    // inside a reverser; more than one character sets selectOnRedo.
    if (m_history)
        m_history->Add(std::make_unique<Utils::aHistory::aEventReverser>(
            std::make_unique<cInsertTextEvent>(index, text.substr(index, count), this, count > 1)));
    Editbox::EraseText(index, count);
}

void Memo::Paste()
{
    if (m_readOnly)
        return;
    DeleteSelection();
    // The characters as they go in: filtered, in the case rule, up to the count limit.
    const size_t length = GetText().size();
    // Room left under the maximum length: maximum 10 and length 7 leave 3, a maximum of 0 or less
    // leaves no limit.
    const size_t room = GetMaxLength() <= 0 ? SIZE_MAX
                        : length >= static_cast<size_t>(GetMaxLength()) ? 0
                                                                         : static_cast<size_t>(GetMaxLength()) - length;
    std::wstring in;
    for (wchar_t c : GetClipboardText())
    {
        if (in.size() >= room)
            break;
        if (c != L'\n')
            c = FilterChar(c);
        if (c != L'\0')
            in += c;
    }
    // A paste that put nothing in leaves the steps before it to undo.
    if (!in.empty())
        PInsertText(in, true);
}

bool Memo::EditsWithKey(const int32_t key) const
{
    // Vertical navigation keys count as edit keys on top of Editbox's.
    return Editbox::EditsWithKey(key) || key == Key::Up || key == Key::Down || key == Key::PageUp ||
           key == Key::PageDown;
}

void Memo::OnKeyDown(KeybEventArgs& args)
{
    const int32_t m = args.modifiers;
    const bool ctrl = (m & MODIFIER_CTRL) != 0;
    // In read-only mode Ctrl+X copies the selection and leaves the text; cut, Backspace, Delete
    // and the undo keys with a history end here and never reach Editbox.
    if (m_readOnly)
    {
        // Nothing edits a read-only text; a cut only copies.
        const bool cut = args.key == Key::X && ctrl && IsAllowCopyPaste();
        if (cut && GetSelStart() != GetSelEnd())
            SetClipboardText(GetSelectedText());
        if (cut || args.key == Key::Backspace || args.key == Key::Delete ||
            (m_history && ctrl && (args.key == Key::Z || args.key == Key::Y)))
        {
            EndKey(args);
            return;
        }
    }
    const float step = GetLineStep();
    // Whole line steps that fit the height, capped so the float-to-int cast stays in range: height
    // 100 and step 23 give 4; no step gives 0.
    const int32_t page = step > 0.0f ? static_cast<int32_t>(std::min(static_cast<float>(GetArea().h) / step, 1e6f)) : 0;
    switch (args.key)
    {
    case Key::Backspace:
    case Key::C:
    case Key::V:
    // These edit inside Editbox::OnKeyDown below; marking layout pending lets lines catch up at
    // the next relayout.
    case Key::Delete: m_relayout = true; break;
    case Key::Return: InsertChar(L'\n'); break;
    case Key::Z:
    case Key::Y:
        // Undo and redo go to Widget::OnKeyDown and never reach Editbox's handling of these keys.
        if (m_history && ctrl)
        {
            if (args.key == Key::Z)
                m_history->Undo();
            else
                m_history->Redo();
            Widget::OnKeyDown(args);
            return;
        }
        break;
    case Key::Home:
        // Ctrl+Home and Ctrl+End use Editbox's moves; without Ctrl these keys are left to
        // Editbox::OnKeyDown.
        if (ctrl)
            Editbox::MoveCaretHome(m);
        break;
    case Key::End:
        if (ctrl)
            Editbox::MoveCaretEnd(m);
        break;
    case Key::Up:
        // Ctrl+Up adds one line step to the vertical bar's position and Ctrl+Down takes one away,
        // leaving the caret where it is.
        if (!ctrl)
            MoveCaretLines(m, -1);
        else if (m_vBar != nullptr)
            m_vBar->SetPosition(m_vBar->GetPosition() + step);
        break;
    case Key::Down:
        if (!ctrl)
            MoveCaretLines(m, 1);
        else if (m_vBar != nullptr)
            m_vBar->SetPosition(m_vBar->GetPosition() - step);
        break;
    case Key::PageUp: MoveCaretLines(m, -page); break;
    case Key::PageDown: MoveCaretLines(m, page); break;
    default: break;
    }
    Editbox::OnKeyDown(args);
}

void Memo::OnTextChanged(WidgetEventArgs& args)
{
    m_relayout = true;
    // A text put in from outside: the steps refer to the old one.
    if (!IsOwnEdit())
    {
        ++m_outsideTexts;
        if (m_history)
            m_history->Clear();
    }
    Editbox::OnTextChanged(args);
}

void Memo::OnFontChanged(WidgetEventArgs& args)
{
    m_relayout = true;
    Editbox::OnFontChanged(args);
}

// The bars' pages follow the area, which the scroll checks compare against.
void Memo::OnSized(WidgetEventArgs& args)
{
    m_relayout = true;
    if (m_hBar != nullptr)
        m_hBar->SetPageSize(GetArea().w);
    if (m_vBar != nullptr)
        m_vBar->SetPageSize(GetArea().h);
    Editbox::OnSized(args);
}

void Memo::UpdateSelf(const float dt)
{
    PRelayoutIfPending();
    Editbox::UpdateSelf(dt);
}

void Memo::OnFocusGain(WidgetEventArgs& args)
{
    // A read-only memo skips Editbox's focus handling.
    if (m_readOnly)
        Widget::OnFocusGain(args);
    else
        Editbox::OnFocusGain(args);
}

void Memo::OnMouseWheel(MouseEventArgs& args)
{
    // One line step per wheel event, whatever its size: a negative wheel raises the position and a
    // positive one lowers it.
    if (m_vBar != nullptr && args.wheel != 0.0f)
        m_vBar->SetPosition(m_vBar->GetPosition() + (args.wheel < 0.0f ? 1.0f : -1.0f) * GetLineStep());
    Editbox::OnMouseWheel(args);
}

bool Memo::OnHScroll(const EventArgs&)
{
    // Offset follows the bar; a negative position is forced back to 0 on both.
    m_hOffset = m_hBar->GetPosition();
    if (m_hOffset < 0.0f)
    {
        m_hOffset = 0.0f;
        m_hBar->SetPosition(0.0f);
    }
    return true;
}

bool Memo::OnVScroll(const EventArgs&)
{
    m_vOffset = m_vBar->GetPosition();
    if (m_vOffset < 0.0f)
    {
        m_vOffset = 0.0f;
        m_vBar->SetPosition(0.0f);
    }
    return true;
}

void Memo::PDrawLineInClip(const aFont& font, const std::wstring& text, const float x, const float y,
                           const Rect& clip, const aColor colour, const aVector2& scaling) const
{
    const float scale = scaling.x;
    // A scale that is not a positive finite number draws the whole line.
    if (!(scale > 0.0f) || !std::isfinite(scale))
    {
        font.DrawText(aVector2(x, y), text, m_forceIntXY, colour, &scaling);
        return;
    }
    // Only the glyphs in the clip are drawn, and one more each side for what a
    // glyph's offsets carry past its place: a line far wider than the memo
    // costs a frame what it shows.
    aFontDetail::aBaseFontData& data = *font.GetData();
    aFontDetail::aGlyphPen pen(data, data.GetCharSpacing());
    const float left = static_cast<float>(clip.x);
    const float right = static_cast<float>(clip.x) + static_cast<float>(clip.w);
    float penX = x;
    size_t first = text.size();
    float firstAt = x;
    float previousAt = x;
    float previousLead = 0.0f;
    size_t end = text.size();
    for (size_t i = 0; i < text.size(); ++i)
    {
        const aFontDetail::aGlyphStep step = pen.Look(text[i]);
        const float at = penX;
        const float lead = step.lead;
        penX += pen.Take(step) * scale;
        // The first glyph whose right edge reaches the clip's left starts the drawn run one glyph
        // earlier, placed at that glyph's pen position plus its lead.
        if (first == text.size() && penX >= left)
        {
            // One glyph before the first in the clip, where its pair put it.
            first = i > 0 ? i - 1 : 0;
            firstAt = i > 0 ? previousAt + previousLead * scale : at + lead * scale;
        }
        // The first glyph starting past the clip's right edge is still drawn, then reading stops.
        if (at > right)
        {
            end = std::min(text.size(), i + 1);
            break;
        }
        previousAt = at;
        previousLead = lead;
    }
    if (first < end)
        font.DrawText(aVector2(firstAt, y), text.substr(first, end - first), m_forceIntXY, colour, &scaling);
}

void Memo::Draw()
{
    aGraphServer* const graphics = aGraphServer::GetServer();
    const aFont* const font = GetFont(true);
    if (graphics == nullptr || font == nullptr || font->GetData() == nullptr)
        return;
    const Rect saved = graphics->GetClipRegion();
    // The clip is the memo's scroll area cut down to the clip already set, which is restored at
    // the end.
    const Rect area = GetScrollClip(*graphics, m_hBar != nullptr, m_vBar != nullptr);
    graphics->SetClipRegion(area.Intersect(saved));

    const bool enabled = IsEnabled(false);
    aFColor colour = enabled ? m_normalColor : m_disabledColor;
    colour.a = GetEffectiveAlpha(false);
    const float scale = GetFontSize(true);
    const aVector2 scaling(scale, scale);
    const float x = static_cast<float>(GetScreenX()) - m_hOffset;
    const float top = static_cast<float>(GetScreenY());
    // Lines go down to the bottom of the clip: the memo's, or the screen's without a vertical bar.
    const float limit = static_cast<float>(area.y + area.h) - top;
    const float step = GetLineStep();
    const uint32_t caret = GetCaret();
    const bool selecting = m_allowCopyPaste && GetSelStart() != GetSelEnd() && HasFocus() && enabled;

    if (m_lines.empty())
        DrawCaret(nullptr, x, top, colour);
    const double first = step > 0.0f ? std::trunc(static_cast<double>(m_vOffset) / step) : 0.0;
    float y = top;
    for (size_t i = first < static_cast<double>(m_lines.size()) ? static_cast<size_t>(std::max(first, 0.0))
                                                                 : m_lines.size();
         i < m_lines.size() && y - top < limit; ++i, y += step)
    {
        const MemoLine& line = m_lines[i];
        if (line.stops.size() == line.text.size() + 1 && scale > 0.0f && std::isfinite(scale))
        {
            size_t shown = line.text.size();
            // Trailing line breaks are not drawn.
            while (shown > 0 && aFontDetail::IsLineBreak(line.text[shown - 1]))
                --shown;
            // The clip edges are passed in the line's unscaled units, (clip edge minus x) divided
            // by the scale.
            DrawLineOfStops(*font, line.text, line.stops, 0, shown, x, y, (static_cast<float>(area.x) - x) / scale,
                            (static_cast<float>(area.x) + static_cast<float>(area.w) - x) / scale, m_forceIntXY,
                            colour.ToColor(), scale);
        }
        else
            PDrawLineInClip(*font, line.text, x, y, area, colour.ToColor(), scaling);
        // The last line's range is widened by one so a caret after the final character is drawn.
        const uint32_t end = i + 1 == m_lines.size() ? line.end + 1 : line.end;
        if (line.start <= caret && caret < end)
            DrawCaret(&line, x, y, colour);
        const uint32_t a = std::max(GetSelStart(), line.start);
        const uint32_t b = std::min(GetSelEnd(), line.end);
        if (selecting && a < b)
            DrawSelection(line, a, b, x, y);
        // A zero step would draw every line at the same place, so only the first is drawn.
        if (step <= 0.0f)
            break;
    }

    graphics->SetClipRegion(saved);
}

void Memo::PMakeStops(const aFont& font)
{
    m_stopsCharge.Clear();
    // Stops are charged to a memory account; when it refuses, or there are no lines, no line gets
    // stops and drawing and caret placement measure instead.
    uint64_t bytes = 0;
    for (const MemoLine& line : m_lines)
        bytes += (static_cast<uint64_t>(line.text.size()) + 1) * sizeof(float) + sizeof(line.stops);
    if (m_lines.empty() || !m_stopsCharge.Grow(bytes, GetSourceFile(), L"a memo's glyph places",
                                               L"vorn::GUI::Memo::RebuildLayout()."))
        return;
    aFontDetail::aBaseFontData& data = *font.GetData();
    for (MemoLine& line : m_lines)
    {
        line.stops.reserve(line.text.size() + 1);
        aFontDetail::aGlyphPen pen(data, data.GetCharSpacing());
        float x = 0.0f;
        for (const wchar_t c : line.text)
        {
            // stops[k] is the pen position before character k and the last entry is the line's
            // width; line breaks add nothing, so "ab\n" with advances 5 and 6 gives 0, 5, 11, 11.
            line.stops.push_back(x);
            if (!aFontDetail::IsLineBreak(c))
                x += pen.Take(pen.Look(c));
        }
        line.stops.push_back(x);
    }
}

// Horizontal offset of position p within the line, 0 for positions before it; stops are used when
// they match the text, else the text up to p is measured.
float Memo::PWidthTo(const MemoLine& line, const uint32_t p) const
{
    const uint32_t count = p > line.start ? p - line.start : 0;
    if (line.stops.size() == line.text.size() + 1 && count < line.stops.size())
        return line.stops[count];
    return MeasureText(GetText().substr(line.start, count));
}

void Memo::DrawCaret(const MemoLine* const line, const float x, const float y, aFColor colour)
{
    // No caret without focus, when disabled, while m_caretVisible is off, or in read-only mode; an
    // empty layout draws it at x with a null line.
    if (!HasFocus() || !IsEnabled(false) || !m_caretVisible || m_readOnly)
        return;
    const aFont* const font = GetFont(true);
    colour.ScaleAlpha(GetEffectiveAlpha(false));
    const float size = GetFontSize(false);
    const aVector2 scaling(size, size);
    const float at = line != nullptr ? PWidthTo(*line, GetCaret()) : 0.0f;
    font->DrawText(aVector2(x + at, y), GetCursorText(), true, colour.ToColor(), &scaling);
}

void Memo::DrawSelection(const MemoLine& line, const uint32_t a, const uint32_t b, const float x, const float y)
{
    if (m_readOnly)
        return;
    aFColor colour = m_selectionColor;
    colour.ScaleAlpha(GetEffectiveAlpha(false));
    const float from = PWidthTo(line, a);
    // Rectangle from a to b, as high as the font size times the unscaled line height; nothing is
    // drawn in read-only mode.
    DrawRect(x + from, y, PWidthTo(line, b) - from, GetFontSize(false) * PLineHeight(), true, colour.ToColor());
}

} // namespace vorn::GUI
