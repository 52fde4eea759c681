#include "engine/core/SeededIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

using vorn::SeededIndex;

namespace
{

// Names kept by the caller, as the hint data keeps them; hashOf lets a case
// force names onto one hash or onto one chain of slots.
struct Names
{
    std::function<uint64_t(const std::string&)> hashOf;
    std::vector<std::string> names;
    SeededIndex index;

    uint32_t Insert(const std::string& name)
    {
        const uint32_t next = static_cast<uint32_t>(names.size());
        const uint32_t number =
            index.InsertHashed(hashOf(name), next, [&](const uint32_t at) { return names[at] == name; });
        if (number == next)
            names.push_back(name);
        return number;
    }
    uint32_t Find(const std::string& name) const
    {
        return index.FindHashed(hashOf(name), [&](const uint32_t at) { return names[at] == name; });
    }
};

} // namespace

// Names that share a hash, or only the low bits of one (one chain of slots
// that wraps round the end of the table), each keep their own number: through
// growth past what was reserved, repeated inserts, the empty name, and a
// Clear that starts again.
TEST(SeededIndexTest, EveryNameKeepsItsNumberThroughCollisionsAndGrowth)
{
    struct Case
    {
        const char* name;
        std::function<uint64_t(const std::string&)> hashOf;
        size_t reserve;
    };
    const Case cases[] = {
        {"seeded", [](const std::string& name) { return vorn::SeededHash::Of(name); }, 0},
        {"one hash", [](const std::string&) { return uint64_t(42); }, 4},
        {"one chain at the end",
         [](const std::string& name) { return (uint64_t(name.size()) << 32) | 0xFFFFu; }, 100},
        {"case-blind hash", [](const std::string& name) { return vorn::SeededHash::Of(name, true); }, 1000},
    };
    for (const Case& c : cases)
    {
        Names table{c.hashOf, {}, {}};
        table.index.Reserve(c.reserve);
        std::map<std::string, uint32_t> expected;
        for (int round = 0; round < 2; ++round)
        {
            for (int i = 0; i < 300; ++i)
            {
                // Repeats, the empty name and names that differ in case only.
                const std::string name =
                    i % 50 == 0 ? std::string() : (i % 2 ? "Room" : "ROOM") + std::to_string(i % 120);
                const uint32_t number = table.Insert(name);
                const auto added = expected.emplace(name, number);
                ASSERT_EQ(number, added.first->second) << c.name << " " << name;
            }
            ASSERT_EQ(table.index.Size(), expected.size()) << c.name;
            for (const auto& entry : expected)
                EXPECT_EQ(table.Find(entry.first), entry.second) << c.name << " " << entry.first;
            for (const std::string& absent :
                 std::vector<std::string>{"room1", "Room999", "ROOM1 ", std::string(1, '\0')})
                EXPECT_EQ(table.Find(absent), SeededIndex::kNone) << c.name << " " << absent;
            table.index.Clear();
            table.names.clear();
            expected.clear();
            EXPECT_EQ(table.Find(""), SeededIndex::kNone) << c.name;
        }
    }
}

// The name-keyed calls: the entry's name comes from the caller's list.
TEST(SeededIndexTest, FindAndInsertByNameAnswerTheFirstNumberGiven)
{
    std::vector<std::string> names;
    SeededIndex index;
    const auto nameOf = [&](const uint32_t at) -> const std::string& { return names[at]; };
    EXPECT_EQ(index.Find("Hall", nameOf), SeededIndex::kNone);
    for (const char* const name : {"Hall", "Yard", "Hall", "", "hall"})
    {
        const uint32_t next = static_cast<uint32_t>(names.size());
        if (index.Insert(name, next, nameOf) == next)
            names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Hall", "Yard", "", "hall"}));
    EXPECT_EQ(index.Find("Hall", nameOf), 0u);
    EXPECT_EQ(index.Find("", nameOf), 2u);
    EXPECT_EQ(index.Find("hall", nameOf), 3u);
    EXPECT_EQ(index.Find("HALL", nameOf), SeededIndex::kNone);
}
