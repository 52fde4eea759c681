/*
 * Tests for the star item effect and the magic-star manager, on a fixture that writes a settings
 * file, a picture, a mask, particle systems and items before each test. Stars are played either
 * straight through an item's effect manager or through CMagicStarManager. The tests then read back
 * the effect's alignment, kind, emitter position, particle positions, spawn rates, recorded draws,
 * log lines or serialized state. The manager member and the effects share the fixture's items, so
 * a star the manager shows is the same effect that Star finds on that item.
 */
#include "game/app/CItemEffectStar.h"
#include "game/app/CMagicStarManager.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "quest/script/CLuaScript.h"
#include "tests/game/app/ItemEffectsFixture.h"
#include "tests/quest/script/ScriptFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;
using vorn::platform::gfx::HeadlessOp;

// Each Psys_ section maps a preset name to a resource and a position. The tests expect mode 0 to
// hide kind 2 and mode 1 to hide kinds 1, 3 and 4. Psys_bad names a resource no system is added
// for, so showing it fails inside Play.
const char* const kSettings = "[GameMode0]\nPS_Inset=0\n"
                              "[GameMode1]\nPS_HO=0\nPS_Item=0\nPS_Transition=0\n"
                              "[Psys_1]\nResource=spark\nPosition=center center\n"
                              "[Psys_2]\nResource=spark\nPosition=left top\n"
                              "[Psys_glow]\nResource=sparks\nPosition=right bottom\n"
                              "[Psys_bad]\nResource=nothing\nPosition=left top\n";

// Worked numbers used below: the lamp spans 100..140 by 50..70, and the door's right edge is 310.
// The leaf has the picture written in the constructor and the hole has the mask. The ghost gets no
// picture, so a fill star on it has nothing to spawn over.
const char* const kObjects = "[lamp]\nClass=rectangle\nPosition=100 50\nSize=40 20\n"
                             "[door]\nClass=rectangle\nPosition=300 50\nSize=10 10\n"
                             "[leaf]\nClass=sprite\nPosition=200 100\n"
                             "[hole]\nClass=mask\nPosition=0 300\n"
                             "[ghost]\nClass=sprite\nPosition=0 0\nSize=8 8\n";

class StarEffectsTest : public ItemEffectsTest
{
protected:
    StarEffectsTest()
    {
        Settings(kSettings);
        // The leaf is opaque on its left half, the hole's mask set on its top half.
        WritePicture("leaf", 40, 20, [](uint32_t x, uint32_t) { return x < 20; });
        // Leaf and hole are both 40 x 20 pixels, matching the emitter size 20 x 10 that the fill
        // test expects for a 40 x 20 item.
        WriteMask("hole", 40, 20, [](uint32_t, uint32_t y) { return y < 10; });
        AddSystem("spark", kSteady);
        // 20 particles a second over an emitter of 10 x 5: 0.4 a pixel.
        AddSystem("fill", std::string(kSteady) + "emitter_size 10 5\n");
        // Zero emitter width gives a zero-area emitter, used to check that fitting does not divide
        // by that area.
        AddSystem("flat", std::string(kSteady) + "emitter_size 0 5\n");
        // Two systems in one group, with different rates over different emitters. System a has 10
        // a second over 2 x 2, which is 2.5 per unit. System b has 4 to 8 over 4 x 1, which is 1
        // to 2 per unit.
        AddGroup("sparks", "[a]\nfps=20\nemitter_life=-1 -1\nemit_per_sec=10 10\nemitter_size=2 2\n"
                           "[b]\npos=5 5\nfps=20\nemitter_life=-1 -1\nemit_per_sec=4 8\nemitter_size=4 1\n");
        Items(kObjects);
    }

