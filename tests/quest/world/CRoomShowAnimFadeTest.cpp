/*
 * Tests for the alpha fade that shows or hides a room, made by the name "AlphaFade". StartShow and
 * StartHide take the room, plus a second room that marks the fade as a close-up. Update then moves
 * the progress, and the effect's phase follows it. Render draws the room, and over a full room
 * also a black veil. Serialize writes or reads the phase, the room's name, the close-up flag, the
 * start alpha and the progress, and refuses bad values without changing the effect.
 */
#include "quest/world/CRoomShowAnimFade.h"

#include "engine/core/serialize/SerializeFactoryObject.h"
#include "tests/quest/objects/PickFxFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::aSerialize::aSerializeException;
using vorn::test::Concat;
using vorn::test::StringField;
using Effect = CRoomShowAnimFade;

class CRoomShowAnimFadeTest : public PickFxTest
{
protected:
    // Each test works on the fixture's loaded room, whose name the saved form carries as "Hall".
    CRoomShowAnimFadeTest() { LoadHall(); }

    // A close-up needs some room behind it; which one does not matter.
    std::shared_ptr<CRoomBase> behind = std::make_shared<CRoomBase>();
};

TEST_F(CRoomShowAnimFadeTest, IsMadeByItsName)
{
    // The factory holds both "AlphaFade" and "None" as kinds of the show-effect base.
    std::unique_ptr<CRoomShowAnimBase> fade(vorn::Templates::aObjFactory<CRoomShowAnimBase>::Create("AlphaFade"));
    ASSERT_NE(dynamic_cast<Effect*>(fade.get()), nullptr);
    EXPECT_EQ(fade->GetTypeName(), "AlphaFade");
    EXPECT_FALSE(fade->IsFinished()); // idle until started
    std::unique_ptr<CRoomShowAnimBase> none(vorn::Templates::aObjFactory<CRoomShowAnimBase>::Create("None"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetTypeName(), "None");
    // The name lookup is case sensitive, so a lowercase name makes nothing.
    EXPECT_EQ(vorn::Templates::aObjFactory<CRoomShowAnimBase>::Create("alphafade"), nullptr);
}

TEST_F(CRoomShowAnimFadeTest, FadesInAndOutInAThirdOfASecond)
{
    struct Step
    {
        float progress;
        bool finished;
    };
    struct Case
    {
        bool show;
        bool closeup;
        std::vector<Step> steps; // after the start, then after each update of 0.1 s
    };
    // Progress moves 3 per second, so each 0.1 s update adds 0.3. It is clamped at 1 for a show
    // (0.9 → 1.0 on the fourth update) and at 0 for a hide, and it stays there on later updates.
    const std::vector<Case> cases = {
        {true, false, {{0.0f, false}, {0.3f, false}, {0.6f, false}, {0.9f, false}, {1.0f, true}, {1.0f, true}}},
        {true, true, {{0.0f, false}, {0.3f, false}, {0.6f, false}, {0.9f, false}, {1.0f, true}, {1.0f, true}}},
        {false, false, {{1.0f, false}, {0.7f, false}, {0.4f, false}, {0.1f, false}, {0.0f, true}, {0.0f, true}}},
        {false, true, {{1.0f, false}, {0.7f, false}, {0.4f, false}, {0.1f, false}, {0.0f, true}, {0.0f, true}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.show ? "show" : "hide") + (c.closeup ? " close-up" : " room"));
        room->SetAlpha(0.8f);
        {
            Effect fade;
            // Passing the room behind makes this fade a close-up. A null second room makes it a
            // full-room fade.
            const auto& other = c.closeup ? behind : nullptr;
            if (c.show)
                fade.StartShow(room, other);
            else
                fade.StartHide(room, other);
            // The start alpha is the room's alpha when the fade starts (0.8), not a value for the
            // fade's end.
            EXPECT_EQ(fade.GetStartAlpha(), 0.8f);
            EXPECT_EQ(fade.IsCloseup(), c.closeup);
            for (size_t i = 0; i < c.steps.size(); ++i)
            {
                if (i > 0)
                    fade.Update(0.1f);
                EXPECT_NEAR(fade.GetProgress(), c.steps[i].progress, 1e-5f) << i;
                EXPECT_EQ(fade.IsFinished(), c.steps[i].finished) << i;
                // The phase is 1 while showing, 2 while hiding and 3 once finished.
                EXPECT_EQ(fade.GetPhase(), c.steps[i].finished ? 3 : c.show ? 1 : 2) << i;
                // A close-up fades through its own alpha; a full room keeps it.
                EXPECT_NEAR(room->GetAlpha(), c.closeup ? 0.8f * c.steps[i].progress : 0.8f, 1e-5f) << i;
            }
            // The alpha is changed just before the effect is destroyed, so the check after the
            // block shows that release puts back the start alpha (0.8) whatever the room's alpha
            // had become.
            room->SetAlpha(0.25f);
        }
        // Released, the effect gives the room its alpha from the start.
        EXPECT_EQ(room->GetAlpha(), 0.8f);
    }
}

TEST_F(CRoomShowAnimFadeTest, DrawsTheRoomThenAVeilOverAFullRoomOnly)
{
    Effect idle;
    // An effect that was never started has no room, so it draws nothing at all.
    EXPECT_TRUE(DrawnColors([&] { idle.Render(); }).empty()); // no room: nothing

    Effect full;
    full.StartShow(room, nullptr);
    // At progress 0 the veil is fully opaque black (alpha 0xFF), drawn after the room's own mark.
    EXPECT_EQ(DrawnColors([&] { full.Render(); }), (std::vector<uint32_t>{PaintRoom::kMark, 0xFF000000u}));
    full.Update(0.1f); // progress 0.3: alpha 178.5, truncated
    const auto drawn = Recorded([&] { full.Render(); }, {HeadlessOp::DrawPrimitive});
    ASSERT_EQ(drawn.size(), 2u);
    float maxX = 0, maxY = 0;
    for (const auto& vertex : drawn[1].colorVertices)
    {
        // The veil's alpha is 255 × (1 − progress). At progress 0.3 that is 178.5, which is
        // truncated to 178 (0xB2).
        EXPECT_EQ(vertex.color, 0xB2000000u);
        maxX = std::max(maxX, vertex.x), maxY = std::max(maxY, vertex.y);
    }
    // Over the room's whole scene.
    EXPECT_EQ(room->GetSceneRect(), vorn::Rect(0, 0, 1024, 768));
    EXPECT_NEAR(maxX, 1024.0f, 1.0f);
    EXPECT_NEAR(maxY, 768.0f, 1.0f);
    // A large update clamps the progress at 1, so the veil is still drawn but fully transparent.
    full.Update(1.0f);
    EXPECT_EQ(DrawnColors([&] { full.Render(); }), (std::vector<uint32_t>{PaintRoom::kMark, 0x00000000u}));

    Effect closeup;
    closeup.StartHide(room, behind);
    // A close-up fades through the room's own alpha, so no veil is drawn over it.
    EXPECT_EQ(DrawnColors([&] { closeup.Render(); }), (std::vector<uint32_t>{PaintRoom::kMark}));
}

TEST_F(CRoomShowAnimFadeTest, SavedFormIsPhaseRoomFlagStartAlphaAndProgress)
{
    room->SetAlpha(0.5f);
    auto saved = std::make_shared<Effect>();
    saved->StartHide(room, behind);
    saved->Update(0.1f);
    const float progress = saved->GetProgress();
    // A hide started at progress 1 and updated once is at 0.7, so that value is saved as the
    // progress.
    auto unit = Written([&](aSerializeUnit& out) { saved->Serialize(out, 0); });
    EXPECT_EQ(unit->GetData(), Concat({IntField(2), StringField("Hall"), {0x01}, FloatField(0.5f),
                                       FloatField(progress)}));

    // Restored by name: the same values on the same room, not started again.
    std::shared_ptr<CRoomShowAnimBase> held = saved;
    auto tree = Written([&](aSerializeUnit& out) { vorn::aSerialize::SerializeFactoryObject(out, held); });
    std::shared_ptr<CRoomShowAnimBase> loaded;
    vorn::aSerialize::SerializeFactoryObject(*tree, loaded);
    // Finish raises nothing here, which shows that the factory read took every byte and child the
    // write made.
    EXPECT_NO_THROW(tree->Finish());
    const auto* const fade = dynamic_cast<const Effect*>(loaded.get());
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->GetPhase(), 2);
    EXPECT_EQ(fade->GetRoom(), room);
    EXPECT_TRUE(fade->IsCloseup());
    EXPECT_EQ(fade->GetStartAlpha(), 0.5f);
    EXPECT_EQ(fade->GetProgress(), progress);

    // A fresh effect saves its idle state and no room.
    Effect idle;
    EXPECT_EQ(Written([&](aSerializeUnit& out) { idle.Serialize(out, 0); })->GetData(),
              Concat({IntField(0), StringField(""), {0x00}, FloatField(1.0f), FloatField(0.0f)}));
}

