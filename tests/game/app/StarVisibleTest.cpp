// The bundled quest's magic stars as the player sees them, on the recording
// device and on OpenGL: the gate's script sparkles the bottle with hidden-object
// stars, which show in game mode 0 and not in mode 1, where PS_HO is off.
#include "game/app/CItemEffectStar.h"
#include "game/app/CMagicStarManager.h"
#include "tests/game/app/GateQuest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::test
{
namespace
{

using platform::gfx::HeadlessCall;
using platform::gfx::HeadlessOp;

// The sparkles stay within this of the item's centre (emitter, drift and size).
constexpr float kReach = 40.0f;
// The lantern's sparks rise about a second from their fire.
constexpr float kFireReach = 80.0f;

// Plays the gate a second in each game mode; look(shown, centre) checks the
// frame, centre being the bottle's centre on screen.
void WatchTheStars(GateQuest& quest, std::ostream& failures,
                   const std::function<void(bool shown, const aVector2& centre)>& look)
{
    const CMagicStarManager* const stars = quest.Room()->GetMagicStars();
    const auto listed = stars->GetStars().find("1");
    if (listed == stars->GetStars().end() || listed->second.size() != 1 ||
        listed->second.front()->GetName() != "bottle")
    {
        failures << "the gate's script sparkles no bottle; ";
        return;
    }
    const RectF rect = quest.Item("bottle")->GetRect();
    const aVector2 centre = quest.Room()->GetPosition() + aVector2(rect.x + rect.w / 2, rect.y + rect.h / 2);
    for (const char* mode : {"0", "1", "0"})
    {
        quest.SetGameMode(mode);
        quest.Seconds(1.0f);
        look(mode[0] == '0', centre);
    }
}

// ---- The recording device

class StarVisibleHeadless : public GateQuestTest
{
};

// The particle corners among calls that lie neither within reach of centre
// nor within reach of the lantern's sparks, rising from fire.
size_t StrayCorners(const std::vector<platform::gfx::HeadlessCall>& calls, const aVector2& centre,
                    const aVector2& fire)
{
    size_t stray = 0;
    for (const platform::gfx::HeadlessCall& call : calls)
        if (call.op == platform::gfx::HeadlessOp::DrawIndexedPrimitive)
            for (const auto& vertex : call.texturedVertices)
            {
                const bool nearStar = std::fabs(vertex.x - centre.x) < kReach && std::fabs(vertex.y - centre.y) < kReach;
                const bool nearFire = std::fabs(vertex.x - fire.x) < kFireReach && std::fabs(vertex.y - fire.y) < kFireReach;
                stray += nearStar || nearFire ? 0 : 1;
            }
    return stray;
}

TEST_F(StarVisibleHeadless, StarsSparkleOverTheItemOnlyWhereTheGameModeAllowsThem)
{
    GateQuest gate = Reach();
    std::ostringstream failures;
    ASSERT_NE(gate.Item("lantern_fire"), nullptr);
    const aVector2 fire = gate.Room()->GetPosition() + gate.Item("lantern_fire")->GetPosition();
    WatchTheStars(gate, failures,
                  [&](const bool shown, const aVector2& centre)
                  {
                      // Particles are the indexed draws; in the gate only the stars and the
                      // lantern's sparks draw them.
                      const std::vector<platform::gfx::HeadlessCall> calls = Drawn();
                      const auto corners = ParticleCorners(calls, centre, kReach);
                      EXPECT_EQ(corners.first > 0, shown) << corners.first << " corners drawn";
                      EXPECT_EQ(StrayCorners(calls, centre, fire), 0u);
                      EXPECT_GT(ParticleCorners(calls, fire, kFireReach).first, 0u) << "the lantern's sparks";
                  });
    EXPECT_EQ(failures.str(), "");
}

// ---- OpenGL

// The channels' sum over the square of side 2 * half about centre.
long Light(const DecodedPicture& shot, const aVector2& centre, int half)
{
    long sum = 0;
    if (shot.width != 1024 || shot.height != 768)
        return sum;
    for (int y = int(centre.y) - half; y < int(centre.y) + half; ++y)
        for (int x = int(centre.x) - half; x < int(centre.x) + half; ++x)
        {
            const uint32_t argb = shot.argb[size_t(y) * shot.width + size_t(x)];
            sum += long((argb >> 16) & 0xFF) + long((argb >> 8) & 0xFF) + long(argb & 0xFF);
        }
    return sum;
}

TEST(StarVisibleGl, StarsSparkleOverTheItemOnlyWhereTheGameModeAllowsThem)
{
    OnTheGateGl("stars drawn",
                [](GlGame& game, GateQuest& gate)
                {
                    std::ostringstream failures;
                    // The light about the bottle and far from it, in each mode.
                    std::vector<long> near, far;
                    WatchTheStars(gate, failures,
                                  [&](bool, const aVector2& centre)
                                  {
                                      const DecodedPicture shot = game.Shot(failures);
                                      near.push_back(Light(shot, centre, 24));
                                      far.push_back(Light(shot, aVector2(100, 300), 24));
                                  });
                    if (near.size() == 3)
                    {
                        // Sparkles add light in mode 0 (a spark is 16 pixels across at least).
                        if (!(near[0] > near[1] + 2000 && near[2] > near[1] + 2000))
                            failures << "no sparkles: " << near[0] << ", " << near[1] << ", " << near[2]
                                     << "; ";
                        if (far[0] != far[1] || far[2] != far[1])
                            failures << "away from the bottle the gate changed; ";
                    }
                    return failures.str();
                });
}

} // namespace
} // namespace vorn::test
