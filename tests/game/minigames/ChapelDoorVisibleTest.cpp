// The demo chapel door played by the mouse through a chapter, from a saved
// state one move before its last lock, on the recording device and on OpenGL:
// the fifth blue gem goes into the inner ring, the third lock slides open, its
// bar drops, and the room script hears of it once.
#include "game/minigames/CChapelDoorMG.h"

#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/sound/aSound.h"
#include "platform/headless/ManualAudioOutput.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQeCursor.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/game/minigames/ChapelDoorRoom.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/quest/world/ChapterFixture.h"
#include "tests/support/ClassesUpToGame.h"
#include "tools/demodata/DemoChapelDoor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace game::test
{
namespace
{

using qe::CChapterBase;
using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeUnit;
namespace chapel = vorn::tools::chapel;

// The third lock (blue) slides 130 pixels left in the 1024-wide room; its bar
// drops 240.
constexpr float kLockTravel = 130.0f;
constexpr int kBarX = chapel::kBarX + 80;
constexpr int kBarY = chapel::kBarY;
constexpr uint32_t kBarColor = chapel::kBarColor;

// The demo data's chapel below "gamedata:" with a chapter "Arrival" around it,
// its setup, cursor, dialogs, store and the mouse on a 1024 x 768 game screen.
struct ChapelRig : qe::test::GlChapterDevices
{
    ChapelRig()
    {
        vorn::platform::audio::SetAudioOutput(&output);
        files.core.SetAssign(L"gamedata", aPath(L"testdir:data"));
        made = vorn::tools::MakeChapelDoorRoom(files.dir.Path() / "data", error);
        files.dir.Write("data/qe_setup.ini", "[Inventory]\nClass=Inventory\n");
        files.dir.Write("data/_Chapters/Arrival/_rooms.list", "Chapel\r\n");
        setupLoaded = setup.Load();
    }
    ~ChapelRig()
    {
        vorn::aSound::GetEngine().Release();
        vorn::platform::audio::SetAudioOutput(nullptr);
    }
    ChapelRig(const ChapelRig&) = delete;
    ChapelRig& operator=(const ChapelRig&) = delete;

    // One frame of the mouse at x, y, the left button down or not.
    void Mouse(int32_t x, int32_t y, bool left)
    {
        vorn::platform::HeadlessInputSystem::Frame scripted;
        scripted.moveCursor = true;
        scripted.cursorX = x;
        scripted.cursorY = y;
        scripted.buttons[0] = left;
        devices.Push(scripted);
        input.Update();
    }

    vorn::platform::audio::ManualAudioOutput output{48000};
    vorn::aInputServer input{[] { return vorn::aFramePlacement::Unscaled(1024, 768); }};
    vorn::test::TestFileSystem files;
    vorn::aResManager resources;
    qe::CQeSetup setup;
    qe::CQeCursor cursor;
    qe::CDialogManager ui;
    qe::CGameDataStore global;
    bool made = false;
    std::string error;
    bool setupLoaded = false;
};

// Plays the door to its solved event; look draws the solved door and checks it.
// The room lies at origin on the screen (centred on a screen taller than it).
void PlayChapel(ChapelRig& rig, std::ostream& failures,
                const std::function<void(CChapterBase&, int32_t originX, int32_t originY)>& look)
{
    vorn::test::RegisterClassesUpToGame();
    CChapterBase chapter;
    if (!rig.made || !rig.setupLoaded ||
        !chapter.OneTimeInit("Arrival", aPath(L"gamedata:_Chapters\\Arrival"), &rig.global) ||
        !qe::test::StartAndLoad(chapter, {"Chapel"}))
    {
        failures << "chapter not started " << rig.error << "; ";
        return;
    }
    rig.Mouse(10, 10, false);
    if (!chapter.JumpRoom("Chapel"))
        failures << "no jump; ";
    for (int frame = 0; frame < 200 && chapter.GetTopState() != CChapterBase::CS_Work; ++frame)
        chapter.Update(1.0f / 60);
    auto* const door = dynamic_cast<CChapelDoorMG*>(chapter.GetCurrentRoom().get());
    if (door == nullptr || door->IsInert() || !door->IsActive())
    {
        failures << "no started door; ";
        return;
    }

    // Saved with locks 0 and 1 open, four blue gems round the empty slot of
    // the inner ring, the fifth in line with it on ring 1 at 288 degrees.
    ChapelSaved saved = ChapelSaved::From(*door);
    for (size_t j = 0; j < saved.pins.size(); ++j)
        saved.pins[j].colour = j == 15 ? 3 : int32_t(j / 5);
    saved.Arrange({{10, 11, 12, 13, 15}, {0, 1, 2, 3, 14}, {4, 5, 6, 7, 8, 9}});
    saved.locks[0].opened = saved.locks[1].opened = 1;
    qe::CLogicItemManager& items = *door->GetItemManager();
    const float ends[2] = {-200.0f, 200.0f};
    for (int k = 0; k < 2; ++k)
    {
        const std::string n = std::to_string(k + 1);
        items.GetItem("LOCK" + n, false)
            ->SetPosition(vorn::aVector2(chapel::kLockX[k] + ends[k], chapel::kLockY[k]));
        qe::CLogicItem& bar = *items.GetItem("BAR" + n, false);
        bar.SetPosition(bar.GetPosition() + vorn::aVector2(0.0f, 240.0f));
    }
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    WriteChapelSave(unit, *door, saved);
    unit.Finish();
    unit.Rewind();
    door->Serialize(unit, 0);
    unit.Finish();

    // A click on the gem moves it in and the last lock starts.
    const float a = 288.0f * 3.14159265f / 180.0f;
    const int32_t originX = int32_t(door->GetPosition().x);
    const int32_t originY = int32_t(door->GetPosition().y);
    const int32_t gemX =
        originX + chapel::kCentreX + int32_t(std::lround(chapel::kRingRadius[1] * std::cos(a)));
    const int32_t gemY =
        originY + chapel::kCentreY - int32_t(std::lround(chapel::kRingRadius[1] * std::sin(a)));
    for (const bool left : {false, true, false})
    {
        rig.Mouse(gemX, gemY, left);
        chapter.Update(1.0f / 60);
    }
    if (door->GetPuzzleState() != CChapelDoorMG::STATE_LockOpening || door->GetPins()[14].ring != 0)
        failures << "the gem did not move in: state " << door->GetPuzzleState() << "; ";
    for (int frame = 0; frame < 600 && door->GetPuzzleState() != CChapelDoorMG::STATE_Idle; ++frame)
        chapter.Update(1.0f / 60);
    chapter.Update(1.0f / 60);
    const std::string open = qe::test::RunLua(door->GetLuaState(), "return cstore.chapel_open");
    if (open != "1" || door->IsActive() || !door->GetLocks()[2].opened)
        failures << "not solved: cstore " << open << "; ";
    look(chapter, originX, originY);
}

TEST(ChapelDoorGl, TheLastLockOpensUnderTheMouseAndTheDoorIsSolved)
{
    vorn::test::OnGlServer(
        L"chapel door", 1024,
        [](vorn::test::GlServerRig& gl)
        {
            ChapelRig rig;
            PlayChapel(rig, gl.failures,
                       [&](CChapterBase& chapter, const int32_t ox, const int32_t oy)
                       {
                           gl.Frame([&] { chapter.Render(); },
                                    [&]
                                    {
                                        const int x = ox + chapel::kLockX[2];
                                        const int y = oy + chapel::kLockY[2] + chapel::kLockH / 2;
                                        const int opened = x - int(kLockTravel);
                                        gl.ExpectPixel(opened + chapel::kLockW / 2, y, chapel::kLockColors[2],
                                                       "the lock where it slid");
                                        gl.ExpectPixel(x + chapel::kLockW - 4, y, chapel::kBackgroundColor,
                                                       "where the lock was");
                                        gl.ExpectPixel(ox + kBarX + 8, oy + kBarY + 240 + 60, kBarColor,
                                                       "the dropped bar");
                                        gl.ExpectPixel(ox + kBarX + 8, oy + kBarY + 20,
                                                       chapel::kBackgroundColor, "where the bar was");
                                    });
                       });
        });
}

class ChapelDoorHeadless : public vorn::test::GraphicsTest
{
};

TEST_F(ChapelDoorHeadless, TheLastLockOpensUnderTheMouseAndTheDoorIsSolved)
{
    Make();
    ChapelRig rig;
    std::ostringstream failures;
    PlayChapel(rig, failures,
               [&](CChapterBase& chapter, int32_t, int32_t)
               {
                   ASSERT_TRUE(server->beginScene());
                   machine->ClearCalls();
                   chapter.Render();
                   // The locks (filled rectangles, each in its gems' colour) by their first corner.
                   std::vector<std::pair<int, int>> locks(3, {-1, -1});
                   for (const auto& call : machine->Calls())
                       for (size_t k = 0; k < 3; ++k)
                           if (call.op == HeadlessOp::DrawPrimitive && !call.colorVertices.empty() &&
                               call.colorVertices[0].color == chapel::kLockColors[k] && locks[k].first < 0)
                               locks[k] = {int(std::lround(call.colorVertices[0].x)),
                                           int(std::lround(call.colorVertices[0].y))};
                   server->endScene();
                   for (const auto& lock : locks)
                       ASSERT_GE(lock.first, 0) << "a lock not drawn in its colour";
                   // Slid a whole travel, at most one frame's step further.
                   const int x = locks[2].first;
                   EXPECT_LE(x, chapel::kLockX[2] - int(kLockTravel));
                   EXPECT_GE(x, chapel::kLockX[2] - int(kLockTravel) - 2);
                   EXPECT_EQ(locks[2].second, chapel::kLockY[2]);
               });
    EXPECT_EQ(failures.str(), "");
}

} // namespace
} // namespace game::test
