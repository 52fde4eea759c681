// A journal spread as the player sees it, on the recording device and, in a
// child process, on the OpenGL device: a record's text centred on the left
// page, its picture centred below it and its task ticked with the ticked mark.
#include "engine/graphics/aFont.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/resources/aResManager.h"
#include "game/ui/CJournal.h"
#include "game/ui/CGameSettings.h"
#include "game/ui/LayoutFile.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "quest/script/CDialogManager.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/support/ClassesUpToGame.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using vorn::platform::gfx::HeadlessCall;
using vorn::platform::gfx::HeadlessOp;

// Named colours for the door picture and the ticked and open marks; pixels are compared against
// these exact values.
constexpr uint32_t kPicture = 0xFF00C000u, kTicked = 0xFFE02020u, kOpen = 0xFF808080u;
constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

// The journal's window with its pages at (100, 50) and (500, 50), 300 x 400.
const char* const kJournalGui = "window Journal\n{\n  AreaRect 0 0 1024 600\n"
                                "  widget ViewPage0\n  {\n    AreaRect 100 50 300 400\n  }\n"
                                "  widget ViewPage1\n  {\n    AreaRect 500 50 300 400\n  }\n"
                                "  stylebutton PrevPage\n  {\n    AreaRect 100 500 40 30\n  }\n"
                                "  stylebutton NextPage\n  {\n    AreaRect 780 500 40 30\n  }\n"
                                "  stylebutton CloseDiary\n  {\n    AreaRect 980 10 30 30\n  }\n}\n";

// Glyphs 20 high, all white: "A" 10 wide, the space 5.
const char* const kVisibleJournalFont = "[General]\r\nTexture=jf.png\r\n\r\n[Charlist]\r\n"
                                 "41=0 0 10 20 0 0\r\n20=10 0 5 20 0 0\r\n";

// The record "arrival": the text "A A", the picture "door" (100 x 50) and the task "key".
struct JournalScene
{
    // Registers classes, clears the shared layouts, installs headless input and an input server
    // placed unscaled at 1024 x 768, then loads the font on this thread before the GUI is created.
    JournalScene()
    {
        vorn::test::RegisterClassesUpToGame();
        LayoutFile::Shared().Clear();
        vorn::platform::SetInputSystem(&devices);
        input = std::make_unique<vorn::aInputServer>([] { return vorn::aFramePlacement::Unscaled(1024, 768); });
        resources.EnableLoadOnMultiThreads(false);
        files.dir.Write("fonts/jf.font", kVisibleJournalFont);
        files.dir.Write("fonts/jf.png", vorn::test::MakePng(16, 20, std::vector<uint32_t>(16 * 20, kWhite)));
        resources.AddOneResourceToTask<vorn::aFont>(vorn::test::TestFileSystem::Path(L"fonts"), "jf.font", "",
                                                    nullptr, nullptr, true, true);
        resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        // mark0 is filled with kOpen and mark1 with kTicked, 8 x 6 each, so the GL test can tell
        // by colour which mark is drawn.
        for (const auto& [name, color] : {std::pair<const char*, uint32_t>{"mark0", kOpen}, {"mark1", kTicked}})
        {
            vorn::aImage mark;
            mark.Create(8, 6);
            vorn::ImageLockInfo info;
            // Pixels are written only if the lock succeeds; pitch counts pixels per row, as the
            // index shows.
            if (mark.Lock(info, nullptr, false))
            {
                for (uint32_t y = 0; y < 6; ++y)
                    for (uint32_t x = 0; x < 8; ++x)
                        info.pixels[y * info.pitch + x] = color;
                mark.Unlock();
            }
            resources.AddResource(name, "Journal", std::make_shared<vorn::Sprite>(mark, vorn::Rect(0, 0, 8, 6)));
        }
        // No layout.list is written, so "door" is sized from its 100 x 50 file.
        files.dir.Write("Chap/Journal/arrival.ini",
                        "[text]\nTextID=intro\nFont=jf\n[image]\nImage=door\n[task]\nTextID=key\nFont=jf\n");
        files.dir.Write("Chap/Journal/Text/intro.txt", "A A");
        files.dir.Write("Chap/Journal/Text/key.txt", "A");
        files.dir.Write("Chap/Journal/Images/door.png",
                        vorn::test::MakePng(100, 50, std::vector<uint32_t>(100 * 50, kPicture)));
        files.dir.Write("journal.gui", kJournalGui);
        ui = std::make_unique<qe::CDialogManager>();
        ui->LoadAndCreateDialogs("testdir:journal.gui");
        journal = dynamic_cast<CJournal*>(ui->GetDialog("Journal"));
        if (journal != nullptr)
        {
            // The record is added before its task is completed, and the journal is shown last so
            // its first spread is rendered.
            journal->SetChapter(vorn::test::TestFileSystem::Path(L"Chap"));
            journal->Add("arrival");
            journal->CompleteTask("key");
            journal->Show();
        }
    }

