/*
 * Checks a factory that makes objects by name. Each class family registers its classes under
 * case-sensitive strings. Create builds a new object from a registered name and gives null for any
 * other name. Clone copies an object through the class that its reported name maps to. Two
 * families are used, one whose root name is never registered and one whose root is, so that both
 * root forms are covered. Registration runs once, in a fixed order, and every test's SetUp reaches
 * it, so each test sees the same registry.
 */
#include "engine/core/aObjFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace vorn
{
namespace
{

// A family whose root's own name is never registered.
class TestShape : public Templates::aObjFactory<TestShape>
{
    VORN_FACTORY_ROOT(TestShape, "none")
public:
    virtual ~TestShape() = default;
    int size = 0;
};

class TestCircle : public TestShape
{
    VORN_FACTORY_CLASS(TestCircle, TestShape, "circle")
public:
    int radius = 0;
};

class TestSquare : public TestShape
{
    VORN_FACTORY_CLASS(TestSquare, TestShape, "Square")
public:
    int side = 0;
};

// Wants a name that is already taken.
class TestImpostor : public TestShape
{
    VORN_FACTORY_CLASS(TestImpostor, TestShape, "circle")
};

// A family whose root is itself made by name.
class TestEffect : public Templates::aObjFactory<TestEffect>
{
    VORN_FACTORY_ROOT_REGISTERED(TestEffect, "None")
public:
    virtual ~TestEffect() = default;
    float speed = 1.0f;
};

class TestFade : public TestEffect
{
    VORN_FACTORY_CLASS(TestFade, TestEffect, "Fade")
};

// Keeps typeid's evaluated operand out of the test bodies.
template <class T>
const std::type_info& TypeOf(const T& object)
{
    return typeid(object);
}

// Holds each RegisterInFactory result in the order RegisterTestFamilies makes the calls; false
// means the name was already taken in that family.
struct Registrations
{
    bool circle, square, impostor, circleAgain, effectRoot, fade;
};

// Registration order is fixed whatever order the tests run in.
const Registrations& RegisterTestFamilies()
{
    // A function-local static runs these six registrations once, on the first call, and later
    // calls return the same results without registering again; TestImpostor and the second
    // TestCircle call both come after TestCircle's first, so both meet a taken "circle".
    static const Registrations results{TestCircle::RegisterInFactory(), TestSquare::RegisterInFactory(),
                                       TestImpostor::RegisterInFactory(), TestCircle::RegisterInFactory(),
                                       TestEffect::RegisterInFactory(),  TestFade::RegisterInFactory()};
    return results;
}

class aObjFactoryTest : public ::testing::Test
{
protected:
    // Every fixture test creates or clones objects, which needs the families registered first, so
    // SetUp triggers the one-time registration.
    void SetUp() override { RegisterTestFamilies(); }
};

TEST_F(aObjFactoryTest, FirstRegistrationOfANameWins)
{
    const Registrations& r = RegisterTestFamilies();
    EXPECT_TRUE(r.circle);
    EXPECT_TRUE(r.square);
    EXPECT_FALSE(r.impostor);
    EXPECT_FALSE(r.circleAgain);
    EXPECT_TRUE(r.effectRoot);
    EXPECT_TRUE(r.fade);
    // Only "circle" and "Square" joined the shape family: the root's "none" is never added and
    // both later "circle" attempts were refused, which gives 2.
    EXPECT_EQ(TestShape::GetRegistry().size(), 2u);

    const std::unique_ptr<TestShape> shape(TestShape::Create("circle"));
    ASSERT_NE(shape, nullptr);
    // "circle" builds a TestCircle, the first class to register it, not TestImpostor.
    EXPECT_EQ(TypeOf(*shape), typeid(TestCircle));
}

TEST_F(aObjFactoryTest, NamesMatchCaseSensitively)
{
    EXPECT_TRUE(TestShape::IsRegistered("Square"));
    EXPECT_FALSE(TestShape::IsRegistered("square"));
    EXPECT_EQ(TestShape::Create("square"), nullptr);
    EXPECT_EQ(TestShape::Create("Circle"), nullptr);
    EXPECT_EQ(TestShape::Create(""), nullptr);
    // Families do not share names.
    EXPECT_FALSE(TestEffect::IsRegistered("circle"));
}

TEST_F(aObjFactoryTest, RootRegisteredOrNot)
{
    // TestShape is declared with VORN_FACTORY_ROOT, so its name "none" is not in the registry and
    // Create gives null for it.
    EXPECT_EQ(TestShape::Create("none"), nullptr);
    EXPECT_FALSE(TestShape::IsRegistered("none"));

    const std::unique_ptr<TestEffect> root(TestEffect::Create("None"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(TypeOf(*root), typeid(TestEffect));
    // The registered root reports the exact string it was registered under, case included, and the
    // lower-case form finds nothing.
    EXPECT_EQ(root->GetTypeName(), "None");
    EXPECT_EQ(TestEffect::Create("none"), nullptr);

    const std::unique_ptr<TestEffect> fade(TestEffect::Create("Fade"));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(TypeOf(*fade), typeid(TestFade));
}

TEST_F(aObjFactoryTest, TypeNameIsTheRegisteredString)
{
    const std::unique_ptr<TestShape> square(TestShape::Create("Square"));
    ASSERT_NE(square, nullptr);
    // Equal addresses show that GetTypeName hands back the very string object ClassTypeName
    // returns, not a copy of it.
    EXPECT_EQ(&square->GetTypeName(), &TestSquare::ClassTypeName());
    EXPECT_EQ(TestShape::GetRegistry().find("Square")->first, square->GetTypeName());
}

TEST_F(aObjFactoryTest, CloneCopiesThroughTheReportedClass)
{
    TestCircle circle;
    circle.size = 3;
    circle.radius = 7;
    // The circle is cloned through the base type, and the copy keeps the derived radius as well as
    // the base size, so the whole derived object is copied.
    const std::unique_ptr<TestShape> copy(TestShape::Clone(&circle));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(TypeOf(*copy), typeid(TestCircle));
    EXPECT_EQ(copy->size, 3);
    EXPECT_EQ(static_cast<TestCircle&>(*copy).radius, 7);

    TestEffect effect;
    effect.speed = 2.5f;
    const std::unique_ptr<TestEffect> effectCopy(TestEffect::Clone(&effect));
    ASSERT_NE(effectCopy, nullptr);
    EXPECT_EQ(TypeOf(*effectCopy), typeid(TestEffect));
    EXPECT_EQ(effectCopy->speed, 2.5f);
}

TEST_F(aObjFactoryTest, CloneOfAnUnregisteredTypeIsNull)
{
    TestShape plain; // reports "none"
    EXPECT_EQ(TestShape::Clone(&plain), nullptr);
    TestImpostor impostor; // its name belongs to TestCircle: cloning it would be a wrong cast
    // TestImpostor reports "circle", whose registered clone callback takes a TestCircle; that
    // callback's class check throws std::bad_cast instead of copying the other type.
    EXPECT_THROW(TestShape::Clone(&impostor), std::bad_cast);
    EXPECT_EQ(TestShape::Clone(nullptr), nullptr);
}

TEST_F(aObjFactoryTest, CloneCallbackChecksTheSourceClass)
{
    const TestSquare square;
    // A callback refuses a source of another class by throwing std::bad_cast, while the matching
    // class's own callback copies it.
    EXPECT_THROW(TestCircle::CloneInstance(&square), std::bad_cast);
    const std::unique_ptr<TestShape> same(TestSquare::CloneInstance(&square));
    EXPECT_EQ(TypeOf(*same), typeid(TestSquare));
}

} // namespace
} // namespace vorn