    // Null when the item has no effect named "Star", or when the effect found is not a
    // CItemEffectStar.
    CItemEffectStar* Star(const std::string& item)
    {
        qe::CItemEffectManager& effects = Effects(item);
        const auto it = effects.FindEffect("Star");
        return it == effects.GetEffects().end() ? nullptr : dynamic_cast<CItemEffectStar*>(it->get());
    }
    // Dereferences without a check, so call it only after a Play or ShowMagicStars that succeeded
    // on that item.
    const vorn::aParticleSystem& System(const std::string& item, size_t index = 0)
    {
        return *Star(item)->GetSystem(index);
    }
    // Walks the live particle list in its own order, so two snapshots of the same particles can be
    // compared index by index.
    std::vector<aVector2> Positions(const vorn::aParticleSystem& system) const
    {
        std::vector<aVector2> out;
        for (const auto* p = system.GetParticles(); p != nullptr; p = p->next)
            out.push_back(p->position);
        return out;
    }
    // Counts only the indexed draws recorded during one manager render. The tests expect one such
    // draw for each visible star.
    size_t Draws(CMagicStarManager& stars, float roomAlpha)
    {
        return Recorded([&] { stars.Render(aVector2(), roomAlpha); }, {HeadlessOp::DrawIndexedPrimitive})
            .size();
    }

    CMagicStarManager stars{&items};
};

TEST_F(StarEffectsTest, InitStringsNameAResourceTwoAlignmentsAndAKind)
{
    struct Case
    {
        const char* init;
        bool ok;
        const char* outcome; // the alignment codes and the kind, or the log line
    };
    // Outcome is "horizontal vertical kind single|group". An init string must have exactly four
    // words. The resource is matched regardless of case and logged in lower case, as "Nothing"
    // becomes "nothing". Numeric offsets give code 5 on both axes.
    const Case cases[] = {
        {"spark left top 1", true, "0 2 1 single"},
        {"SPARK  Right Bottom 2", true, "1 3 2 single"},
        {"spark center fill 4", true, "4 6 4 single"},
        {"spark 10 -5.5 3", true, "5 5 3 single"},
        {"sparks left top 1", true, "0 2 1 group"},
        {"spark left top", false, "CItemEffectStar::Play(). Error in init string: spark left top"},
        {"spark left top 1 2", false, "CItemEffectStar::Play(). Error in init string: spark left top 1 2"},
        {"", false, "CItemEffectStar::Play(). Error in init string: "},
        {"Nothing left top 1", false, "CItemEffectStar::Play(). Not find ParticleSystem: nothing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.init);
        // Cleared on each pass because a second star of the same kind would keep the first one, as
        // checked at the end.
        Effects("lamp").ClearAll();
        log.Clear();
        EXPECT_EQ(Effects("lamp").Play("Star", c.init), c.ok);
        if (!c.ok)
        {
            EXPECT_EQ(Star("lamp"), nullptr);
            EXPECT_TRUE(Logged(c.outcome));
            continue;
        }
        const CItemEffectStar& star = *Star("lamp");
        EXPECT_EQ(std::to_string(star.GetHorzAlignment()) + " " + std::to_string(star.GetVertAlignment()) +
                      " " + star.GetKind() + (star.IsGroup() ? " group" : " single"),
                  c.outcome);
        EXPECT_EQ(star.GetInitString(), c.init);
        EXPECT_TRUE(star.GetSystem(0)->IsRunning());
    }

    // A second star of the same kind keeps the first, whatever its resource.
    Effects("lamp").ClearAll();
    ASSERT_TRUE(Effects("lamp").Play("Star", "spark left top 1"));
    const CItemEffectStar* const first = Star("lamp");
    // Same kind 1 with a different resource: the first star stays and the new request still
    // reports success.
    ASSERT_TRUE(Effects("lamp").Play("Star", "sparks right bottom 1"));
    EXPECT_EQ(Star("lamp"), first);
    // A different kind replaces the star, so the pointer changes.
    ASSERT_TRUE(Effects("lamp").Play("Star", "spark left top 2"));
    EXPECT_NE(Star("lamp"), first);
    EXPECT_EQ(Star("lamp")->GetKind(), "2");
}

TEST_F(StarEffectsTest, StarsArePlacedOnTheItemByTheirAlignment)
{
    struct Case
    {
        const char* words;
        aVector2 zoom;
        aVector2 at;
    };
    // The lamp: 40 x 20 at 100, 50, zoomed about its centre.
    const Case cases[] = {
        {"left top", {1, 1}, {100, 50}},      {"right bottom", {1, 1}, {140, 70}},
        {"center center", {1, 1}, {120, 60}}, {"fill fill", {1, 1}, {120, 60}},
        {"10 -5", {1, 1}, {110, 45}},         {"junk top", {1, 1}, {100, 50}},
        {"right bottom", {2, 2}, {160, 80}},  {"10 5", {2, 2}, {100, 50}},
        {"top left", {1, 1}, {100, 50}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.words);
        Effects("lamp").ClearAll();
        Item("lamp").SetZoom(c.zoom);
        ASSERT_TRUE(Effects("lamp").Play("Star", std::string("spark ") + c.words + " 1"));
        EXPECT_EQ(System("lamp").GetEmitterPosition(), c.at);
    }
}

TEST_F(StarEffectsTest, StarsFollowTheItemAndTheRoomOffset)
{
    // Mode 0 allows kind 1, so Update emits particles.
    SetGameMode("0");
    ASSERT_TRUE(Effects("lamp").Play("Star", "spark left top 1"));
    Item("lamp").Update(1.0f);
    const std::vector<aVector2> before = Positions(System("lamp"));
    ASSERT_FALSE(before.empty());

    // Everything already emitted moves with the item.
    Item("lamp").SetPosition(aVector2(110, 55));
    // A zero-length update still moves the emitter and every live particle by the item's
    // displacement of 10, 5.
    Item("lamp").Update(0.0f);
    EXPECT_EQ(System("lamp").GetEmitterPosition(), aVector2(110, 55));
    const std::vector<aVector2> after = Positions(System("lamp"));
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i], before[i] + aVector2(10, 5));

    // The room's position, handed over by the draw, applies at the next update.
    Frame([&] { Star("lamp")->Render(aVector2(300, -20), 1.0f); });
    EXPECT_EQ(System("lamp").GetEmitterPosition(), aVector2(110, 55));
    Item("lamp").Update(0.0f);
    EXPECT_EQ(System("lamp").GetEmitterPosition(), aVector2(410, 35));
}

