/*
 * Checks how aGraphServer keeps its render and texture-stage state in step with a headless device.
 * The fixture records each device call as text. A test clears that record, drives the server, and
 * compares the states the server set against an expected list. Draw-mode cases first set a known
 * mode without skipping, so each expected list holds only what the change itself sets. Other tests
 * cover blend keywords, the viewport used as the clip region, named fonts kept across a device
 * reset, and cursors taken from aResManager resources, where CursorProbe counts each UpdateCursor
 * call.
 */
#include "engine/graphics/aGraphServer.h"

#include "engine/core/IApplication.h"
#include "engine/graphics/resources/aCursor.h"
#include "engine/graphics/resources/aResManager.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/engine/graphics/resources/CursorFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

using platform::gfx::HeadlessOp;
using platform::gfx::Result;
using States = std::vector<std::string>;

// These are the thirteen states, in this order, that entering the stencil mode (3) from mode 0
// sets. AlphaRef is at index 11, and the stencil-masking test reads it there.
const States kEnterStencil = {
    "StencilEnable true", "StencilFunc Always", "StencilRef 1",     "StencilMask 255",      "StencilWriteMask 255",
    "StencilZFail Keep",  "StencilFail Keep",   "StencilPass Replace", "SrcBlend Zero",     "DestBlend One",
    "AlphaTestEnable true", "AlphaRef 1",       "AlphaFunc GreaterEqual",
};
// These states are set in this order when leaving mode 3, after any blend states of the new mode.
// StencilEnable false is left out while SetStencilTest has the test switched on, as the
// stencil-masking test shows.
const States kLeaveStencil = {"AlphaTestEnable false", "StencilPass Keep", "StencilFunc Equal", "StencilEnable false"};

