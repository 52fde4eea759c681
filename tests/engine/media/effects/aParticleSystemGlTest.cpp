#include "engine/core/aRandom.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/media/effects/aParticleSystem.h"
#include "tests/engine/graphics/GlServerRig.h"

#include <gtest/gtest.h>

#include <vector>

// Particles drawn by the graphics server on the OpenGL device, on SDL's
// offscreen driver, in a child process.
namespace vorn::test
{
namespace
{

// One still 16 x 16 particle of colour 40 60 80 at (32, 32), added to a dark
// grey background: inside it the colours sum, outside the background stays.
TEST(ParticleSystemGl, AddsItsParticlesToTheBackground)
{
    OnGlServer(L"particle test", 64,
               [](GlServerRig& rig)
               {
                   const aImage background = rig.Picture(64, 64, std::vector<uint32_t>(64 * 64, 0xFF202020));
                   const aImage white = rig.Picture(8, 8, std::vector<uint32_t>(8 * 8, kWhite));

                   aFileSystem::AnsiFile lines;
                   lines.AddText(
                       "fps 10\nemitter_life 0 0\nemit_per_sec 1 1\nemitter_rtime -1 -1\nvelocity 0 0\n"
                       "size_min 16 16\nsize_mid 16 16\nsize_max 16 16\nblend_mode 1\n"
                       "color FF406080 FF406080 FF406080 0 0\n",
                       true);
                   SeedRandom(3);
                   aParticleSystem system;
                   system.ReadSettings(lines, "g");
                   system.SetSprite(Sprite(white, Rect(0, 0, 8, 8)));
                   system.PlayAt(aVector2(32.0f, 32.0f), false);
                   if (system.GetLiveCount() != 1)
                       rig.failures << "no particle; ";

                   rig.Frame(
                       [&]
                       {
                           background.Draw(0.0f, 0.0f);
                           system.Render();
                           rig.ExpectPixel(32, 32, 0xFF6080A0, "particle centre");
                           rig.ExpectPixel(26, 37, 0xFF6080A0, "inside the quad");
                           rig.ExpectPixel(8, 8, 0xFF202020, "background");
                           rig.ExpectPixel(44, 32, 0xFF202020, "right of the quad");
                       });

                   // Half opacity adds half the colour.
                   system.SetAlpha(0.5f);
                   rig.Frame(
                       [&]
                       {
                           background.Draw(0.0f, 0.0f);
                           system.Render();
                           rig.ExpectPixel(32, 32, 0xFF405060, "half-opaque centre");
                       });
               });
}

} // namespace
} // namespace vorn::test
