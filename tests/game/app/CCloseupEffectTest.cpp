/*
 * Tests for the close-up show effect: where a room opens, how it grows from the mouse to that
 * place and shrinks back, and how it is cloned, saved and read back. Each fixture test sets the
 * mouse with Mouse before StartShow, because the opening centre is taken from it. The effect then
 * drives the shared room's position, zoom and alpha on every Update, and ExpectAt reads them back.
 * A read that is refused must leave the effect as it was.
 */
#include "game/app/CCloseupEffect.h"

#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "game/app/CGameRoom.h"
#include "tests/game/app/GameRoomFixture.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using qe::test::FloatField;
using qe::test::IntField;
using vorn::aVector2;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;
using vorn::test::Concat;
using vorn::test::StringField;
using Effect = CCloseupEffect;
using vorn::platform::gfx::HeadlessOp;

// A centre that is not a number, which a saved effect must not be read with.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The room's top-left position is compared within 1e-3 and the zoom within 1e-5, and both zoom
// axes must equal the one expected zoom.
void ExpectAt(const qe::CRoomBase& room, const aVector2& position, const float zoom, const float alpha,
              const std::string& what)
{
    EXPECT_NEAR(room.GetPosition().x, position.x, 1e-3f) << what;
    EXPECT_NEAR(room.GetPosition().y, position.y, 1e-3f) << what;
    EXPECT_NEAR(room.GetZoom().x, zoom, 1e-5f) << what;
    EXPECT_NEAR(room.GetZoom().y, zoom, 1e-5f) << what;
    EXPECT_NEAR(room.GetAlpha(), alpha, 1e-5f) << what;
}

// The last argument, 112, is the left x of a 4:3 room, so 800 x 600 centres at 112 + 400 = 512 and
// 68 + 300 = 368. A 3:4 room follows the mouse's x but stays 68 from each edge: 600 wide near x =
// 10 gives 68 + 300 = 368. On a 700-wide screen, 700 - 68 - 300 = 332 is used. Any other shape, or
// a zero height, centres on the mouse.
TEST(CloseupPlace, FourToThreeAndThreeToFourHaveTheirPlacesOthersOpenAtTheMouse)
{
    const aVector2 showPos(100, 50);
    struct Case
    {
        const char* name;
        float w, h;
        aVector2 mouse;
        float screenWidth;
        // Null means no show position. A given one is the room's top-left, so 800 x 600 at (100,
        // 50) centres at (500, 350).
        const aVector2* showPos;
        aVector2 centre;
    };
    const std::vector<Case> cases = {
        {"4:3 at its own x, 68 from the top", 800, 600, {500, 400}, 1024, nullptr, {112 + 400, 68 + 300}},
        {"4:3 whatever the mouse", 800, 600, {5, 700}, 1024, nullptr, {112 + 400, 68 + 300}},
        {"4:3 full screen", 1024, 768, {5, 700}, 1024, nullptr, {112 + 512, 68 + 384}},
        {"3:4 near the left", 600, 800, {10, 300}, 1024, nullptr, {68 + 300, 68 + 400}},
        {"3:4 under the mouse", 450, 600, {500, 300}, 1024, nullptr, {500, 68 + 300}},
        {"3:4 near the right", 600, 800, {1000, 300}, 1024, nullptr, {1024 - 68 - 300, 68 + 400}},
        {"3:4 on a narrow screen: the right side wins",
         600,
         800,
         {10, 300},
         700,
         nullptr,
         {700 - 68 - 300, 468}},
        {"other proportions", 801, 600, {500, 400}, 1024, nullptr, {500, 400}},
        {"square", 400, 400, {20, 30}, 1024, nullptr, {20, 30}},
        {"no height", 400, 0, {20, 30}, 1024, nullptr, {20, 30}},
        {"a show position", 800, 600, {500, 400}, 1024, &showPos, {100 + 400, 50 + 300}},
    };
    for (const Case& c : cases)
    {
        const aVector2 centre = Effect::TargetCentre(c.w, c.h, c.mouse, c.screenWidth, c.showPos, 112);
        EXPECT_EQ(centre.x, c.centre.x) << c.name;
        EXPECT_EQ(centre.y, c.centre.y) << c.name;
    }
}

class CCloseupEffectTest : public GameRoomTest
{
protected:
    CCloseupEffectTest() { Load(); }

    std::shared_ptr<qe::CRoomBase> behind = std::make_shared<qe::CRoomBase>();
};

