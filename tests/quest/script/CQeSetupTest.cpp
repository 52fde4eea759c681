/*
 * Tests CQeSetup's code word, its setting accessors and its handling of empty or absent sound
 * keys. AddTypedChar takes one character per frame, where '\0' means no key. IsDebugMode becomes
 * true once "MEDLY" has been typed as consecutive letters. CheckCodeWord does the same from the
 * keys an aInputServer read for the frame, and does nothing without one. The accessors read the
 * parsed text at each call and return defaults for absent keys. LoadSettings leaves a slot null
 * for an empty value and logs only keys that are absent.
 */
#include "quest/script/CQeSetup.h"

#include "engine/graphics/aInputServer.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "platform/input/KeyCodes.h"
#include "tests/support/SplitLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qe::test
{

TEST(CQeSetupTest, CodeWordTimelines)
{
    struct Case
    {
        // The characters are fed one per call, in order.
        const char* typed;
        bool debug;
    } const cases[] = {
        {"MEDLY", true},
        {"ABCDEFGHIJKLMNOMEDLY", true}, // 20 characters ending in the word
        {"MEDL", false},
        {"medly", false},                 // case-sensitive
        {"MXEXDXLXY", false},             // letters apart
        {"M1E2D3L4Y5", false},
        {"MEDLYMEDLY", true},
        {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMEDLY", true},
    };
    for (const Case& c : cases)
    {
        CQeSetup setup;
        for (const char* p = c.typed; *p != 0; ++p)
            setup.AddTypedChar(*p);
        EXPECT_EQ(setup.IsDebugMode(), c.debug) << c.typed;
    }

    // A frame without a key adds nothing; the word may span those frames.
    CQeSetup setup;
    for (const char ch : {'M', '\0', 'E', '\0', 'D', 'L', '\0', 'Y'})
        setup.AddTypedChar(ch);
    EXPECT_TRUE(setup.IsDebugMode());
    // Without an input server the per-frame check does nothing.
    CQeSetup idle;
    idle.CheckCodeWord();
    EXPECT_FALSE(idle.IsDebugMode());
}

// Scripted (or quick) typing lets go of each key before the next frame reads
// the keys: the word still counts, also when two letters share a frame.
TEST(CQeSetupTest, TheCodeWordCountsKeysPressedAndLetGoWithinAFrame)
{
    namespace Key = vorn::platform::Key;
    // Each timeline lists frames, each the keys pressed and let go within it; the second puts M
    // and E in one frame, then an empty frame, then D, L and Y together, so the order within a
    // frame must be kept.
    const std::vector<std::vector<uint8_t>> timelines[] = {
        {{Key::M}, {Key::E}, {Key::D}, {Key::L}, {Key::Y}},
        {{Key::M, Key::E}, {}, {Key::D, Key::L, Key::Y}},
    };
    for (const auto& frames : timelines)
    {
        vorn::platform::HeadlessInputSystem devices;
        // The headless devices are installed before the input server is built and removed only
        // after the inner block has destroyed the server and the setup.
        vorn::platform::SetInputSystem(&devices);
        {
            vorn::aInputServer input([] { return vorn::aFramePlacement{}; });
            CQeSetup setup;
            for (const std::vector<uint8_t>& presses : frames)
            {
                vorn::platform::HeadlessInputSystem::Frame frame;
                frame.presses = presses;
                devices.Push(frame);
                // Update must run before CheckCodeWord so the check sees this frame's keys.
                input.Update();
                setup.CheckCodeWord();
            }
            EXPECT_TRUE(setup.IsDebugMode()) << frames.size() << " frames";
        }
        vorn::platform::SetInputSystem(nullptr);
    }
}

TEST(CQeSetupTest, AccessorsReadTheFileWithDefaults)
{
    vorn::test::SplitLog log;
    CQeSetup setup;
    // Constructing a setup makes it the object GetInstance returns.
    EXPECT_EQ(CQeSetup::GetInstance(), &setup);
    EXPECT_EQ(setup.GetMaxMemoryRooms(), -1);
    // The default of -1 seen as unsigned is 0xFFFFFFFF.
    EXPECT_EQ(static_cast<uint32_t>(setup.GetMaxMemoryRooms()), 0xFFFFFFFFu);
    EXPECT_FALSE(setup.GetRestoreOnlyCurrentRooms());
    EXPECT_EQ(setup.GetDefaultTaskCount(), 0);
    // The argument is the fallback, returned unchanged while CloseupBackColor is absent.
    EXPECT_EQ(setup.GetCloseupBackColor(0x80000000u), 0x80000000u);
    EXPECT_EQ(setup.GetDefaultItemClass(), "");
    EXPECT_FALSE(setup.GetInventoryAutoRemoveEmptyCells());
    EXPECT_TRUE(log.Lines().empty()) << "missing optional keys are not logged";

    // CloseupBackColor is written as hex digits without a prefix: C0102030 reads back as
    // 0xC0102030.
    setup.Parse("[Chapter]\nMaxMemoryRooms=3\nRestoreOnlyCurrentRooms=1\nCloseupBackColor=C0102030\n"
                "PickISpyEffect=Spark\nPickToInventoryEffect=Fly\n[Room]\nRoomShowEffect=Fade\n"
                "CloseupShowEffect=Zoom\n[Inventory]\nClass=CGameInv\nAutoRemoveEmptyCells=1\n"
                "[Item]\nDefaultClass=CGameItem\n[ISpy]\nDefaultTaskCount=7\n");
    EXPECT_EQ(setup.GetMaxMemoryRooms(), 3);
    EXPECT_TRUE(setup.GetRestoreOnlyCurrentRooms());
    EXPECT_EQ(setup.GetCloseupBackColor(0), 0xC0102030u);
    EXPECT_EQ(setup.GetPickISpyEffect(), "Spark");
    EXPECT_EQ(setup.GetPickToInventoryEffect(), "Fly");
    EXPECT_EQ(setup.GetRoomShowEffect(), "Fade");
    EXPECT_EQ(setup.GetCloseupShowEffect(), "Zoom");
    EXPECT_EQ(setup.GetInventoryClass(), "CGameInv");
    EXPECT_TRUE(setup.GetInventoryAutoRemoveEmptyCells());
    EXPECT_EQ(setup.GetDefaultItemClass(), "CGameItem");
    EXPECT_EQ(setup.GetDefaultTaskCount(), 7);

    // Each accessor reads the file at its call.
    setup.SetSectionKey("ISpy", "DefaultTaskCount", "2");
    EXPECT_EQ(setup.GetDefaultTaskCount(), 2);
}

TEST(CQeSetupTest, EmptyOrMissingSoundsStaySilent)
{
    vorn::test::SplitLog log;
    CQeSetup setup;
    // SystemFont and two sound keys are present but empty; the other five sound keys are absent.
    setup.Parse("[General]\nSystemFont=\n[Sounds]\nItemBadClick=\nItemPickISpy=\n");
    setup.LoadSettings();
    EXPECT_EQ(setup.GetSystemFont(), nullptr);
    for (int slot = 0; slot < CQeSetup::SOUND_Count; ++slot)
        EXPECT_EQ(setup.GetSound(static_cast<CQeSetup::SoundSlot>(slot)), nullptr) << slot;
    // The setup's own keys log their absence.
    EXPECT_TRUE(log.Has("key \"ItemPickToInventory\" in section [Sounds] not find."));
    EXPECT_FALSE(log.Has("\"ItemBadClick\""));
    // A null slot makes PlayOptionalSound report false instead of playing.
    EXPECT_FALSE(PlayOptionalSound(setup.GetSound(CQeSetup::SOUND_ItemBadClick), false));
    // The code word then plays nothing and still switches debug mode on.
    for (const char ch : std::string("MEDLY"))
        setup.AddTypedChar(ch);
    EXPECT_TRUE(setup.IsDebugMode());
}

} // namespace qe::test
