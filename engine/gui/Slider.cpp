/*
 * Keeps a slider's position from 0 to 1, shown by where its thumb sits along the track. Initialize
 * finds the thumb and step buttons, subscribes them and places the thumb. Thumb drags go through
 * m_drag and are bracketed by ThumbTrackStarted and ThumbTrackFinished, and every position change
 * raises PositionChanged.
 */
#include "engine/gui/Slider.h"

#include <algorithm>

namespace vorn::GUI
{

Slider::Slider(const std::string& name) : Widget(name)
{
    AddProperty("Vertical", &m_propVertical);
    AddProperty("StepValue", &m_propStepValue);
    AddTrackEvents(*this);
}

Slider::~Slider() = default;

Widget* Slider::CreateWidget(const std::string& name)
{
    return new Slider(name);
}

void Slider::EndFillProperties()
{
    Widget::EndFillProperties();
    if (m_propVertical.changed)
        m_vertical = PropertyToBool(m_propVertical.text);
    if (m_propStepValue.changed)
        m_stepValue = PropertyToFloat(m_propStepValue.text);
}

void Slider::Initialize()
{
    Widget::Initialize();
    const TrackParts parts = FindTrackParts(*this, "Slider::Initialize - Thumb for slider");
    m_thumb = parts.thumb;
    m_increase = parts.increase;
    m_decrease = parts.decrease;
    SubscribeTrackParts(parts, this);
    // A SetPosition made before this point could not place the thumb, as m_thumb was still null.
    PPlaceThumb();
}

void Slider::PPlaceThumb()
{
    // The offset is the track length times the position, truncated: a track of 200 and a position
    // of 0.25 put the thumb at 50.
    if (m_thumb != nullptr)
        PlaceThumb(*m_thumb, m_vertical,
                   static_cast<int32_t>(TrackLength(*this, *m_thumb, m_vertical) * m_position));
}

void Slider::OnMouseDown(MouseEventArgs& args)
{
    Widget::OnMouseDown(args);
    if (args.button != MOUSE_LEFT || m_thumb == nullptr || m_drag.dragging)
        return;
    const int32_t track = TrackLength(*this, *m_thumb, m_vertical);
    if (track <= 0)
        return;
    const vorn::Rect& thumb = m_thumb->GetArea();
    const int32_t half = (m_vertical ? thumb.h : thumb.w) / 2;
    // Centres the thumb on the press: with a 20-pixel-wide thumb, a track of 180 and a press at
    // x=100, at is 90 and the position 0.5; presses near either end clamp to 0 or to track.
    const int32_t at = std::clamp((m_vertical ? args.y : args.x) - half, 0, track);
    WidgetEventArgs started(this);
    OnThumbTrackStarted(started);
    SetPosition(static_cast<float>(at) / static_cast<float>(track));
    WidgetEventArgs finished(this);
    OnThumbTrackFinished(finished);
}

bool Slider::OnThumbDown(const EventArgs& args)
{
    // ThumbTrackStarted is raised only when the drag helper's Down returns true.
    if (m_drag.Down(args, m_vertical))
    {
        WidgetEventArgs started(this);
        OnThumbTrackStarted(started);
    }
    return true;
}

bool Slider::OnThumbUp(const EventArgs& args)
{
    if (m_drag.Up(args))
    {
        WidgetEventArgs finished(this);
        OnThumbTrackFinished(finished);
    }
    return true;
}

bool Slider::OnThumbMove(const EventArgs& args)
{
    int32_t offset = 0;
    if (!m_drag.Move(args, *this, m_thumb, m_vertical, offset))
        return true;
    const int32_t track = TrackLength(*this, *m_thumb, m_vertical);
    // Writes m_position directly, not through SetPosition, so the thumb is not placed again from
    // here; a track of zero length gives 0.
    m_position = track > 0 ? static_cast<float>(offset) / track : 0.0f;
    WidgetEventArgs changed(this);
    OnPositionChanged(changed);
    return true;
}

bool Slider::StepUp(const EventArgs&)
{
    SetPosition(std::min(m_position + m_stepValue, 1.0f));
    return true;
}

bool Slider::StepDown(const EventArgs&)
{
    SetPosition(std::max(m_position - m_stepValue, 0.0f));
    return true;
}

void Slider::OnThumbTrackStarted(WidgetEventArgs& args)
{
    LaunchEvent("ThumbTrackStarted", args);
}

void Slider::OnThumbTrackFinished(WidgetEventArgs& args)
{
    LaunchEvent("ThumbTrackFinished", args);
}

void Slider::OnPositionChanged(WidgetEventArgs& args)
{
    LaunchEvent("PositionChanged", args);
}

void Slider::SetPosition(float position)
{
    // Only a different value re-places the thumb; NaN compares unequal to everything, so it takes
    // this branch and becomes 0.
    if (position != m_position)
    {
        // Not a number reads as the start.
        m_position = position >= 0.0f ? std::min(position, 1.0f) : 0.0f;
        PPlaceThumb();
    }
    WidgetEventArgs args(this);
    OnPositionChanged(args);
}

} // namespace vorn::GUI
