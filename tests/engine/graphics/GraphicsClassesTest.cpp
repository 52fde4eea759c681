#include "engine/graphics/GraphicsClasses.h"

#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aResource.h"
#include "tests/support/OffscreenProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn
{
namespace
{

// In a fresh process (the child runs the program anew): making the resource
// manager registers nothing; the layer's function registers every resource type
// of the layer, and a second call changes nothing.
TEST(GraphicsClassesTest, OnlyTheLayerFunctionRegistersTheResourceTypes)
{
    const auto body = []
    {
        std::string failure;
        const char* const types[] = {"String", "Cursor", "Image", "Mask", "AdvAnim", "Sprite", "Font"};
        {
            aResManager manager;
            for (const char* type : types)
                if (aResource::IsRegistered(type))
                    failure += std::string(type) + " is registered by the manager itself; ";
        }
        RegisterGraphicsClasses();
        RegisterGraphicsClasses();
        for (const char* type : types)
        {
            aResource* const made = aResource::Create(type);
            if (made == nullptr || made->GetTypeName() != type)
                failure += std::string(type) + " is not made by its name; ";
            delete made;
        }
        return failure;
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(test::ExitWithReport(body(), "registered"), testing::ExitedWithCode(0), "registered");
}

} // namespace
} // namespace vorn
