/*
 * Checks the slider and scroll bar widgets built from GUI script. MakeBar loads a window holding
 * one track widget with its thumb and, if asked, its step buttons. Each test then drives that
 * widget by setters, button clicks or pointer frames and reads back the position, the thumb's area
 * and the recorded events. Slider positions are held between 0 and 1, and scroll bar positions
 * between 0 and content minus page. Watch picks which events are recorded, and Count or Take reads
 * them.
 */
#include "engine/gui/Scrollbar.h"
#include "engine/gui/Slider.h"

#include "tests/engine/gui/GuiScriptFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vorn::GUI
{
namespace
{

class TrackTest : public test::GuiScriptTest
{
protected:
    // A visible window at the origin holding one track widget named Bar of the
    // given class and keys, with its thumb and step buttons.
    template <class T>
    T* MakeBar(const std::string& cls, const std::string& keys, const std::string& thumbArea, bool buttons = true)
    {
        // The parts are children named Bar_auto_thumb, Bar_auto_incbtn and Bar_auto_decbtn; the
        // step buttons sit at x 300, outside the track's own rectangle, so pointer tests on the
        // track never hit them.
        std::string text = "widget Win\n{\n  AreaRect 0 0 400 400\n  " + cls + " Bar\n  {\n" + keys +
                           "\n    widget Bar_auto_thumb\n    {\n      AreaRect " + thumbArea + "\n    }\n";
        if (buttons)
            text += "    widget Bar_auto_incbtn\n    {\n      AreaRect 300 0 10 10\n    }\n"
                    "    widget Bar_auto_decbtn\n    {\n      AreaRect 300 20 10 10\n    }\n";
        Load(text + "  }\n}\n");
        return Find<T>("Bar");
    }

    // Counts the entries that Take returns matching label, e.g. 1 for Bar.PositionChanged after
    // one reported SetPosition; the tests call Take first to drop older entries.
    int Count(const std::string& label)
    {
        int n = 0;
        for (const std::string& t : Take())
            n += t == label;
        return n;
    }
};

TEST_F(TrackTest, SliderStepsClampAndAlwaysReportThePosition)
{
    // Track 120 wide with a thumb 20 wide leaves 100 pixels of travel, so thumb x is position
    // times 100; each step button moves the position by 0.25.
    Slider* const s = MakeBar<Slider>("slider", "    AreaRect 0 0 120 20\n    StepValue 0.25", "0 0 20 20");
    ASSERT_NE(s->GetThumb(), nullptr);
    EXPECT_EQ(s->GetTypeName(), std::string("Slider"));
    Watch(s, {"PositionChanged"});

    struct Case
    {
        float from;
        bool up;
        float expected;
    };
    // 0.9 up gives 1.15, clamped to 1; 0.9 down gives 0.65; 0.1 down gives -0.15, clamped to 0.
    for (const Case& c : {Case{0.9f, true, 1.0f}, Case{0.9f, false, 0.65f}, Case{0.1f, false, 0.0f}})
    {
        s->SetPosition(c.from);
        Click(c.up ? s->GetIncreaseButton() : s->GetDecreaseButton());
        EXPECT_NEAR(s->GetPosition(), c.expected, 1e-6f) << c.from << (c.up ? " up" : " down");
    }

    // Out of range is clamped: 1.5 becomes 1, which puts the thumb at x 100.
    s->SetPosition(1.5f);
    EXPECT_EQ(s->GetPosition(), 1.0f);
    EXPECT_EQ(s->GetThumb()->GetArea().x, 100);
    Take();
    s->SetPosition(1.0f);
    EXPECT_EQ(Count("Bar.PositionChanged"), 1) << "a slider reports also an unchanged position";
    s->SetPosition(0.5f);
    EXPECT_EQ(s->GetThumb()->GetArea().x, 50);
    // NaN is expected to land at the low end, 0.
    s->SetPosition(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(s->GetPosition(), 0.0f);
}

TEST_F(TrackTest, VerticalSliderPlacesItsThumbDownTheTrack)
{
    // 120 high with a thumb 20 high leaves 100 of travel, so 0.25 puts the thumb at y 25 while x
    // stays 0; with buttons left out of the script GetIncreaseButton is null.
    Slider* const s = MakeBar<Slider>("slider", "    AreaRect 0 0 20 120\n    Vertical 1", "0 0 20 20", false);
    EXPECT_TRUE(s->IsVertical());
    EXPECT_EQ(s->GetIncreaseButton(), nullptr);
    s->SetPosition(0.25f);
    EXPECT_EQ(s->GetThumb()->GetArea().y, 25);
    EXPECT_EQ(s->GetThumb()->GetArea().x, 0);
}

TEST_F(TrackTest, DraggingTheThumbFollowsThePointerFromItsGrabPoint)
{
    Slider* const s = MakeBar<Slider>("slider", "    AreaRect 0 0 120 20", "0 0 20 20", false);
    Watch(s, {"ThumbTrackStarted", "ThumbTrackFinished"});
    // Rest, then press at 5,5: the grab point is 5 pixels into the thumb, so thumb x follows
    // pointer x minus 5, e.g. 55 gives 50 and position 0.5.
    Step(At(5, 5));
    Step(At(5, 5, true));
    EXPECT_TRUE(s->IsDragging());
    Step(At(55, 5, true));
    EXPECT_EQ(s->GetThumb()->GetArea().x, 50);
    EXPECT_NEAR(s->GetPosition(), 0.5f, 1e-6f);
    // Pointer minus grab would be 295; the thumb stops at 100 and the position at 1.
    Step(At(300, 5, true));
    EXPECT_EQ(s->GetPosition(), 1.0f) << "dragging stops at the end";
    EXPECT_EQ(s->GetThumb()->GetArea().x, 100);

    // Back past the end: the pointer (grabbed 5 into the thumb) is right of its
    // grab point until it reaches x 105, so the thumb waits.
    Step(At(200, 5, true));
    EXPECT_EQ(s->GetThumb()->GetArea().x, 100);
    // The expectation is 0, not the 90 that pointer minus grab offset alone would give.
    Step(At(95, 5, true));
    EXPECT_EQ(s->GetThumb()->GetArea().x, 0) << "the move that crosses the grab point carries the thumb";
    Step(At(95, 5, false));
    EXPECT_FALSE(s->IsDragging());
    // PositionChanged is not watched here, so only the start and end of the drag are recorded.
    EXPECT_EQ(Take(), (std::vector<std::string>{"Bar.ThumbTrackStarted", "Bar.ThumbTrackFinished"}));
}

TEST_F(TrackTest, APressOnTheSliderTrackPutsTheThumbsMiddleThere)
{
    Slider* const s = MakeBar<Slider>("slider", "    AreaRect 0 0 120 20", "0 0 20 20", false);
    Watch(s, {"ThumbTrackStarted", "PositionChanged", "ThumbTrackFinished"});
    struct Case
    {
        int32_t x;
        int32_t thumb;
    };
    // The thumb is 20 wide on a track of 100: its middle goes under the pointer,
    // held within the ends.
    for (const Case& c : {Case{70, 60}, Case{115, 100}, Case{25, 15}, Case{3, 0}})
    {
        // Move, press, release at x: thumb x is x - 10 held within 0..100, so 70 gives 60, 115
        // gives 105 then 100, 25 gives 15, 3 gives -7 then 0; position is thumb x / 100.
        Step(At(c.x, 10));
        Step(At(c.x, 10, true));
        Step(At(c.x, 10));
        EXPECT_EQ(s->GetThumb()->GetArea().x, c.thumb) << c.x;
        EXPECT_NEAR(s->GetPosition(), c.thumb / 100.0f, 1e-6f) << c.x;
        EXPECT_FALSE(s->IsDragging()) << c.x;
    }
    // Later cases append more events; only the first press's three are compared.
    std::vector<std::string> events = Take();
    ASSERT_GE(events.size(), 3u);
    events.resize(3);
    // Told as a drag is, so that what plays on release plays here too.
    EXPECT_EQ(events, (std::vector<std::string>{"Bar.ThumbTrackStarted", "Bar.PositionChanged",
                                                "Bar.ThumbTrackFinished"}));
    // The right button leaves it.
    Step(At(40, 10));
    // The last case left the thumb at 0; a left press at 40 would have put it at 30, so 0 shows
    // the right press moved nothing.
    Step(At(40, 10, false, true));
    Step(At(40, 10));
    EXPECT_EQ(s->GetThumb()->GetArea().x, 0);
}

TEST_F(TrackTest, ScrollbarSizesItsThumbFromPageAndContent)
{
    // Vertical bar 200 high; each step button moves the position by 30.
    Scrollbar* const b =
        MakeBar<Scrollbar>("scrollbar", "    AreaRect 0 0 20 200\n    Vertical 1\n    StepValue 30", "0 0 20 20");
    Widget* const thumb = b->GetThumb();
    ASSERT_NE(thumb, nullptr);
    // Neither the thumb nor the step buttons are clipped by the bar's area.
    EXPECT_FALSE(thumb->IsClipByParent());
    EXPECT_FALSE(b->GetIncreaseButton()->IsClipByParent());
    Watch(b, {"PositionChanged"});

    b->SetPageSize(100);
    b->SetContentSize(400);
    // Thumb height is bar length times page over content: 200 x 100 / 400 = 50; its width takes
    // the bar's 20.
    EXPECT_EQ(thumb->GetArea().h, 50);
    EXPECT_EQ(thumb->GetArea().w, 20);
    b->SetPosition(150);
    // Range is content minus page = 300 and thumb travel is 200 - 50 = 150, so position 150 gives
    // y = 150 / 300 x 150 = 75.
    EXPECT_EQ(thumb->GetArea().y, 75);
    EXPECT_EQ(Count("Bar.PositionChanged"), 1);
    b->SetPosition(150);
    EXPECT_EQ(Count("Bar.PositionChanged"), 0) << "a scroll bar reports only changes";

    struct Case
    {
        float to;
        float position;
        int32_t thumbY;
    };
    // -5 clamps to 0; 1000 clamps to the range 300 with the thumb at the end of its travel, 150;
    // 30 gives y 15.
    for (const Case& c : {Case{-5, 0, 0}, Case{1000, 300, 150}, Case{30, 30, 15}})
    {
        b->SetPosition(c.to);
        EXPECT_EQ(b->GetPosition(), c.position) << c.to;
        EXPECT_EQ(thumb->GetArea().y, c.thumbY) << c.to;
    }
    // From 30 one step of 30 gives 60; three steps down give 30, 0, and 0 again after clamping.
    Click(b->GetIncreaseButton());
    EXPECT_EQ(b->GetPosition(), 60.0f);
    Click(b->GetDecreaseButton());
    Click(b->GetDecreaseButton());
    Click(b->GetDecreaseButton());
    EXPECT_EQ(b->GetPosition(), 0.0f);

    b->SetPosition(100);
    b->SetContentSize(500);
    // Height becomes 200 x 100 / 500 = 40.
    EXPECT_EQ(thumb->GetArea().y, 0) << "new sizes put the thumb at the start";
    EXPECT_EQ(b->GetPosition(), 100.0f) << "and keep the stored position";
    EXPECT_EQ(thumb->GetArea().h, 40);
}

TEST_F(TrackTest, ScrollbarOverContentThatFits)
{
    struct Case
    {
        const char* keys;
        bool barVisible;
        bool thumbVisible;
        int32_t thumbHeight;
        bool buttonsEnabled;
    };
    // Content 80 fits in a page of 100: AutoHide hides the bar; without it, Stretch 1 makes the
    // thumb fill all 200, and Stretch 0 hides the thumb and disables the step buttons; height 20
    // is the script's own.
    const Case cases[] = {
        {"    AutoHide 1", false, true, 20, true},
        {"    AutoHide 0\n    Stretch 1", true, true, 200, true},
        {"    AutoHide 0\n    Stretch 0", true, false, 20, false},
    };
    for (const Case& c : cases)
    {
        Scrollbar* const b = MakeBar<Scrollbar>(
            "scrollbar", std::string("    AreaRect 0 0 20 200\n    Vertical 1\n") + c.keys, "0 0 20 20");
        b->SetPageSize(100);
        b->SetContentSize(80);
        EXPECT_EQ(b->IsVisible(true), c.barVisible) << c.keys;
        EXPECT_EQ(b->GetThumb()->IsVisible(true), c.thumbVisible) << c.keys;
        EXPECT_EQ(b->GetThumb()->GetArea().h, c.thumbHeight) << c.keys;
        EXPECT_EQ(b->GetIncreaseButton()->IsEnabled(true), c.buttonsEnabled) << c.keys;
        EXPECT_EQ(b->GetDecreaseButton()->IsEnabled(true), c.buttonsEnabled) << c.keys;

        // Content that outgrows the page again shows the bar and its parts.
        b->SetContentSize(400);
        EXPECT_TRUE(b->IsVisible(true)) << c.keys;
        EXPECT_TRUE(b->GetThumb()->IsVisible(true)) << c.keys;
        EXPECT_TRUE(b->GetIncreaseButton()->IsEnabled(true)) << c.keys;
        // Empties the root so that the next case's Load builds a fresh Win and Bar.
        root()->DestroyChildren();
    }
}

TEST_F(TrackTest, ScrollbarWithoutRangeKeepsThumbAtStart)
{
    Scrollbar* const b = MakeBar<Scrollbar>("scrollbar", "    AreaRect 0 0 200 20", "0 0 20 20");
    Widget* const thumb = b->GetThumb();
    struct Case
    {
        float page, content;
    };
    // Page equal to content, page larger than content, and both 0 all give a range of 0, so any
    // position is held at 0.
    for (const Case& c : {Case{100, 100}, Case{100, 40}, Case{0, 0}})
    {
        b->SetPageSize(c.page);
        b->SetContentSize(c.content);
        b->SetPosition(10);
        EXPECT_EQ(b->GetPosition(), 0.0f) << c.page << "/" << c.content;
        EXPECT_EQ(b->GetRange(), 0.0f);
        EXPECT_EQ(thumb->GetArea().x, 0);
    }
    // A page of 0 shows nothing of the content: the bar stays up, the thumb shrinks.
    EXPECT_TRUE(b->IsVisible(true));
    // With the page left at 0 the thumb width is 200 x 0 / 50 = 0.
    b->SetContentSize(50);
    EXPECT_EQ(thumb->GetArea().w, 0);
}

TEST_F(TrackTest, MissingThumbIsLoggedAndTheWidgetStillWorks)
{
    // Neither widget has a thumb child, so each logs the missing thumb during initialization.
    Load("widget Win\n{\n  slider Vol\n  {\n    AreaRect 0 0 100 10\n  }\n"
         "  scrollbar List\n  {\n    AreaRect 0 0 100 10\n  }\n}\n");
    EXPECT_TRUE(log.Contains(std::string("Slider::Initialize - Thumb for slider 'Vol' not found")));
    EXPECT_TRUE(log.Contains(std::string("Scrollbar::Initialize - Thumb for scrollbar 'List' not found")));
    auto* const s = dynamic_cast<Slider*>(root()->FindChild("Vol", true));
    auto* const b = dynamic_cast<Scrollbar*>(root()->FindChild("List", true));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(b, nullptr);
    s->SetPosition(0.3f);
    EXPECT_EQ(s->GetPosition(), 0.3f);
    // Page 10 and content 40 give a range of 30, so 20 is kept without a thumb.
    b->SetPageSize(10);
    b->SetContentSize(40);
    b->SetPosition(20);
    EXPECT_EQ(b->GetPosition(), 20.0f);
}

} // namespace
} // namespace vorn::GUI
