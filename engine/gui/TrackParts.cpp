/*
 * Shared helpers for track widgets. They register the track events, find the thumb and the step
 * buttons below the owner by its name plus a suffix, measure the free track length and the thumb's
 * offset along one axis, and move the thumb there. ThumbDrag::Down stores where along the axis a
 * left press hit and sets dragging. Move then shifts the thumb by the pointer's delta, kept within
 * 0 and TrackLength, and hands the new offset back to the caller. Up clears dragging, so Move does
 * nothing before a Down or after an Up.
 */
#include "engine/gui/TrackParts.h"

#include "engine/core/ILog.h"

#include <algorithm>

namespace vorn::GUI
{

void AddTrackEvents(EventSet& events)
{
    events.AddEvent("ThumbTrackStarted");
    events.AddEvent("ThumbTrackFinished");
    events.AddEvent("PositionChanged");
}

TrackParts FindTrackParts(const Widget& owner, const std::string& logPrefix)
{
    TrackParts parts;
    const std::string& name = owner.GetName();
    parts.thumb = owner.FindChild(name + "_auto_thumb", true);
    if (parts.thumb == nullptr)
        LogLine(logPrefix + " '" + name + "' not found");
    parts.increase = owner.FindChild(name + "_auto_incbtn", true);
    parts.decrease = owner.FindChild(name + "_auto_decbtn", true);
    return parts;
}

int32_t TrackLength(const Widget& owner, const Widget& thumb, bool vertical)
{
    // The owner's extent minus the thumb's. For example, an owner 200 high with a thumb 30 high
    // leaves 170; a thumb larger than its owner gives 0 through the clamp below.
    const int32_t length = vertical ? int32_t(owner.GetArea().h) - thumb.GetArea().h
                                    : int32_t(owner.GetArea().w) - thumb.GetArea().w;
    return std::max(length, 0);
}

int32_t ThumbOffset(const Widget& thumb, bool vertical)
{
    return vertical ? thumb.GetArea().y : thumb.GetArea().x;
}

void PlaceThumb(Widget& thumb, bool vertical, int32_t offset)
{
    // Clamped to the int16 range that SetPosition takes, so a far offset stops at the limit
    // instead of wrapping.
    const auto at = static_cast<int16_t>(std::clamp<int32_t>(offset, INT16_MIN, INT16_MAX));
    if (vertical)
        thumb.SetPosition(thumb.GetArea().x, at);
    else
        thumb.SetPosition(at, thumb.GetArea().y);
}

bool ThumbDrag::Down(const EventArgs& args, bool vertical)
{
    const auto* const mouse = dynamic_cast<const MouseEventArgs*>(&args);
    if (mouse == nullptr || mouse->button != MOUSE_LEFT)
        return false;
    dragging = true;
    grab = vertical ? mouse->y : mouse->x;
    return true;
}

bool ThumbDrag::Up(const EventArgs& args)
{
    const auto* const mouse = dynamic_cast<const MouseEventArgs*>(&args);
    if (mouse == nullptr || mouse->button != MOUSE_LEFT)
        return false;
    dragging = false;
    return true;
}

bool ThumbDrag::Move(const EventArgs& args, const Widget& owner, Widget* thumb, bool vertical, int32_t& offset) const
{
    const auto* const mouse = dynamic_cast<const MouseEventArgs*>(&args);
    if (mouse == nullptr || !dragging || thumb == nullptr)
        return false;
    const int32_t track = TrackLength(owner, *thumb, vertical);
    const int32_t at = ThumbOffset(*thumb, vertical);
    const int32_t d = vertical ? mouse->dy : mouse->dx;
    const int32_t pointer = vertical ? mouse->y : mouse->x;
    // A move toward the start counts only while the pointer is at or before the grab point, and a
    // move toward the end only while it is at or past it. For example, at 160 on a track of 170, a
    // dy of 20 gives min(180, 170) = 170.
    if (d < 0 && pointer <= grab && at > 0)
        offset = std::max(at + d, 0);
    else if (d > 0 && pointer >= grab && at < track)
        offset = std::min(at + d, track);
    else
        return false;
    PlaceThumb(*thumb, vertical, offset);
    return true;
}

} // namespace vorn::GUI
