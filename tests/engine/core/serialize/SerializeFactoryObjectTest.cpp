/*
 * Tests SerializeFactoryObject, which writes an object as its type name followed by an unnamed
 * child section holding what the object's Serialize writes, and on read makes the given pointer
 * hold an object of the named type. SetUp registers Circle and Square by name; the reads meet
 * Hexagon's name without a registered type. WriteRecords writes one record per pointer into a
 * single unit and rewinds it. Each test then reads the records back in the same order through the
 * same call, using raw pointers or a shared_ptr.
 */
#include "engine/core/serialize/SerializeFactoryObject.h"
#include "engine/core/serialize/aSerializeException.h"
#include "tests/engine/core/serialize/ArchiveTestUtil.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vorn::aSerialize
{
namespace
{

using namespace test;

class Shape : public Templates::aObjFactory<Shape>
{
public:
    virtual const std::string& GetTypeName() const = 0;
    virtual ~Shape() = default;
    // The same call writes and reads value's four bytes. In the section they follow one leading
    // byte, 0 in these tests, as the data {0, 7, 0, 0, 0} below shows.
    void Serialize(aSerializeUnit& unit, uint8_t) { unit.SerializeBytes(&value, sizeof value); }
    int32_t value = 0;
};

class Circle : public Shape
{
    VORN_FACTORY_CLASS(Circle, Shape, "circle")
};

class Square : public Shape
{
    VORN_FACTORY_CLASS(Square, Shape, "square")
};

// Reports a type name that no registry knows, as data from another build would.
class Hexagon : public Shape
{
    VORN_FACTORY_CLASS(Hexagon, Shape, "hexagon")
};

class SerializeFactoryObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Circle::RegisterInFactory();
        Square::RegisterInFactory();
    }

    // The records of the given objects, one after the other, in one unit.
    static aSerializeUnit WriteRecords(const std::vector<Shape*>& shapes)
    {
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        for (Shape* shape : shapes)
            SerializeFactoryObject(unit, shape);
        // Finish and then Rewind leave the unit ready to be read from its first record, which
        // every test here needs.
        unit.Finish();
        unit.Rewind();
        return unit;
    }
};

TEST_F(SerializeFactoryObjectTest, RecordIsTheTypeNameThenAnUnnamedSection)
{
    Circle circle;
    circle.value = 7;
    // The null pointer's record is the two bytes an empty std::string writes (0xF0 0x00, as
    // SerializeStringsTest pins) and opens no section. So the unit holds one unnamed child, and a
    // second OpenChild raises NoMoreChildren.
    aSerializeUnit unit = WriteRecords({&circle, nullptr});
    EXPECT_EQ(unit.GetData(), (Bytes{0x80, 0x10, 0x06, 'c', 'i', 'r', 'c', 'l', 'e', 0xF0, 0x00}));
    EXPECT_EQ(unit.OpenChild("", 0)->GetData(), (Bytes{0, 7, 0, 0, 0}));
    EXPECT_EQ(CodeOf([&] { unit.OpenChild("", 0); }), aSerializeException::NoMoreChildren);
}

TEST_F(SerializeFactoryObjectTest, ReadingKeepsReplacesOrDropsTheHeldObject)
{
    Circle stored;
    stored.value = 42;
    const struct
    {
        const char* what;
        Shape* stored;
        Shape* held;
        const char* type; // nullptr: the pointer ends null
        // Whether the read must keep the held object's address instead of making a new object.
        bool same;
    } cases[] = {
        {"same type is reused", &stored, new Circle, "circle", true},
        {"other type is replaced", &stored, new Square, "circle", false},
        {"nothing held", &stored, nullptr, "circle", false},
        {"empty name drops it", nullptr, new Square, nullptr, false},
        {"empty name, nothing held", nullptr, nullptr, nullptr, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        aSerializeUnit unit = WriteRecords({c.stored});
        Shape* object = c.held;
        SerializeFactoryObject(unit, object);
        EXPECT_NO_THROW(unit.Finish());
        if (!c.type)
        {
            EXPECT_EQ(object, nullptr);
            continue;
        }
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetTypeName(), c.type);
        EXPECT_EQ(object->value, 42);
        EXPECT_EQ(object == c.held, c.same);
        delete object;
    }
}

TEST_F(SerializeFactoryObjectTest, SharedPointersAreReseated)
{
    Square stored;
    stored.value = 3;
    aSerializeUnit unit = WriteRecords({&stored});
    std::shared_ptr<Shape> object = std::make_shared<Circle>();
    const std::weak_ptr<Shape> old = object;
    // The read makes a Square and lets the Circle go; old expiring shows the shared_ptr held the
    // only reference to it.
    SerializeFactoryObject(unit, object);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetTypeName(), "square");
    EXPECT_EQ(object->value, 3);
    EXPECT_TRUE(old.expired());
}

TEST_F(SerializeFactoryObjectTest, UnknownNameLeavesNullAndLaterRecordsReadInStep)
{
    Hexagon unknown;
    unknown.value = 5;
    Circle after;
    after.value = 9;
    aSerializeUnit unit = WriteRecords({&unknown, &after});

    vorn::test::LogCapture log;
    Shape* first = new Square;
    Shape* second = nullptr;
    // The unknown "hexagon" record leaves first null and steps over its section. The next record
    // still reads as a Circle with 9, and the name is logged in quotes.
    SerializeFactoryObject(unit, first);
    SerializeFactoryObject(unit, second);
    EXPECT_EQ(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->value, 9);
    EXPECT_NO_THROW(unit.Finish());
    EXPECT_TRUE(log.Contains("\"hexagon\""));
    delete second;
}

TEST_F(SerializeFactoryObjectTest, UnknownNameWithoutItsSectionIsAnArchiveError)
{
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    std::string name = "hexagon";
    SerializeString(unit, name);
    unit.Rewind();
    vorn::test::LogCapture log;
    Shape* object = nullptr;
    // With only a name and no section after it to step over, the read raises NoMoreChildren
    // instead of leaving the pointer null.
    EXPECT_EQ(CodeOf([&] { SerializeFactoryObject(unit, object); }), aSerializeException::NoMoreChildren);
}

} // namespace
} // namespace vorn::aSerialize
