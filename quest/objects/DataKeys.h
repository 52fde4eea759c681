#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorn::aFileSystem
{
class aOptionsFile;
}

// The keys the engine reads from a room's data files. The loaders warn about
// any other key, and the chapter checker reports it, from these same lists, so
// a misspelt key is found rather than silently read as its default.
namespace qe
{

// "items.ini", every section.
bool IsItemKey(const std::string& key);
// "objects.ini" sections and the keys in braces of a "layouts.list" line, any class.
bool IsObjectKey(const std::string& key);
// "room.ini", section [Room].
bool IsRoomKey(const std::string& key);

// Every (section, key) of the document that known refuses, in file order.
std::vector<std::pair<std::string, std::string>> UnknownKeys(const vorn::aFileSystem::aOptionsFile& ini,
                                                             bool (*known)(const std::string&));

// The script functions the room calls for one item: the event's name, "_" and
// the item's name ("OnMouseClickOnItem_door"). Empty when name is none of them.
std::string ItemOfHandler(const std::string& name);

// What is wrong with where a click area lies in its room, or "" when nothing
// is: a mask (type "mask") as large as the room anywhere but at 0 0 has its hit
// area moved that far from where it was painted; a clickable mask or plain
// object ("object") that is not rotated and lies partly outside the room
// cannot be clicked there. rect is the zoomed rectangle, size the unzoomed one.
std::string PlacementMistake(const std::string& type, bool clickable, float angle, float x, float y, float w, float h,
                             float sizeW, float sizeH, float positionX, float positionY, float roomW, float roomH);

// The 1-based line of each key of an ini file's lines, for messages that name
// where a value came from. The lines are read once, so a file of many keys
// takes time in step with its size.
class IniKeyLines
{
public:
    explicit IniKeyLines(const std::vector<std::string>& lines);
    // The key's first line in the section (names ignoring case); the section's
    // header line when the key is not there, 0 when neither is.
    int Find(const std::string& section, const std::string& key) const;

private:
    // Lower-cased section -> its header line; the first section of that name only.
    std::map<std::string, int> m_headers;
    // Lower-cased section and key -> the key's first line in that section.
    std::map<std::pair<std::string, std::string>, int> m_keys;
};

} // namespace qe