TEST_F(StarEffectsTest, TheGameModeDecidesWhichKindsShow)
{
    struct Case
    {
        const char* mode;
        const char* kind;
        bool allowed;
    };
    // An unknown mode, 7 or -1, allows no kind, and an empty kind is never allowed.
    const Case cases[] = {
        {"0", "1", true},  {"0", "2", false}, {"0", "3", true},  {"0", "4", true},
        {"0", "5", false}, {"0", "", false},  {"1", "1", false}, {"1", "2", true},
        {"1", "3", false}, {"1", "4", false}, {"7", "1", false}, {"-1", "2", false},
    };
    for (const Case& c : cases)
    {
        SetGameMode(c.mode);
        EXPECT_EQ(CItemEffectStar::IsKindAllowed(c.kind), c.allowed) << c.mode << " " << c.kind;
    }

    // A star of kind 2 waits, unseen, while the mode hides it.
    SetGameMode("0");
    // A three-part text sets the kind and both alignments. A one-part text like the door's takes
    // the rest from the preset.
    stars.ShowMagicStars("lamp", "1, left, top");
    stars.ShowMagicStars("door", "2");
    Item("door").Update(1.0f);
    // The hidden star exists but emits nothing, so the only draw comes from the lamp.
    EXPECT_FALSE(Star("door")->IsAllowed());
    EXPECT_EQ(System("door").GetLiveCount(), 0u);
    Item("lamp").Update(1.0f);
    EXPECT_EQ(Draws(stars, 1.0f), 1u); // the lamp's only

    // Switching to mode 1 flips which star shows, without replaying either.
    SetGameMode("1");
    Item("door").Update(1.0f);
    Item("lamp").Update(1.0f);
    EXPECT_GT(System("door").GetLiveCount(), 0u);
    EXPECT_EQ(Draws(stars, 1.0f), 1u); // the door's only
}

