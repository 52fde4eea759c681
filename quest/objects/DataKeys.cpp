#include "quest/objects/DataKeys.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"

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

} // namespace qe
