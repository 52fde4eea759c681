#pragma once

#include "engine/gui/TrackParts.h"
#include "engine/gui/Widget.h"

namespace vorn::GUI
{

// A track holding a position from 0 to 1, moved by dragging its thumb child
// ("<name>_auto_thumb") or by its step buttons ("<name>_auto_incbtn",
// "<name>_auto_decbtn"), which the script declares anywhere below it.
class Slider : public Widget
{
public:
    explicit Slider(const std::string& name);
    ~Slider() override;

    static Widget* CreateWidget(const std::string& name);

    void EndFillProperties() override;
    const char* GetTypeName() const override { return "Slider"; }
    bool IsKindOf(const std::string& name) const override { return name == "Slider"; }
    void Initialize() override;

    // A left press on the track, off the thumb, moves the thumb's middle to
    // it, as a short drag would.
    void OnMouseDown(MouseEventArgs& args) override;
    virtual bool OnThumbDown(const EventArgs& args);
    virtual bool OnThumbUp(const EventArgs& args);
    virtual bool OnThumbMove(const EventArgs& args);
    virtual bool StepUp(const EventArgs& args);
    virtual bool StepDown(const EventArgs& args);
    virtual void OnThumbTrackStarted(WidgetEventArgs& args);
    virtual void OnThumbTrackFinished(WidgetEventArgs& args);
    virtual void OnPositionChanged(WidgetEventArgs& args);

    // Clamped to 0..1. PositionChanged is raised also when nothing changes.
    void SetPosition(float position);

    float GetPosition() const { return m_position; }
    float GetStepValue() const { return m_stepValue; }
    bool IsVertical() const { return m_vertical; }
    bool IsDragging() const { return m_drag.dragging; }
    Widget* GetThumb() const { return m_thumb; }
    Widget* GetIncreaseButton() const { return m_increase; }
    Widget* GetDecreaseButton() const { return m_decrease; }

private:
    void PPlaceThumb();

    Widget* m_increase = nullptr;
    Widget* m_decrease = nullptr;
    Widget* m_thumb = nullptr;
    ThumbDrag m_drag;
    bool m_vertical = false;
    float m_position = 0.0f;
    float m_stepValue = 0.1f;
    PropertyValue m_propVertical, m_propStepValue;
};

} // namespace vorn::GUI
