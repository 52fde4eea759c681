#include "game/app/CItemHint.h"

#include "engine/graphics/DrawMode.h"
#include "tests/game/app/ItemEffectsFixture.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using vorn::aSerialize::aSerializeUnit;
using vorn::platform::gfx::HeadlessOp;

// The box: 100 x 100 at 300, 400 (centre 350, 450); the fly-in starts 400 pixels above it.
const char* const kItemHintObjects = "[box]\nClass=sprite\nPosition=300 400\n"
                             "[door]\nClass=rectangle\nPosition=0 0\nSize=10 10\n";
const char* const kHint = "[Effect_Hint]\nShowTime=2\nMinPoints=6\nMinRadius=20\nMaxRadius=60\n"
                          "AddPointOverMinRad=0.1\nFlySpeed=100\nFlyIncInSec=50\n";

class CItemHintTest : public ItemEffectsTest
{
protected:
    CItemHintTest()
    {
        WriteOpaquePicture("box", 100, 100);
        for (const char* name : {"hint", "hint_ray0", "hint_ray1"})
            AddSystem(name, kSteady);
        for (const char* name : {"hint_start", "hint_end"})
            AddGroup(name, "[a]\nfps=20\nemitter_life=-1 -1\nemit_per_sec=10 10\n");
        Items(kItemHintObjects);
    }
    ~CItemHintTest() override { CItemHint::SetRoomPositionSource(nullptr); }

    void Hint(const std::string& settingsText, const std::string& start = "350 50")
    {
        Settings(settingsText + "[GamePanel]\nRP_PsysPos=" + start + "\n");
        ASSERT_TRUE(Effects("box").Play("Hint", ""));
    }
    CItemHint* Running(const std::string& item = "box")
    {
        qe::CItemEffectManager& effects = Effects(item);
        const auto it = effects.FindEffect("Hint");
        return it == effects.GetEffects().end() ? nullptr : dynamic_cast<CItemHint*>(it->get());
    }
    // Seconds of the item's update, in steps of dt.
    void Run(float seconds, float dt = 0.1f)
    {
        for (float t = 0.0f; t < seconds - dt / 2; t += dt)
            Item("box").Update(dt);
    }
    static float Distance(const aVector2& a, const aVector2& b) { return (a - b).Length(); }

    // The blend changes and sprite draws of one drawing of the room's items.
    std::vector<std::string> Draws()
    {
        std::vector<std::string> out;
        for (const auto& call :
             Recorded([&] { items.Render(1.0f); }, {HeadlessOp::SetRenderState, HeadlessOp::SpriteDraw}))
        {
            if (call.op == HeadlessOp::SpriteDraw)
            {
                char text[64];
                std::snprintf(text, sizeof text, "draw %g %g alpha %02x", call.sprite.x, call.sprite.y,
                              call.sprite.color >> 24);
                out.push_back(text);
            }
            else if (call.text.find("DestBlend") != std::string::npos)
                out.push_back(call.text);
        }
        return out;
    }
};

TEST_F(CItemHintTest, ParticlesFlyInFasterAndFasterThenCircleTheItem)
{
    Hint(kHint);
    CItemHint* const hint = Running();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->GetPhase(), CItemHint::PHASE_FlyIn);
    EXPECT_EQ(hint->GetItemCentre(), aVector2(350, 450));
    EXPECT_EQ(hint->GetRingSize(), 9u); // int((50 - 20) x 0.1 + 6 + 0.5)
    EXPECT_FALSE(hint->GetRay(0)->IsRunning());

    // 100 pixels a second, 50 more each second; the last step lands on the centre.
    struct Step
    {
        float y;
        int32_t phase;
    };
    const Step steps[] = {
        {150, CItemHint::PHASE_FlyIn}, {300, CItemHint::PHASE_FlyIn}, {450, CItemHint::PHASE_Circling}};
    for (const Step& step : steps)
    {
        Item("box").Update(1.0f);
        EXPECT_EQ(hint->GetFlyingPosition(), aVector2(350, step.y));
        EXPECT_EQ(hint->GetPhase(), step.phase);
        EXPECT_EQ(hint->GetRay(0)->GetEmitterPosition(), aVector2(350, step.y));
        EXPECT_EQ(hint->GetRay(1)->GetEmitterPosition(), aVector2(350, step.y));
    }
    EXPECT_EQ(hint->GetStartGroup()->GetSystem(0)->GetEmitterPosition(), aVector2(350, 50));
    // At the centre the rays stop emitting and the end group bursts there.
    EXPECT_FALSE(hint->GetRay(0)->IsEmitting());
    EXPECT_TRUE(hint->GetEndGroup()->GetSystem(0)->IsRunning());
    EXPECT_EQ(hint->GetEndGroup()->GetSystem(0)->GetEmitterPosition(), aVector2(350, 450));
    EXPECT_EQ(hint->GetTime(), 0.0f);
    EXPECT_FALSE(hint->GetRingSystem(0)->IsRunning());

    // The ring starts in the first frame of the circling, on a circle of the item's radius.
    Item("box").Update(0.5f);
    EXPECT_EQ(hint->GetTime(), 0.5f);
    for (size_t i = 0; i < hint->GetRingSize(); ++i)
    {
        EXPECT_TRUE(hint->GetRingSystem(i)->IsRunning());
        EXPECT_NEAR(Distance(hint->GetRingSystem(i)->GetEmitterPosition(), aVector2(350, 450)), 50.0f, 1e-3f);
    }
    // Points 40 degrees apart, the first one half a radian round.
    const aVector2 first = hint->GetRingSystem(0)->GetEmitterPosition();
    EXPECT_NEAR(first.x, 350 + 50 * std::cos(0.5f), 1e-3f);
    EXPECT_NEAR(first.y, 450 + 50 * std::sin(0.5f), 1e-3f);
    const aVector2 second = hint->GetRingSystem(1)->GetEmitterPosition();
    EXPECT_NEAR(second.x, 350 + 50 * std::cos(0.5f + 6.2831855f / 9), 1e-3f);

    // In the last 15 % of the time the ring closes into the centre.
    Item("box").Update(1.4f); // s = 0.95: a third of the radius left
    EXPECT_NEAR(Distance(hint->GetRingSystem(0)->GetEmitterPosition(), aVector2(350, 450)), 50.0f / 3, 1e-2f);
    EXPECT_EQ(hint->GetPhase(), CItemHint::PHASE_Circling);
    Item("box").Update(0.2f);
    EXPECT_EQ(Running(), nullptr); // done: the item's effect manager dropped it
}

