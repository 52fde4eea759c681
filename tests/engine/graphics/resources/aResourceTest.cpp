/*
 * Checks the resource type registry and two helpers. A type name can be registered only once, and
 * later claims under it fail. Create builds an object only for the exact registered name, and
 * Clone copies the object's fields. GetAvgCreationSpeed falls back with one log line for an
 * extension the type does not list, and FindResourceProperty returns the value of the first pair
 * whose key matches exactly, or null.
 */
#include "engine/graphics/resources/aResource.h"

#include "tests/engine/graphics/resources/FakeResources.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn
{
namespace
{

// A second class under a name that is taken already.
class Impostor : public aResource
{
    // Claims the name "TestRes" so that its registration collides with test::TestRes.
    VORN_FACTORY_CLASS(Impostor, aResource, "TestRes")

public:
    const wchar_t* GetExtensions() const override { return L"imp"; }
    uint64_t GetHeldBytes() const override { return 0; }
    bool Load(const aFileSystem::aPath&, const std::string&, const ResourceProperties*, void*) override
    {
        return true;
    }
};

TEST(aResourceRegistry, FirstRegistrationOfANameWinsAndNamesMatchCase)
{
    // This first result is not checked, so the test holds whether or not the name was registered
    // before; the next two calls must fail either way.
    test::TestRes::RegisterInFactory();
    EXPECT_FALSE(test::TestRes::RegisterInFactory());
    EXPECT_FALSE(Impostor::RegisterInFactory());

    const std::unique_ptr<aResource> made(aResource::Create("TestRes"));
    ASSERT_NE(dynamic_cast<test::TestRes*>(made.get()), nullptr);
    // Comparing addresses checks that the object reports the class's one type name object, not an
    // equal copy.
    EXPECT_EQ(&made->GetTypeName(), &test::TestRes::ClassTypeName());
    EXPECT_EQ(aResource::Create("testres"), nullptr);
    EXPECT_EQ(aResource::Create("Resource"), nullptr);

    static_cast<test::TestRes&>(*made).fileName = L"copy.tres";
    const std::unique_ptr<aResource> copy(aResource::Clone(made.get()));
    ASSERT_NE(dynamic_cast<test::TestRes*>(copy.get()), nullptr);
    EXPECT_EQ(static_cast<test::TestRes&>(*copy).fileName, L"copy.tres");
}

TEST(aResourceRegistry, AnUnlistedExtensionLogsAndLoadsAtTheBaseSpeed)
{
    test::LogCapture log;
    const test::TestRes resource;
    EXPECT_EQ(resource.GetAvgCreationSpeed(L"tres"), 1u);
    EXPECT_TRUE(log.Lines().empty());
    // An extension the type does not list yields 200 and exactly one log line naming it.
    EXPECT_EQ(resource.GetAvgCreationSpeed(L"gif"), 200u);
    EXPECT_EQ(log.Lines(),
              std::vector<std::wstring>{L"vorn::aResource::GetAvgCreationSpeed(). Not defined creation speed for type "
                                        L"[gif] !"});
}

TEST(aResourceRegistry, FindResourcePropertyTakesTheFirstPairWithExactlyTheKey)
{
    // The lower-case key is passed over, and "b" is returned rather than the later duplicate "c".
    const ResourceProperties properties{{"systemanalog", "a"}, {"SystemAnalog", "b"}, {"SystemAnalog", "c"}};
    ASSERT_NE(FindResourceProperty(&properties, "SystemAnalog"), nullptr);
    EXPECT_EQ(*FindResourceProperty(&properties, "SystemAnalog"), "b");
    EXPECT_EQ(FindResourceProperty(&properties, "Format16"), nullptr);
    EXPECT_EQ(FindResourceProperty(nullptr, "SystemAnalog"), nullptr);
}

} // namespace
} // namespace vorn