// The factory name and Clone must both give a CCloseupEffect that carries the state, the time and
// the centres of the one it copies.
TEST_F(CCloseupEffectTest, IsMadeByNameAndClonedWithItsTracks)
{
    using Factory = vorn::Templates::aObjFactory<qe::CRoomShowAnimBase>;
    std::unique_ptr<qe::CRoomShowAnimBase> made(Factory::Create("CloseupEffect"));
    ASSERT_NE(dynamic_cast<Effect*>(made.get()), nullptr);
    Mouse(500, 400);
    made->StartShow(room, behind);
    made->Update(0.1f);
    std::unique_ptr<qe::CRoomShowAnimBase> copy(Factory::Clone(made.get()));
    auto* const clone = dynamic_cast<Effect*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetState(), Effect::STATE_Opening);
    EXPECT_EQ(clone->GetTime(), dynamic_cast<Effect&>(*made).GetTime());
    // 368 is 68 + 300, the 4:3 place of the fixture's 800 x 600 room.
    EXPECT_EQ(clone->GetFullCentre().y, 368.0f);
    clone->Update(1.0f);
    // One second is longer than the whole opening, so the clone ends at the full place, top-left
    // (112, 68).
    ExpectAt(*room, {112, 68}, 1, 1, "the clone opens the room");
}

TEST_F(CCloseupEffectTest, OpensFromATenthAtTheMouseToItsPlaceIn027Seconds)
{
    Mouse(500, 400);
    Effect effect;
    effect.StartShow(room, behind);
    EXPECT_EQ(effect.GetState(), Effect::STATE_Opening);
    EXPECT_FALSE(effect.IsFinished());
    // Progress starts at a tenth, and alpha follows p * p * (3 - 2p), which gives 0.028 at 0.1.
    // The centre has moved a tenth of the way from (500, 400) to (512, 368), which is +1.2 and
    // -3.2, and half the scaled size, 40 by 30, is taken off.
    EXPECT_NEAR(effect.GetProgress(), 0.1f, 1e-6f);
    // A tenth of 800 x 600, a tenth of the way from the mouse, nearly transparent.
    ExpectAt(*room, {500 + 1.2f - 40, 400 - 3.2f - 30}, 0.1f, 0.1f * 0.1f * (3 - 2 * 0.1f), "first frame");
    // The mouse at opening is kept by the game as the close-up's origin.
    EXPECT_EQ(Game().GetCloseupOrigin().x, 500.0f);
    EXPECT_EQ(Game().GetCloseupOrigin().y, 400.0f);

    // Half-way in time, the centre half-way along the line.
    effect.Update(0.12f);
    const float p = 0.5f;
    const aVector2 centre(500 + (512 - 500) * p, 400 + (368 - 400) * p);
    ExpectAt(*room, {centre.x - 400 * p, centre.y - 300 * p}, p, 0.5f, "half-way");
    EXPECT_FALSE(effect.IsFinished());

    // 0.12 + 0.15 = 0.27 s brings progress to exactly 1.
    effect.Update(0.15f);
    EXPECT_EQ(effect.GetState(), Effect::STATE_Opened);
    EXPECT_TRUE(effect.IsFinished());
    ExpectAt(*room, {112, 68}, 1, 1, "opened");
    effect.Update(1.0f);
    ExpectAt(*room, {112, 68}, 1, 1, "opened stays");
}

TEST_F(CCloseupEffectTest, ClosesBackToWhereItOpenedAndGivesTheRoomBackInTheLastUpdate)
{
    Mouse(500, 400);
    Effect effect;
    effect.StartShow(room, behind);
    effect.Update(1.0f);
    Mouse(10, 10); // where the mouse is at closing does not matter
    effect.StartHide(room, behind);
    EXPECT_EQ(effect.GetState(), Effect::STATE_Closing);
    // Closing goes back to the centre taken from the mouse at opening, not to where the mouse is
    // now.
    EXPECT_EQ(effect.GetSmallCentre().x, 500.0f);
    EXPECT_EQ(effect.GetFullCentre().y, 368.0f);
    ExpectAt(*room, {112, 68}, 1, 1, "closing starts at full size");

    effect.Update(0.15f);
    // In 0.15 s progress drops from 1 to 0.5. The centre is then half-way, at (506, 384), and half
    // of the halved 800 x 600 is subtracted.
    ExpectAt(*room, {506 - 200, 384 - 150}, 0.5f, 0.5f, "half-way");
    // Progress is now about 0.17, still above the tenth that ends the close.
    effect.Update(0.1f);
    EXPECT_FALSE(effect.IsFinished());
    // The update that reaches a tenth closes the effect and puts the room back:
    // the chapter lets go of a finished effect without updating it again.
    effect.Update(0.1f);
    EXPECT_EQ(effect.GetState(), Effect::STATE_Closed);
    EXPECT_TRUE(effect.IsFinished());
    ExpectAt(*room, {112, 68}, 1, 1, "closed");
    // After closing, the room is entered again, and the finished effect must draw neither shapes
    // nor sprites.
    room->OnEntry();
    EXPECT_TRUE(
        Recorded([&] { effect.Render(); }, {HeadlessOp::DrawPrimitive, HeadlessOp::SpriteDraw}).empty());
}

