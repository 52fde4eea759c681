/*
 * Checks a tagged value that holds one of several kinds, or nothing. Each setter replaces both tag
 * and value, and getters answer only for the kind last set, giving zero or empty otherwise. Copies
 * and moves carry their own string, and equality first needs the tags to match.
 */
#include "engine/core/aVariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace vorn
{
namespace
{

TEST(aVariantTest, ToStringFollowsTheTag)
{
    aVariant v;
    EXPECT_EQ(v.GetType(), aVariant::TYPE_EMPTY);
    EXPECT_EQ(v.ToString(), "");
    v.SetBool(true);
    EXPECT_EQ(v.ToString(), "1");
    v.SetChar('A');
    // A char prints as its numeric code, not as the character.
    EXPECT_EQ(v.ToString(), "65");
    v.SetShort(-5);
    EXPECT_EQ(v.ToString(), "-5");
    v.SetUShort(65535);
    EXPECT_EQ(v.ToString(), "65535");
    v.SetInt(-42);
    EXPECT_EQ(v.ToString(), "-42");
    v.SetUInt(4294967295u);
    EXPECT_EQ(v.ToString(), "4294967295");
    v.SetFloat(0.5f);
    EXPECT_EQ(v.ToString(), "0.5");
    v.SetDouble(1.5);
    // Doubles print in exponent form with six fractional digits while floats print in a short
    // form, so the tag, not the value, picks the format.
    EXPECT_EQ(v.ToString(), "1.500000e+00");
    v.SetString("abc");
    EXPECT_EQ(v.GetType(), aVariant::TYPE_STRING);
    EXPECT_EQ(v.ToString(), "abc");
    v.Clear();
    EXPECT_TRUE(v.IsEmpty());
}

TEST(aVariantTest, GettersAnswerOnlyTheirOwnKind)
{
    aVariant v;
    v.SetInt(7);
    EXPECT_EQ(v.GetInt(), 7);
    EXPECT_EQ(v.GetUInt(), 0u);
    EXPECT_EQ(v.GetFloat(), 0.0f);
    EXPECT_EQ(v.GetString(), "");
    v.SetString("text");
    EXPECT_EQ(v.GetString(), "text");
    EXPECT_EQ(v.GetInt(), 0);
}

TEST(aVariantTest, CopiesOwnTheirString)
{
    aVariant a;
    a.SetString("first");
    aVariant b(a);
    a.SetString("second");
    EXPECT_EQ(b.GetString(), "first");

    aVariant c;
    c.SetInt(3);
    c = b;
    b.Clear();
    EXPECT_EQ(c.GetString(), "first");

    aVariant& alias = c;
    // Assigning a variant to itself through an alias, and setting its string from its own current
    // string, must both leave the text intact.
    c = alias;
    EXPECT_EQ(c.GetString(), "first");
    c.SetString(c.GetString() + "!");
    EXPECT_EQ(c.GetString(), "first!");
    c.SetString(c.GetString());
    EXPECT_EQ(c.GetString(), "first!");

    aVariant moved(std::move(c));
    EXPECT_EQ(moved.GetString(), "first!");
    // The moved-from variant is left empty.
    EXPECT_TRUE(c.IsEmpty());
}

TEST(aVariantTest, Equality)
{
    aVariant s1, s2, f, d, empty1, empty2, i, u;
    s1.SetString("same");
    s2.SetString("same");
    f.SetFloat(1.0f);
    d.SetDouble(1.0);
    i.SetInt(-1);
    u.SetUInt(0xFFFFFFFFu);
    EXPECT_TRUE(s1 == s2); // separate copies of equal text
    // Values of different tags never compare equal, even 1.0f against 1.0, or int -1 against
    // unsigned 0xFFFFFFFF.
    EXPECT_FALSE(f == d);  // tags differ
    EXPECT_FALSE(i == u);
    EXPECT_TRUE(empty1 == empty2);
    EXPECT_FALSE(empty1 == f);
    s2.SetString("other");
    EXPECT_TRUE(s1 != s2);

    aVariant nan1, nan2;
    nan1.SetFloat(std::nanf(""));
    nan2.SetFloat(std::nanf(""));
    // Two NaN floats are unequal, following float comparison.
    EXPECT_FALSE(nan1 == nan2);
    EXPECT_TRUE(nan1 == nan1); // the same object is always equal

    aVariant b1, b2;
    b1.SetBool(true);
    b2.SetBool(true);
    EXPECT_TRUE(b1 == b2);
    b2.SetBool(false);
    EXPECT_FALSE(b1 == b2);
}

} // namespace
} // namespace vorn
