#pragma once

#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace vorn::aSerialize
{

// Writes many fields into a unit's data a run at a time, byte for byte as the
// field writers (SerializeSize, SerializeInteger, SerializeString, ...) write
// them one by one, through the same Encode functions: a million small fields
// written one call each cost more than their bytes. Flush (or the end of the
// hands the last run to the unit.
class aSerializeRun
{
public:
    explicit aSerializeRun(aSerializeUnit& unit) : m_unit(unit), m_run(kRunBytes) {}
    aSerializeRun(const aSerializeRun&) = delete;
    aSerializeRun& operator=(const aSerializeRun&) = delete;

    // A size field, as SerializeSize writes it.
    void Size(const uint32_t value)
    {
        uint8_t field[6];
        PPut(field, aSerializeUnit::EncodeSize(value, field));
    }
    // As SerializeInteger, SerializeBool, SerializeFloat and SerializeDouble write them.
    template <class T> void Put(const T value)
    {
        uint8_t bytes[kMostValueBytes];
        if constexpr (std::is_same_v<T, bool>)
            PPut(bytes, EncodeBool(value, bytes));
        else if constexpr (std::is_same_v<T, float>)
            PPut(bytes, EncodeFloat(value, bytes));
        else if constexpr (std::is_same_v<T, double>)
            PPut(bytes, EncodeDouble(value, bytes));
        else
            PPut(bytes, EncodeInteger(value, bytes));
    }
    // As SerializeString writes it: its size field, then its bytes.
    void Put(const std::string& text)
    {
        Size(static_cast<uint32_t>(text.size()));
        if (text.size() > kRunBytes / 2)
        {
            // A long text goes from where it lies, without a copy into the run.
            Flush();
            // Only read: the unit writes.
            char* bytes = const_cast<char*>(text.data());
            for (size_t left = text.size(); left != 0;)
            {
                const size_t piece = left < size_t{INT32_MAX} ? left : size_t{INT32_MAX};
                m_unit.SerializeBytes(bytes, static_cast<int32_t>(piece));
                bytes += piece;
                left -= piece;
            }
            return;
        }
        PPut(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    void Flush()
    {
        if (m_at != 0)
            m_unit.SerializeBytes(m_run.data(), static_cast<int32_t>(m_at));
        m_at = 0;
    }

private:
    static constexpr size_t kRunBytes = size_t{64} << 10;

    void PPut(const uint8_t* const bytes, const size_t size)
    {
        if (m_at + size > m_run.size())
            Flush();
        std::memcpy(m_run.data() + m_at, bytes, size);
        m_at += size;
    }

    aSerializeUnit& m_unit;
    std::vector<uint8_t> m_run;
    size_t m_at = 0;
};

} // namespace vorn::aSerialize
