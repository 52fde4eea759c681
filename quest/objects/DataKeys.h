#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aVector2.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorn
{
class aMask;
}

namespace vorn::aFileSystem
{
class aOptionsFile;
class aPath;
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
// An object or [Room] key whose value the game reads as one or more numbers.
bool IsNumberKey(const std::string& key);

// A journal record's or "_templates.ini" section, of any kind ("text", "task",
// "image", "empty").
bool IsJournalKey(const std::string& key);
// The known key of the same file that key is most likely a slip for: one letter
// added, left out, changed or two swapped, ignoring case; "" when none is.
std::string NearKey(const std::string& key, bool (*known)(const std::string&));
// The name of known that typed is most likely a slip for: one letter as for
// NearKey, letter case alone, or a short ending left off; "" when none is.
std::string NearName(const std::string& typed, const std::vector<std::string>& known);

// Every (section, key) of the document that known refuses, in file order.
std::vector<std::pair<std::string, std::string>> UnknownKeys(const vorn::aFileSystem::aOptionsFile& ini,
                                                             bool (*known)(const std::string&));

// The script functions the room calls for one item: the event's name, "_" and
// the item's name ("OnMouseClickOnItem_door"). Empty when name is none of them.
std::string ItemOfHandler(const std::string& name);

// Whether a handler's item can be there: the item itself, or a clone a script
// makes at run time (CloneItemWithAutoName names it after its source, "_" and a
// number: "skull_1", its own clone "skull_1_2") whose source is there. A few
// generations are looked at, so a name of any length costs in step with it.
bool HandlerItemThere(const std::string& item, const std::function<bool(const std::string&)>& there);

// The part of a mask's rectangle (as drawn, rect) its set pixels take; of no
// size when none is set.
vorn::RectF MaskHitRect(const vorn::RectF& rect, const vorn::aMask& mask);

// What is wrong with where a click area lies in its room, or "" when nothing
// is: a mask (type "mask") as large as the room anywhere but at 0 0 has its hit
// area moved that far from where it was painted; a clickable mask or plain
// object ("object") that is not rotated and lies partly outside the room
// cannot be clicked there. rect is the zoomed rectangle, size the unzoomed one.
std::string PlacementMistake(const std::string& type, bool clickable, float angle, float x, float y, float w, float h,
                             float sizeW, float sizeH, float positionX, float positionY, float roomW, float roomH);

// "RoomSize" of a room.ini as the room takes it: two positive numbers (width
// height) and nothing else, neither above a million nor so small that the room
// holds no width or height of them. False leaves size as it was.
bool ReadRoomSize(const std::string& text, vorn::aVector2& size);

// For a room.ini with no section [Room]: " (section [Rom] at line 1 is not read: is [Room]
// meant?)", naming the section that holds a "Class" key, else the first one; "" when the file
// has a section [Room] or none at all; line, when given, gets that section's line (0 for none).
// The game's log and the checker say it alike.
std::string MisnamedRoomSection(const vorn::aFileSystem::aOptionsFile& roomIni, int* line = nullptr);

// What is wrong with a "Color" value of a room's object (hexadecimal ARGB, read as an unsigned
// number), or "" when nothing is: a value of six digits or fewer holds no alpha byte, so it is
// read as wholly clear and the object is not seen ("C01814" as 00C01814). A value of nothing but
// zeros is taken as meant. A value with no digit for the reader ("#FFC01814", empty) is read as
// 0 and named too.
std::string ColorMistake(const std::string& value);

// The lines of a file already read (blank ones kept, split as the text reader
// splits them), to name lines in the log: a UTF-8 signature is skipped without
// the reader's warning, which the file has had once. None when it cannot be read
// or holds more lines than the text reader takes.
std::vector<std::string> LinesForLog(const vorn::aFileSystem::aPath& file);

// The 1-based line of each key of an ini file's lines, for messages that name
// where a value came from, read by the options file reader's rules (names
// ignoring case). The lines are read once, so a file of many keys takes time in
// step with its size.
class IniKeyLines
{
public:
    explicit IniKeyLines(const std::vector<std::string>& lines);
    // The key's line as a reader going through the file meets it first: its
    // first line in the sections of that name (a repeated section's own keys
    // included); the first such section's header line when none holds the key,
    // 0 when there is no such section.
    int Find(const std::string& section, const std::string& key) const;
    // The line of the value that stands when every section of the name sets its
    // keys over the earlier ones, as a room's objects are described: the key's
    // last line in them; else as Find.
    int FindLast(const std::string& section, const std::string& key) const;

private:
    using Lines = std::map<std::pair<std::string, std::string>, int>;
    int PLookUp(const std::string& section, const std::string& key, const Lines& lines) const;

    // Lower-cased section -> the header line of its first section of that name.
    std::map<std::string, int> m_headers;
    // Lower-cased section and key -> the key's first and last lines in the sections of that name.
    Lines m_first;
    Lines m_last;
};

} // namespace qe
