/*
 * Reads and writes strings, string vectors and string-keyed maps through one aSerializeUnit, with
 * each function serving both directions by the unit's mode. Every record starts with a size field,
 * and on read CheckCount is given that count and a per-item byte minimum before any container is
 * resized. Byte runs pass through PSerializeRun, which splits them into pieces of at most
 * INT32_MAX. Wide strings travel as little-endian UTF-16 units, and map reads can charge their
 * memory to an aMemoryCharge.
 */
#include "engine/core/serialize/SerializeStrings.h"

#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/Utf.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"

#include <algorithm>
#include <climits>

namespace vorn::aSerialize
{

namespace
{

// SerializeBytes takes an int32 length; longer runs go in pieces.
void PSerializeRun(aSerializeUnit& unit, void* const buffer, size_t length)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (length != 0)
    {
        // Example: a 5 GiB run goes as INT32_MAX bytes, INT32_MAX again, then 1073741826 bytes; a
        // zero length makes no call.
        const size_t piece = std::min<size_t>(length, INT32_MAX);
        unit.SerializeBytes(bytes, static_cast<int32_t>(piece));
        bytes += piece;
        length -= piece;
    }
}

} // namespace

void SerializeString(aSerializeUnit& unit, std::string& text)
{
    uint32_t length = static_cast<uint32_t>(text.size());
    unit.SerializeSize(length);
    if (unit.GetMode() == aSerializeUnit::ModeRead)
    {
        unit.CheckCount(length, 1);
        // The resize comes after the size field so the run reads straight into the string's
        // buffer; on write text already holds length bytes.
        text.resize(length);
    }
    PSerializeRun(unit, text.data(), length);
}

void SerializeString(aSerializeUnit& unit, std::wstring& text)
{
    const int32_t mode = unit.GetMode();
    if (mode == aSerializeUnit::ModeWrite)
    {
        std::string bytes;
        EncodeUtf16LE(text, bytes);
        // units is half the encoded byte count; for example, U+1F600 encodes to 4 bytes and counts
        // as 2 units.
        uint32_t units = static_cast<uint32_t>(bytes.size() / 2);
        unit.SerializeSize(units);
        PSerializeRun(unit, bytes.data(), bytes.size());
    }
    else if (mode == aSerializeUnit::ModeRead)
    {
        uint32_t units = 0;
        unit.SerializeSize(units);
        unit.CheckCount(units, 2);
        std::string bytes(size_t(units) * 2, '\0');
        PSerializeRun(unit, bytes.data(), bytes.size());
        // Earlier content is dropped, so after the read text holds only the stored string.
        text.clear();
        const auto* const first = reinterpret_cast<const unsigned char*>(bytes.data());
        DecodeUtf16(first, first + bytes.size(), false, text);
    }
}

void SerializeStringVector(aSerializeUnit& unit, std::vector<std::string>& strings)
{
    uint32_t count = static_cast<uint32_t>(strings.size());
    unit.SerializeSize(count);
    if (unit.GetMode() == aSerializeUnit::ModeRead)
    {
        unit.CheckCount(count, kMinStringBytes);
        // assign replaces any existing entries with count empty strings, each then filled in place
        // by SerializeString.
        strings.assign(count, std::string());
    }
    for (std::string& text : strings)
        SerializeString(unit, text);
}

namespace
{

void PSerializeStringMap(aSerializeUnit& unit, std::map<std::string, std::string>& map, const int32_t mode,
                         aMemoryCharge* const charge, const std::wstring* const file)
{
    uint32_t count = static_cast<uint32_t>(map.size());
    unit.SerializeSize(count);
    if (unit.GetMode() == aSerializeUnit::ModeWrite)
    {
        for (const auto& [key, value] : map)
        {
            // Copies are needed because SerializeString takes non-const references, while map keys
            // and this loop's values are const.
            std::string k = key;
            std::string v = value;
            SerializeString(unit, k);
            SerializeString(unit, v);
        }
        return;
    }
    if (unit.GetMode() != aSerializeUnit::ModeRead)
        return;

    unit.CheckCount(count, 2 * kMinStringBytes);
    // Only Replace empties the map; UpdateOnly and any other mode merge into what is already
    // there.
    if (mode == StringMapReplace)
        map.clear();
    uint64_t used = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string key;
        std::string value;
        SerializeString(unit, key);
        SerializeString(unit, value);
        // used is cumulative and handed whole to Cover each time; it also counts entries that
        // UpdateOnly skips or emplace rejects. For example, key "a" with value "bc" adds
        // 128+1+2=131.
        used += kMapEntryMemoryBytes + key.size() + value.size();
        if (charge != nullptr &&
            !charge->Cover(used, *file, L"a map of texts", L"vorn::aSerialize::SerializeStringMap()."))
            throw aSerializeException(aSerializeException::OpenFailed, *file, 0,
                                      L"larger in memory than the game's memory for data");
        if (mode == StringMapUpdateOnly)
        {
            const auto it = map.find(key);
            if (it != map.end())
                it->second = std::move(value);
        }
        else
        {
            // emplace leaves an existing key untouched, so on a duplicate key the value already
            // held wins.
            map.emplace(std::move(key), std::move(value));
        }
    }
}

} // namespace

void SerializeStringMap(aSerializeUnit& unit, std::map<std::string, std::string>& map, const int32_t mode)
{
    // Passing no charge and no file name skips the memory check in the shared reader.
    PSerializeStringMap(unit, map, mode, nullptr, nullptr);
}

void SerializeStringMap(aSerializeUnit& unit, std::map<std::string, std::string>& map, const int32_t mode,
                        aMemoryCharge& charge, const std::wstring& file)
{
    PSerializeStringMap(unit, map, mode, &charge, &file);
}

} // namespace vorn::aSerialize
