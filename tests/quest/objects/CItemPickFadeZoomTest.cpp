/*
 * Tests the fade-and-zoom pick animations "FadeZoom" and "PickISPY", which share
 * CItemPickFadeZoomBase, on top of PickFxTest. The fixture writes a one-frame animation strip,
 * loads the room "Hall" and makes a red 10 x 10 rectangle zoomed (2, 0.5) about its middle, from
 * which Make builds animations. The tests cover factory names, growth of the zoom by 1.5 times the
 * progress over 1.25 seconds, drawing inside the room's frame with alpha that fades as the
 * progress rises, the two saved forms, and saved values that throw on a bad read while leaving the
 * animation as it was.
 */
#include "quest/objects/CItemPickFadeZoom.h"

#include "engine/core/serialize/SerializeFactoryObject.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CVizObjAnimation.h"
#include "tests/quest/objects/PickFxFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::aSerialize::aSerializeException;
using vorn::test::Concat;
using vorn::test::SizeField;
using vorn::test::StringField;
using PickPtr = std::shared_ptr<CItemPickAnimBase>;

// A box of 20 x 12 whose one frame, 4 x 4, stands at (2, 3).
const char* const kSpin = "[_General_]\nWidth=20\nHeight=12\nAutoStart=1\n"
                          "[spin]\nTexture=strip\nFrame=(Rect=0 0 4 4)(Disp=2 3)\n[_Play_]\nspin=(Fps=10)\n";

// A red 10 x 10 box at (20, 30), zoomed (2, 0.5), in the loaded room "Hall".
class CItemPickFadeZoomTest : public PickFxTest
{
protected:
    CItemPickFadeZoomTest()
    {
        // The all-green 4 x 4 image named by kSpin's Texture=strip, so the "animation" object in
        // the growth test can load its frame.
        Write("AdvAnims/strip.png", vorn::test::MakePng(4, 4, std::vector<uint32_t>(16, 0xFF00FF00u)));
        Write("AdvAnims/spin.anim", kSpin);
        // The room must be loaded before Make can hand it to Create.
        LoadHall();
        picture.reset(CVizObject::Create("rectangle"));
        picture->SetName("box");
        picture->SetPosition(aVector2(20, 30));
        picture->SetSize(aVector2(10, 10));
        // The middle of the 10 x 10 box, so the growth scales about the box's centre.
        picture->SetZoomCenter(aVector2(5, 5));
        picture->SetZoom(aVector2(2.0f, 0.5f));
        picture->SetColor(aColor(0xFFFF0000u));
    }

    PickPtr Make(const std::string& name) const
    {
        // Every animation made here uses layer 0, the fixture's item, the loaded room and the item
        // name "box".
        return CItemPickAnimBase::Create(name, picture.get(), 0, item, room, "box");
    }

    static const CItemPickFadeZoomBase& Fade(const PickPtr& pick)
    {
        // Casts to the shared base so that progress and start zoom can be read for both classes; a
        // reference dynamic_cast throws std::bad_cast if the pick is of any other type.
        return dynamic_cast<const CItemPickFadeZoomBase&>(*pick);
    }

    CVizObjectPtr picture;
    std::shared_ptr<CInventoryItem> item = std::make_shared<CInventoryItem>();
};

TEST_F(CItemPickFadeZoomTest, TheLayersAnimationsAreMadeByName)
{
    EXPECT_EQ(Make("None")->GetTypeName(), "None");
    ASSERT_NE(dynamic_cast<CItemPickFadeZoom*>(Make("FadeZoom").get()), nullptr);
    ASSERT_NE(dynamic_cast<CPickISPY*>(Make("PickISPY").get()), nullptr);
    EXPECT_EQ(Make("PickISPY")->GetTypeName(), "PickISPY");
    // Only the exact registered spellings make an animation; these names give none.
    for (const char* name : {"fadezoom", "PickISpy", "AlphaFade"})
        EXPECT_FALSE(Make(name)) << name;
    // Not yet started, an animation counts as finished.
    EXPECT_TRUE(CItemPickFadeZoom().IsFinished());
    EXPECT_TRUE(CPickISPY().IsFinished());
}

