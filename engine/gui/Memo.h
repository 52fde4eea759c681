#pragma once

#include "engine/gui/EditBox.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/gui/aHistory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn::GUI
{

class Scrollbar;

// One laid-out line: the text positions it covers (end exclusive) and its
// characters, its newline included.
struct MemoLine
{
    uint32_t start = 0;
    uint32_t end = 0;
    std::wstring text;
    // The pen's place at the font's own size before each character and after
    // the last, from the line's start: empty when the account refused them.
    std::vector<float> stops;
};

// Multi-line text entry: hard line breaks and optional word wrap, caret moves
// by line and page, scrolling through bars named after it ("<name>_auto_hscroll",
// "<name>_auto_vscroll") found below it, a read-only mode, and an optional
// bounded undo history. Lines are laid out again at most once a frame.
class Memo : public Editbox
{
public:
    // Text put in at a position; undone by erasing it.
    class cInsertTextEvent : public Utils::aHistory::aEvent
    {
    public:
        cInsertTextEvent(uint32_t position, std::wstring text, Memo* memo, bool selectOnRedo)
            : m_position(position), m_text(std::move(text)), m_memo(memo), m_selectOnRedo(selectOnRedo)
        {
        }
        void Undo() override;
        void Redo() override;

    private:
        uint32_t m_position;
        std::wstring m_text;
        Memo* m_memo;
        bool m_selectOnRedo;
    };

    explicit Memo(const std::string& name);
    ~Memo() override;

    static Widget* CreateWidget(const std::string& name);

    void EndFillProperties() override;
    const char* GetTypeName() const override { return "Memo"; }
    bool IsKindOf(const std::string& name) const override { return name == "Memo" || name == "Editbox"; }
    void Initialize() override;
    void Draw() override;
    void UpdateSelf(float dt) override;
    void OnMouseWheel(MouseEventArgs& args) override;
    // A press only focuses: the single line's caret placing knows one line.
    void OnMouseDown(MouseEventArgs& args) override { Widget::OnMouseDown(args); }
    void OnFocusGain(WidgetEventArgs& args) override;
    void OnKeyDown(KeybEventArgs& args) override;
    // A read-only text is no place to compose letters.
    bool TakesText() const override { return !m_readOnly; }
    bool EditsWithKey(int32_t key) const override;
    void OnTextChanged(WidgetEventArgs& args) override;
    void OnFontChanged(WidgetEventArgs& args) override;
    void OnSized(WidgetEventArgs& args) override;
    void SetCaretPos(uint32_t position) override;
    bool InsertChar(wchar_t c) override;
    void EraseText(uint32_t index, uint32_t count) override;
    void Paste() override;
    void MoveCaretHome(int32_t modifiers) override;
    void MoveCaretEnd(int32_t modifiers) override;
    virtual bool OnHScroll(const EventArgs& args);
    virtual bool OnVScroll(const EventArgs& args);

    void RebuildLayout();
    // Above 0: keep that many steps; otherwise no history.
    void SetHistorySize(int32_t size);
    // Pixels from one line's top to the next's.
    float GetLineStep() const;
    // The line that holds position p; -1 for none.
    int32_t LineOfPosition(uint32_t p) const;
    void MoveCaretLines(int32_t modifiers, int32_t delta);
    void EnsureLineVisible(int32_t line);
    void EnsureCaretColumnVisible();

    const std::vector<MemoLine>& GetLines() const { return m_lines; }
    float GetContentWidth() const { return m_contentWidth; }
    float GetContentHeight() const { return m_contentHeight; }
    float GetHorizontalOffset() const { return m_hOffset; }
    float GetVerticalOffset() const { return m_vOffset; }
    Scrollbar* GetHScrollbar() const { return m_hBar; }
    Scrollbar* GetVScrollbar() const { return m_vBar; }
    Utils::aHistory* GetHistory() const { return m_history.get(); }
    bool IsWordWrap() const { return m_wordWrap; }
    bool IsReadOnly() const { return m_readOnly; }
    float GetLineSpacing() const { return m_lineSpacing; }
    bool IsLayoutPending() const { return m_relayout; }

private:
    // Puts in characters already filtered, at the caret over the selection, lays
    // out once and records as one step only what the layout kept.
    // False when the memory account refused the new text: nothing changed.
    bool PInsertText(const std::wstring& in, bool selectOnRedo);
    // Draws one laid-out line from x, y: only its glyphs inside clip.
    void PDrawLineInClip(const aFont& font, const std::wstring& text, float x, float y, const Rect& clip,
                         aColor colour, const aVector2& scaling) const;
    Scrollbar* PAdoptBar(const std::string& suffix, bool (Memo::*handler)(const EventArgs&), float pageSize);
    void SetBarContentSize(Scrollbar* bar, float size);
    void PRelayoutIfPending();
    // The selection after a line move from old to the caret: an end of it stays.
    void PSelectTo(uint32_t old, bool anchorAtEnd, int32_t modifiers);
    void DrawCaret(const MemoLine* line, float x, float y, aFColor colour);
    void DrawSelection(const MemoLine& line, uint32_t a, uint32_t b, float x, float y);
    // The places of each line's glyphs, made with its layout and held in the
    // memory account, so that a frame's work is what it shows.
    void PMakeStops(const aFont& font);
    // The width of line's text up to text position p.
    float PWidthTo(const MemoLine& line, uint32_t p) const;
    float PLineHeight() const;

    std::vector<MemoLine> m_lines;
    aMemoryCharge m_stopsCharge;
    float m_contentHeight = 0.0f;
    float m_contentWidth = 0.0f;
    bool m_relayout = true;
    float m_hOffset = 0.0f;
    float m_vOffset = 0.0f;
    Scrollbar* m_hBar = nullptr;
    Scrollbar* m_vBar = nullptr;
    bool m_wordWrap = true;
    bool m_readOnly = false;
    float m_lineSpacing = 0.0f;
    std::unique_ptr<Utils::aHistory> m_history;
    // Positions (in the text before it) of the characters the last layout dropped.
    std::vector<uint32_t> m_dropped;
    // While an edit of the memo's own lays out: the characters it just put in,
    // whose drops the edit accounts for itself.
    bool m_ownInsert = false;
    uint32_t m_ownFrom = 0;
    uint32_t m_ownTo = 0;
    // Counts texts put in from outside, so that an edit sees a listener replace the text.
    uint64_t m_outsideTexts = 0;
    PropertyValue m_propLineSpacing, m_propWordWrap, m_propHistorySize, m_propReadOnly;
};

} // namespace vorn::GUI