TEST_F(CItemHintTest, AFlyInFromTheCentreArrivesAtOnce)
{
    Hint(kHint, "350 450");
    CItemHint* const hint = Running();
    Item("box").Update(0.1f);
    EXPECT_EQ(hint->GetPhase(), CItemHint::PHASE_Circling);
    EXPECT_EQ(hint->GetFlyingPosition(), aVector2(350, 450));
    Item("box").Update(0.1f);
    EXPECT_EQ(hint->GetTime(), 0.1f);
    EXPECT_TRUE(hint->GetRingSystem(0)->IsRunning());
}

// Speeds that would never bring the particles to the item (none, backwards, or
// slowing to a stop) fly at the default's speed: the hint is always seen.
TEST_F(CItemHintTest, AFlyInArrivesWhateverItsSpeedSettings)
{
    for (const char* speeds : {"FlySpeed=0\nFlyIncInSec=0\n", "FlySpeed=-5\nFlyIncInSec=-5\n",
                               "FlySpeed=100\nFlyIncInSec=-100\n", "FlySpeed=nan\nFlyIncInSec=0\n",
                               "FlySpeed=60\nFlyIncInSec=-inf\n"})
    {
        SCOPED_TRACE(speeds);
        Effects("box").ClearAll();
        Hint(std::string("[Effect_Hint]\nShowTime=2\n") + speeds);
        // 400 pixels at the default's 50 a second, at the slowest.
        bool arrived = false;
        for (int step = 0; step < 82 && !arrived; ++step)
        {
            Item("box").Update(0.1f);
            arrived = Running()->GetPhase() == CItemHint::PHASE_Circling;
        }
        EXPECT_TRUE(arrived);
    }
}

// A start slower than the default's is the content maker's to ask for: the
// particles set off at it, and slow down no further than it.
TEST_F(CItemHintTest, AFlyInStartsAtTheSpeedAskedThoughSlowerThanTheDefault)
{
    struct Case
    {
        const char* speeds;
        float travelled; // in one second, in steps of 0.1
    };
    const Case cases[] = {
        {"FlySpeed=20\nFlyIncInSec=0\n", 20.0f},
        {"FlySpeed=20\nFlyIncInSec=50\n", 42.5f}, // 0.1 x (20 + 20.5 + ... + 24.5) x 10
        {"FlySpeed=20\nFlyIncInSec=-50\n", 20.0f},
        {"FlySpeed=100\nFlyIncInSec=-500\n", 55.0f}, // 10, then no slower than the default's 50 a second
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speeds);
        Effects("box").ClearAll();
        Hint(std::string("[Effect_Hint]\nShowTime=2\n") + c.speeds);
        Run(1.0f);
        EXPECT_NEAR(Running()->GetFlyingPosition().y - 50.0f, c.travelled, 1e-3f);
    }
}

