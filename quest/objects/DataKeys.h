#pragma once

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

} // namespace qe
