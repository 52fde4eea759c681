#pragma once

#include "engine/gui/TrackParts.h"
#include "engine/gui/Widget.h"

namespace vorn::GUI
{

class Scrollbar;

// Where a widget looks for its automatic bar "<name><suffix>".
enum class BarSearch
{
    OwnSubtree, // only below the widget
    WholeTree,  // below it first, then anywhere under the server's root
};

// The one search for a widget's automatic scroll bar. It never answers a bar
// that holds owner, nor one inside another compound widget (a text, memo, list,
// scroll container, spinner, slider, check box or bar), which also covers a bar
// that another widget of the same name took already. A widget not attached to
// the server's root (a clone being built) looks only below itself. With adopt,
// the bar found moves under owner.
Scrollbar* FindAutoScrollbar(Widget& owner, const std::string& suffix, BarSearch where, bool adopt);

// A track over content larger than its page: the position runs from 0 to
// content size minus page size, the thumb's length shows the page's share of
// the content, and the bar can hide itself when everything fits. Its parts are
// named as a slider's.
class Scrollbar : public Widget
{
public:
    explicit Scrollbar(const std::string& name);
    ~Scrollbar() override;

    static Widget* CreateWidget(const std::string& name);

    void EndFillProperties() override;
    const char* GetTypeName() const override { return "Scrollbar"; }
    bool IsKindOf(const std::string& name) const override { return name == "Scrollbar"; }
    void Initialize() override;

    virtual bool OnThumbDown(const EventArgs& args);
    virtual bool OnThumbUp(const EventArgs& args);
    virtual bool OnThumbMove(const EventArgs& args);
    virtual bool StepUp(const EventArgs& args);
    virtual bool StepDown(const EventArgs& args);
    virtual void OnThumbTrackStarted(WidgetEventArgs& args);
    virtual void OnThumbTrackFinished(WidgetEventArgs& args);
    virtual void OnPositionChanged(WidgetEventArgs& args);

    // Clamped to 0..range; PositionChanged only on a change.
    void SetPosition(float position);
    void SetPageSize(float size);
    void SetContentSize(float size);
    // Moves the thumb to the start (the stored position stays) and sizes it.
    void UpdateThumb();
    // Content size minus page size, never below 0.
    float GetRange() const;

    float GetPosition() const { return m_position; }
    float GetPageSize() const { return m_pageSize; }
    float GetContentSize() const { return m_contentSize; }
    float GetStepValue() const { return m_stepValue; }
    bool IsVertical() const { return m_vertical; }
    bool IsAutoHide() const { return m_autoHide; }
    bool IsStretch() const { return m_stretch; }
    bool IsDragging() const { return m_drag.dragging; }
    Widget* GetThumb() const { return m_thumb; }
    Widget* GetIncreaseButton() const { return m_increase; }
    Widget* GetDecreaseButton() const { return m_decrease; }

private:
    void PSetThumbLength(int32_t length);
    void PShowParts(bool show);

    Widget* m_increase = nullptr;
    Widget* m_decrease = nullptr;
    Widget* m_thumb = nullptr;
    ThumbDrag m_drag;
    float m_pageSize = 0.0f;
    float m_contentSize = 0.0f;
    float m_position = 0.0f;
    float m_stepValue = 0.0f;
    bool m_vertical = false;
    bool m_autoHide = false;
    bool m_stretch = true;
    // Set while the bar itself has hidden the thumb and disabled the buttons.
    bool m_partsHidden = false;
    // Where the bar stands among the bars of its name.
    size_t m_nameSlot = 0;
    PropertyValue m_propVertical, m_propStepValue, m_propStretch, m_propAutoHide;
};

} // namespace vorn::GUI
