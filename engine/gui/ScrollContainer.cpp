/*
 * Keeps a clamped scroll offset over content larger than the widget and holds it in step with
 * optional horizontal and vertical scrollbars found in its own subtree by name suffix. Drags on a
 * bar reach OnHScroll or OnVScroll, which copy that bar's position and raise PositionChanged.
 * Changes made by code go through PMoveTo, which clamps, writes the bars and raises the event only
 * when the offset moved. m_syncing is set around each write to a bar, so any PositionChanged a bar
 * raises in reply is ignored. Initialize finds the bars, and SetContentSize or OnSized then refit
 * them.
 */
#include "engine/gui/ScrollContainer.h"

#include "engine/gui/Scrollbar.h"

#include <algorithm>

namespace vorn::GUI
{

namespace
{

// 0..range; a range below 0 and a position that is not a number give 0.
float LimitScroll(float position, float content, float page)
{
    // Content 500 and page 200 give range 300, so 350 becomes 300 and -10 becomes 0. Content 100
    // gives range -100 and always 0.
    const float range = content - page;
    if (!(range >= 0.0f) || !(position >= 0.0f))
        return 0.0f;
    return std::min(position, range);
}

float BarPosition(const EventArgs& args, Scrollbar* fallback)
{
    // The position comes from the bar that raised the event, when the arguments name one, else
    // from the stored bar.
    const auto* const widgetArgs = dynamic_cast<const WidgetEventArgs*>(&args);
    const auto* const bar = widgetArgs != nullptr ? dynamic_cast<const Scrollbar*>(widgetArgs->window) : nullptr;
    if (bar != nullptr)
        return bar->GetPosition();
    return fallback != nullptr ? fallback->GetPosition() : 0.0f;
}

} // namespace

ScrollContainer::ScrollContainer(const std::string& name) : Widget(name)
{
    AddEvent("PositionChanged");
}

ScrollContainer::~ScrollContainer() = default;

Scrollbar* ScrollContainer::PFindBar(const std::string& suffix, bool (ScrollContainer::*handler)(const EventArgs&))
{
    Scrollbar* const bar = FindAutoScrollbar(*this, suffix, BarSearch::OwnSubtree, false);
    if (bar == nullptr)
        return nullptr;
    bar->SubscribeEvent("PositionChanged", new _memberBinder<ScrollContainer>(this, handler));
    // The bar may sit outside the container.
    bar->SetClipByParent(false);
    return bar;
}

void ScrollContainer::Initialize()
{
    Widget::Initialize();
    m_hScrollbar = PFindBar("_auto_hscroll", &ScrollContainer::OnHScroll);
    m_vScrollbar = PFindBar("_auto_vscroll", &ScrollContainer::OnVScroll);
}

bool ScrollContainer::OnHScroll(const EventArgs& args)
{
    // The value came from PMoveTo writing the bar, so the offset is already set.
    if (m_syncing)
        return false;
    m_scrollX = BarPosition(args, m_hScrollbar);
    WidgetEventArgs changed(this);
    OnPositionChanged(changed);
    return true;
}

bool ScrollContainer::OnVScroll(const EventArgs& args)
{
    if (m_syncing)
        return false;
    m_scrollY = BarPosition(args, m_vScrollbar);
    WidgetEventArgs changed(this);
    OnPositionChanged(changed);
    return true;
}

void ScrollContainer::OnPositionChanged(WidgetEventArgs& args)
{
    LaunchEvent("PositionChanged", args);
}

void ScrollContainer::OnSized(WidgetEventArgs& args)
{
    RefitBars();
    Widget::OnSized(args);
}

void ScrollContainer::RefitBars()
{
    // New page sizes can shrink the range, so the offset is clamped again below and the thumbs are
    // placed anew.
    m_syncing = true;
    if (m_hScrollbar != nullptr)
        m_hScrollbar->SetPageSize(GetArea().w);
    if (m_vScrollbar != nullptr)
        m_vScrollbar->SetPageSize(GetArea().h);
    m_syncing = false;
    PMoveTo(m_scrollX, m_scrollY, true);
}

void ScrollContainer::SetContentSize(float width, float height)
{
    m_contentWidth = width;
    m_contentHeight = height;
    m_syncing = true;
    if (m_hScrollbar != nullptr)
        m_hScrollbar->SetContentSize(width);
    if (m_vScrollbar != nullptr)
        m_vScrollbar->SetContentSize(height);
    m_syncing = false;
    PMoveTo(m_scrollX, m_scrollY, true);
}

void ScrollContainer::ScrollTo(float x, float y)
{
    PMoveTo(x, y, false);
}

void ScrollContainer::PMoveTo(float x, float y, bool replaceThumbs)
{
    const float nx = LimitScroll(x, m_contentWidth, GetArea().w);
    const float ny = LimitScroll(y, m_contentHeight, GetArea().h);
    // The comparison is made after clamping, so a request past the end that was already reached
    // changes nothing unless thumbs must be placed again.
    const bool moved = nx != m_scrollX || ny != m_scrollY;
    if (!moved && !replaceThumbs)
        return;
    m_syncing = true;
    for (const auto& [bar, position] : {std::pair{m_hScrollbar, nx}, std::pair{m_vScrollbar, ny}})
    {
        if (bar == nullptr)
            continue;
        // A resized bar has put its thumb at the start without moving its
        // position; going through 0 places the thumb again.
        if (replaceThumbs)
            bar->SetPosition(0.0f);
        bar->SetPosition(position);
    }
    // The offset is written while m_syncing is still set, so a bar's echo cannot overwrite it with
    // an unclamped value.
    m_scrollX = nx;
    m_scrollY = ny;
    m_syncing = false;
    // A refit that leaves the offset unchanged raises no event.
    if (moved)
    {
        WidgetEventArgs changed(this);
        OnPositionChanged(changed);
    }
}

} // namespace vorn::GUI