TEST_F(CItemHintTest, RingSizesStayInTheirBounds)
{
    struct Case
    {
        const char* settings; // [Effect_Hint] keys over MinPoints 6, radii 20..60, 0.1 a pixel
        aVector2 size;
        float radius;
        int32_t points;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"", {100, 100}, 50, 9},
        {"", {10, 200}, 20, 6},   // held at MinRadius, not 5
        {"", {400, 300}, 60, 10}, // held at MaxRadius
        {"MinRadius=30\nMaxRadius=25\nAddPointOverMinRad=0.2\n",
         {100, 100},
         25,
         5}, // MinRadius, then MaxRadius
        {"AddPointOverMinRad=1e9\n", {100, 100}, 50, CItemHint::kMaxRingPoints},
        {"MinPoints=1e30\n", {100, 100}, 50, CItemHint::kMaxRingPoints},
        {"MinPoints=-100\n", {100, 100}, 50, 0},
        {"MinPoints=nan\n", {100, 100}, 50, 0},
        {"MinPoints=inf\n", {100, 100}, 50, 0},
        {"MaxRadius=inf\nAddPointOverMinRad=1\n", {inf, inf}, inf, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings);
        // The first of a repeated key wins.
        Settings(std::string("[Effect_Hint]\n") + c.settings +
                 "MinPoints=6\nMinRadius=20\nMaxRadius=60\nAddPointOverMinRad=0.1\n");
        const float radius = CItemHint::RingRadius(settings.HintEffect, c.size);
        EXPECT_EQ(radius, c.radius);
        EXPECT_EQ(CItemHint::RingPoints(settings.HintEffect, radius, false), c.points);
    }
    log.Clear();
    Hint("[Effect_Hint]\nAddPointOverMinRad=1e9\nMaxRadius=100\n");
    EXPECT_EQ(Running()->GetRingSize(), size_t(CItemHint::kMaxRingPoints));
    EXPECT_TRUE(Logged("CItemHint::Start(). Ring of "));
    EXPECT_TRUE(Logged(" points cut to 256"));
}

TEST_F(CItemHintTest, WithoutACirclingTimeTheHintEndsAtArrival)
{
    for (const char* time : {"0", "-1", "nan"})
    {
        SCOPED_TRACE(time);
        Effects("box").ClearAll();
        Hint(std::string("[Effect_Hint]\nShowTime=") + time + "\nFlySpeed=1000\n", "350 440");
        CItemHint* const hint = Running();
        Item("box").Update(0.1f);
        ASSERT_EQ(hint->GetPhase(), CItemHint::PHASE_Circling);
        EXPECT_EQ(Draws().size(), 1u); // no glow from a time that is no fraction
        Item("box").Update(0.1f);
        EXPECT_EQ(Running(), nullptr);
    }
}

TEST_F(CItemHintTest, TheItemGlowsAdditivelyWhileTheRingCircles)
{
    Hint(kHint, "350 440");
    CItemHint* const hint = Running();
    // No glow during the fly-in.
    EXPECT_EQ(Draws(), (std::vector<std::string>{"draw 300 400 alpha ff"}));
    Item("box").Update(0.1f);
    ASSERT_EQ(hint->GetPhase(), CItemHint::PHASE_Circling);

    // The glow is drawn at the room's position.
    CItemHint::SetRoomPositionSource([] { return aVector2(10, 20); });
    EXPECT_EQ(hint->GetItemCentre(), aVector2(360, 470));
    // At s = 0 the blink is 1; at s = 0.1 half-way down its smooth step; at s = 0.2 out.
    struct Case
    {
        float dt;
        const char* alpha;
    };
    const Case cases[] = {{0.0f, "ff"}, {0.2f, "7f"}, {0.2f, "00"}};
    for (const Case& c : cases)
    {
        Item("box").Update(c.dt);
        EXPECT_EQ(Draws(), (std::vector<std::string>{"draw 300 400 alpha ff", "SetRenderState DestBlend One",
                                                     std::string("draw 310 420 alpha ") + c.alpha,
                                                     "SetRenderState DestBlend InvSrcAlpha"}))
            << hint->GetTime();
        EXPECT_EQ(server->GetDrawMode(), vorn::DrawMode(0));
    }
    // The hint draws its particles when asked.
    Item("box").Update(0.1f);
    EXPECT_FALSE(Recorded([&] { hint->Render(); }, {HeadlessOp::DrawIndexedPrimitive}).empty());
}

TEST_F(CItemHintTest, AHintReadFromASaveHasEndedUnseen)
{
    Hint(kHint);
    Item("box").Update(1.0f);
    const auto saved = qe::test::Written([&](aSerializeUnit& unit) { Effects("box").Serialize(unit); });
    Effects("door").Serialize(*saved);
    saved->Finish();
    CItemHint* const read = Running("door");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetPhase(), CItemHint::PHASE_Finished);
    EXPECT_EQ(read->GetTime(), 2.0f);
    EXPECT_FALSE(read->IsPlaying());
    EXPECT_FALSE(Item("door").IsRenderEventsOn());
    Item("door").Update(0.1f);
    EXPECT_EQ(Running("door"), nullptr);

    // A second request on the same item keeps the running hint.
    CItemHint* const running = Running();
    ASSERT_TRUE(Effects("box").Play("Hint", ""));
    EXPECT_EQ(Running(), running);
}

} // namespace
} // namespace game::test
