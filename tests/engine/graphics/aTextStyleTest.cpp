/*
 * Checks how aTextStyle resolves each property through its parent chain, and how Serialize lays
 * out and restores its fields. A getter answers from the nearest style, starting with the asked
 * one, whose overrides bits include that property's bit. A style without a parent answers from its
 * own fields. Serialize writes the font name first and then fixed-width little-endian fields in
 * one order, and the same call reads them back once the unit is rewound.
 */
#include "engine/graphics/aTextStyle.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aFont.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vorn
{
namespace
{

using aSerialize::aSerializeUnit;

TEST(aTextStyle, RootAnswersItsOwnValuesWhateverItsBits)
{
    // A default root has no parent, so each getter returns the root's own default field value.
    aTextStyle root;
    EXPECT_EQ(root.GetFont(), nullptr);
    EXPECT_EQ(root.GetScale(), 1.0f);
    EXPECT_EQ(root.GetHorzAlign(), 0);
    EXPECT_EQ(root.GetVertAlign(), 0);
    EXPECT_EQ(root.GetLineSpacing(), 0.0f);
    EXPECT_EQ(root.GetCharSpacing(), 0.0f);
    EXPECT_EQ(root.GetColor(), aColor(0xFFFFFFFF));
    EXPECT_FALSE(root.GetForceIntXY());
    EXPECT_FALSE(root.GetWordWrap());

    // Setting a root field without any override bit still changes what its getter returns, because
    // no style above it can answer instead.
    root.scale = 3.0f;
    root.wordWrap = true;
    EXPECT_EQ(root.GetScale(), 3.0f);
    EXPECT_TRUE(root.GetWordWrap());
}

TEST(aTextStyle, EachPropertyComesFromTheNearestStyleThatSetsItsBit)
{
    aFont rootFont;
    aFont midFont;
    aTextStyle root;
    root.font = &rootFont;
    root.scale = 2.0f;
    root.horzAlign = HORZ_ALIGN_RIGHT;
    root.vertAlign = VERT_ALIGN_BOTTOM;
    root.lineSpacing = 4.0f;
    root.charSpacing = 5.0f;
    root.color = aColor(0xFF000001);
    root.forceIntXY = true;
    root.wordWrap = true;

    // mid sets bits only for font, colour and word wrap, so its scale of 9 is stored but every
    // lookup passes over it.
    aTextStyle mid;
    mid.parent = &root;
    mid.overrides = aTextStyle::OVERRIDE_FONT | aTextStyle::OVERRIDE_COLOR | aTextStyle::OVERRIDE_WORD_WRAP;
    mid.font = &midFont;
    mid.color = aColor(0xFF000002);
    mid.wordWrap = false;
    mid.scale = 9.0f; // no bit: never seen below

    aTextStyle leaf;
    leaf.parent = &mid;
    leaf.overrides =
        aTextStyle::OVERRIDE_SCALE | aTextStyle::OVERRIDE_CHAR_SPACING | aTextStyle::OVERRIDE_COLOR;
    leaf.scale = 0.5f;
    leaf.charSpacing = -1.0f;
    leaf.color = aColor(0xFF000003);
    leaf.lineSpacing = 7.0f; // no bit

    // Traced through the chain: leaf has no font bit, so mid's bit answers with midFont. Scale,
    // char spacing and colour come from leaf's own bits. Line spacing skips leaf's unflagged 7 and
    // the bitless mid and lands on root's 4. The aligns and ForceIntXY come from root.
    EXPECT_EQ(leaf.GetFont(), &midFont);
    EXPECT_EQ(leaf.GetScale(), 0.5f);
    EXPECT_EQ(leaf.GetHorzAlign(), HORZ_ALIGN_RIGHT);
    EXPECT_EQ(leaf.GetVertAlign(), VERT_ALIGN_BOTTOM);
    EXPECT_EQ(leaf.GetLineSpacing(), 4.0f);
    EXPECT_EQ(leaf.GetCharSpacing(), -1.0f);
    EXPECT_EQ(leaf.GetColor(), aColor(0xFF000003));
    EXPECT_TRUE(leaf.GetForceIntXY());
    EXPECT_FALSE(leaf.GetWordWrap());

    // mid also skips its own unflagged scale of 9 and reaches root's 2, while its flagged colour
    // answers directly.
    EXPECT_EQ(mid.GetScale(), 2.0f);
    EXPECT_EQ(mid.GetColor(), aColor(0xFF000002));
}

TEST(aTextStyle, SerializeWritesAFixedLayoutAndReadsItBack)
{
    aFont font;
    aTextStyle parent;
    aTextStyle style;
    style.fontName = "Dejavu";
    style.overrides = 0x141;
    style.parent = &parent;
    style.font = &font;
    style.scale = 1.5f;
    style.horzAlign = HORZ_ALIGN_RIGHT;
    style.vertAlign = VERT_ALIGN_CENTER;
    style.lineSpacing = 3.0f;
    style.charSpacing = -1.0f;
    style.color = aColor(0x80FF0000);
    style.forceIntXY = true;
    style.wordWrap = false;

    // In write mode Serialize appends the style's bytes to unit.
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    style.Serialize(unit);

    // The expected stream starts with the font name exactly as SerializeString writes it, followed
    // by the fixed fields in the table below.
    aSerializeUnit name(aSerializeUnit::ModeWrite);
    std::string text = "Dejavu";
    aSerialize::SerializeString(name, text);
    std::vector<uint8_t> expected = name.GetData();
    const std::vector<uint8_t> values = {
        0x41, 0x01, 0x00, 0x00, // override bits
        0x00, 0x00, 0xC0, 0x3F, // scale 1.5
        0x02, 0x00, 0x00, 0x00, // right
        0x01, 0x00, 0x00, 0x00, // center
        0x00, 0x00, 0x40, 0x40, // line spacing 3
        0x00, 0x00, 0x80, 0xBF, // character spacing -1
        0x00, 0x00, 0xFF, 0x80, // colour
        0x01,                   // ForceIntXY
        0x00,                   // WordWrap
    };
    expected.insert(expected.end(), values.begin(), values.end());
    EXPECT_EQ(unit.GetData(), expected);

    // Rewind lets the same Serialize call read back what it wrote into this unit.
    unit.Rewind();
    aTextStyle read;
    // Preset to true, so the read has to overwrite it with the stored false.
    read.wordWrap = true;
    read.Serialize(unit);
    EXPECT_NO_THROW(unit.Finish());
    EXPECT_EQ(read.fontName, "Dejavu");
    EXPECT_EQ(read.overrides, 0x141);
    // parent and font have no bytes in the stream, so the freshly read style keeps them null, and
    // only fontName names the font.
    EXPECT_EQ(read.parent, nullptr);
    EXPECT_EQ(read.font, nullptr);
    EXPECT_EQ(read.scale, 1.5f);
    EXPECT_EQ(read.horzAlign, HORZ_ALIGN_RIGHT);
    EXPECT_EQ(read.vertAlign, VERT_ALIGN_CENTER);
    EXPECT_EQ(read.lineSpacing, 3.0f);
    EXPECT_EQ(read.charSpacing, -1.0f);
    EXPECT_EQ(read.color, aColor(0x80FF0000));
    EXPECT_TRUE(read.forceIntXY);
    EXPECT_FALSE(read.wordWrap);
}

} // namespace
} // namespace vorn