// A plain CRoomBase has no proportion rule here, so its full centre is the mouse itself and
// closing shrinks it in place.
TEST_F(CCloseupEffectTest, ARoomOfAnotherClassOpensAtTheMouseAndClosesInPlace)
{
    auto other = std::make_shared<qe::CRoomBase>();
    Mouse(300, 200);
    Effect effect;
    effect.StartShow(other, behind);
    EXPECT_EQ(effect.GetFullCentre().x, 300.0f);
    EXPECT_EQ(effect.GetFullCentre().y, 200.0f);
    effect.Update(1.0f);
    EXPECT_TRUE(effect.IsFinished());
    effect.StartHide(other, behind);
    EXPECT_EQ(effect.GetSmallCentre().x, effect.GetFullCentre().x);
    effect.Update(1.0f);
    EXPECT_TRUE(effect.IsFinished());
    // And without any room nothing breaks.
    Effect empty;
    // Null rooms must not crash, and the effect still counts as finished.
    empty.StartShow(nullptr, nullptr);
    empty.Update(1.0f);
    empty.Render();
    EXPECT_TRUE(empty.IsFinished());
}

class CCloseupEffectSaveTest : public CCloseupEffectTest
{
protected:
    // The unit is written, finished and rewound, so that Serialize on the same unit then reads
    // what was written.
    static std::unique_ptr<aSerializeUnit> Saved(Effect& effect)
    {
        auto unit = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
        effect.Serialize(*unit, 0);
        unit->Finish();
        unit->Rewind();
        return unit;
    }
    // The bytes are fed to a written unit as raw data, which lets a test hand-build a saved effect
    // with any values.
    static std::unique_ptr<aSerializeUnit> Bytes(const std::vector<uint8_t>& data)
    {
        auto unit = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
        std::vector<uint8_t> copy = data;
        unit->SerializeBytes(copy.data(), static_cast<int32_t>(copy.size()));
        unit->Finish();
        unit->Rewind();
        return unit;
    }
};

TEST_F(CCloseupEffectSaveTest, ASaveWhileItOpensRestoresItOpened)
{
    Mouse(500, 400);
    Effect effect;
    effect.StartShow(room, behind);
    effect.Update(0.05f);
    const auto unit = Saved(effect);
    // A save holds the state (1 while opening), the room's name, the small centre and the full
    // centre.
    EXPECT_EQ(unit->GetData(), Concat({IntField(1), StringField("Hall"), FloatField(500), FloatField(400),
                                       FloatField(512), FloatField(368)}));

    Effect restored;
    restored.Serialize(*unit, 0);
    unit->Finish();
    EXPECT_EQ(restored.GetState(), Effect::STATE_Opening);
    EXPECT_EQ(restored.GetRoom(), room);
    // A restored opening effect jumps to opened on the next update, even with zero time.
    restored.Update(0.0f);
    EXPECT_EQ(restored.GetState(), Effect::STATE_Opened);
    ExpectAt(*room, {112, 68}, 1, 1, "restored open");
    // A save while it closes ends closed at the next update.
    restored.StartHide(room, behind);
    const auto closing = Saved(restored);
    Effect reread;
    reread.Serialize(*closing, 0);
    reread.Update(0.0f);
    EXPECT_EQ(reread.GetState(), Effect::STATE_Closed);
    ExpectAt(*room, {112, 68}, 1, 1, "restored closed");
}

TEST_F(CCloseupEffectSaveTest, StatesThatNeverEndAndCentresThatAreNoNumbersAreRefused)
{
    struct Case
    {
        int32_t state;
        float x;
    };
    // States 0, 5 and -1 are refused whatever the centre, and states 3 and 4 are refused when a
    // centre is NaN or infinite.
    for (const Case& c : {Case{0, 1}, Case{5, 1}, Case{-1, 1}, Case{3, kNaN},
                          Case{4, std::numeric_limits<float>::infinity()}})
    {
        Mouse(500, 400);
        Effect effect;
        effect.StartShow(room, behind);
        const auto unit = Bytes(Concat({IntField(c.state), StringField("Hall"), FloatField(c.x),
                                        FloatField(1), FloatField(2), FloatField(3)}));
        try
        {
            effect.Serialize(*unit, 0);
            ADD_FAILURE() << c.state << " was read";
        }
        catch (const aSerializeException& error)
        {
            EXPECT_EQ(error.GetCode(), aSerializeException::BadSize) << c.state;
        }
        // A refused read leaves the running effect opening, with the centre it took from the
        // mouse.
        EXPECT_EQ(effect.GetState(), Effect::STATE_Opening) << c.state;
        EXPECT_EQ(effect.GetSmallCentre().x, 500.0f) << c.state;
    }
    // Only state 5's refusal is looked for in the log.
    EXPECT_TRUE(Logged("CCloseupEffect::Serialize(). Saved effect has bad values, state 5"));
}

} // namespace
} // namespace game::test