    ~JournalScene()
    {
        // The GUI is released first while input still exists, and the input system pointer is
        // cleared before devices is destroyed.
        ui.reset();
        input.reset();
        vorn::platform::SetInputSystem(nullptr);
        LayoutFile::Shared().Clear();
    }

    vorn::platform::HeadlessInputSystem devices;
    std::unique_ptr<vorn::aInputServer> input;
    vorn::test::TestFileSystem files;
    vorn::aResManager resources;
    // A default CGameSettings: the headless expectation puts the mark's centre on the page's left
    // edge with the text 1 to the right.
    CGameSettings settings;
    std::unique_ptr<qe::CDialogManager> ui;
    CJournal* journal = nullptr;
};

TEST(JournalVisibleGl, ASpreadShowsTextACentredPictureAndATickedMark)
{
    // Runs the scene on an OpenGL device 1024 wide; failures are collected on the rig rather than
    // asserted.
    vorn::test::OnGlServer(L"journal spread", 1024,
                           [](vorn::test::GlServerRig& rig)
                           {
                               JournalScene scene;
                               // The spread must open on page 0; otherwise nothing is checked and
                               // the failure is recorded.
                               if (scene.journal == nullptr || scene.journal->GetCurrentPage() != 0)
                               {
                                   rig.failures << "no spread; ";
                                   return;
                               }
                               rig.Frame([&] { scene.ui->Render(); },
                                         [&]
                                         {
                                             // "A A" centred on the page: glyphs at 238 and 253.
                                             rig.ExpectPixel(243, 60, kWhite, "first A");
                                             rig.ExpectPixel(258, 60, kWhite, "second A");
                                             // These sample the middle of each 10-wide glyph and
                                             // just outside the run from 238 to 263.
                                             rig.ExpectPixel(235, 60, kBlack, "before the text");
                                             rig.ExpectPixel(265, 60, kBlack, "after the text");
                                             // The picture centred below the text.
                                             rig.ExpectPixel(250, 95, kPicture, "picture centre");
                                             // The picture covers x 200 to 300 and y 70 to 120:
                                             // 100 + (300 - 100) / 2 across, and 50 + 20 down
                                             // below the text line.
                                             rig.ExpectPixel(202, 72, kPicture, "picture corner");
                                             rig.ExpectPixel(196, 95, kBlack, "left of the picture");
                                             // The task's ticked mark at the page's left edge.
                                             rig.ExpectPixel(100, 120, kTicked, "ticked mark");
                                             // The 8 x 6 mark centred at (100, 120) covers that
                                             // pixel; the right page holds nothing.
                                             rig.ExpectPixel(600, 200, kBlack, "empty right page");
                                         });
                           });
}

class JournalVisibleHeadless : public vorn::test::GraphicsTest
{
};

TEST_F(JournalVisibleHeadless, ASpreadShowsTextACentredPictureAndATickedMark)
{
    // Make sets up the recording device before the scene so the GUI uses it; ClearCalls then drops
    // the calls made during setup.
    Make();
    JournalScene scene;
    ASSERT_NE(scene.journal, nullptr);
    EXPECT_EQ(scene.journal->GetCurrentPage(), 0);
    machine->ClearCalls();
    ASSERT_TRUE(Frame([&] { scene.ui->Render(); }));
    // Each sprite's place: the glyphs, the picture and the mark.
    std::vector<std::string> sprites;
    for (const HeadlessCall& call : machine->Calls())
        if (call.op == HeadlessOp::SpriteDraw)
            sprites.push_back(std::to_string(int(call.sprite.x)) + "," + std::to_string(int(call.sprite.y)));
    // Glyphs at 238, 248 and 253 on y 50, the picture at 200, 70, the mark centred at (100, 120)
    // as 96, 117, and the task's text 1 to the right at 101.
    EXPECT_EQ(sprites, (std::vector<std::string>{"238,50", "248,50", "253,50", "200,70", "96,117", "101,120"}));
}

} // namespace
