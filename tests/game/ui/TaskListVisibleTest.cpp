// The task list as the player sees it on the OpenGL device, in a child
// process: after ShowTask a task done before the list was shown draws its
// glyphs in the disabled colour, an open one in the normal colour, and the
// panel's background shows between them.
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/aInputServer.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CRoomTaskPanel.h"
#include "quest/script/CGameDataStore.h"
#include "quest/world/CRoomBase.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/game/ui/CGamePanelFixture.h"
#include "tests/quest/world/ChapterFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{

constexpr uint32_t kNormal = 0xFFFFFFFFu, kDisabled = 0xFF808080u, kBackground = 0xFF000000u;

// The panel's dialog over a room "Hall" that has nothing but its task manager.
struct TaskListScene
{
    TaskListScene()
    {
        room = std::make_shared<qe::CRoomBase>();
        room->AddResourcesToLoadTask(qe::test::kRoom, vorn::test::TestFileSystem::Path(L"Hall"),
                                     vorn::test::TestFileSystem::Path(L"Chapter"), &store, &store, nullptr);
        resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        room->Init(vorn::aFileSystem::aOptionsFile(), vorn::Rect(0, 0, 1024, 768));
    }

    // One frame of the panel with the mouse resting over it.
    void Update(float dt)
    {
        vorn::platform::HeadlessInputSystem::Frame frame;
        frame.moveCursor = true;
        frame.cursorX = 500;
        frame.cursorY = 700;
        scripted.devices.Push(frame);
        input.Update();
        dialog.panel->Update(dt);
    }

    qe::test::GlChapterDevices scripted;
    vorn::aInputServer input{[] { return vorn::aFramePlacement::Unscaled(1024, 768); }};
    vorn::test::TestFileSystem files;
    vorn::aResManager resources;
    qe::CGameDataStore store;
    panel_test::PanelDialog dialog{files, resources};
    std::shared_ptr<qe::CRoomBase> room;
};

// Where a row's first glyph is solid on screen: "A" covers 1..10 x 2..13 of
// its cell, "B" 0..7 x 1..12.
vorn::Point FirstGlyph(CRoomTaskPanel& list, const CTaskItem& row)
{
    const vorn::Rect box = list.GetBox().GetBoxRect();
    const vorn::Rect cell = row.GetRect();
    return vorn::Point(box.x + cell.x + 4, box.y + cell.y + 7);
}

} // namespace

TEST(TaskListVisibleGl, ShowTaskDrawsACompletedRowInTheDisabledColour)
{
    vorn::test::OnGlServer(
        L"task list", 1024,
        [](vorn::test::GlServerRig& rig)
        {
            TaskListScene scene;
            // Rows 100 wide, side by side: background between "AAA" and the next row.
            scene.dialog.settings.TaskPanel.TaskMinWidth = 100;
            if (scene.dialog.LoadPanel() == nullptr)
            {
                rig.failures << "no panel; ";
                return;
            }
            scene.dialog.ShowLampDoneAndKeyOpen(scene.room);
            // The central area finishes any slide; the list follows it.
            for (int frame = 0; frame < 20; ++frame)
                scene.Update(0.05f);
            CRoomTaskPanel& list = scene.dialog.panel->GetTaskList();
            // In the order the room's tasks were added.
            const CTaskItem* const lamp = list.GetRowCount() == 2 ? list.GetRow(0) : nullptr;
            const CTaskItem* const key = list.GetRowCount() == 2 ? list.GetRow(1) : nullptr;
            if (lamp == nullptr || key == nullptr || lamp->GetId() != "lamp" || key->GetId() != "key" ||
                lamp->GetState() != CTaskItem::TI_Completed)
            {
                rig.failures << "rows not as shown; ";
                return;
            }
            const vorn::Point done = FirstGlyph(list, *lamp);
            const vorn::Point open = FirstGlyph(list, *key);
            if (open.x != done.x + 100 || open.y != done.y)
                rig.failures << "rows at " << done.x << "," << done.y << " and " << open.x << "," << open.y
                             << "; ";
            // Both rows inside the task box of the shown central area, (220, 630) 560 x 120.
            for (const vorn::Point& at : {done, open})
                if (at.x < 220 || at.x >= 780 || at.y < 630 || at.y >= 750)
                    rig.failures << "row glyph outside the task box at " << at.x << "," << at.y << "; ";
            rig.Frame([&] { scene.dialog.ui->Render(); },
                      [&]
                      {
                          rig.ExpectPixel(uint32_t(done.x), uint32_t(done.y), kDisabled, "completed row");
                          rig.ExpectPixel(uint32_t(open.x), uint32_t(open.y), kNormal, "open row");
                          // Past the completed row's text, before the open row.
                          rig.ExpectPixel(uint32_t(done.x + 60), uint32_t(done.y), kBackground,
                                          "between the rows");
                      });
        });
}
