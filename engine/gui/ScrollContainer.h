#pragma once

#include "engine/gui/Widget.h"

namespace vorn::GUI
{

class Scrollbar;

// The base of widgets whose content is larger than the widget: a scroll
// position within a content size, kept in step with two scroll bars named
// "<name>_auto_hscroll" and "<name>_auto_vscroll" anywhere below it. Either bar
// may be missing; the widget then does not scroll along that axis by a bar.
class ScrollContainer : public Widget
{
public:
    explicit ScrollContainer(const std::string& name);
    ~ScrollContainer() override;

    const char* GetTypeName() const override { return "ScrollContainer"; }
    bool IsKindOf(const std::string& name) const override { return name == "ScrollContainer"; }
    void Initialize() override;
    void Draw() override = 0;
    void OnSized(WidgetEventArgs& args) override;

    virtual bool OnHScroll(const EventArgs& args);
    virtual bool OnVScroll(const EventArgs& args);
    virtual void OnPositionChanged(WidgetEventArgs& args);

    // Limited to 0..content minus widget size on each axis (0 when the content
    // fits); the bars follow, and PositionChanged is raised only on a change.
    void ScrollTo(float x, float y);

    Scrollbar* GetHScrollbar() const { return m_hScrollbar; }
    Scrollbar* GetVScrollbar() const { return m_vScrollbar; }
    float GetContentWidth() const { return m_contentWidth; }
    float GetContentHeight() const { return m_contentHeight; }
    float GetScrollX() const { return m_scrollX; }
    float GetScrollY() const { return m_scrollY; }

protected:
    // Gives the bars the new content and page sizes, then brings the position
    // back into range and the thumbs to it.
    void SetContentSize(float width, float height);
    void RefitBars();

private:
    Scrollbar* PFindBar(const std::string& suffix, bool (ScrollContainer::*handler)(const EventArgs&));
    void PMoveTo(float x, float y, bool replaceThumbs);

    Scrollbar* m_hScrollbar = nullptr;
    Scrollbar* m_vScrollbar = nullptr;
    float m_contentWidth = 0.0f;
    float m_contentHeight = 0.0f;
    float m_scrollX = 0.0f;
    float m_scrollY = 0.0f;
    // Set while the container moves its own bars, whose echoes it ignores.
    bool m_syncing = false;
};

} // namespace vorn::GUI
