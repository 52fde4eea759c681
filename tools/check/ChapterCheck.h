#pragma once

#include "quest/objects/DataKeys.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// The chapter checker: reads a data folder or archive as the game would, without
// playing it, and reports what would go wrong silently or confusingly in play.
namespace vorn::tools
{

struct Finding
{
    Finding(std::string file_, const int line_, std::string text_, const bool warning_ = false)
        : file(std::move(file_)), line(line_), text(std::move(text_)), warning(warning_)
    {
    }

    // Relative to the data's root, '/' between folders.
    std::string file;
    // 1-based; 0 when the finding is about the whole file or folder.
    int line;
    std::string text;
    // What the checker could not decide, though the data may well be right: told, but it
    // does not fail the check.
    bool warning;
};

// Checks the data at data (a folder or a ".pak" archive). When archive is not
// empty, data is a folder read over that archive, as the game reads a loose
// folder beside its archive. Every file that cannot be read is a finding, and
// so is a folder's name in two letter cases inside a data folder.
// When language is not empty, that language folder (or "<name>.pak") is read
// over the data as the game reads the one its player picked: each file there
// stands in for the data's whole file of that name.
// False when the data cannot be read at all (findings then holds why).
bool CheckData(const std::filesystem::path& data, const std::filesystem::path& archive,
               std::vector<Finding>& findings, const std::filesystem::path& language = {});

// The screen size the game reads from the "Game.ini" beside the data folder or
// archive (its program's folder), by the game's own rule; 1024 x 768 without
// one. A size the game refuses is a finding, named by the file's path.
std::pair<int32_t, int32_t> ReadGameScreen(const std::filesystem::path& data, std::vector<Finding>& findings);

// "file:line: text", or "file: text" for line 0.
std::string FormatFinding(const Finding& finding);
// The findings that fail the check: all but the warnings.
size_t CountFailing(const std::vector<Finding>& findings);

// The task counts a room script asks for: (line, count) of every
// "AddTasks(<number>" outside a "--" comment. A call with no literal number is skipped.
std::vector<std::pair<int, int>> FindTaskCounts(const std::vector<std::string>& lines);
// The rooms a script jumps to: (line, room) of every "JumpRoom('<room>'" or
// "JumpCloseup('<room>'" (either quote) outside a "--" comment.
std::vector<std::pair<int, std::string>> FindRoomJumps(const std::vector<std::string>& lines);
// (line, object, method) of every call "chapter:<method>(", "room:<method>(" or
// "cursor:<method>(" (a ':' after the object's name) outside comments and quoted text.
std::vector<std::tuple<int, std::string, std::string>> FindMethodCalls(const std::vector<std::string>& lines);
// The names a script keeps out of the hidden-object draw: "ExcludeFromRandom('<name>'".
std::vector<std::string> FindExcludedItems(const std::vector<std::string>& lines);
// (line, name) of every item a script compares the cursor's with: "IsItemNameEqual('<name>'".
std::vector<std::pair<int, std::string>> FindComparedItems(const std::vector<std::string>& lines);
// (line, name) of every item a room script names in its own room: "room:GetItem('<name>'",
// "ispy:ExcludeFromRandom('<name>'".
std::vector<std::pair<int, std::string>> FindRoomItems(const std::vector<std::string>& lines);
// (line, name) of every item a room script puts into the inventory: "room:PickToInventory(room:GetItem('<name>'".
std::vector<std::pair<int, std::string>> FindInventoryPicks(const std::vector<std::string>& lines);
// (line, function) of every item event handler a script defines: "function OnMouseClickOnItem_<item>(".
std::vector<std::pair<int, std::string>> FindItemHandlers(const std::vector<std::string>& lines);
// (line, name) of every global function a script defines: "function <name>(" outside a
// comment or a quoted text, "local function" left out.
std::vector<std::pair<int, std::string>> FindGlobalFunctions(const std::vector<std::string>& lines);
// (line, name) of every sound a room script plays: "sfx:Play('<name>'", "sfx:PlayEx('<name>'".
std::vector<std::pair<int, std::string>> FindPlayedSounds(const std::vector<std::string>& lines);
// (line, record) of every journal page a script adds: "journal:Add('<record>'".
std::vector<std::pair<int, std::string>> FindJournalRecords(const std::vector<std::string>& lines);
// (line, id) of every dialogue line a script adds: "GetDialog('PersSpeakTop'):Add('<id>'", or
// "<name>:Add('<id>'" where the script keeps that window as "<name> = ui:GetDialog('PersSpeakTop')".
std::vector<std::pair<int, std::string>> FindSpokenLines(const std::vector<std::string>& lines);
// (line, id) of every text a script gives a text object by a quoted id: "SetTextId('<id>'".
std::vector<std::pair<int, std::string>> FindTextIds(const std::vector<std::string>& lines);
// (line, prefix) of every story text a script opens: "SetOptions('IntroText:<prefix>'"; its page is
// the string "<prefix>", or its pages "<prefix>1", "<prefix>2"... of "Text/IntroText/".
std::vector<std::pair<int, std::string>> FindIntroTexts(const std::vector<std::string>& lines);
// For each of wanted, a name of known it is one letter away from (one added, left out,
// changed, or moved), ignoring case; "" when none is. Names longer than
// 64 letters are not compared: the work stays in step with the names' total length.
std::vector<std::string> NearNames(const std::vector<std::string>& wanted,
                                   const std::vector<std::string>& known);
// The 1-based line of the key in the ini lines' section (names ignoring case);
// the section's header line when the key is not found there, 0 when neither is.
int FindKeyLine(const std::vector<std::string>& lines, const std::string& section, const std::string& key);

// FindKeyLine for many keys of one file: the lines are read once.
using KeyLines = qe::IniKeyLines;

} // namespace vorn::tools
