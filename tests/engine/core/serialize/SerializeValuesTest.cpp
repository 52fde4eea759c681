#include "engine/core/serialize/SerializeValues.h"

#include <gtest/gtest.h>

#include <cstdint>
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

} // namespace
} // namespace vorn::aSerialize
