/*
 * Tests that CQeSetup, after Parse and then LoadSettings, fills each sound slot with the sound
 * resource named by its [Sounds] key, and that the slot plays that sound. The fixture loads seven
 * constant-level sounds into the resource manager under group "". Ini builds the setup text from
 * the same table, so every key names a sound that exists. Because each sound holds its own level,
 * the level read back after playing shows which resource played. The tests also cover an unknown
 * name, the pick sound the code word plays, and slots that keep their sounds after the group is
 * deleted.
 */
#include "quest/script/CQeSetup.h"

#include "engine/graphics/aFont.h"
#include "tests/engine/media/sound/SoundFixture.h"
#include "tests/support/ClassesUpToQuest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qe
{
namespace
{

// The setup's [Sounds] keys in slot order, each naming a loaded sound whose
// samples hold one level of its own, so the mix tells which one plays.
struct SoundKey
{
    CQeSetup::SoundSlot slot;
    const char* key;
    const char* resource;
    float level;
};

// The levels are distinct steps of 0.125, so a pulled level of 0.375 can only come from pick_inv;
// kKeys[0] is the ItemBadClick entry the other tests use.
constexpr SoundKey kKeys[] = {
    {CQeSetup::SOUND_ItemBadClick, "ItemBadClick", "bad_click", 0.125f},
    {CQeSetup::SOUND_ItemPickISpy, "ItemPickISpy", "pick_ispy", 0.25f},
    {CQeSetup::SOUND_ItemPickToInventory, "ItemPickToInventory", "pick_inv", 0.375f},
    {CQeSetup::SOUND_ItemSetOnCursor, "ItemSetOnCursor", "on_cursor", 0.5f},
    {CQeSetup::SOUND_ItemWrongApply, "ItemWrongApply", "wrong", 0.625f},
    {CQeSetup::SOUND_CloseupZoomIn, "CloseupZoomIn", "zoom_in", 0.75f},
    {CQeSetup::SOUND_CloseupZoomOut, "CloseupZoomOut", "zoom_out", 0.875f},
};

class CQeSetupSoundsTest : public vorn::test::SoundFixture
{
protected:
    CQeSetupSoundsTest()
    {
        vorn::test::RegisterClassesUpToQuest();
        for (const SoundKey& k : kKeys)
        {
            // Each sound is a constant signal at the output rate, so whatever it plays mixes to
            // exactly k.level.
            std::shared_ptr<vorn::aSound> sound =
                Load(std::string(k.resource) + ".wav", Constant(vorn::test::kOutputRate, k.level));
            // Each sound is stored under its resource name in group "", which is the value Ini
            // writes for the key and the group TheFontAndSoundsOutliveADeletedGroup deletes.
            manager.AddResource(k.resource, "", sound);
        }
    }

    // The setup text naming every sound except those left out.
    static std::string Ini(const std::string& leftOut = std::string())
    {
        // Keys are dropped when their name occurs anywhere in leftOut, so one space-separated
        // string can drop several; an empty leftOut keeps all seven.
        std::string text = "[Sounds]\n";
        for (const SoundKey& k : kKeys)
            if (leftOut.find(k.key) == std::string::npos)
                text += std::string(k.key) + "=" + k.resource + "\n";
        return text;
    }

    // This is the manager's own handle, the pointer the setup's slot must equal.
    vorn::aSound* Resource(const SoundKey& k) { return manager.GetSound(k.resource, "", false); }

    CQeSetup setup;
};

TEST_F(CQeSetupSoundsTest, EachKeyFindsItsLoadedSound)
{
    setup.Parse(Ini());
    setup.LoadSettings();
    for (const SoundKey& k : kKeys)
    {
        ASSERT_NE(Resource(k), nullptr) << k.key;
        EXPECT_EQ(setup.GetSound(k.slot), Resource(k)) << k.key;
        // What the slot holds is what plays.
        EXPECT_TRUE(PlayOptionalSound(setup.GetSound(k.slot), false)) << k.key;
        // A level within 1e-6 of k.level proves this key's sound played and no other.
        EXPECT_NEAR(PullLevel(), k.level, 1e-6) << k.key;
        // Stopping it keeps this sound out of the next key's pulled level.
        setup.GetSound(k.slot)->Stop();
    }
    // Both SOUND_Count and -1 lie outside the slot range and must give null.
    EXPECT_EQ(setup.GetSound(CQeSetup::SOUND_Count), nullptr);
    EXPECT_EQ(setup.GetSound(static_cast<CQeSetup::SoundSlot>(-1)), nullptr);
}

TEST_F(CQeSetupSoundsTest, AnUnknownSoundNameLeavesItsSlotEmpty)
{
    // The real key is left out and replaced by one naming a resource that was never added.
    setup.Parse(Ini("ItemWrongApply") + "ItemWrongApply=missing\n");
    setup.LoadSettings();
    EXPECT_EQ(setup.GetSound(CQeSetup::SOUND_ItemWrongApply), nullptr);
    EXPECT_TRUE(log.Contains("missing"));
    // The failed key does not stop the other slots from resolving.
    EXPECT_EQ(setup.GetSound(CQeSetup::SOUND_ItemBadClick), Resource(kKeys[0]));
}

TEST_F(CQeSetupSoundsTest, TheCodeWordPlaysThePickSound)
{
    struct Case
    {
        const char* leftOut;
        float level; // 0: silence
    } const cases[] = {
        {"", 0.25f},                                // the hidden-object pick
        {"ItemPickISpy", 0.375f},                   // else the pick to the inventory
        {"ItemPickISpy ItemPickToInventory", 0.0f}, // else nothing
    };
    for (const Case& c : cases)
    {
        // Each case builds a new setup because debug mode, once on, stays on.
        CQeSetup typed;
        typed.Parse(Ini(c.leftOut));
        typed.LoadSettings();
        // Four letters are not the word yet, so nothing plays until the 'Y'.
        for (const char ch : std::string("MEDL"))
            typed.AddTypedChar(ch);
        EXPECT_EQ(PullLevel(), 0.0f) << c.leftOut;
        typed.AddTypedChar('Y');
        EXPECT_TRUE(typed.IsDebugMode());
        EXPECT_NEAR(PullLevel(), c.level, 1e-6) << c.leftOut;
        // Once on, typing the word again plays nothing more.
        for (const SoundKey& k : kKeys)
            Resource(k)->Stop();
        // All sounds were stopped first, so any level here could only come from a second pick
        // sound.
        for (const char ch : std::string("MEDLY"))
            typed.AddTypedChar(ch);
        EXPECT_EQ(PullLevel(), 0.0f) << c.leftOut;
    }
}

TEST_F(CQeSetupSoundsTest, TheFontAndSoundsOutliveADeletedGroup)
{
    // A weak pointer shows whether anything besides the manager keeps the font alive after the
    // group is gone.
    std::weak_ptr<vorn::aFont> font;
    {
        const auto made = std::make_shared<vorn::aFont>();
        manager.AddResource("system", "", made);
        font = made;
    }
    setup.Parse("[General]\nSystemFont=system\n" + Ini());
    setup.LoadSettings();
    ASSERT_EQ(setup.GetSystemFont(), font.lock().get());
    // A script may delete group "" while the setup is in use.
    manager.DeleteGroup("");
    // The manager no longer knows the sound, yet each slot below still plays it.
    EXPECT_EQ(manager.GetSound(kKeys[0].resource, "", false), nullptr);
    EXPECT_FALSE(font.expired());
    for (const SoundKey& k : kKeys)
    {
        ASSERT_NE(setup.GetSound(k.slot), nullptr) << k.key;
        EXPECT_TRUE(PlayOptionalSound(setup.GetSound(k.slot), false)) << k.key;
        EXPECT_NEAR(PullLevel(), k.level, 1e-6) << k.key;
        setup.GetSound(k.slot)->Stop();
    }
}

} // namespace
} // namespace qe