TEST_F(StarEffectsTest, AFillStarSpawnsOverTheItemsPixelsAndRefits)
{
    SetGameMode("0");
    // "fill" as resource names the system whose rate is 0.4 per unit of emitter area, that is 20 /
    // (10 * 5).
    ASSERT_TRUE(Effects("leaf").Play("Star", "fill fill fill 1"));
    const vorn::ParticleSettings& s = System("leaf").GetSettings();
    EXPECT_EQ(s.emitterSize, aVector2(20, 10));
    // Fitted to the leaf: a 20 x 10 emitter at 0.4 per unit gives 80 a second.
    EXPECT_FLOAT_EQ(s.emitPerSec.min, 0.4f * 20 * 10);
    Item("leaf").Update(1.0f);
    const std::vector<aVector2> spawned = Positions(System("leaf"));
    ASSERT_GT(spawned.size(), 20u);
    // The transparent right half gets none (its last column reads the next row's first pixel).
    for (const aVector2& p : spawned)
        EXPECT_FALSE(p.x >= 220.5f && p.x < 239.5f) << p.x;

    // A larger item: a larger emitter and rate, from the ratio kept since Init.
    Item("leaf").SetZoom(aVector2(2, 2));
    Item("leaf").Update(0.0f);
    // Zoom 2 doubles the emitter to 40 x 20, and the rate becomes 0.4 * 800 = 320.
    EXPECT_EQ(System("leaf").GetSettings().emitterSize, aVector2(40, 20));
    EXPECT_FLOAT_EQ(System("leaf").GetSettings().emitPerSec.max, 0.4f * 40 * 20);

    // A mask item: only where its bits are set.
    ASSERT_TRUE(Effects("hole").Play("Star", "fill fill fill 1"));
    Item("hole").Update(1.0f);
    const std::vector<aVector2> masked = Positions(System("hole"));
    ASSERT_FALSE(masked.empty());
    for (const aVector2& p : masked)
        EXPECT_LT(p.y, 310.5f) << p.x;

    // An emitter without area fits to one particle a second, not to NaN.
    ASSERT_TRUE(Effects("lamp").Play("Star", "flat fill fill 1"));
    // Zero area leaves no ratio to scale, so both rate bounds are set to 1.
    EXPECT_EQ(System("lamp").GetSettings().emitPerSec.min, 1.0f);
    EXPECT_EQ(System("lamp").GetSettings().emitPerSec.max, 1.0f);

    // A sprite without a picture gives the star nothing to spawn over.
    ASSERT_TRUE(Effects("ghost").Play("Star", "fill fill fill 1"));
    // No pixels to spawn over, so the system is not started.
    EXPECT_FALSE(System("ghost").IsRunning());

    // Each system of a group is fitted with its own ratios.
    Effects("lamp").ClearAll();
    ASSERT_TRUE(Effects("lamp").Play("Star", "sparks fill fill 1"));
    // Lamp emitter 20 x 10: system a gets 2.5 * 200 = 500, and system b gets 2 * 200 = 400 as its
    // maximum.
    EXPECT_FLOAT_EQ(System("lamp", 0).GetSettings().emitPerSec.min, 10.0f / 4 * 20 * 10);
    EXPECT_FLOAT_EQ(System("lamp", 1).GetSettings().emitPerSec.max, 8.0f / 4 * 20 * 10);
    EXPECT_EQ(System("lamp", 1).GetSettings().emitterSize, aVector2(20, 10));
}

