/*
 * Holds the key lists of the data files and the checks built on them, which find suspect names,
 * keys, colours, placements and room sections and word messages for the log. The Is*Key predicates
 * test membership in a list, ignoring case; UnknownKeys pairs with them to collect what a file
 * sets beyond its list. NearName and NearKey use PIsSlip to suggest what was meant. LinesForLog
 * reads a file's raw lines, and IniKeyLines turns them into line numbers for section and key
 * names, so a message can point at its line.
 */
#include "quest/objects/DataKeys.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/SplitLines.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/pictures/aMask.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>
#include <vector>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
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

// The keys IsNumberKey answers for. NearKey has no entry for this list, so a near miss of one of
// these keys is never suggested from it.
const char* const kNumberKeys[] = {
    "Position",      "Size",         "Zoom",         "ZoomCenter",      "RotateAngle",     "RotateCenter",
    "CursorHotSpot", "TileZoom",     "FontSize",     "LineSpacing",     "CharSpacing",     "HorzScrollSpeed",
    "VertScrollSpeed", "Clickable",  "EnableStencil", "ForceIntXY",     "HorzBorders",     "VertBorders",
    "PixelOverlapped", "RectFill",   "StencilAlpha", "VideoLoop",       "WordWrap",        "RoomZoom"};

const char* const kRoomKeys[] = {"Class", "RoomSize", "RoomZoom", "ShowPos"};

// Text and task lines, then pictures and gaps.
const char* const kJournalKeys[] = {"TextID",     "Font",      "FontSize", "LineSpacing", "TextColor",
                                    "HPadding",   "VPadding",  "Image",    "IndentTop",   "IndentBottom",
                                    "Height"};

// One letter added, left out, changed, or two neighbours swapped; case ignored.
bool PIsSlip(const std::string& typed, const std::string& known)
{
    // Lowers both names, then finds head, the length of their shared start. For "Posiiton" and
    // "Position", head is 4; the two letters after it are swapped and the rest "on" matches, so
    // the result is true. Names equal but for case give false, which is why NearName tests that
    // case on its own.
    const std::string a = vorn::ToLower(typed);
    const std::string b = vorn::ToLower(known);
    if (a == b)
        return false;
    const size_t shorter = std::min(a.size(), b.size());
    size_t head = 0;
    while (head < shorter && a[head] == b[head])
        ++head;
    // Same length: either the one letter at head differs and all after it match, or the letters at
    // head and head+1 are swapped.
    if (a.size() == b.size())
        return a.compare(head + 1, std::string::npos, b, head + 1, std::string::npos) == 0 ||
               (head + 1 < a.size() && a[head] == b[head + 1] && a[head + 1] == b[head] &&
                a.compare(head + 2, std::string::npos, b, head + 2, std::string::npos) == 0);
    // Lengths that differ by one: the longer name has one extra letter at head. Lengths that
    // differ by more are never a slip.
    const std::string& longer = a.size() > b.size() ? a : b;
    const std::string& other = a.size() > b.size() ? b : a;
    return longer.size() == other.size() + 1 &&
           longer.compare(head + 1, std::string::npos, other, head, std::string::npos) == 0;
}

// A linear scan of a fixed list that ignores case; an empty key matches no entry.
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

bool IsNumberKey(const std::string& key)
{
    return PIsIn(kNumberKeys, key);
}

bool IsRoomKey(const std::string& key)
{
    return PIsIn(kRoomKeys, key);
}

bool IsJournalKey(const std::string& key)
{
    return PIsIn(kJournalKeys, key);
}

// The first pass takes the first known name that differs only in case or by one slip, so the order
// of known decides between two candidates. The second pass takes a name whose start the typed one
// is, missing at most two letters, with at least four typed. An exact match is never returned.
std::string NearName(const std::string& typed, const std::vector<std::string>& known)
{
    // A long name is no slip of any of these short ones.
    if (typed.size() > 64)
        return std::string();
    for (const std::string& name : known)
        if (typed != name && (vorn::EqualNoCase(typed, name) || PIsSlip(typed, name)))
            return name;
    // A name with its short ending left off ("TavernBox" for "TavernBoxMG").
    constexpr size_t kEnding = 2;
    for (const std::string& name : known)
        if (typed.size() >= 4 && typed.size() < name.size() && name.size() - typed.size() <= kEnding &&
            vorn::EqualNoCase(typed, name.substr(0, typed.size())))
            return name;
    return std::string();
}

// Searches only the list whose predicate is passed in. Any other predicate, IsNumberKey among
// them, gets an empty answer. A key that differs only in case gets none either, since PIsSlip
// refuses it.
std::string NearKey(const std::string& key, bool (*const known)(const std::string&))
{
    // Each list is its own predicate's: the one that knows the key names it.
    const std::pair<bool (*)(const std::string&), std::vector<const char*>> lists[] = {
        {&IsItemKey, std::vector<const char*>(std::begin(kItemKeys), std::end(kItemKeys))},
        {&IsObjectKey, std::vector<const char*>(std::begin(kObjectKeys), std::end(kObjectKeys))},
        {&IsRoomKey, std::vector<const char*>(std::begin(kRoomKeys), std::end(kRoomKeys))},
        {&IsJournalKey, std::vector<const char*>(std::begin(kJournalKeys), std::end(kJournalKeys))},
    };
    // A long key is no slip of any of these short ones.
    if (key.size() > 64)
        return std::string();
    for (const auto& [list, keys] : lists)
        if (list == known)
            for (const char* const name : keys)
                if (PIsSlip(key, name))
                    return name;
    return std::string();
}