// Appends b to the copy of a taken by value, so expected lists can be built from shared pieces.
States Join(States a, const States& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class aGraphServerState : public test::GraphicsTest
{
protected:
    aGraphServerState() { Make(); }

    // The render and stage states set since the last ClearCalls, without their call names.
    States StatesSet() const
    {
        States states;
        for (const std::string& text : Texts({HeadlessOp::SetRenderState, HeadlessOp::SetTextureStageState}))
            states.push_back(text.substr(text.find(' ') + 1));
        return states;
    }
};

TEST_F(aGraphServerState, DrawModeChangesExactlyTheStatesThatDiffer)
{
    // The low hex digit picks the blend states, with the same numbers StringToBlendMode gives (0
    // normal, 1 additive, 2 multiply, 3 stencil, 4 sub, 5 and). The third hex digit picks the
    // texture stage's colour arguments and operation. For example, 0x403 -> 0x001 sets stage 4 ->
    // 0 (Modulate), then the additive blend, then the leave-stencil states.
    const struct
    {
        DrawMode from, to;
        bool skip;
        States states;
    } cases[] = {
        {0, 0, true, {}},
        {0, 0, false, {}}, // both halves equal the current mode: nothing to set
        {0x0F0, 0x000, false, {}}, // bits outside the two halves are ignored
        {0, 1, true, {"SrcBlend SrcAlpha", "DestBlend One"}},
        {1, 2, true, {"SrcBlend Zero", "DestBlend SrcColor"}},
        {2, 0, true, {"SrcBlend SrcAlpha", "DestBlend InvSrcAlpha"}},
        {0, 4, true, {"SrcBlend Zero", "DestBlend InvSrcAlpha"}},
        {0, 5, true, {"SrcBlend Zero", "DestBlend SrcAlpha"}},
        {0, 6, true, {}}, // 6-15 change no blend state
        {0, 15, true, {}},
        {0, 3, true, kEnterStencil},
        {3, 0, true, Join({"SrcBlend SrcAlpha", "DestBlend InvSrcAlpha"}, kLeaveStencil)},
        {3, 7, true, kLeaveStencil}, // leaving stencil restores even for modes of no blend
        {3, 0x303, true, {"ColorArg1 Diffuse", "ColorArg2 Texture", "ColorOp Subtract"}},
        {0, 0x100, true, {"ColorArg1 Texture", "ColorArg2 Diffuse", "ColorOp Add"}},
        {0, 0x200, true, {"ColorArg1 Texture", "ColorArg2 Diffuse", "ColorOp Subtract"}},
        {0, 0x300, true, {"ColorArg1 Diffuse", "ColorArg2 Texture", "ColorOp Subtract"}},
        {0, 0x400, true, {"ColorArg1 Diffuse", "ColorArg2 Texture", "ColorOp SelectArg1"}},
        {0x400, 0, true, {"ColorArg1 Diffuse", "ColorArg2 Texture", "ColorOp Modulate"}},
        {0, 0x500, true, {}}, // 5-15 change no stage state
        {0x100, 0x101, true, {"SrcBlend SrcAlpha", "DestBlend One"}},
        {0x403, 0x001, true,
         Join({"ColorArg1 Diffuse", "ColorArg2 Texture", "ColorOp Modulate", "SrcBlend SrcAlpha", "DestBlend One"},
              kLeaveStencil)},
    };
    // Setting from with skip false puts the server into a known mode before the record is cleared,
    // so the expected list holds only what the change to to sets.
    for (const auto& c : cases)
    {
        server->SetDrawMode(c.from, false);
        machine->ClearCalls();
        server->SetDrawMode(c.to, c.skip);
        // std::hex prints a failing case as, for example, "403 -> 1".
        EXPECT_EQ(StatesSet(), c.states) << std::hex << c.from << " -> " << c.to;
        EXPECT_EQ(server->GetDrawMode(), c.to);
    }
}

TEST_F(aGraphServerState, StencilMaskingKeepsTheTestOnAfterTheMaskIsDrawn)
{
    // AlphaRef in the entering states comes from this value: 128 here, where kEnterStencil shows 1
    // otherwise.
    server->SetStencilAlphaRef(128);
    // Entering and leaving the stencil mode once leaves the server in normal mode with the stencil
    // test off before the record is cleared.
    server->SetDrawMode(BLEND_STENCIL, true);
    server->SetDrawMode(BLEND_NORMAL, true);
    machine->ClearCalls();
    // Switching the test on twice sends StencilEnable once, so a value that does not change is not
    // sent again.
    server->SetStencilTest(true);
    server->SetStencilTest(true);
    EXPECT_EQ(StatesSet(), States{"StencilEnable true"});

    machine->ClearCalls();
    server->SetDrawMode(BLEND_STENCIL, true);
    EXPECT_EQ(StatesSet()[11], "AlphaRef 128");
    machine->ClearCalls();
    server->SetDrawMode(BLEND_ADDITIVE, true);
    // The test stays on: only pixels inside the mask are drawn.
    EXPECT_EQ(StatesSet(), (States{"SrcBlend SrcAlpha", "DestBlend One", "AlphaTestEnable false", "StencilPass Keep",
                                   "StencilFunc Equal"}));
    machine->ClearCalls();
    // Switching the test off sends the StencilEnable false that leaving stencil mode held back.
    server->SetStencilTest(false);
    EXPECT_EQ(StatesSet(), States{"StencilEnable false"});
    EXPECT_FALSE(server->IsStencilTestOn());
}

TEST(aGraphServerBlendWords, StringToBlendMode)
{
    const struct
    {
        const char* keyword;
        bool known;
        uint32_t value;
    } cases[] = {
        {"normal", true, 0}, {"additive", true, 1}, {"ADDITIVE", true, 1}, {"AdDiTiVe", true, 1},
        {"multiply", true, 2}, {"Stencil", true, 3}, {"SUB", true, 4}, {"and", true, 5},
        {"add", false, 77}, {"", false, 77}, {"normal ", false, 77}, {"subtract", false, 77},
    };
    // Keywords match whole and in any case. A trailing space, empty text, or a near word such as
    // "add" fails and leaves value at 77, which lies outside the modes and shows that nothing was
    // written.
    for (const auto& c : cases)
    {
        uint32_t value = 77;
        EXPECT_EQ(aGraphServer::StringToBlendMode(c.keyword, value), c.known) << c.keyword;
        EXPECT_EQ(value, c.value) << c.keyword;
    }
}

TEST_F(aGraphServerState, ClipRegionIsTheViewport)
{
    machine->ClearCalls();
    server->SetClipRegion(Rect(10, 20, 100, 50));
    // The region reaches the device as one SetViewport, with its four numbers in the order given.
    EXPECT_EQ(Texts({HeadlessOp::SetViewport}), States{"SetViewport 10 20 100 50"});
    EXPECT_EQ(server->GetClipRegion(), Rect(10, 20, 100, 50));

    // Refused by the device: logged, and the region is kept all the same.
    server->SetClipRegion(Rect(1000, 0, 100, 100));
    // Rect(1000, 0, 100, 100) is refused by the headless device, and GetClipRegion still returns
    // it.
    EXPECT_TRUE(log.Contains("aGraphServer. Error set clipping region.(D3DERR_INVALIDCALL)"));
    EXPECT_EQ(server->GetClipRegion(), Rect(1000, 0, 100, 100));
}

TEST_F(aGraphServerState, FontsAreRegisteredOnceAndSurviveAReset)
{
    LogFont font;
    font.height = -12;
    font.faceName = "Sans";
    aGraphServer::FontSlot first;
    aGraphServer::FontSlot second;
    machine->ClearCalls();
    // The second registration under "ui" is refused, so its slot stays null and only one
    // CreateFont call is recorded.
    server->createFont("ui", font, &first);
    server->createFont("ui", font, &second);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(Texts({HeadlessOp::CreateFont}), States{"CreateFont Sans -12 0"});
    EXPECT_TRUE(log.Contains("aGraphServer. Font with name 'ui' already exists"));

    const platform::gfx::IFont* const before = first.get();
    // FailNext fails only the next CreateFont, so during Reset the first font recreated fails and
    // the later ones succeed.
    machine->FailNext(HeadlessOp::CreateFont, Result::OutOfMemory);
    ASSERT_TRUE(server->Reset());
    // The system font (registered first by name order "__system__" < "ui")
    // failed; the logical font was kept, so "ui" came back into its slot.
    EXPECT_TRUE(log.Contains("aGraphServer. Font '__system__' creation failed(E_OUTOFMEMORY)"));
    EXPECT_EQ(server->GetSystemFont(), nullptr);
    ASSERT_NE(first, nullptr);
    // The slot the server filled now holds a new device font, not the one from before the reset.
    EXPECT_NE(first.get(), before);

    // Deleting clears the caller's slot, and a second delete of the same name is logged.
    server->deleteFont("ui");
    EXPECT_EQ(first, nullptr);
    server->deleteFont("ui");
    EXPECT_TRUE(log.Contains("aGraphServer::deleteFont. Font 'ui' not exists"));

    machine->FailNext(HeadlessOp::CreateFont, Result::OutOfMemory);
    server->createFont("late", font, &second);
    // This message has a space before the parenthesis, unlike the one logged during Reset, and
    // Contains must match each as written.
    EXPECT_TRUE(log.Contains("aGraphServer. Font 'late' creation failed (E_OUTOFMEMORY)"));
    EXPECT_EQ(second, nullptr);
    server->deleteFont("late");
}

// An IApplication that only counts UpdateCursor calls and always reports success.
class CursorProbe : public IApplication
{
public:
    void Shutdown() override {}
    bool UpdateCursor() override
    {
        ++updates;
        return true;
    }
    int updates = 0;
};

TEST_F(aGraphServerState, CursorComesFromTheResourcesOrStaysAsItWas)
{
    CursorProbe shell;
    IGraphics::CursorHandle handle = nullptr;
    // Before any SetCursor the handle is the system arrow.
    server->GetCursorHandle(handle);
    const platform::CursorHandle arrow = cursors.SystemHandle(platform::SystemCursor::Arrow);
    EXPECT_EQ(handle, arrow);

    // A name with no resource is logged, and the application is not asked to update.
    server->SetCursor("hand", "Room");
    EXPECT_TRUE(log.Contains("Error! Cursor 'hand' not found!"));
    EXPECT_EQ(shell.updates, 0);

    aResManager resources;
    const platform::CursorHandle hand = cursors.SystemHandle(platform::SystemCursor::Hand);
    // The resource is registered under name "hand" in group "Room", so a lookup in "Other" finds
    // nothing and the arrow stays.
    resources.AddResource("hand", "Room", std::make_shared<aCursor>(hand));
    server->SetCursor("hand", "Other");
    server->GetCursorHandle(handle);
    EXPECT_EQ(handle, arrow);
    server->SetCursor("hand", "Room");
    server->GetCursorHandle(handle);
    EXPECT_EQ(handle, hand);
    EXPECT_EQ(shell.updates, 1);

    // Hiding the cursor and switching to the alternate each ask the application for one more
    // update, 3 in all, and the handle read back is still the hand.
    server->ShowCursor(false);
    server->SetAlternateCursor(true);
    EXPECT_FALSE(server->IsCursorShown());
    EXPECT_TRUE(server->IsAlternateCursor());
    server->GetCursorHandle(handle);
    EXPECT_EQ(handle, hand);
    EXPECT_EQ(shell.updates, 3);
}

// The name is held as given, not as the file is called: a caller that compares
// it ("Arrow" twice) must see the same text, or it would set the cursor again on
// every mouse move.
TEST_F(aGraphServerState, TheCursorNameIsKeptAsGiven)
{
    CursorProbe shell;
    // With no name set yet, the name reads empty and the normal cursor is the system arrow.
    EXPECT_EQ(server->GetCursorName(), "");
    EXPECT_EQ(server->GetCursorSet().GetNormal(), cursors.SystemHandle(platform::SystemCursor::Arrow));

    test::TestFileSystem fs;
    // A one-image 2 x 2 cursor file is written to the in-memory directory so that aCursor::Load
    // can read it.
    fs.dir.Write("arrow.cur", test::AsString(test::CurFile({test::CurEntry{2, 2, 0, 0, test::SolidBitmap(2, 9, 9, 9)}})));
    aResManager resources;
    auto cursor = std::make_shared<aCursor>();
    ASSERT_TRUE(cursor->Load(test::TestFileSystem::Path(L"arrow.cur"), "", nullptr, nullptr));
    // Load names the cursor after its file, so it is registered as "arrow".
    ASSERT_EQ(cursor->GetName(), "arrow");
    resources.AddResource("arrow", "", cursor);

    // "Arrow" finds the resource registered as "arrow", yet the name kept reads "Arrow" both
    // times.
    for (int i = 0; i < 2; ++i)
    {
        server->SetCursor("Arrow", "");
        EXPECT_EQ(server->GetCursorName(), "Arrow");
    }
    EXPECT_EQ(server->GetCursorSet().GetNormal(), cursor->GetNormal());
    EXPECT_EQ(server->GetCursorSet().GetAlternate(), cursor->GetAlternate());

    // An unknown name is logged and kept, with the cursor as it was.
    log.Clear();
    server->SetCursor("Missing", "");
    EXPECT_TRUE(log.Contains("Error! Cursor 'Missing' not found!"));
    EXPECT_EQ(server->GetCursorName(), "Missing");
    EXPECT_EQ(server->GetCursorSet().GetNormal(), cursor->GetNormal());
}

TEST_F(aGraphServerState, AnimatedCursorMovesOnWithTheFrames)
{
    CursorProbe shell;
    test::TestFileSystem fs;
    // Two frames of 6 jiffies (0.1 s) each.
    const auto frame = [](uint8_t r, uint8_t g)
    { return test::CurFile({test::CurEntry{2, 2, 0, 0, test::SolidBitmap(2, r, g, 0)}}); };
    fs.dir.Write("spin.ani", test::AsString(test::AniFile({test::AniHeader(2, 2, 6),
                                                           test::FrameList({frame(255, 0), frame(0, 255)})})));
    aResManager resources;
    auto cursor = std::make_shared<aCursor>();
    ASSERT_TRUE(cursor->Load(test::TestFileSystem::Path(L"spin.ani"), "", nullptr, nullptr));
    resources.AddResource("spin", "", cursor);
    server->SetCursor("spin", "");
    IGraphics::CursorHandle first = nullptr;
    server->GetCursorHandle(first);
    // The updates counted so far, so that later checks count only what the frames cause.
    const int updates = shell.updates;

    // After 50 ms the first frame, which lasts 100 ms, is still showing: the handle is the same
    // and no update is asked for.
    ASSERT_TRUE(Frame());
    time.Advance(50.0);
    ASSERT_TRUE(Frame());
    IGraphics::CursorHandle handle = nullptr;
    server->GetCursorHandle(handle);
    EXPECT_EQ(handle, first);
    EXPECT_EQ(shell.updates, updates);

    // 60 ms more makes 110 ms, past the first frame's 100 ms, so the next Frame switches the
    // handle and asks the application once.
    time.Advance(60.0);
    ASSERT_TRUE(Frame());
    server->GetCursorHandle(handle);
    EXPECT_NE(handle, first);
    EXPECT_EQ(shell.updates, updates + 1);
}

} // namespace
} // namespace vorn
