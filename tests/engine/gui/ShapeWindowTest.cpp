/*
 * Checks that shapes and windows loaded from GUI script draw and move as expected. The fixture
 * helper begins a scene on the headless graphics machine and clears its call record. It then draws
 * one widget and reduces each coloured primitive call to its bounding box and first-vertex colour,
 * so tests compare plain strings. The drag test steps the pointer frame by frame and reads back
 * the watched events with Take. The style test counts sprite draws in each style state.
 */
#include "engine/gui/Shape.h"
#include "engine/gui/Style.h"
#include "engine/gui/Window.h"
#include "tests/engine/gui/GuiScriptFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace vorn::GUI
{
namespace
{

class ShapeWindowTest : public test::GuiScriptTest
{
protected:
    // Each filled shape drawn as "<primitive> <left>,<top> <right>,<bottom> <colour>"
    // by the bounds of its points.
    std::vector<std::string> Painted(Widget* w)
    {
        // The scene must begin before drawing, and clearing the record right after leaves only
        // this widget's own calls to scan.
        EXPECT_TRUE(server->beginScene());
        machine->ClearCalls();
        w->Draw();
        std::vector<std::string> out;
        for (const platform::gfx::HeadlessCall& call : machine->Calls())
        {
            if (call.op != platform::gfx::HeadlessOp::DrawPrimitive || call.colorVertices.empty())
                continue;
            // The bounds start at opposite extremes so the first vertex sets all four, and each
            // later vertex only widens the box.
            float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
            for (const platform::gfx::ColorVertex& v : call.colorVertices)
            {
                l = std::min(l, v.x);
                t = std::min(t, v.y);
                r = std::max(r, v.x);
                b = std::max(b, v.y);
            }
            char text[96];
            // The first 14 characters of the call text are dropped, leaving the primitive name and
            // count as in the expected strings; only the first vertex's colour is printed, as
            // eight hex digits.
            std::snprintf(text, sizeof text, "%s %g,%g %g,%g %08X", call.text.substr(14).c_str(), l, t, r, b,
                          call.colorVertices[0].color);
            out.emplace_back(text);
        }
        // Closing the scene lets the next call to Painted begin a new one.
        server->endScene();
        return out;
    }
};

TEST_F(ShapeWindowTest, ShapesFillInsideTheirOutline)
{
    Load("widget Win\n{\n  AreaRect 10 20 400 300\n"
         "  shape Box\n  {\n    AreaRect 0 0 100 50\n    PenWidth 2\n    FillColor 80FF0000\n    PenColor FF00FF00\n  }\n"
         "  shape Hollow\n  {\n    AreaRect 0 0 100 50\n    FillColor 00FF0000\n    PenColor FF00FF00\n  }\n"
         "  shape Oval\n  {\n    ShapeStyle Ellipse\n    AreaRect 0 0 60 40\n    PenWidth 0\n    FillColor 0\n  }\n"
         "  widget Half\n  {\n    Alpha 0.5\n    shape Faint\n    {\n      AreaRect 0 0 10 10\n      Alpha 0.5\n"
         "      PenColor FF00FF00\n      FillColor FFFF0000\n    }\n  }\n}\n");
    // Box spans 10..110 by 20..70 inside Win. With pen width 2 the fill is inset by 2 on every
    // side to 12..108 by 22..68, and the four 2-pixel pen strips follow the fill.
    EXPECT_EQ(Painted(Find<Shape>("Box")), (std::vector<std::string>{
                                               "TriangleList 2 12,22 108,68 80FF0000", // the interior, 96 x 46
                                               "TriangleList 2 10,20 12,70 FF00FF00",  // left
                                               "TriangleList 2 10,20 110,22 FF00FF00", // top
                                               "TriangleList 2 108,20 110,70 FF00FF00", // right
                                               "TriangleList 2 10,68 110,70 FF00FF00",  // bottom
                                           }));
    // Hollow sets no PenWidth, yet four outline calls come back while its fill, with alpha 00,
    // draws nothing.
    EXPECT_EQ(Painted(Find<Shape>("Hollow")).size(), 4u) << "a clear fill still draws the outline";
    EXPECT_EQ(Find<Shape>("Oval")->GetShapeStyle(), SHAPE_ELLIPSE);
    EXPECT_TRUE(Painted(Find<Shape>("Oval")).empty()) << "no pen and a clear fill draw nothing";
    const std::vector<std::string> faint = Painted(Find<Shape>("Faint"));
    ASSERT_EQ(faint.size(), 5u);
    // The fill alpha FF is scaled by both the widget's 0.5 and the shape's 0.5, so 255 x 0.25
    // gives 3F. The pen is scaled by the shape's 0.5 alone, so 255 x 0.5 gives 7F.
    EXPECT_EQ(faint[0].substr(faint[0].size() - 8), "3FFF0000") << "the fill fades with every alpha";
    EXPECT_EQ(faint[1].substr(faint[1].size() - 8), "7F00FF00") << "the outline with its own only";
}

TEST_F(ShapeWindowTest, WindowsFollowThePointerInsideTheirParent)
{
    // Only Pane carries Drag 1; Fixed has no Drag key and serves as the control case.
    Load("widget Desk\n{\n  AreaRect 0 0 800 600\n"
         "  window Pane\n  {\n    AreaRect 100 100 200 100\n    Drag 1\n  }\n"
         "  window Fixed\n  {\n    AreaRect 400 100 100 100\n  }\n}\n");
    auto* const pane = Find<Window>("Pane");
    Watch(pane, {"DragStarted", "Dragging", "DragFinished", "Moved"});
    // The third At argument is the left button and the fourth the right: this sequence is hover,
    // right press, a 20-pixel move and release.
    Step(At(110, 110));
    Step(At(110, 110, false, true));
    Step(At(130, 110, false, true));
    Step(At(130, 110));
    EXPECT_EQ(pane->GetArea().x, 100) << "a right press starts no drag";
    EXPECT_TRUE(Take().empty());

    Step(At(110, 110));
    Step(At(110, 110, true));
    EXPECT_TRUE(pane->IsDragging());
    // The press at x 110 grabbed Pane 10 pixels from its left edge, so moving the pointer to 140
    // puts the window at 130.
    Step(At(140, 110, true));
    EXPECT_EQ(pane->GetArea(), Rect(130, 100, 200, 100));
    // This second frame at the same point adds no further Moved event.
    Step(At(140, 110, true));
    EXPECT_EQ(Take(), (std::vector<std::string>{"Pane.DragStarted", "Pane.Moved", "Pane.Dragging"}))
        << "one move per frame of movement";

    // The expected x is the clamped pointer minus the 10-pixel grab offset. 900 and 1000 clamp to
    // 799 and give 789, 700 gives 690, 850 clamps again to 789, and -50 clamps to 0 and gives -10.
    struct Case
    {
        int32_t pointerX;
        int16_t windowX;
    };
    // Past the parent's last column (799) the pointer counts as there: the
    // window stops, and comes back only as far as the pointer moves inside.
    for (const Case& c : {Case{900, 789}, Case{1000, 789}, Case{700, 690}, Case{850, 789}, Case{-50, -10}})
    {
        Step(At(c.pointerX, 110, true));
        EXPECT_EQ(pane->GetArea().x, c.windowX) << c.pointerX;
    }
    // Releasing the left button ends the drag, so DragFinished is the last event queued.
    Step(At(0, 110));
    EXPECT_FALSE(pane->IsDragging());
    std::vector<std::string> events = Take();
    EXPECT_EQ(events.back(), "Pane.DragFinished");

    auto* const fixed = Find<Window>("Fixed");
    Watch(fixed, {"DragStarted", "Dragging", "DragFinished"});
    // The same left press and move as on Pane, now over Fixed.
    Step(At(410, 110));
    Step(At(410, 110, true));
    Step(At(450, 110, true));
    Step(At(450, 110));
    EXPECT_EQ(fixed->GetArea().x, 400);
    EXPECT_TRUE(Take().empty()) << "a window without Drag raises no drag events";
}

TEST_F(ShapeWindowTest, WindowDrawsItsStyles)
{
    // The three styles share this one uniformly grey sprite, so their draw counts can be compared
    // as multiples of one style's count.
    AddSprite("frame", 64, 32, [](uint32_t, uint32_t) { return 0xFF808080u; });
    Load("style Up\n{\n  Image frame\n}\nstyle Lit\n{\n  Image frame\n}\nstyle Off\n{\n  Image frame\n}\n"
         "window Pane\n{\n  AreaRect 0 0 64 32\n  NormalStyle up\n  HoverStyle lit\n  DisabledStyle off\n}\n"
         "window Plain\n{\n  AreaRect 100 0 64 32\n  NormalStyle up\n  HoverStyle lit\n}\n");
    auto* const pane = Find<Window>("Pane");
    EXPECT_EQ(pane->GetDisabledStyle(), gui->GetStyle("off"));
    const size_t normal = SpriteDraws([&] { pane->Draw(); }).size();
    EXPECT_GT(normal, 0u);
    // The pointer now rests inside Pane's 64 x 32 area, which makes the window hovered.
    Step(At(10, 10));
    EXPECT_EQ(SpriteDraws([&] { pane->Draw(); }).size(), 2 * normal) << "the hover style over the normal one";
    pane->SetEnabled(false);
    EXPECT_EQ(SpriteDraws([&] { pane->Draw(); }).size(), normal) << "only the disabled style";
    auto* const plain = Find<Window>("Plain");
    // Plain defines no DisabledStyle.
    plain->SetEnabled(false);
    EXPECT_EQ(SpriteDraws([&] { plain->Draw(); }).size(), normal) << "without a disabled style: the others";
}

} // namespace
} // namespace vorn::GUI