// One (section, key) pair for each key the predicate refuses, in file order; repeated keys and
// sections each give their own pair.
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

// "OnPickItem_Lamp" gives "Lamp". The event must match exactly, with case, and be followed by '_'
// and at least one more letter; otherwise the result is empty.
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

// Tries the whole name, then strips up to four trailing "_digits" groups in turn. For "Key_2_10"
// it asks about "Key_2_10", then "Key_2", then "Key", and stops with false when no such ending is
// left. A group must have some name before its '_'.
bool HandlerItemThere(const std::string& item, const std::function<bool(const std::string&)>& there)
{
    if (there(item))
        return true;
    constexpr int kGenerations = 4;
    size_t end = item.size();
    for (int generation = 0; generation < kGenerations; ++generation)
    {
        size_t digits = end;
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(item[digits - 1])) != 0)
            --digits;
        if (digits == end || digits < 2 || item[digits - 1] != '_')
            return false;
        end = digits - 1;
        if (there(item.substr(0, end)))
            return true;
    }
    return false;
}

// Scales the mask's inclusive set bounds from mask pixels into rect. A 100x50 mask over rect
// 100,50 200x100 has scale 2; bounds 10,5 to 19,14 then give 120,60 20x20. An empty mask, or
// failed bounds, gives a zero-size rect at rect's corner.
vorn::RectF MaskHitRect(const vorn::RectF& rect, const vorn::aMask& mask)
{
    vorn::aMask::Bounds bounds;
    if (mask.GetWidth() == 0 || mask.GetHeight() == 0 || !mask.GetSetBounds(bounds))
        return vorn::RectF(rect.x, rect.y, 0.0f, 0.0f);
    const float scaleX = rect.w / static_cast<float>(mask.GetWidth());
    const float scaleY = rect.h / static_cast<float>(mask.GetHeight());
    return vorn::RectF(rect.x + static_cast<float>(bounds.left) * scaleX,
                       rect.y + static_cast<float>(bounds.top) * scaleY,
                       static_cast<float>(bounds.right - bounds.left + 1) * scaleX,
                       static_cast<float>(bounds.bottom - bounds.top + 1) * scaleY);
}

