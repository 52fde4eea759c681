#include "quest/objects/DataKeys.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"

#include <cstdio>
#include <string>

namespace qe
{

namespace
{

// "Class" picks the item's class; the rest are the item's own fields.
const char* const kItemKeys[] = {"Class",   "IsISpyItem",      "ISpyGroup",         "DiffLevel",
                                 "Visible", "CursorForNormal", "CursorForDisabled", "Tag"};

// Every visual object's keys, then those of its classes (sprite and mask,
// rectangle, text, tiled sprite, video), then the list's own.
const char* const kObjectKeys[] = {
    "Class",        "Position",      "Size",          "Zoom",        "ZoomCenter",   "Color",
    "RotateAngle",  "RotateCenter",  "FlipMode",      "BlendMode",   "EnableStencil", "StencilAlpha",
    "Clickable",    "CursorHotSpot", "Image",         "RectFill",    "HorzBorders",  "VertBorders",
    "FontSize",     "LineSpacing",   "CharSpacing",   "HorzFormat",  "VertFormat",   "WordWrap",
    "ForceIntXY",   "TextColor",     "Font",          "StringID",    "TileZoom",     "HorzScrollSpeed",
    "VertScrollSpeed", "PixelOverlapped", "VideoLoop", "VideoType",  "PrevObject"};

const char* const kRoomKeys[] = {"Class", "RoomSize", "RoomZoom", "ShowPos"};

template <size_t N>
bool PIsIn(const char* const (&keys)[N], const std::string& key)
{
    for (const char* const known : keys)
        if (vorn::EqualNoCase(key, known))
            return true;
    return false;
}

} // namespace

bool IsItemKey(const std::string& key)
{
    return PIsIn(kItemKeys, key);
}

bool IsObjectKey(const std::string& key)
{
    return PIsIn(kObjectKeys, key);
}

bool IsRoomKey(const std::string& key)
{
    return PIsIn(kRoomKeys, key);
}

std::vector<std::pair<std::string, std::string>> UnknownKeys(const vorn::aFileSystem::aOptionsFile& ini,
                                                             bool (*const known)(const std::string&))
{
    std::vector<std::pair<std::string, std::string>> unknown;
    for (const vorn::aFileSystem::aOptionsFile::Section& section : ini.GetSections())
        for (const vorn::aFileSystem::aOptionsFile::Key& key : section.GetKeys())
            if (!known(key.name))
                unknown.emplace_back(section.GetName(), key.name);
    return unknown;
}

std::string ItemOfHandler(const std::string& name)
{
    static const char* const kEvents[] = {"OnMouseEnterOnItem", "OnMouseLeaveItem",   "OnMouseMoveOverItem",
                                          "OnMousePressOnItem", "OnMouseReleaseOnItem", "OnMouseClickOnItem",
                                          "OnClickItemOnItem",  "OnApplyWrongItem",   "OnPickItem",
                                          "OnEndPickedItemAnim"};
    for (const char* const event : kEvents)
    {
        const size_t length = std::char_traits<char>::length(event);
        if (name.size() > length + 1 && name.compare(0, length, event) == 0 && name[length] == '_')
            return name.substr(length + 1);
    }
    return std::string();
}

namespace
{

std::string PNumber(const float value)
{
    // Whole pixels as the data writes them; the rest to one place. Any float,
    // however large or not a number, prints.
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    std::string out = text;
    if (out.find('.') != std::string::npos)
    {
        out.erase(out.find_last_not_of('0') + 1);
        if (out.back() == '.')
            out.pop_back();
    }
    return out;
}

} // namespace

std::string PlacementMistake(const std::string& type, const bool clickable, const float angle, const float x,
                             const float y, const float w, const float h, const float sizeW, const float sizeH,
                             const float positionX, const float positionY, const float roomW, const float roomH)
{
    if (type != "mask" && type != "object")
        return std::string();
    if (!clickable || !(roomW > 0.0f) || !(roomH > 0.0f))
        return std::string();
    const std::string room = PNumber(roomW) + " x " + PNumber(roomH);
    if (type == "mask" && sizeW >= roomW && sizeH >= roomH && (positionX != 0.0f || positionY != 0.0f))
        return "is a mask as large as the room (" + PNumber(sizeW) + " x " + PNumber(sizeH) + ") at Position " +
               PNumber(positionX) + " " + PNumber(positionY) +
               ": its hit area is moved that far from where it was painted, and answers beside its picture; a "
               "mask as large as the room goes at Position=0 0";
    if (angle != 0.0f || !(w > 0.0f) || !(h > 0.0f))
        return std::string();
    const bool meets = x < roomW && y < roomH && x + w > 0.0f && y + h > 0.0f;
    const bool inside = x >= 0.0f && y >= 0.0f && x + w <= roomW && y + h <= roomH;
    if (!meets || inside)
        return std::string();
    return "lies partly outside the room (" + room + "): its hit area " + PNumber(x) + " " + PNumber(y) + ", " +
           PNumber(w) + " x " + PNumber(h) + " cannot be clicked beyond the room's edge";
}

IniKeyLines::IniKeyLines(const std::vector<std::string>& lines)
{
    // Keys of a later section of a name seen before are not looked at.
    bool inside = false;
    std::string current;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::string line = lines[i];
        vorn::TrimString(line);
        if (!line.empty() && line[0] == '[')
        {
            const size_t close = line.find(']');
            std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            vorn::TrimString(name);
            current = vorn::ToLower(name);
            inside = m_headers.emplace(current, static_cast<int>(i) + 1).second;
            continue;
        }
        if (!inside)
            continue;
        std::string name = line.substr(0, line.find('='));
        vorn::TrimString(name);
        if (!name.empty())
            m_keys.emplace(std::make_pair(current, vorn::ToLower(name)), static_cast<int>(i) + 1);
    }
}

int IniKeyLines::Find(const std::string& section, const std::string& key) const
{
    const auto found = m_keys.find(std::make_pair(vorn::ToLower(section), vorn::ToLower(key)));
    if (found != m_keys.end())
        return found->second;
    const auto header = m_headers.find(vorn::ToLower(section));
    return header != m_headers.end() ? header->second : 0;
}

} // namespace qe
