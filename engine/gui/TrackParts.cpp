#include "engine/gui/TrackParts.h"

#include "engine/core/ILog.h"

#include <algorithm>

namespace vorn::GUI
{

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
    const auto at = static_cast<int16_t>(std::clamp<int32_t>(offset, INT16_MIN, INT16_MAX));
    if (vertical)
        thumb.SetPosition(thumb.GetArea().x, at);
    else
        thumb.SetPosition(at, thumb.GetArea().y);
}

bool DragThumb(const Widget& owner, const Widget& thumb, bool vertical, int32_t grab, const MouseEventArgs& args,
               int32_t& offset)
{
    const int32_t track = TrackLength(owner, thumb, vertical);
    const int32_t at = ThumbOffset(thumb, vertical);
    const int32_t d = vertical ? args.dy : args.dx;
    const int32_t pointer = vertical ? args.y : args.x;
    if (d < 0)
    {
        if (pointer > grab || at <= 0)
            return false;
        offset = std::max(at + d, 0);
        return true;
    }
    if (d > 0)
    {
        if (pointer < grab || at >= track)
            return false;
        offset = std::min(at + d, track);
        return true;
    }
    return false;
}

} // namespace vorn::GUI
