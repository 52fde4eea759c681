#pragma once

#include "engine/graphics/resources/aResource.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

// The "descript.ion" of a resource folder: one line per file, the file name
// (in double quotes when it holds blanks), a blank, then key=value items
// separated by ",", ";" or "\n" (written as backslash + n).
namespace vorn
{

// File name (exact) -> its pairs, in file order; later lines for a name append.
using FolderResourceProperties = std::map<std::wstring, ResourceProperties>;

// Adds the valid pairs of one line to out. False when the line is in error: its
// name cannot be read, or an item has "=" with an empty key or value. parsed is
// the line as the items were read from it (the trailing 0x04 0xC2 removed,
// backslash + n turned into a line feed), for the message.
bool ParseResourcePropertiesLine(const std::string& line, FolderResourceProperties& out, std::string& parsed);

// Every non-empty line; each line in error goes to badLines (as parsed).
void ParseResourcePropertiesLines(const std::deque<std::string>& lines, FolderResourceProperties& out,
                                  std::vector<std::string>& badLines);
// The same for the whole file as bytes (lines end at CR, LF or CR LF).
void ParseResourceProperties(const std::string& bytes, FolderResourceProperties& out,
                             std::vector<std::string>& badLines);

} // namespace vorn
