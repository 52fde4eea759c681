/*
 * Tests how aParticleSystem reads ".psys" settings text, one key and value per line, into
 * ParticleSettings, collision lines and force zones. kEveryKey sets every key to a distinct value,
 * so a value reaching the wrong member shows up; other texts check defaults, key order and case,
 * short or missing values, and flip bytes by version. Further cases check what a copy keeps,
 * loading directories of systems through the fixture's manager with textures found beside the file
 * or in a fallback folder, and reading a texture while another thread replaces its group.
 */
#include "tests/engine/media/effects/ParticleFixture.h"

#include "tests/engine/graphics/pictures/PictureFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <thread>

namespace vorn::test
{
namespace
{

// collision_data holds records of seven numbers each ended by "#", two here; forces_data holds one
// zone of eleven numbers; the name keeps its inner and trailing blanks.
const char* const kEveryKey = "version 2\n"
                              "max_particles 5000\n"
                              "fps 30\n"
                              "emitter_type 1\n"
                              "emitter_life 1.5 2.5\n"
                              "emitter_size 3 4\n"
                              "emitter_angle 0.5\n"
                              "emit_per_sec 10 20\n"
                              "blend_mode 257\n"
                              "spread 0.1 0.2\n"
                              "spread_relative 1\n"
                              "spin_by_dir 2\n"
                              "particle_life 4 5\n"
                              "gravity 6 7\n"
                              "wind 8 9\n"
                              "radial_acc 10 11\n"
                              "tangential_acc 12 13\n"
                              "velocity 14 15\n"
                              "spin 1 2 0.25\n"
                              "size_min 10 99\n"
                              "size_mid 20 98\n"
                              "size_max 30 97\n"
                              "size_var 0.5\n"
                              "color FF102030 80405060 00708090 0.25 0.75\n"
                              "texture spark\n"
                              "loop_ps 1\n"
                              "killoffscr 1\n"
                              "rotcenter 0.25 0.75\n"
                              "emitter_rtime 3 4\n"
                              "def_flip 8\n"
                              "rand_flip 6\n"
                              "start_delay 2\n"
                              "update_multiply 0.5\n"
                              "emitter_position 100 200\n"
                              "collision_data 0 10 100 10 2 0.5 0 # 1 2 3 4 3 0 1.5 #\n"
                              "forces_data 5 6 50 60 1 2 3 4 0.5 1 1\n"
                              "oldcolornd 1\n"
                              "name Sparks  and more  \n"
                              "force_koef_var 0.3\n";

using ParticleSettingsTest = ParticleTest;

TEST_F(ParticleSettingsTest, DefaultsOfAnEmptyFile)
{
    aParticleSystem system;
    // A comment line and an unknown key change nothing, so the whole settings, compared through
    // Describe, equal a default-constructed ParticleSettings.
    Read(system, "# nothing here\nunknown_key 5\n");
    const ParticleSettings& s = system.GetSettings();
    EXPECT_EQ(s.version, 1.0f);
    EXPECT_EQ(s.maxParticles, 100u);
    EXPECT_EQ(s.fps, 0u);
    EXPECT_EQ(s.emitterType, 0);
    EXPECT_EQ(s.emitterLife.min, 10.0f);
    EXPECT_EQ(s.emitterLife.max, 10.0f);
    EXPECT_EQ(s.emitterSize, aVector2(0, 0));
    EXPECT_EQ(s.emitPerSec.min, 1.0f);
    EXPECT_EQ(s.spread.min, 0.0f);
    EXPECT_EQ(s.spread.max, 6.2831855f);
    EXPECT_EQ(s.particleLife.min, 2.0f);
    EXPECT_EQ(s.particleLife.max, 3.0f);
    EXPECT_EQ(s.velocity.min, 30.0f);
    EXPECT_EQ(s.velocity.max, 50.0f);
    EXPECT_EQ(s.sizeMin, aVector2(32, 32));
    EXPECT_EQ(s.sizeMax, aVector2(32, 32));
    EXPECT_EQ(s.colors[0].a, 1.0f);
    EXPECT_EQ(s.colors[1].r, 1.0f);
    EXPECT_EQ(s.colors[2].a, 0.0f);
    EXPECT_EQ(s.colors[2].g, 1.0f);
    EXPECT_EQ(s.rotCenter, aVector2(0.5f, 0.5f));
    EXPECT_EQ(s.emitterRepeat.min, 10.0f);
    EXPECT_EQ(s.updateMultiply, 1.0f);
    EXPECT_EQ(s.blendMode, 0u);
    EXPECT_TRUE(s.texture.empty());
    EXPECT_FALSE(system.IsRunning());
    EXPECT_TRUE(system.GetCollisionLines().empty());
    EXPECT_TRUE(system.GetForceZones().empty());
    EXPECT_EQ(Describe(s), Describe(ParticleSettings()));
}

TEST_F(ParticleSettingsTest, EveryKeyReachesItsMember)
{
    aParticleSystem system;
    Read(system, kEveryKey);
    const ParticleSettings& s = system.GetSettings();
    EXPECT_EQ(s.version, 2.0f);
    EXPECT_EQ(s.maxParticles, 5000u);
    EXPECT_EQ(s.fps, 30u);
    EXPECT_EQ(s.emitterType, 1);
    EXPECT_EQ(s.emitterLife.min, 1.5f);
    EXPECT_EQ(s.emitterLife.max, 2.5f);
    EXPECT_EQ(s.emitterSize, aVector2(3, 4));
    EXPECT_EQ(s.emitterAngle, 0.5f);
    EXPECT_EQ(s.emitPerSec.max, 20.0f);
    EXPECT_EQ(s.blendMode, 257u);
    EXPECT_EQ(s.spread.min, 0.1f);
    EXPECT_TRUE(s.spreadRelative);
    EXPECT_TRUE(s.spinByDir);
    EXPECT_EQ(s.particleLife.max, 5.0f);
    EXPECT_EQ(s.gravity.min, 6.0f);
    EXPECT_EQ(s.wind.max, 9.0f);
    EXPECT_EQ(s.radialAcc.min, 10.0f);
    EXPECT_EQ(s.tangentialAcc.max, 13.0f);
    EXPECT_EQ(s.velocity.min, 14.0f);
    EXPECT_EQ(s.spin[2], 0.25f);
    EXPECT_EQ(s.sizeMin, aVector2(10, 99));
    EXPECT_EQ(s.sizeMid.x, 20.0f);
    EXPECT_EQ(s.sizeMax.x, 30.0f);
    EXPECT_EQ(s.sizeVar, 0.5f);
    // Colours are hex ARGB divided by 255: FF102030 gives alpha 1 and red 0x10 / 255; the two
    // numbers after the three colours are colorVar and alphaVar.
    EXPECT_FLOAT_EQ(s.colors[0].r, 0x10 / 255.0f);
    EXPECT_FLOAT_EQ(s.colors[0].a, 1.0f);
    EXPECT_FLOAT_EQ(s.colors[1].a, 0x80 / 255.0f);
    EXPECT_FLOAT_EQ(s.colors[1].b, 0x60 / 255.0f);
    EXPECT_FLOAT_EQ(s.colors[2].a, 0.0f);
    EXPECT_FLOAT_EQ(s.colors[2].g, 0x80 / 255.0f);
    EXPECT_EQ(s.colorVar, 0.25f);
    EXPECT_EQ(s.alphaVar, 0.75f);
    EXPECT_EQ(s.texture, "spark");
    EXPECT_TRUE(s.loop);
    EXPECT_TRUE(s.killOffScreen);
    EXPECT_EQ(s.rotCenter, aVector2(0.25f, 0.75f));
    EXPECT_EQ(s.emitterRepeat.max, 4.0f);
    EXPECT_EQ(s.defFlip, 8);
    EXPECT_EQ(s.randFlip, 6);
    EXPECT_EQ(s.startDelay, 2.0f);
    EXPECT_EQ(s.updateMultiply, 0.5f);
    EXPECT_EQ(system.GetEmitterPosition(), aVector2(100, 200));
    EXPECT_TRUE(s.oldColorRandom);
    EXPECT_EQ(s.name, "Sparks  and more  "); // the value runs to the end of the line
    EXPECT_FLOAT_EQ(s.forceKoefVar, 0.3f);

    // Two records; a "#" at the end adds nothing. Ends are placed at the emitter.
    ASSERT_EQ(system.GetCollisionLines().size(), 2u);
    const ParticleCollisionLine& line = system.GetCollisionLines()[0];
    EXPECT_EQ(line.start, aVector2(0, 10));
    EXPECT_EQ(line.end, aVector2(100, 10));
    EXPECT_EQ(line.kind, 2);
    EXPECT_EQ(line.bounce, 0.5f);
    // absoluteStart is the start plus the emitter position: (0, 10) + (100, 200) = (100, 210); a
    // line along +x gets the normal (0, -1).
    EXPECT_EQ(line.absoluteStart, aVector2(100, 210));
    EXPECT_EQ(line.normal, aVector2(0, -1));
    EXPECT_EQ(system.GetCollisionLines()[1].kind, 3);
    EXPECT_EQ(system.GetCollisionLines()[1].fadeTime, 1.5f);

    ASSERT_EQ(system.GetForceZones().size(), 1u);
    const ParticleForceZone& zone = system.GetForceZones()[0];
    EXPECT_EQ(zone.offset, aVector2(5, 6));
    // The record reads offset 5 6, size 50 60, angles 1 to 2, strengths 3 to 4, periods 0.5 to 1
    // and flags 1; position is offset plus emitter, (105, 206), and the timer starts at -1.
    EXPECT_EQ(zone.position, aVector2(105, 206));
    EXPECT_EQ(zone.size, aVector2(50, 60));
    EXPECT_EQ(zone.angleTo, 2.0f);
    EXPECT_EQ(zone.strengthFrom, 3.0f);
    EXPECT_EQ(zone.periodMax, 1.0f);
    EXPECT_EQ(zone.flags, 1);
    EXPECT_EQ(zone.timer, -1.0f);
}

TEST_F(ParticleSettingsTest, OrderAndCaseOfKeysDoNotMatter)
{
    std::vector<std::string> lines;
    std::istringstream in(kEveryKey);
    for (std::string line; std::getline(in, line);)
    {
        // Every line of kEveryKey has a blank, so the key before it is upper-cased and the lines
        // are collected in reverse order.
        const size_t blank = line.find(' ');
        std::transform(line.begin(), line.begin() + long(blank), line.begin(),
                       [](char c) { return char(std::toupper(c)); });
        lines.insert(lines.begin(), line);
    }
    std::string reversed;
    for (const std::string& line : lines)
        reversed += line + "\n";
    aParticleSystem ordered, shuffled;
    Read(ordered, kEveryKey);
    // The reversed text already holds "fps 30" earlier, so the appended "fps 99" is ignored and
    // both systems describe alike.
    Read(shuffled, reversed + "fps 99\n"); // a repeated key: the first line counts
    EXPECT_EQ(Describe(shuffled.GetSettings()), Describe(ordered.GetSettings()));
}

TEST_F(ParticleSettingsTest, ValueTextsAndFlips)
{
    const struct
    {
        const char* text;
        uint8_t defFlip;
        uint8_t randFlip;
    } flips[] = {
        {"def_flip 1", 4, 0},
        {"def_flip 16", 16, 0},
        {"def_flip 257", 4, 0}, // the low byte
        {"rand_flip 1", 4, 1},  // version 1.0 by default
        {"version 1.0\nrand_flip 1", 4, 1},
        {"version 2\nrand_flip 1", 0, 1},
        {"rand_flip 5", 0, 5},
    };
    for (const auto& c : flips)
    {
        aParticleSystem system;
        Read(system, c.text);
        EXPECT_EQ(system.GetSettings().defFlip, c.defFlip) << c.text;
        EXPECT_EQ(system.GetSettings().randFlip, c.randFlip) << c.text;
    }

    aParticleSystem system;
    // Several blanks before the value; a line without a value is skipped; what a
    // value does not reach keeps its default or becomes 0.
    Read(system,
         "velocity    7\nfps\nspread   \ncolor FF00FF00\ncollision_data ## 3 4 3 4 #\nforces_data 1\n");
    // velocity takes 7 as its minimum and keeps the default maximum; fps and spread without values
    // keep their defaults; a single colour zeroes the other two and colorVar; "##" gives an empty
    // first record, so one collision line remains.
    const ParticleSettings& s = system.GetSettings();
    EXPECT_EQ(s.velocity.min, 7.0f);
    EXPECT_EQ(s.velocity.max, 50.0f);
    EXPECT_EQ(s.spread.max, 6.2831855f);
    EXPECT_FLOAT_EQ(s.colors[0].g, 1.0f);
    EXPECT_EQ(s.colors[1].a, 0.0f);
    EXPECT_EQ(s.colors[2].r, 0.0f);
    EXPECT_EQ(s.colorVar, 0.0f);
    ASSERT_EQ(system.GetCollisionLines().size(), 1u);
    EXPECT_EQ(system.GetCollisionLines()[0].start, aVector2(3, 4));
    EXPECT_EQ(system.GetCollisionLines()[0].kind, 0);                // past the scanned values: zero
    EXPECT_EQ(system.GetCollisionLines()[0].normal, aVector2(0, 1)); // a line of length 0
    ASSERT_EQ(system.GetForceZones().size(), 1u);
    EXPECT_EQ(system.GetForceZones()[0].size, aVector2(0, 0));
}

TEST_F(ParticleSettingsTest, CopiesTakeSettingsButNotNameOrVersion)
{
    aParticleSystem source;
    Read(source, kEveryKey);
    source.SetSprite(WhiteSprite(8, 4));
    // The copy keeps settings, collision lines, zones and sprite, but its name is empty and its
    // version back at 1.0; the 8 x 4 sprite gives an aspect ratio of 4 / 8 = 0.5.
    aParticleSystem copy(source);
    EXPECT_EQ(copy.GetSettings().name, "");
    EXPECT_EQ(copy.GetSettings().version, 1.0f);
    EXPECT_EQ(copy.GetSettings().fps, 30u);
    EXPECT_EQ(copy.GetCollisionLines().size(), 2u);
    EXPECT_EQ(copy.GetForceZones().size(), 1u);
    EXPECT_FLOAT_EQ(copy.GetAspectRatio(), 0.5f);
    EXPECT_EQ(copy.GetTexCoords(1)[0], aVector2(1, 0)); // mirrored: top-left takes the right edge
    // Flip 2 mirrors vertically, so the top-left corner takes the bottom edge; flip 3 mirrors both
    // ways, so corner 3 takes (0, 0).
    EXPECT_EQ(copy.GetTexCoords(2)[0], aVector2(0, 1));
    EXPECT_EQ(copy.GetTexCoords(3)[3], aVector2(0, 0));
    EXPECT_FALSE(copy.IsRunning());
}

TEST_F(ParticleSettingsTest, LoadsThroughTheManagerWithItsTexture)
{
    // spark.png lies beside sparks.psys, while glow.png lies only in the common folder passed
    // below as the fallback for glowing.psys.
    files.dir.Write("fx/spark.png", MakePng(4, 4, MakePattern(4, 4)));
    files.dir.Write("fx/sparks.psys", "fps 30\ntexture spark\nname sparks\n");
    files.dir.Write("fx/plain.psys", "fps 30\n");
    files.dir.Write("common/glow.png", MakePng(2, 2, MakePattern(2, 2)));
    files.dir.Write("fx/glowing.psys", "texture glow\n");
    const aFileSystem::aPath common = TestFileSystem::Path(L"common");
    ASSERT_TRUE(manager.AddParticleSystemDirToTask(TestFileSystem::Path(L"fx"), "room", &common, nullptr,
                                                   false, true));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);

