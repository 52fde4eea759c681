#pragma once

#include "engine/graphics/aFont.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "engine/gui/Widget.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CGameSettings.h"
#include "quest/objects/CGameTask.h"
#include "quest/objects/CTaskManager.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CProfileManager.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/FontFixture.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/quest/world/RoomFixture.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace panel_test
{

// The panel's three areas with every widget it names: the central area at
// (200, 620) on screen, 600 x 148; the task box a static text in the "fix" font,
// white when open and grey when done.
inline const char* const kPanelGui =
    "window GamePanel\n{\n  AreaRect 0 600 1024 168\n"
    "  widget Panel_LEFT\n  {\n    AreaRect 0 0 200 168\n    NotifyRender 1\n"
    "    stylebutton btn_menu\n    {\n      AreaRect 10 10 60 40\n    }\n"
    "    stylebutton btn_bookopen\n    {\n      AreaRect 80 10 100 80\n    }\n"
    "    stylebutton btn_bookclose\n    {\n      AreaRect 80 10 100 80\n    }\n  }\n"
    "  widget Panel_CENTER\n  {\n    AreaRect 200 20 600 148\n    NotifyRender 1\n"
    "    widget Clasp\n    {\n      AreaRect 280 0 40 10\n    }\n"
    "    widget Inventory\n    {\n      AreaRect 40 20 520 100\n    }\n"
    "    stylebutton ArrowL\n    {\n      AreaRect 0 40 40 60\n    }\n"
    "    stylebutton ArrowR\n    {\n      AreaRect 560 40 40 60\n    }\n"
    "    statictext ItemsTask\n    {\n      AreaRect 20 10 560 120\n      Font fix\n"
    "      TextNormalColor FFFFFFFF\n      TextDisabledColor FF808080\n    }\n"
    "    statictext InvCaption\n    {\n      AreaRect 0 130 600 18\n    }\n"
    "    statictext ObjCaption\n    {\n      AreaRect 0 130 600 18\n    }\n  }\n"
    "  widget Panel_RIGHT\n  {\n    AreaRect 824 0 200 168\n"
    "    widget s_claspopen\n    {\n      AreaRect 0 0 20 20\n    }\n"
    "    stylebutton btn_claspopen\n    {\n      AreaRect 0 30 40 30\n    }\n"
    "    stylebutton btn_claspclose\n    {\n      AreaRect 0 30 40 30\n    }\n"
    "    stylebutton btn_hint\n    {\n      AreaRect 60 20 120 120\n      NotifyRender 1\n    }\n  }\n"
    "  stylebutton btn_close_closeup\n  {\n    AreaRect 0 0 40 40\n  }\n}\n"
    "window InGameMenu\n{\n  AreaRect 300 200 400 300\n  Visible 0\n}\n";

// The panel's dialog on either device, over the caller's files and resources:
// one game mode, the dialog manager on a GUI file and the "fix" font (A 10
// wide, B 8, a blank 4, line height 12; white glyphs, so drawn text shows its
// colour).
struct PanelDialog
{
    PanelDialog(vorn::test::TestFileSystem& files, vorn::aResManager& resources)
        : dialogFiles(files), dialogResources(resources)
    {
        vorn::test::RegisterClassesUpToGame();
        profiles.RegisterProfileProperty("GameMode", "0", 1);
        settings.GameModes.resize(1);
        settings.GameModes[0].HintTime = 2.0f;
        settings.GamePanel.CP_IdleTimeForHide = 1.0f;
        settings.GamePanel.CP_ScrollTime = 0.5f;
        settings.GamePanel.CP_HeaderHeight = 8;
        files.dir.Write("res/fix.font", vorn::test::kFixtureFont);
        files.dir.Write("res/fix.png",
                        vorn::test::MakePng(32, 16, std::vector<uint32_t>(32 * 16, 0xFFFFFFFFu)));
        EXPECT_TRUE(resources.AddOneResourceToTask<vorn::aFont>(
            vorn::test::TestFileSystem::Path(L"res"), "fix.font", "", nullptr, nullptr, true, true));
        resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        ui = std::make_unique<qe::CDialogManager>();
    }

    ~PanelDialog()
    {
        if (panel != nullptr)
        {
            panel->SetRoom(nullptr);
            panel->SetChapter(nullptr, nullptr);
        }
        ui.reset();
    }

    PanelDialog(const PanelDialog&) = delete;
    PanelDialog& operator=(const PanelDialog&) = delete;

    CGamePanel* LoadPanel(const std::string& gui = kPanelGui)
    {
        dialogFiles.dir.Write("panel.gui", gui);
        ui->LoadAndCreateDialogs("testdir:panel.gui");
        panel = dynamic_cast<CGamePanel*>(ui->GetDialog("GamePanel"));
        EXPECT_NE(panel, nullptr);
        if (panel != nullptr)
            panel->Show();
        return panel;
    }

    // A task text in the strings of the room "Hall".
    void AddText(const std::string& id, const std::wstring& text)
    {
        dialogResources.AddResource(id, qe::test::kRoom, std::make_shared<vorn::aStringResource>(text));
    }

    // The panel's task list for the room after its two tasks: "lamp" ("AAA")
    // done before the list was shown, "key" ("BBB") open.
    void ShowLampDoneAndKeyOpen(const std::shared_ptr<qe::CRoomBase>& room)
    {
        AddText("lamp", L"AAA");
        AddText("key", L"BBB");
        room->GetTaskManager()->AddSingle("lamp");
        room->GetTaskManager()->AddSingle("key");
        room->GetTaskManager()->GetTask("lamp")->MarkCompleted();
        panel->SetRoom(room);
        panel->ShowTask();
    }

    vorn::test::TestFileSystem& dialogFiles;
    vorn::aResManager& dialogResources;
    qe::CProfileManager profiles;
    CGameSettings settings;
    std::unique_ptr<qe::CDialogManager> ui;
    CGamePanel* panel = nullptr;
};

// The panel's dialog over a room of the quest layer (its task manager is the
// panel's task source) on the recording device.
class PanelTest : public qe::test::RoomTest, protected PanelDialog
{
protected:
    PanelTest() : PanelDialog(files, resources) {}

    // The room of the fixture, shared with the panel but owned by the fixture.
    std::shared_ptr<qe::CRoomBase> SharedRoom()
    {
        return std::shared_ptr<qe::CRoomBase>(room.get(), [](auto*) {});
    }

    // The mouse moves to (x, y) (the buttons as given), then the panel runs one frame.
    void Tick(float dt, int32_t x, int32_t y, bool left = false)
    {
        vorn::platform::HeadlessInputSystem::Frame frame;
        frame.moveCursor = true;
        frame.cursorX = x;
        frame.cursorY = y;
        frame.buttons[0] = left;
        devices.Push(frame);
        input->Update();
        panel->Update(dt);
    }

    int LogCount(const std::string& part) const
    {
        int count = 0;
        for (const std::wstring& line : log.Lines())
            count += line.find(std::wstring(part.begin(), part.end())) != std::wstring::npos ? 1 : 0;
        return count;
    }

    // The colours of every sprite and textured vertex the GUI drew in one frame.
    std::set<uint32_t> DrawnColours()
    {
        machine->ClearCalls();
        EXPECT_TRUE(vorn::test::GraphicsTest::Frame([this] { ui->Render(); }));
        std::set<uint32_t> out;
        for (const vorn::platform::gfx::HeadlessCall& call : machine->Calls())
        {
            if (call.op == vorn::platform::gfx::HeadlessOp::SpriteDraw)
                out.insert(call.sprite.color);
            for (const auto& vertex : call.texturedVertices)
                out.insert(vertex.color);
        }
        return out;
    }

    int32_t CentralY() const { return panel->GetPanelWidget("Panel_CENTER")->GetAbsoluteRect().y; }
    bool Visible(const char* name) const { return panel->GetPanelWidget(name)->IsVisible(true); }
    bool Enabled(const char* name) const { return panel->GetPanelWidget(name)->IsEnabled(true); }

    vorn::test::LogCapture log;
};

} // namespace panel_test
