#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorn
{
class aMemoryCharge;
}

namespace vorn::aSerialize
{

class aSerializeUnit;

// The fewest bytes a stored string takes: its empty size field.
constexpr uint32_t kMinStringBytes = 2;

// A size field with the byte count, then the bytes (no terminator).
void SerializeString(aSerializeUnit& unit, std::string& text);
// A size field with the count of UTF-16 units, then 2 bytes per unit, low byte
// first; code points above U+FFFF travel as surrogate pairs.
void SerializeString(aSerializeUnit& unit, std::wstring& text);
// A size field with the count, then each string.
void SerializeStringVector(aSerializeUnit& unit, std::vector<std::string>& strings);

// How SerializeStringMap merges what it reads into the map.
enum StringMapReadMode : int32_t
{
    StringMapReplace = 0,    // empty the map, then insert every entry
    StringMapUpdateOnly = 1, // change only keys already present; others are skipped
    // Any other value inserts without emptying; a key already present keeps its value.
};

// The entry count, then per entry in key order the key and the value as strings.
void SerializeStringMap(aSerializeUnit& unit, std::map<std::string, std::string>& map, int32_t mode);
// The same, a read charging the map's memory to charge as it grows (the file
// names it in a refusal); past the memory account, code 2 naming file.
void SerializeStringMap(aSerializeUnit& unit, std::map<std::string, std::string>& map, int32_t mode,
                        aMemoryCharge& charge, const std::wstring& file);
// What one entry of a map of texts takes in memory besides its texts.
constexpr uint64_t kMapEntryMemoryBytes = 128;

} // namespace vorn::aSerialize