TEST_F(StarEffectsTest, ShowTextsGiveAStarOrALogLine)
{
    struct Case
    {
        const char* item;
        const char* text;
        const char* outcome; // the star's init string, or the log line
    };
    // The text is split on commas, trimmed, and empty parts are dropped, so "  2 ,10 ,, 5" has
    // three parts. "Glow" is looked up as "glow" and becomes the kind. Item names are matched by
    // case, so "Lamp" is not found. "bad" gets past the manager and fails in Play.
    const Case cases[] = {
        {"lamp", "1", "spark center center 1"},
        {"lamp", "1, left, bottom", "spark left bottom 1"},
        {"lamp", "  2 ,10 ,, 5", "spark 10 5 2"},
        {"lamp", "Glow", "sparks right bottom glow"},
        {"lamp", "1, 20", "CMagicStarManager::ShowMagicStars(). Parameters count error (need 1 or 3)."},
        {"lamp", "", "CMagicStarManager::ShowMagicStars(). Empty init string."},
        {"lamp", " ,, ", "CMagicStarManager::ShowMagicStars(). Empty init string."},
        {"lamp", "nope", "CMagicStarManager::ShowMagicStars(). Particle system options not find: nope"},
        {"Lamp", "1", "CMagicStarManager::ShowMagicStars(). Item not find: Lamp"},
        {"lamp", "bad", "CItemEffectStar::Play(). Not find ParticleSystem: nothing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.item) + " " + c.text);
        Effects("lamp").ClearAll();
        // A fresh manager each time, so its map holds only this case's entry.
        CMagicStarManager fresh(&items);
        log.Clear();
        fresh.ShowMagicStars(c.item, c.text);
        CItemEffectStar* const star = Star("lamp");
        if (star != nullptr)
        {
            EXPECT_EQ(star->GetInitString(), c.outcome);
            const std::string preset = star->GetKind();
            ASSERT_EQ(fresh.GetStars().count(preset), 1u);
            // The manager maps each kind to the list of items showing it.
            EXPECT_EQ(fresh.GetStars().at(preset), CMagicStarManager::ItemList{&Item("lamp")});
        }
        else
        {
            EXPECT_TRUE(Logged(c.outcome));
            EXPECT_TRUE(fresh.GetStars().empty()); // a failed request leaves no entry
        }
    }
}

TEST_F(StarEffectsTest, StarsDrawOnlyInAFullyShownRoomAndLostStarsAreDropped)
{
    SetGameMode("0");
    stars.ShowMagicStars("lamp", "1");
    stars.ShowMagicStars("door", "1");
    stars.ShowMagicStars("leaf", "1");
    for (const char* name : {"lamp", "door", "leaf"})
        Item(name).Update(1.0f);
    // A room alpha below 1 draws no star at all.
    EXPECT_EQ(Draws(stars, 0.99f), 0u);
    EXPECT_EQ(Draws(stars, 1.0f), 3u);
    stars.SetAlpha(0.5f);
    // The manager's own alpha does not stop stars from drawing.
    EXPECT_EQ(Draws(stars, 1.0f), 3u);

    // Hidden items are skipped and kept.
    Item("door").Hide();
    // Skipped while hidden but still listed, so showing the item again needs no new request.
    EXPECT_EQ(Draws(stars, 1.0f), 2u);
    EXPECT_EQ(stars.GetStars().at("1").size(), 3u);
    Item("door").Show();

    // Stars stopped behind the manager's back: each is logged and dropped while walking the list.
    Effects("lamp").Stop("Star");
    Effects("door").Stop("Star");
    log.Clear();
    // Both stopped stars are found missing in one render. Each is logged and erased while walking
    // the list, and only the leaf still draws.
    EXPECT_EQ(Draws(stars, 1.0f), 1u);
    EXPECT_TRUE(Logged("CMagicStarManager::Render(). Star Effect not find: lamp"));
    EXPECT_TRUE(Logged("CMagicStarManager::Render(). Star Effect not find: door"));
    EXPECT_EQ(stars.GetStars().at("1"), CMagicStarManager::ItemList{&Item("leaf")});

    // Hide stops the star and takes the item off its list; an item without a star stays listed.
    stars.ShowMagicStars("door", "2");
    stars.HideMagicStars("leaf");
    EXPECT_EQ(Star("leaf"), nullptr);
    EXPECT_TRUE(stars.GetStars().at("1").empty());
    Effects("door").Stop("Star");
    // The door's star is already stopped, so Hide finds no effect and leaves the door on kind 2's
    // list.
    stars.HideMagicStars("door");
    EXPECT_EQ(stars.GetStars().at("2").size(), 1u);
    log.Clear();
    stars.HideMagicStars("nobody");
    EXPECT_TRUE(Logged("CMagicStarManager::HideMagicStars(). Item not find: nobody"));
}

TEST_F(StarEffectsTest, StarsSurviveASaveAndBogusCountsAreRefused)
{
    stars.ShowMagicStars("lamp", "1, right, top");
    stars.ShowMagicStars("door", "2");
    stars.ShowMagicStars("leaf", "2");
    // Writes the manager's map of kinds to item names and reads it into a second manager on the
    // same items.
    const auto saved = qe::test::Written([&](aSerializeUnit& unit) { stars.Serialize(unit); });
    CMagicStarManager restored(&items);
    restored.Serialize(*saved);
    saved->Finish();
    EXPECT_EQ(restored.GetStars(), stars.GetStars());

    // The star itself is its init string, restarted on the item it is read into.
    const auto effects = qe::test::Written([&](aSerializeUnit& unit) { Effects("lamp").Serialize(unit); });
    Effects("door").Serialize(*effects);
    effects->Finish();
    ASSERT_NE(Star("door"), nullptr);
    EXPECT_EQ(Star("door")->GetInitString(), "spark right top 1");
    EXPECT_EQ(System("door").GetEmitterPosition(), aVector2(310, 50));
    EXPECT_TRUE(System("door").IsRunning());

    // References to items the room lacks are dropped; the list keeps the others.
    const auto refs = qe::test::Written(
        [](aSerializeUnit& unit)
        {
            // A hand-built stream: kind count, kind name, item count, then a marker and a name for
            // each item. "ghost2" and the empty name match no item and are skipped.
            uint32_t presets = 1;
            unit.SerializeSize(presets);
            std::string name = "1";
            vorn::aSerialize::SerializeString(unit, name);
            uint32_t count = 3;
            unit.SerializeSize(count);
            for (std::string item : {"ghost2", "", "lamp"})
            {
                int32_t marker = 76;
                vorn::aSerialize::SerializeInteger(unit, marker);
                vorn::aSerialize::SerializeString(unit, item);
            }
        });
    CMagicStarManager partial(&items);
    partial.Serialize(*refs);
    EXPECT_EQ(partial.GetStars().at("1"), CMagicStarManager::ItemList{&Item("lamp")});

    // Counts beyond the bytes left, and a wrong reference marker, abort the read.
    struct Bogus
    {
        uint32_t presets;
        uint32_t items;
        int32_t marker;
        int32_t code;
    };
    // Huge counts run out of bytes before the read finishes. A marker other than 76 fails as a bad
    // size.
    const Bogus bogus[] = {
        {0x7FFFFFFFu, 0, 76, aSerializeException::NoMoreData},
        {1, 0x40000000u, 76, aSerializeException::NoMoreData},
        {1, 1, 77, aSerializeException::BadSize},
    };
    for (const Bogus& b : bogus)
    {
        const auto unit = qe::test::Written(
            [&b](aSerializeUnit& out)
            {
                uint32_t presets = b.presets;
                out.SerializeSize(presets);
                std::string name = "1";
                vorn::aSerialize::SerializeString(out, name);
                uint32_t count = b.items;
                out.SerializeSize(count);
                int32_t marker = b.marker;
                vorn::aSerialize::SerializeInteger(out, marker);
                std::string item = "lamp";
                vorn::aSerialize::SerializeString(out, item);
            });
        CMagicStarManager target(&items);
        try
        {
            target.Serialize(*unit);
            // Reached only if Serialize returned, which counts as a failure for every entry.
            ADD_FAILURE() << "no exception for " << b.presets << " " << b.items;
        }
        catch (const aSerializeException& error)
        {
            EXPECT_EQ(error.GetCode(), b.code);
        }
    }
}

TEST_F(StarEffectsTest, ScriptsShowAndHideStarsByName)
{
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    // Exposes the fixture's manager to the script as the global "stars", with methods Show, Hide
    // and SetAlpha.
    qe::LuaPushObject(L, &stars);
    lua_setglobal(L, "stars");
    // A missing argument, a number where a name is expected, a nil name and a string alpha each
    // raise a "bad argument" error. The good calls return nothing.
    const qe::test::LuaCase cases[] = {
        {"stars:Show('lamp', '1, left, top')", ""},
        {"stars:SetAlpha(0.25)", ""},
        {"return CMagicStarManager == getmetatable(stars)", "true"},
        {"stars:Show('lamp')", "error: bad argument"},
        {"stars:Show(1, '1')", "error: bad argument"},
        {"stars:Hide(nil)", "error: bad argument"},
        {"stars:SetAlpha('1')", "error: bad argument"},
    };
    qe::test::ExpectLuaCases(L, cases);
    ASSERT_NE(Star("lamp"), nullptr);
    EXPECT_EQ(Star("lamp")->GetInitString(), "spark left top 1");
    EXPECT_EQ(stars.GetAlpha(), 0.25f);
    // Hide called from the script stops the lamp's star just as HideMagicStars does.
    qe::test::ExpectLuaCase(L, "stars:Hide('lamp')", "");
    EXPECT_EQ(Star("lamp"), nullptr);
}

} // namespace
} // namespace game::test