TEST_F(CItemPickFadeZoomTest, GrowsByOneAndAHalfOver125Seconds)
{
    struct Step
    {
        float dt;
        float progress;
        bool finished;
    };
    // Time adds up and progress is time over 1.25 s: 0.25 s gives 0.2, another 0.5 s (0.75 s)
    // gives 0.6, 1.0 s gives 0.8, and 1.25 s gives 1.0 and finished; a further second stays
    // clamped at 1.
    const std::vector<Step> steps = {
        {0.0f, 0.0f, false}, {0.25f, 0.2f, false}, {0.5f, 0.6f, false},
        {0.25f, 0.8f, false}, {0.25f, 1.0f, true}, {1.0f, 1.0f, true},
    };
    for (const char* name : {"FadeZoom", "PickISPY"})
    {
        SCOPED_TRACE(name);
        const PickPtr pick = Make(name);
        EXPECT_EQ(Fade(pick).GetStartZoom(), aVector2(2.0f, 0.5f));
        for (const Step& step : steps)
        {
            pick->Update(step.dt);
            EXPECT_NEAR(Fade(pick).GetProgress(), step.progress, 1e-5f);
            EXPECT_EQ(pick->IsFinished(), step.finished);
            const aVector2 zoom = pick->GetVizObject()->GetZoom();
            // Each axis grows from its start by 1.5 times the progress, e.g. progress 0.6 gives
            // (2.9, 1.4).
            EXPECT_NEAR(zoom.x, 2.0f + 1.5f * step.progress, 1e-5f);
            EXPECT_NEAR(zoom.y, 0.5f + 1.5f * step.progress, 1e-5f);
        }
        // Its own copy grew; the room's picture did not.
        EXPECT_EQ(picture->GetZoom(), aVector2(2.0f, 0.5f));
        // Nothing cuts it short.
        pick->Complete();
        // Complete never marks either class as completed.
        EXPECT_FALSE(pick->IsCompleted());
    }

    // An animation grows about the middle of its current frame.
    LoadRoom();
    aOptionsFile ini;
    ini.Parse("[spin]\nPosition=100 200\n");
    ini.SetSection("spin");
    const CVizObjectPtr spin(CVizObject::Create("animation"));
    // Position (100, 200) plus the frame's Disp (2, 3) puts the 4 x 4 frame at (102, 203), as the
    // assert confirms.
    spin->Load("spin", kRoom, ini);
    ASSERT_EQ(dynamic_cast<CVizObjAnimation&>(*spin).GetAnimPoint(), vorn::Rect(102, 203, 4, 4));
    const PickPtr spinning = CItemPickAnimBase::Create("FadeZoom", spin.get(), 0, nullptr, room, "spin");
    // The zoom centre is the frame's middle in the object's own coordinates: the Disp (2, 3) plus
    // half of 4 gives (4, 5), not the middle (10, 6) of the 20 x 12 box.
    EXPECT_EQ(spinning->GetVizObject()->GetZoomCenter(), aVector2(4.0f, 5.0f));
}

TEST_F(CItemPickFadeZoomTest, DrawsInTheRoomsFrameFadingWithTheRoomsAlpha)
{
    room->SetAlpha(0.5f);
    room->SetPosition(aVector2(100, 50));
    // The room's alpha, offset and zoom all act on the drawing, which lets the checks below trace
    // each of them.
    room->SetZoom(aVector2(2.0f, 2.0f));
    // The picture starts at zoom 1 here, so progress 0.4 gives zoom 1.6.
    picture->SetZoom(aVector2(1.0f, 1.0f));
    const PickPtr pick = Make("FadeZoom");
    pick->Update(0.5f); // progress 0.4, zoom 1.6 about the box's middle (5, 5)

    const auto drawn = Recorded([&] { pick->Render(); }, {HeadlessOp::DrawPrimitive});
    ASSERT_EQ(drawn.size(), 1u);
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const auto& vertex : drawn[0].colorVertices)
    {
        // The factor 0.6 is one minus the progress 0.4, applied on top of the room's alpha.
        EXPECT_EQ(vertex.color, 0x4CFF0000u); // 255 x 0.5 x 0.6 = 76.5, truncated
        minX = std::min(minX, vertex.x), maxX = std::max(maxX, vertex.x);
        minY = std::min(minY, vertex.y), maxY = std::max(maxY, vertex.y);
    }
    // The box at (20 - 3, 30 - 3) and 16 wide, doubled by the room and moved to it.
    EXPECT_NEAR(minX, 100.0f + 2.0f * 17.0f, 0.01f);
    EXPECT_NEAR(minY, 50.0f + 2.0f * 27.0f, 0.01f);
    EXPECT_NEAR(maxX - minX, 32.0f, 0.01f);
    EXPECT_NEAR(maxY - minY, 32.0f, 0.01f);

    pick->Update(1.0f);
    // At progress 1 the animation is fully faded, and Render draws nothing at all.
    EXPECT_TRUE(Recorded([&] { pick->Render(); }, {HeadlessOp::DrawPrimitive}).empty());
}

