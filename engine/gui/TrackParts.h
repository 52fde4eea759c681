#pragma once

#include "engine/gui/Widget.h"

#include <cstdint>
#include <string>

namespace vorn::GUI
{

// The parts a track widget finds below itself by its name and a suffix: the
// thumb the user drags and the optional step buttons.
struct TrackParts
{
    Widget* increase = nullptr;
    Widget* decrease = nullptr;
    Widget* thumb = nullptr;
};

// The events both track widgets add, in their order.
void AddTrackEvents(EventSet& events);

// Looks the parts up in owner's own subtree; a missing thumb is logged as
// "<logPrefix> '<name>' not found". Buttons are optional.
TrackParts FindTrackParts(const Widget& owner, const std::string& logPrefix);

// Wires the parts to the owner's handlers.
template <class C>
void SubscribeTrackParts(const TrackParts& parts, C* owner)
{
    using Binder = _memberBinder<C>;
    if (parts.thumb != nullptr)
    {
        parts.thumb->SubscribeEvent("MouseDown", new Binder(owner, &C::OnThumbDown));
        parts.thumb->SubscribeEvent("MouseUp", new Binder(owner, &C::OnThumbUp));
        parts.thumb->SubscribeEvent("MouseMove", new Binder(owner, &C::OnThumbMove));
    }
    if (parts.increase != nullptr)
        parts.increase->SubscribeEvent("Click", new Binder(owner, &C::StepUp));
    if (parts.decrease != nullptr)
        parts.decrease->SubscribeEvent("Click", new Binder(owner, &C::StepDown));
}

// The free length of the track along its axis (never negative) and the thumb's
// place on it.
int32_t TrackLength(const Widget& owner, const Widget& thumb, bool vertical);
int32_t ThumbOffset(const Widget& thumb, bool vertical);
// Puts the thumb at offset along the track, keeping the other coordinate.
void PlaceThumb(Widget& thumb, bool vertical, int32_t offset);

// The drag of a thumb by the left button, in the thumb's own mouse events
// (which reach it while the button is held, also outside it).
struct ThumbDrag
{
    // The thumb-local coordinate along the track where the press hit.
    int32_t grab = 0;
    bool dragging = false;

    // True when a left press starts the drag.
    bool Down(const EventArgs& args, bool vertical);
    // True when a left release ends it.
    bool Up(const EventArgs& args);
    // True when this move of the pointer moves the thumb; it is then placed at
    // offset along the track. The thumb waits while the pointer is on the far
    // side of the point it was grabbed at, so it stays under that point.
    bool Move(const EventArgs& args, const Widget& owner, Widget* thumb, bool vertical, int32_t& offset) const;
};

} // namespace vorn::GUI
