/*
 * Checks the byte-order helpers: fixed-width little- and big-endian reads and writes, appends to a
 * byte vector, and short little-endian runs, each checked by reading back with the matching
 * reader.
 */
#include "engine/core/ByteOrder.h"

#include <gtest/gtest.h>

namespace vorn
{
namespace
{

TEST(ByteOrderTest, ReadsAndWritesEachOrderWhateverTheMachine)
{
    const uint8_t bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
    EXPECT_EQ(ReadLE16(bytes), 0x0201u);
    EXPECT_EQ(ReadLE32(bytes), 0x04030201u);
    EXPECT_EQ(ReadLE64(bytes), 0x8807060504030201ull);
    EXPECT_EQ(ReadBE16(bytes), 0x0102u);
    // Offset 4 reads 05 06 07 88, and big-endian puts the first byte highest.
    EXPECT_EQ(ReadBE32(bytes + 4), 0x05060788u);

    uint8_t out[4] = {};
    WriteLE32(out, 0xA1B2C3D4u);
    EXPECT_EQ(ReadLE32(out), 0xA1B2C3D4u);
    // Little-endian stores the lowest byte, D4, first.
    EXPECT_EQ(out[0], 0xD4);
    WriteBE32(out, 0xA1B2C3D4u);
    EXPECT_EQ(out[0], 0xA1);
    EXPECT_EQ(ReadBE32(out), 0xA1B2C3D4u);
    WriteLE16(out, 0xBEEF);
    EXPECT_EQ(ReadLE16(out), 0xBEEF);
    WriteBE16(out, 0xBEEF);
    EXPECT_EQ(ReadBE16(out), 0xBEEF);

    std::vector<uint8_t> appended;
    AppendLE16(appended, 0x1234);
    AppendLE32(appended, 0x89ABCDEFu);
    AppendBE32(appended, 0x89ABCDEFu);
    // 2 + 4 + 4 bytes, appended in call order, which the offsets 2 and 6 below rely on.
    ASSERT_EQ(appended.size(), 10u);
    EXPECT_EQ(ReadLE16(appended.data()), 0x1234);
    EXPECT_EQ(ReadLE32(appended.data() + 2), 0x89ABCDEFu);
    EXPECT_EQ(ReadBE32(appended.data() + 6), 0x89ABCDEFu);
}

TEST(ByteOrderTest, ShortLittleEndianRunsTouchOnlyTheirBytes)
{
    const uint8_t bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
    // A zero-length run reads as 0.
    EXPECT_EQ(ReadLEBytes(bytes, 0), 0u);
    EXPECT_EQ(ReadLEBytes(bytes, 3), 0x030201u);
    EXPECT_EQ(ReadLEBytes(bytes, 6), 0x060504030201ull);
    EXPECT_EQ(ReadLEBytes(bytes, 8), ReadLE64(bytes));

    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // Only out[0..2] become D4 C3 B2; out[3] stays EE, the top byte of the 32-bit read.
    WriteLEBytes(out, 0xA1B2C3D4u, 3);
    EXPECT_EQ(ReadLE32(out), 0xEEB2C3D4u);
}

} // namespace
} // namespace vorn