TEST_F(CRoomShowAnimFadeTest, BadSavedValuesAreAnArchiveErrorAndChangeNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        int32_t phase;
        const char* room;
        float startAlpha;
        float progress;
    };
    // Each case breaks one rule of the saved form: a phase outside 0 to 3, a start alpha that is
    // not finite, or a progress that is not finite or lies outside 0 to 1.
    const std::vector<Case> cases = {
        {"phase -1", -1, "Hall", 1.0f, 0.5f},   {"phase 4", 4, "Hall", 1.0f, 0.5f},
        {"NaN alpha", 1, "Hall", nan, 0.5f},    {"infinite alpha", 1, "Hall", -inf, 0.5f},
        {"NaN progress", 2, "Hall", 1.0f, nan}, {"progress below 0", 2, "Hall", 1.0f, -0.01f},
        {"progress above 1", 1, "Hall", 1.0f, 1.5f}, {"infinite progress", 2, "Hall", 1.0f, inf},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        room->SetAlpha(0.75f);
        Effect held;
        held.StartShow(room, behind);
        // Before the read, the effect is a close-up show at progress 0.3 with start alpha 0.75.
        // The checks below expect exactly these values afterwards.
        held.Update(0.1f);
        auto unit = Written(
            [&](aSerializeUnit& out)
            {
                const std::vector<uint8_t> bytes =
                    Concat({IntField(c.phase), StringField(c.room), {0x01}, FloatField(c.startAlpha),
                            FloatField(c.progress)});
                // SerializeBytes takes a non-const pointer even when it writes, hence the cast.
                out.SerializeBytes(const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
            });
        EXPECT_THROW(held.Serialize(*unit, 0), aSerializeException);
        // The read stopped partway through the bytes, so the unit is aborted rather than finished.
        unit->Abort();
        EXPECT_EQ(held.GetPhase(), 1);
        EXPECT_EQ(held.GetRoom(), room);
        EXPECT_NEAR(held.GetProgress(), 0.3f, 1e-6f);
        EXPECT_EQ(held.GetStartAlpha(), 0.75f);
    }
    // The log lines pile up over the loop, and the phase-4 case's line is among them.
    EXPECT_TRUE(log.Contains("qe::CRoomShowAnimFade::Serialize(). Saved effect has bad values, phase 4"));

    // A room the data has no folder for (an update took it away) is no error:
    // the effect goes on without it.
    Effect held;
    auto unit = Written(
        [&](aSerializeUnit& out)
        {
            const std::vector<uint8_t> bytes =
                Concat({IntField(2), StringField("Cellar"), {0x01}, FloatField(1.0f), FloatField(0.5f)});
            out.SerializeBytes(const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        });
    // A room name the data does not hold is not an archive error. The other values are still read,
    // and the room is set to null.
    EXPECT_NO_THROW(held.Serialize(*unit, 0));
    EXPECT_EQ(held.GetRoom(), nullptr);
    EXPECT_EQ(held.GetPhase(), 2);
    EXPECT_TRUE(log.Contains("The saved room \"Cellar\" is no longer in the game data"));
}

} // namespace
} // namespace qe::test