TEST_F(CItemPickFadeZoomTest, SavedFormsDifferOnlyInTheProgressAndStartZoom)
{
    const PickPtr fadeZoom = Make("FadeZoom");
    const PickPtr ispy = Make("PickISPY");
    fadeZoom->Update(0.5f);
    ispy->Update(0.5f);
    for (const PickPtr& pick : {fadeZoom, ispy})
    {
        SCOPED_TRACE(pick->GetTypeName());
        auto unit = Written([&](aSerializeUnit& out) { pick->Serialize(out, 0); });
        // Only "FadeZoom" writes fields of its own (progress, then both start-zoom axes as floats)
        // after the child; "PickISPY" writes none.
        const bool ownFields = pick == fadeZoom;
        EXPECT_EQ(unit->GetData(), ownFields ? Concat({FloatField(Fade(pick).GetProgress()), FloatField(2.0f),
                                                       FloatField(0.5f)})
                                             : std::vector<uint8_t>{});
        const aSerializeUnit* const base = unit->OpenChild("", 0);
        ASSERT_NE(base, nullptr);
        // The common part: version, then the picture, layer, item, room and name.
        aSerializeUnit common(aSerializeUnit::ModeWrite);
        // The qualified call runs only the base part, without the override, which gives the bytes
        // the unnamed child must hold after its version byte 0.
        pick->CItemPickAnimBase::Serialize(common, 0);
        EXPECT_EQ(base->GetData(), Concat({{0}, common.GetData()}));
        common.Abort();

        PickPtr held = pick;
        auto tree = Written([&](aSerializeUnit& out) { vorn::aSerialize::SerializeFactoryObject(out, held); });
        PickPtr loaded;
        vorn::aSerialize::SerializeFactoryObject(*tree, loaded);
        EXPECT_NO_THROW(tree->Finish());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetTypeName(), pick->GetTypeName());
        EXPECT_EQ(loaded->GetRoom(), room);
        EXPECT_EQ(loaded->GetItemName(), "box");
        ASSERT_TRUE(loaded->GetVizObject());
        // The zoom is not saved by either class's own fields, yet it matches, so it comes back
        // with the picture in the common part.
        EXPECT_EQ(loaded->GetVizObject()->GetZoom(), pick->GetVizObject()->GetZoom());
        // "FadeZoom" goes on where it was; a restored "PickISPY" ends at the next update.
        EXPECT_EQ(Fade(loaded).GetProgress(), ownFields ? Fade(pick).GetProgress() : 1.0f);
        // With no saved progress, a restored "PickISPY" sits at 1 and is finished at once.
        EXPECT_EQ(loaded->IsFinished(), !ownFields);
        if (ownFields)
        {
            EXPECT_EQ(Fade(loaded).GetStartZoom(), aVector2(2.0f, 0.5f));
        }
    }
}

TEST_F(CItemPickFadeZoomTest, BadSavedValuesAreAnArchiveErrorAndChangeNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        float progress, zoomX, zoomY;
    };
    const std::vector<Case> cases = {
        {"NaN progress", nan, 1.0f, 1.0f},   {"progress below 0", -0.5f, 1.0f, 1.0f},
        {"progress above 1", 2.0f, 1.0f, 1.0f}, {"infinite progress", -inf, 1.0f, 1.0f},
        {"NaN zoom", 0.5f, nan, 1.0f},       {"infinite zoom", 0.5f, 1.0f, inf},
    };
    CVizObjectPtr other(CVizObject::Create("rectangle"));
    other->SetName("other");
    // A source with a different picture, layer, item and name, so a read that did go through would
    // visibly change every checked field.
    const PickPtr source = CItemPickAnimBase::Create("FadeZoom", other.get(), 1, nullptr, room, "other");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Another animation's common part, then the bad values.
        auto unit = Written(
            [&](aSerializeUnit& out)
            {
                // Mirrors the saved layout: the common part in an unnamed child, followed by the
                // three floats.
                SerializeInUnnamedChild(out, [&](aSerializeUnit& child) { source->CItemPickAnimBase::Serialize(child, 0); });
                for (float value : {c.progress, c.zoomX, c.zoomY})
                    vorn::aSerialize::SerializeFloat(out, value);
            });
        const PickPtr held = Make("FadeZoom");
        // Half a second gives progress 0.4 (0.5 / 1.25) as the state that the failed read must
        // leave alone.
        held->Update(0.5f);
        const CVizObjectPtr heldPicture = held->GetVizObject();
        // The read is refused as a whole: the checks below find the old picture, layer, item,
        // name, progress and start zoom.
        EXPECT_THROW(held->Serialize(*unit, 0), aSerializeException);
        unit->Abort();
        EXPECT_EQ(held->GetVizObject(), heldPicture);
        EXPECT_EQ(heldPicture->GetName(), "box");
        EXPECT_EQ(held->GetLayer(), 0);
        EXPECT_EQ(held->GetItem(), item);
        EXPECT_EQ(held->GetItemName(), "box");
        EXPECT_NEAR(Fade(held).GetProgress(), 0.4f, 1e-6f);
        EXPECT_EQ(Fade(held).GetStartZoom(), aVector2(2.0f, 0.5f));
    }
    // The log line names the item from the saved common part, "other", not the animation's current
    // "box".
    EXPECT_TRUE(log.Contains("qe::CItemPickFadeZoom::Serialize(). Saved pick animation of item \"other\" has bad values."));
}

} // namespace
} // namespace qe::test