namespace
{

// 640.0 prints "640" and 3.5 prints "3.5". "inf" and "nan" have no '.', so nothing is trimmed from
// them.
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

// Only clickable "mask" or "object" items in a room of positive size are checked. The mask case
// comes first and ignores the angle. For the rest, a rotated or empty hit area is skipped. Only an
// area that partly overlaps the room gives a message: in a 1024 x 768 room, x=1000 w=50 does; an
// area wholly outside does not.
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

// Empty when any section is named "room" in any case, or when there are no sections. Otherwise it
// points at the first section with a Class, or the first section when none has one. The text
// starts with a space and sits in parentheses, to be added to another message.
std::string MisnamedRoomSection(const vorn::aFileSystem::aOptionsFile& roomIni, int* line)
{
    using Section = vorn::aFileSystem::aOptionsFile::Section;
    if (line != nullptr)
        *line = 0;
    const Section* meant = nullptr;
    for (const Section& section : roomIni.GetSections())
    {
        if (vorn::ToLower(section.GetName()) == "room")
        {
            // A [Room] found after a candidate still clears the line set for that candidate.
            if (line != nullptr)
                *line = 0;
            return std::string();
        }
        if (meant == nullptr || (meant->Find("Class") == nullptr && section.Find("Class") != nullptr))
            meant = &section;
    }
    if (meant == nullptr)
        return std::string();
    if (line != nullptr)
        *line = meant->GetLine();
    // A name from the file: shown short, on one line.
    std::string name = meant->GetName().substr(0, 64);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    return " (section [" + name + "] at line " + std::to_string(meant->GetLine()) +
           " is not read: is [Room] meant?)";
}

// "#C01814" or a word yields the first message. "C01814" yields "read as 00C01814" and suggests
// FFC01814. Seven or more digits, all-zero digits or a minus sign yield an empty result.
std::string ColorMistake(const std::string& value)
{
    // Skipped as the reader (strtoull) skips them: white space, a sign, "0x".
    size_t at = 0;
    while (at < value.size() && (value[at] == ' ' || (value[at] >= '\t' && value[at] <= '\r')))
        ++at;
    const bool negated = at < value.size() && value[at] == '-';
    if (at < value.size() && (value[at] == '+' || value[at] == '-'))
        ++at;
    // at never passes size, so the subtraction cannot wrap.
    const bool prefixed = value.size() - at > 1 && value[at] == '0' && (value[at + 1] == 'x' || value[at + 1] == 'X');
    if (prefixed)
        at += 2;
    // "#C01814", a word or nothing: the reader takes no digit and reads 0, wholly clear.
    if (!prefixed && (at == value.size() || std::isxdigit(static_cast<unsigned char>(value[at])) == 0))
        return "is no hexadecimal number (eight digits AARRGGBB, no \"#\"): it is read as 00000000, wholly clear, "
               "and the object is not seen";
    // A negated number is some colour: not a newcomer's slip this names.
    if (negated)
        return std::string();
    size_t digits = 0;
    bool zero = true;
    // The digits the reader takes: it stops at the first other letter.
    while (at + digits < value.size() && std::isxdigit(static_cast<unsigned char>(value[at + digits])) != 0)
    {
        zero = zero && value[at + digits] == '0';
        ++digits;
    }
    // Seven or eight digits already carry an alpha, and all zeros is clear on purpose.
    if (zero || digits > 6)
        return std::string();
    const std::string rgb = std::string(6 - digits, '0') + value.substr(at, digits);
    return "has no alpha: it is read as 00" + rgb + ", wholly clear, and the object is not seen (FF" + rgb +
           " is that colour opaque)";
}

// Takes exactly two numbers and nothing after them. Each must be finite and at most 1e6, and stay
// at least the smallest normal float once narrowed, which also rejects zero and negative sizes.
// "1024 768" passes; "1024" and "1024 768 x" fail.
bool ReadRoomSize(const std::string& text, vorn::aVector2& size)
{
    std::istringstream in(text);
    double width = 0.0;
    double height = 0.0;
    std::string rest;
    if (!(in >> width >> height) || (in >> rest) || !std::isfinite(width) || !std::isfinite(height) ||
        width > 1e6 || height > 1e6)
        return false;
    // "1e-300" is positive, but the room's float holds it as 0: a room of no size.
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    if (!(w >= std::numeric_limits<float>::min()) || !(h >= std::numeric_limits<float>::min()))
        return false;
    size = vorn::aVector2(w, h);
    return true;
}

// An unreadable file, or one with more lines than AnsiFile::MaxLines allows for its size, gives no
// lines. A leading UTF-8 byte-order mark is dropped first, so line one is not spoiled.
std::vector<std::string> LinesForLog(const vorn::aFileSystem::aPath& file)
{
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    if (!vorn::aFileSystem::LoadFile(file, buffer, size))
        return {};
    const std::unique_ptr<uint8_t[]> data(buffer);
    const char* first = reinterpret_cast<const char*>(data.get());
    const char* const last = first + size;
    if (size >= 3 && std::memcmp(first, "\xEF\xBB\xBF", 3) == 0)
        first += 3;
    size_t count = 0;
    // Counts the lines before building any strings, so an oversized file costs no copies.
    vorn::aFileSystem::SplitLines(first, last, false, [&count](const char*, const char*) { ++count; });
    std::vector<std::string> lines;
    if (count > vorn::aFileSystem::AnsiFile::MaxLines(size))
        return lines;
    lines.reserve(count);
    vorn::aFileSystem::SplitLines(
        first, last, false, [&lines](const char* begin, const char* end) { lines.emplace_back(begin, end); });
    return lines;
}

// Line numbers start at 1. Lines before the first header are ignored. A header without ']' takes
// the rest of its line as its name.
IniKeyLines::IniKeyLines(const std::vector<std::string>& lines)
{
    // The options file reader's rules: a header or a comment only at the line's
    // start, a key trimmed on its right, a line without "=" no key, names
    // ignoring case. Repeated sections and keys are all looked at: each caller
    // asks for the one its reader keeps.
    bool open = false;
    std::string current;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        const int number = static_cast<int>(i) + 1;
        if (line.empty() || line[0] == ';' || line[0] == '/')
            continue;
        if (line[0] == '[')
        {
            const size_t close = line.find(']', 1);
            current =
                vorn::ToLower(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            open = true;
            // emplace keeps the first header of a repeated section.
            m_headers.emplace(current, number);
            continue;
        }
        const size_t equals = line.find('=');
        if (!open || equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        vorn::TrimStringRight(key);
        // An empty name stands for the section itself in a question.
        if (key.empty())
            continue;
        const auto name = std::make_pair(current, vorn::ToLower(key));
        // m_first keeps the first line of a repeated key; m_last is overwritten each time, so it
        // ends with the last.
        m_first.emplace(name, number);
        m_last[name] = number;
    }
}

int IniKeyLines::PLookUp(const std::string& section, const std::string& key, const Lines& lines) const
{
    const std::string lower = vorn::ToLower(section);
    const auto found = lines.find(std::make_pair(lower, vorn::ToLower(key)));
    if (found != lines.end())
        return found->second;
    const auto header = m_headers.find(lower);
    return header != m_headers.end() ? header->second : 0;
}

int IniKeyLines::Find(const std::string& section, const std::string& key) const
{
    return PLookUp(section, key, m_first);
}

int IniKeyLines::FindLast(const std::string& section, const std::string& key) const
{
    return PLookUp(section, key, m_last);
}

} // namespace qe
