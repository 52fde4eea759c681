#include "engine/gui/Scrollbar.h"

#include "engine/core/TextUtils.h"
#include "engine/gui/Server.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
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

// The bars of one name. A text that looks anywhere in the tree for its bar
// looks among these instead of walking every widget, and a file of many texts
// and bars of one name must not cost a look at every bar for each text: the
// bars that can be taken are put in tree order once, and kept while the tree
// keeps its shape.
struct NamedBars
{
    std::vector<Scrollbar*> bars;
    // The bars below top outside any compound widget, in tree order, as of
    // the tree change count `changes`; next[i] leads past those taken since.
    std::vector<Scrollbar*> free;
    std::vector<size_t> next;
    uint64_t changes = 0;
    const Widget* top = nullptr;
};

std::map<std::string, NamedBars, LessNoCaseCompare>& PBarsByName()
{
    static std::map<std::string, NamedBars, LessNoCaseCompare> bars;
    return bars;
}

// Tree changes in (g_takenFrom, g_takenTo] were bars moved into the compound
// widgets that took them: those leave the order of every other bar as it was.
uint64_t g_takenFrom = 0;
uint64_t g_takenTo = 0;

bool PIsCurrent(const NamedBars& named, const Widget& top)
{
    const uint64_t now = Widget::GetTreeChanges();
    if (named.top != &top)
        return false;
    return named.changes == now || (now == g_takenTo && named.changes >= g_takenFrom && named.changes <= g_takenTo);
}

// A bar and its steps below top.
struct Placed
{
    Scrollbar* bar;
    size_t depth;
};

// Whether a comes first in children order, walking from both up to the
// children of the ancestor they share, whose stamps tell their order.
bool PComesFirst(const Placed& a, const Placed& b)
{
    const Widget* x = a.bar;
    const Widget* y = b.bar;
    for (size_t d = a.depth; d > b.depth; --d)
        x = x->GetParent();
    for (size_t d = b.depth; d > a.depth; --d)
        y = y->GetParent();
    if (x == y)
        return a.depth < b.depth;
    while (x->GetParent() != y->GetParent())
    {
        x = x->GetParent();
        y = y->GetParent();
    }
    return x->GetAttachStamp() < y->GetAttachStamp();
}

void PPutInOrder(NamedBars& named, const Widget& top)
{
    std::vector<Placed> placed;
    for (Scrollbar* const bar : named.bars)
    {
        size_t depth = 1;
        const Widget* w = bar->GetParent();
        while (w != nullptr && w != &top && !PIsCompound(*w))
        {
            w = w->GetParent();
            ++depth;
        }
        if (w == &top)
            placed.push_back(Placed{bar, depth});
    }
    std::sort(placed.begin(), placed.end(), PComesFirst);
    named.free.clear();
    for (const Placed& p : placed)
        named.free.push_back(p.bar);
    named.next.resize(named.free.size() + 1);
    for (size_t i = 0; i < named.next.size(); ++i)
        named.next[i] = i;
    named.changes = Widget::GetTreeChanges();
    named.top = &top;
}

// The first slot from i on whose bar is not taken.
size_t PNextFree(std::vector<size_t>& next, size_t i)
{
    while (next[i] != i)
    {
        next[i] = next[next[i]];
        i = next[i];
    }
    return i;
}

bool PPassesOwner(const Widget& bar, const Widget& owner, const Widget& top)
{
    for (const Widget* w = bar.GetParent(); w != nullptr && w != &top; w = w->GetParent())
        if (w == &owner)
            return true;
    return false;
}

// What PFindBar from top answers, from the bars of that name: the first in
// tree order that lies outside owner and any compound widget and does not
// hold owner. Its slot goes to slot.
Scrollbar* PFindNamedBar(const Widget& top, const std::string& name, const Widget& owner, NamedBars*& named,
                         size_t& slot)
{
    const auto found = PBarsByName().find(name);
    if (found == PBarsByName().end())
        return nullptr;
    named = &found->second;
    if (!PIsCurrent(*named, top))
        PPutInOrder(*named, top);
    // Only bars that hold owner or lie in it are passed over here, and no more
    // of those than owner has ancestors.
    for (size_t i = PNextFree(named->next, 0); i < named->free.size(); i = PNextFree(named->next, i + 1))
    {
        Scrollbar* const bar = named->free[i];
        if (PHolds(*bar, &owner) || PPassesOwner(*bar, owner, top))
            continue;
        slot = i;
        return bar;
    }
    return nullptr;
}

} // namespace

Scrollbar* FindAutoScrollbar(Widget& owner, const std::string& suffix, const BarSearch where, const bool adopt)
{
    const std::string name = owner.GetName() + suffix;
    Scrollbar* bar = PFindBar(owner, name, owner);
    NamedBars* named = nullptr;
    size_t slot = 0;
    if (bar == nullptr && where == BarSearch::WholeTree)
    {
        const Server* const server = Server::GetInstance();
        const Widget* top = &owner;
        while (top->GetParent() != nullptr)
            top = top->GetParent();
        if (server != nullptr && top == server->GetRoot())
            bar = PFindNamedBar(*top, name, owner, named, slot);
    }
    if (bar != nullptr && adopt)
    {
        const uint64_t before = Widget::GetTreeChanges();
        bar->SetParent(&owner);
        // Taken by a compound widget, the bar is no longer free, and nothing
        // else moved.
        if (PIsCompound(owner))
        {
            if (g_takenTo != before)
                g_takenFrom = before;
            g_takenTo = Widget::GetTreeChanges();
            if (named != nullptr)
                named->next[slot] = slot + 1;
        }
    }
    return bar;
}

Scrollbar::Scrollbar(const std::string& name) : Widget(name)
{
    std::vector<Scrollbar*>& bars = PBarsByName()[name].bars;
    m_nameSlot = bars.size();
    bars.push_back(this);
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
    std::vector<Scrollbar*>& bars = named->second.bars;
    if (m_nameSlot < bars.size() && bars[m_nameSlot] == this)
    {
        bars[m_nameSlot] = bars.back();
        bars[m_nameSlot]->m_nameSlot = m_nameSlot;
        bars.pop_back();
    }
    // The order held this bar: put in order again on the next look.
    named->second.top = nullptr;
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