    aParticleSystem* const sparks = manager.GetParticleSystem("sparks", "room", true);
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->GetTypeName(), "ParticleSystem");
    EXPECT_EQ(sparks->GetSettings().name, "sparks");
    EXPECT_TRUE(sparks->GetSprite().GetImage().HasTexture());
    EXPECT_NE(manager.GetSprite("spark", "room", false), nullptr);
    // The texture not beside the file came from the fallback folder, in "~Particles~".
    aParticleSystem* const glowing = manager.GetParticleSystem("glowing", "room", true);
    ASSERT_NE(glowing, nullptr);
    EXPECT_NE(manager.GetSprite("glow", "~Particles~", false), nullptr);
    EXPECT_TRUE(glowing->GetSprite().GetImage().HasTexture());
    ASSERT_NE(manager.GetParticleSystem("plain", "room", true), nullptr);
    // Loading a ".psys" file registers a particle system but no particles group of that name.
    EXPECT_EQ(manager.GetParticlesGroup("plain", "room", false), nullptr);

    // The extension is matched case-sensitively: the two spellings answer different averages.
    EXPECT_EQ(sparks->GetAvgCreationSpeed(L"psys"), 3880u);
    EXPECT_EQ(sparks->GetAvgCreationSpeed(L"PSYS"), 200u);
    // A missing file makes Load return false.
    EXPECT_FALSE(aParticleSystem().Load(TestFileSystem::Path(L"fx\\missing.psys"), "room", nullptr, nullptr));
}

// Systems load on a worker while a script may delete their texture's group on
// the main thread: the sprite is copied from a share of it (the sanitizers see
// a freed one).
TEST_F(ParticleSettingsTest, ATextureIsCopiedWhileItsGroupIsDeletedUnderIt)
{
    const Sprite white = WhiteSprite(4, 4);
    // The sprite is registered before the worker starts, so its first reads can find it.
    manager.AddResource("spr", "g", std::make_shared<Sprite>(white));
    std::atomic<bool> done{false};
    std::thread worker([&] {
        aParticleSystem system;
        for (int i = 0; i < 20000; ++i)
            Read(system, "texture spr\n");
        done = true;
    });
    // Each pass deletes the group holding "spr" and adds a fresh copy, so the worker's reads meet
    // both a present and a vanishing texture until it finishes.
    while (!done)
    {
        const auto next = std::make_shared<Sprite>(white);
        manager.DeleteGroup("g");
        manager.AddResource("spr", "g", next);
    }
    // Joined before the fixture's manager and the local sprite go out of scope.
    worker.join();
}

} // namespace
} // namespace vorn::test
