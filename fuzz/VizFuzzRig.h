#pragma once

// What the visual-object fuzz targets share: every layer's classes, a quiet
// log, a resource manager, and a graphics server on the recording device
// whose record is cleared after each run.
#include "engine/core/ILog.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "quest/objects/CVizObject.h"
#include "tests/engine/graphics/HeadlessMachine.h"
#include "tests/support/ClassesUpToQuest.h"

#include <memory>
#include <vector>

namespace vorn::fuzz
{

class VizFuzzRig
{
public:
    VizFuzzRig() : machine(std::make_shared<platform::gfx::HeadlessGraphics>())
    {
        SetLog(&quiet);
        test::RegisterClassesUpToQuest();
        test::InstallHeadlessMachine(machine, windows, cursors);
        // A small screen: each frame clears it, and the objects are placed anywhere.
        server = std::make_unique<aGraphServer>(128, 96, false, false, true, false, true);
    }

    static VizFuzzRig& Get()
    {
        static VizFuzzRig rig;
        return rig;
    }

    // Draws the objects in one frame the ways a room and an item do, then
    // updates, hit-tests and clones each.
    void Exercise(const std::vector<qe::CVizObject*>& objects)
    {
        const aVector2 offset(3.0f, -4.0f);
        const aVector2 scales[] = {aVector2(1.0f, 1.0f), aVector2(2.0f, 0.5f), aVector2(0.0f, 1.0f)};
        if (server->beginScene())
        {
            for (qe::CVizObject* object : objects)
                for (const aVector2& scale : scales)
                    object->Render(0.75f, &offset, &scale);
            server->endScene();
        }
        machine->ClearCalls();
        for (qe::CVizObject* object : objects)
        {
            object->Update(1.0f / 30.0f);
            const vorn::RectF rect = object->GetRect();
            const Point points[] = {Point(0, 0), Point(qe::TruncateToInt(rect.x), qe::TruncateToInt(rect.y)),
                                    Point(-1, 5000), Point(INT32_MAX, INT32_MIN)};
            for (const Point& point : points)
                object->HitTest(point);
            std::unique_ptr<qe::CVizObject> copy(object->Clone("fuzz_copy"));
            if (copy)
                copy->Update(0.5f);
        }
    }

    NullLog quiet;
    std::shared_ptr<platform::gfx::HeadlessGraphics> machine;
    platform::HeadlessWindowSystem windows;
    platform::HeadlessCursorSystem cursors;
    std::unique_ptr<aGraphServer> server;
    aResManager resources;
};

} // namespace vorn::fuzz
