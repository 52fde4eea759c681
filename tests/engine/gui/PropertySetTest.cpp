/*
 * Tests PropertySet's keyed text store and its free text parsers. TwoKeys binds keys to
 * PropertyValue fields and records in EndFillProperties which ones a Begin/Set/End pass changed.
 * The tests drive such passes and check that keys match regardless of case, that the first
 * registration of a key wins, that misses are logged, and that the parsers read text the way scanf
 * does.
 */
#include "engine/gui/PropertySet.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vorn::GUI
{
namespace
{

class TwoKeys : public PropertySet
{
public:
    TwoKeys()
    {
        AddProperty("AreaRect", &area);
        AddProperty("Tag", &tag);
        // A key registered with a null value is left out of GetPropertyNames, which lists only
        // AreaRect and Tag.
        AddProperty("Null", nullptr);
    }
    // Only the changed flags of the current pass are read, so each key is applied at most once per
    // pass.
    void EndFillProperties() override
    {
        if (area.changed)
            applied.push_back("AreaRect=" + area.text);
        if (tag.changed)
            applied.push_back("Tag=" + tag.text);
    }
    PropertyValue area;
    PropertyValue tag;
    std::vector<std::string> applied;
};

TEST(PropertySet, PassesApplyOnlyWhatTheyChanged)
{
    test::LogCapture log;
    TwoKeys set;
    set.BeginFillProperties();
    // Keys match regardless of case, so the next Set overwrites this text within the same pass and
    // only "5 6 7 8" is applied.
    set.Set("arearect", "1 2 3 4");
    set.Set("AREARECT", "5 6 7 8");
    set.Set("Tag", "3");
    set.EndFillProperties();
    EXPECT_EQ(set.applied, (std::vector<std::string>{"AreaRect=5 6 7 8", "Tag=3"}));

    set.applied.clear();
    set.BeginFillProperties();
    set.Set("Tag", "3");
    set.EndFillProperties();
    EXPECT_EQ(set.applied, (std::vector<std::string>{"Tag=3"})) << "an unchanged text is applied again";
    EXPECT_EQ(set.Get("AREARECT", false), "5 6 7 8") << "texts of earlier passes stay readable";
    EXPECT_TRUE(log.Lines().empty());
}

TEST(PropertySet, UnknownAndDuplicateKeysAreReported)
{
    test::LogCapture log;
    TwoKeys set;
    PropertyValue other;
    // This key differs from "Tag" only in case, so it counts as a duplicate: it is logged and not
    // bound.
    set.AddProperty("tag", &other);
    EXPECT_TRUE(log.Contains(std::string("PropertySet::AddProperty - property 'tag' already exists")));
    set.Set("Tag", "9");
    EXPECT_EQ(set.tag.text, "9") << "the first registration keeps the key";
    EXPECT_EQ(other.text, "");

    set.Set("Colour", "1");
    EXPECT_TRUE(log.Contains(std::string("PropertySet::Set - property 'Colour' not found")));
    log.Clear();
    // Passing false makes a miss silent; passing true logs it.
    EXPECT_EQ(set.Get("Colour", false), "");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(set.Get("Colour", true), "");
    EXPECT_TRUE(log.Contains(std::string("PropertySet::Get - property 'Colour' not found")));

    std::vector<std::string> names{"stale"};
    // The call replaces the vector's contents, so "stale" is gone afterwards.
    set.GetPropertyNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"AreaRect", "Tag"}));
}

TEST(PropertyParsers, ReadLikeScanf)
{
    const struct
    {
        const char* text;
        int32_t asInt;
    } ints[] = {{"12", 12}, {"  -7 px", -7}, {"0x10", 16}, {"010", 8}, {"08", 0},
                {"true", 0}, {"false", 0}, {"", 0}, {"1", 1}};
    // A leading zero reads as octal, so "08" stops at the 8 and gives 0; words read as 0 and so as
    // false.
    for (const auto& c : ints)
    {
        EXPECT_EQ(PropertyToInt(c.text), c.asInt) << c.text;
        EXPECT_EQ(PropertyToBool(c.text), c.asInt != 0) << c.text;
    }
    EXPECT_FLOAT_EQ(PropertyToFloat(" 0.25s"), 0.25f);
    EXPECT_FLOAT_EQ(PropertyToFloat("x"), 0.0f);
    EXPECT_TRUE(std::isnan(PropertyToFloat("nan")));
    EXPECT_EQ(PropertyToHex("ff00ff00"), 0xFF00FF00u);
    EXPECT_EQ(PropertyToHex("0x1A"), 0x1Au);
    uint32_t a = 9, b = 9, c = 9, d = 9;
    // Fields missing from the text are zeroed, not left at 9.
    PropertyToHex4("1 ff", a, b, c, d);
    EXPECT_EQ((std::vector<uint32_t>{a, b, c, d}), (std::vector<uint32_t>{1, 0xFF, 0, 0}));
    EXPECT_EQ(PropertyToRect("5 6"), Rect(5, 6, 0, 0));
    EXPECT_EQ(PropertyToRect("-1 2 65535 40"), Rect(-1, 2, 65535, 40));
    // Unlike the Hex4 and Rect parsers, a missing y keeps its earlier value of 3.
    float x = 1.0f, y = 3.0f;
    PropertyToPointF("2.5", x, y);
    EXPECT_FLOAT_EQ(x, 2.5f);
    EXPECT_FLOAT_EQ(y, 3.0f);
}

} // namespace
} // namespace vorn::GUI
