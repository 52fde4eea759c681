#include "engine/gui/Scrollbar.h"

#include "engine/core/TextUtils.h"
#include "engine/gui/Server.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace vorn::GUI
{

namespace
{

// Widgets that look their parts up by name: what lies inside them is theirs.
bool PIsCompound(const Widget& w)
{
    for (const char* kind : {"StaticText", "Editbox", "ScrollContainer", "Spinner", "Slider", "Scrollbar", "Checkbox"})
        if (w.IsKindOf(kind))
            return true;
    return false;
}

bool PHolds(const Widget& ancestor, const Widget* w)
{
    for (; w != nullptr; w = w->GetParent())
        if (w == &ancestor)
            return true;
    return false;
}

// The first bar named name below from, in children order, passing over the
// insides of compound widgets and any bar that holds owner.
Scrollbar* PFindBar(const Widget& from, const std::string& name, const Widget& owner)
{
    std::vector<const Widget*> pending(from.GetChildren().rbegin(), from.GetChildren().rend());
    while (!pending.empty())
    {
        const Widget* const w = pending.back();
        pending.pop_back();
        if (w == &owner)
            continue;
        if (EqualNoCase(w->GetName(), name))
            if (auto* const bar = dynamic_cast<Scrollbar*>(const_cast<Widget*>(w)))
                if (!PHolds(*bar, &owner))
                    return bar;
        if (PIsCompound(*w))
            continue;
        pending.insert(pending.end(), w->GetChildren().rbegin(), w->GetChildren().rend());
    }
    return nullptr;
}

// Every bar alive, by its name: a text looking anywhere in the tree for its bar
// looks at the bars of that name instead of walking every widget, which made a
// file of many texts load in time square to their number.
std::map<std::string, std::vector<Scrollbar*>, LessNoCaseCompare>& PBarsByName()
{
    static std::map<std::string, std::vector<Scrollbar*>, LessNoCaseCompare> bars;
    return bars;
}

// What PFindBar from top answers, from the bars of that name: a bar there is
// found unless it lies in owner (searched already), inside a compound widget,
// or holds owner. Two or more that could be found are told apart by the walk.
Scrollbar* PFindNamedBar(const Widget& top, const std::string& name, const Widget& owner)
{
    const auto named = PBarsByName().find(name);
    if (named == PBarsByName().end())
        return nullptr;
    Scrollbar* found = nullptr;
    for (Scrollbar* const bar : named->second)
    {
        if (PHolds(*bar, &owner))
            continue;
        const Widget* w = bar->GetParent();
        while (w != nullptr && w != &top && w != &owner && !PIsCompound(*w))
            w = w->GetParent();
        if (w != &top)
            continue;
        if (found != nullptr)
            return PFindBar(top, name, owner);
        found = bar;
    }
    return found;
}

} // namespace

Scrollbar* FindAutoScrollbar(Widget& owner, const std::string& suffix, const BarSearch where, const bool adopt)
{
    const std::string name = owner.GetName() + suffix;
    Scrollbar* bar = PFindBar(owner, name, owner);
    if (bar == nullptr && where == BarSearch::WholeTree)
    {
        const Server* const server = Server::GetInstance();
        const Widget* top = &owner;
        while (top->GetParent() != nullptr)
            top = top->GetParent();
        if (server != nullptr && top == server->GetRoot())
            bar = PFindNamedBar(*top, name, owner);
    }
    if (bar != nullptr && adopt)
        bar->SetParent(&owner);
    return bar;
}

Scrollbar::Scrollbar(const std::string& name) : Widget(name)
{
    PBarsByName()[name].push_back(this);
    AddProperty("Vertical", &m_propVertical);
    AddProperty("StepValue", &m_propStepValue);
    AddProperty("Stretch", &m_propStretch);
    AddProperty("AutoHide", &m_propAutoHide);
    AddTrackEvents(*this);
}

Scrollbar::~Scrollbar()
{
    const auto named = PBarsByName().find(GetName());
    if (named == PBarsByName().end())
        return;
    std::vector<Scrollbar*>& bars = named->second;
    bars.erase(std::find(bars.begin(), bars.end(), this));
    if (bars.empty())
        PBarsByName().erase(named);
}

Widget* Scrollbar::CreateWidget(const std::string& name)
{
    return new Scrollbar(name);
}

void Scrollbar::EndFillProperties()
{
    Widget::EndFillProperties();
    if (m_propStretch.changed)
        m_stretch = PropertyToBool(m_propStretch.text);
    if (m_propAutoHide.changed)
        m_autoHide = PropertyToBool(m_propAutoHide.text);
    if (m_propVertical.changed)
        m_vertical = PropertyToBool(m_propVertical.text);
    if (m_propStepValue.changed)
        m_stepValue = PropertyToFloat(m_propStepValue.text);
}

void Scrollbar::Initialize()
{
    Widget::Initialize();
    const TrackParts parts = FindTrackParts(*this, "Scrollbar::Initialize - Thumb for scrollbar");
    m_thumb = parts.thumb;
    m_increase = parts.increase;
    m_decrease = parts.decrease;
    for (Widget* const part : {m_thumb, m_increase, m_decrease})
        if (part != nullptr)
            part->SetClipByParent(false);
    SubscribeTrackParts(parts, this);
}

float Scrollbar::GetRange() const
{
    const float range = m_contentSize - m_pageSize;
    return range > 0.0f ? range : 0.0f;
}

bool Scrollbar::OnThumbDown(const EventArgs& args)
{
    if (m_drag.Down(args, m_vertical))
    {
        WidgetEventArgs started(this);
        OnThumbTrackStarted(started);
    }
    return true;
}

bool Scrollbar::OnThumbUp(const EventArgs& args)
{
    if (m_drag.Up(args))
    {
        WidgetEventArgs finished(this);
        OnThumbTrackFinished(finished);
    }
    return true;
}

bool Scrollbar::OnThumbMove(const EventArgs& args)
{
    int32_t offset = 0;
    if (!m_drag.Move(args, *this, m_thumb, m_vertical, offset))
        return true;
    const int32_t track = TrackLength(*this, *m_thumb, m_vertical);
    m_position = track > 0 ? GetRange() * offset / track : 0.0f;
    WidgetEventArgs changed(this);
    OnPositionChanged(changed);
    return true;
}

bool Scrollbar::StepUp(const EventArgs&)
{
    SetPosition(m_position + m_stepValue);
    return true;
}

bool Scrollbar::StepDown(const EventArgs&)
{
    SetPosition(m_position - m_stepValue);
    return true;
}

void Scrollbar::OnThumbTrackStarted(WidgetEventArgs& args)
{
    LaunchEvent("ThumbTrackStarted", args);
}

void Scrollbar::OnThumbTrackFinished(WidgetEventArgs& args)
{
    LaunchEvent("ThumbTrackFinished", args);
}

void Scrollbar::OnPositionChanged(WidgetEventArgs& args)
{
    LaunchEvent("PositionChanged", args);
}

void Scrollbar::SetPosition(float position)
{
    const float range = GetRange();
    // Not a number reads as the start.
    position = position >= 0.0f ? std::min(position, range) : 0.0f;
    if (position == m_position)
        return;
    m_position = position;
    if (m_thumb != nullptr)
    {
        const int32_t track = TrackLength(*this, *m_thumb, m_vertical);
        // An empty range keeps the thumb at the start.
        PlaceThumb(*m_thumb, m_vertical, range > 0.0f ? static_cast<int32_t>(position / range * track) : 0);
    }
    WidgetEventArgs args(this);
    OnPositionChanged(args);
}

void Scrollbar::SetPageSize(float size)
{
    m_pageSize = size;
    UpdateThumb();
}

void Scrollbar::SetContentSize(float size)
{
    m_contentSize = size;
    UpdateThumb();
}

void Scrollbar::PSetThumbLength(int32_t length)
{
    const auto size = static_cast<uint16_t>(std::clamp<int32_t>(length, 0, UINT16_MAX));
    if (m_vertical)
        m_thumb->SetSize(m_thumb->GetArea().w, size);
    else
        m_thumb->SetSize(size, m_thumb->GetArea().h);
}

void Scrollbar::PShowParts(bool show)
{
    m_partsHidden = !show;
    m_thumb->SetVisible(show);
    for (Widget* const button : {m_increase, m_decrease})
        if (button != nullptr)
            button->SetEnabled(show);
}

void Scrollbar::UpdateThumb()
{
    if (m_thumb != nullptr)
        PlaceThumb(*m_thumb, m_vertical, 0);
    const float ratio = m_contentSize / m_pageSize;
    const int32_t length = m_vertical ? GetArea().h : GetArea().w;
    if (ratio > 1.0f || std::isnan(ratio))
    {
        if (m_thumb != nullptr)
        {
            // Parts the bar hid when everything fitted come back with the content.
            if (m_partsHidden)
                PShowParts(true);
            const float thumbLength = length / ratio;
            if (m_stretch && std::isfinite(thumbLength))
                PSetThumbLength(static_cast<int32_t>(thumbLength));
        }
        SetVisible(true);
        return;
    }
    if (m_autoHide)
    {
        SetVisible(false);
        return;
    }
    if (m_thumb == nullptr)
        return;
    if (m_stretch)
        PSetThumbLength(length);
    else
        PShowParts(false);
}

} // namespace vorn::GUI
