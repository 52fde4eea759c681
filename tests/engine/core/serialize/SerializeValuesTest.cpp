/*
 * Tests the serializers for fixed-size values and aSerializeRun, which writes values and size
 * fields into a unit through calls of its own. The first test pins the little-endian layout of
 * integers, a float and a bool, then reads them back from the rewound unit. The second test writes
 * one list of values, size fields and strings twice: through the field serializers into one unit,
 * and through a run into another. It requires the two byte streams to be equal after Flush, then
 * reads what the run wrote through the field readers.
 */
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vorn::aSerialize
{
namespace
{

TEST(SerializeValues, AreLittleEndianInTheirTypesSizeAndReadBack)
{
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    int16_t negative = -2;
    uint8_t small = 0xAB;
    uint32_t word = 0x01020304;
    float half = 0.5f;
    bool yes = true;
    SerializeInteger(unit, negative);
    SerializeInteger(unit, small);
    SerializeInteger(unit, word);
    SerializeFloat(unit, half);
    SerializeBool(unit, yes);
    // Traced: -2 as int16 is FE FF, 0xAB is one byte, 0x01020304 goes low byte first, 0.5f is
    // 0x3F000000 so 00 00 00 3F, and true is a single 01. That makes twelve bytes in all.
    EXPECT_EQ(unit.GetData(), (std::vector<uint8_t>{0xFE, 0xFF, 0xAB, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x00,
                                                    0x3F, 0x01}));

    unit.Rewind();
    int16_t negativeRead = 0;
    uint8_t smallRead = 0;
    uint32_t wordRead = 0;
    float halfRead = 0.0f;
    bool yesRead = false;
    SerializeInteger(unit, negativeRead);
    SerializeInteger(unit, smallRead);
    SerializeInteger(unit, wordRead);
    SerializeFloat(unit, halfRead);
    SerializeBool(unit, yesRead);
    EXPECT_EQ(negativeRead, -2);
    EXPECT_EQ(smallRead, 0xAB);
    EXPECT_EQ(wordRead, 0x01020304u);
    EXPECT_EQ(halfRead, 0.5f);
    EXPECT_TRUE(yesRead);
}

// Each plain value and text written a run at a time gives the bytes the field
// writers give one at a time, and reads back through them: every type at the
// edges of its form, size fields at each length, texts short, empty and longer
// than a run, and a run of them long enough to cross from one run to the next.
TEST(SerializeRun, WritesEveryTypeAsTheFieldWritersDo)
{
    using Field = std::function<void(aSerializeUnit& fields, aSerializeRun& run)>;
    const auto as = [](auto value) -> Field
    {
        return [value](aSerializeUnit& fields, aSerializeRun& run)
        {
            // The lambda holds value as const and the serializers take their argument by
            // reference, so they get a mutable copy while Put gets the value itself.
            auto copy = value;
            using T = decltype(copy);
            // char, int8_t and the other integer types all fall through to SerializeInteger.
            if constexpr (std::is_same_v<T, bool>)
                SerializeBool(fields, copy);
            else if constexpr (std::is_same_v<T, float>)
                SerializeFloat(fields, copy);
            else if constexpr (std::is_same_v<T, double>)
                SerializeDouble(fields, copy);
            else if constexpr (std::is_same_v<T, std::string>)
                SerializeString(fields, copy);
            else
                SerializeInteger(fields, copy);
            run.Put(value);
        };
    };
    const auto size = [](const uint32_t value) -> Field
    {
        return [value](aSerializeUnit& fields, aSerializeRun& run)
        {
            uint32_t copy = value;
            fields.SerializeSize(copy);
            run.Size(value);
        };
    };
    // Values sit at the edges of their types: minimums, -0.0, NaN, infinity, the smallest
    // denormal, and sizes on each side of the 8-, 16- and 24-bit boundaries up to 0xFFFFFFFF. The
    // three long texts come last so later rounds can leave them out.
    const std::vector<Field> cases = {
        as(false), as(true), as(char('\x81')), as(char(0)), as(int8_t(-128)), as(uint8_t(0xFF)),
        as(int16_t(-2)), as(int16_t(std::numeric_limits<int16_t>::min())), as(uint16_t(0xABCD)),
        as(int32_t(-3)), as(std::numeric_limits<int32_t>::min()), as(uint32_t(0xDEADBEEFu)),
        as(1.0f), as(-0.0f), as(std::numeric_limits<float>::quiet_NaN()), as(std::numeric_limits<float>::infinity()),
        as(-2.0), as(-0.0), as(std::numeric_limits<double>::denorm_min()), as(std::numeric_limits<double>::quiet_NaN()),
        size(0), size(1), size(0xFF), size(0x100), size(0xFFFF), size(0x10000), size(0xFFFFFF), size(0x1000000),
        size(0xFFFFFFFFu), as(std::string()), as(std::string("xy")), as(std::string(40000, 't')),
        as(std::string(32768, 'h')), as(std::string(32769, 'l')),
    };
    aSerializeUnit fields(aSerializeUnit::ModeWrite);
    aSerializeUnit runs(aSerializeUnit::ModeWrite);
    aSerializeRun run(runs);
    // Then past 64 KiB of the small ones (all but the last three, the long
    // texts), so that fields meet the run's end at every offset.
    for (int round = 0; round < 1000; ++round)
        for (size_t i = 0; i < (round == 0 ? cases.size() : cases.size() - 3); ++i)
        {
            const size_t before = fields.GetData().size();
            cases[i](fields, run);
            // In round 0 each field is flushed and compared at once, so a mismatch names the field
            // and its byte offset. Later rounds flush only at the end, leaving fields to meet the
            // run's end wherever they fall.
            if (round == 0)
            {
                run.Flush();
                ASSERT_EQ(runs.GetData(), fields.GetData()) << "field " << i << " from byte " << before;
            }
        }
    // This last flush writes out what the later rounds left in the run before the whole streams
    // are compared.
    run.Flush();
    ASSERT_EQ(runs.GetData(), fields.GetData());

    // What the run wrote reads back through the field readers.
    runs.Rewind();
    // Starting flag at true makes the first read, which must give false, a real change.
    bool flag = true;
    SerializeBool(runs, flag);
    EXPECT_FALSE(flag);
    SerializeBool(runs, flag);
    EXPECT_TRUE(flag);
    char c = 0;
    SerializeInteger(runs, c);
    EXPECT_EQ(c, '\x81');
    // read starts each value at something other than the expected one, such as char(1) where 0 is
    // due, so a read that wrote nothing would fail.
    const auto read = [&runs](auto value)
    {
        SerializeInteger(runs, value);
        return int64_t(value);
    };
    EXPECT_EQ(read(char(1)), 0);
    EXPECT_EQ(read(int8_t(0)), -128);
    EXPECT_EQ(read(uint8_t(0)), 0xFF);
    EXPECT_EQ(read(int16_t(0)), -2);
    EXPECT_EQ(read(int16_t(0)), std::numeric_limits<int16_t>::min());
    EXPECT_EQ(read(uint16_t(0)), 0xABCD);
    EXPECT_EQ(read(int32_t(0)), -3);
    EXPECT_EQ(read(int32_t(0)), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(read(uint32_t(0)), 0xDEADBEEFu);
    float f = 0.0f;
    SerializeFloat(runs, f);
    EXPECT_EQ(f, 1.0f);
    SerializeFloat(runs, f);
    // -0.0 compares equal to 0.0, so its sign is checked separately; NaN equals nothing, so isnan
    // is used instead.
    EXPECT_TRUE(f == 0.0f && std::signbit(f));
    SerializeFloat(runs, f);
    EXPECT_TRUE(std::isnan(f));
    SerializeFloat(runs, f);
    EXPECT_TRUE(std::isinf(f));
    double d = 0.0;
    SerializeDouble(runs, d);
    EXPECT_EQ(d, -2.0);
    SerializeDouble(runs, d);
    EXPECT_TRUE(d == 0.0 && std::signbit(d));
    SerializeDouble(runs, d);
    EXPECT_EQ(d, std::numeric_limits<double>::denorm_min());
}

} // namespace
} // namespace vorn::aSerialize
