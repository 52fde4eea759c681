#include "quest/script/CDebugUIManager.h"

#include "quest/script/CGameDataStore.h"
#include "quest/script/CGameStoreShower.h"
#include "quest/script/CRoomListBox.h"
#include "quest/script/CTextBox.h"

#include "tests/quest/script/DebugFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qe::test
{
namespace
{

class CDebugUIManagerTest : public DebugTest
{
protected:
    // The chapter's three windows, in its order: "cursor" (no key), "cstore" (F6), the room list (F2).
    void AddChapterWindows(const vorn::Rect& store = vorn::Rect(0, 0, 300, 200),
                           const vorn::Rect& rooms = vorn::Rect(200, 100, 300, 200))
    {
        windows.AddWindow(std::make_unique<ProbeWindow>("cursor", vorn::Rect(0, 0, 50, 20), updates), "cursor", 0);
        windows.AddWindow(std::make_unique<ProbeWindow>("cstore", store, updates), "cstore", kF6);
        windows.AddWindow(std::make_unique<ProbeWindow>("rooms", rooms, updates), "Chapter1", kF2);
    }
    bool Visible(const std::string& name) const { return windows.GetWindow(name)->IsVisible(); }
};

class CursorTrace : public vorn::Utils::aEventReceiver
{
public:
    int OnCursor(CQeCursor*, int32_t code, void*)
    {
        if (code == CQeCursor::EVENT_TypeChanged)
            ++shapeChanges;
        return 0;
    }
    int shapeChanges = 0;
};

TEST_F(CDebugUIManagerTest, HotKeyTapTogglesAndHoldShowsOnlyWhileDown)
{
    AddChapterWindows();
    // Each step: keys down in the frame, its length, whether the room list shows after it.
    struct KeyStep
    {
        bool f2;
        float dt;
        bool shown;
    };
    const struct Case
    {
        const char* name;
        std::vector<KeyStep> steps;
    } cases[] = {
        {"a tap opens and the list stays", {{true, 0.1f, true}, {false, 0.1f, true}, {false, 1.0f, true}}},
        {"a second tap closes", {{true, 0.1f, true}, {false, 0.1f, true}, {true, 0.1f, false}, {false, 0.1f, false}}},
        {"held a second: shown until released",
         {{true, 0.1f, true}, {true, 0.5f, true}, {true, 0.4f, true}, {false, 0.1f, false}}},
        {"down 0.35 s with the release frame is a tap", {{true, 0.2f, true}, {true, 0.1f, true}, {false, 0.05f, true}}},
        {"a key released while hidden does nothing", {{false, 0.1f, false}, {true, 0.1f, true}, {true, 0.1f, true}}},
    };
    for (const Case& c : cases)
    {
        windows.GetWindow("Chapter1")->Hide();
        Step(Keys({}));
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const KeyStep& s = c.steps[i];
            Step(s.f2 ? Keys({kF2}) : Keys({}), s.dt);
            EXPECT_EQ(Visible("Chapter1"), s.shown) << c.name << ", step " << i;
        }
        EXPECT_FALSE(Visible("cstore")) << c.name;
    }
    // The window without a hot key is never touched by keys.
    Step(Keys({0}));
    EXPECT_FALSE(Visible("cursor"));
}

TEST_F(CDebugUIManagerTest, WindowsAreWalkedLastRegisteredFirst)
{
    AddChapterWindows();
    // Both keys in one frame: the room list opens first, so the store viewer lies on top.
    Step(Keys({kF2, kF6}));
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"Chapter1", "cstore"}));
    EXPECT_EQ(updates, (std::vector<std::string>{"rooms top", "cstore top"}))
        << "the room list was on top when it updated, the store viewer then opened above it";
    updates.clear();
    Step(Keys({}));
    EXPECT_EQ(updates, (std::vector<std::string>{"rooms", "cstore top"}))
        << "each shown window updates once, in reverse registration order, told whether it is on top";
    updates.clear();
    windows.Render();
    EXPECT_EQ(updates, (std::vector<std::string>{"draw rooms", "draw cstore"})) << "bottom first";

    // Hiding leaves the draw order; showing again enters at the top.
    Step(Keys({kF2}));
    EXPECT_EQ(DrawOrder(), std::vector<std::string>{"cstore"});
    Step(Keys({}));
    Step(Keys({kF2}));
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"cstore", "Chapter1"}));
    // A window shown from outside (the cursor box) enters the order through its event.
    windows.GetWindow("cursor")->Show();
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"cstore", "Chapter1", "cursor"}));
}

TEST_F(CDebugUIManagerTest, ReleasingOverALowerWindowRaisesItAndTheMouseOverFlagBlocks)
{
    CursorTrace shapes;
    CQeCursor::Connect(&cursor, &shapes, &CursorTrace::OnCursor);
    AddChapterWindows(vorn::Rect(0, 0, 300, 200), vorn::Rect(200, 100, 300, 200));
    Step(Keys({kF6}));
    Step(Keys({}));
    Step(Keys({kF2}));
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"cstore", "Chapter1"}));
    EXPECT_FALSE(windows.IsMouseOverWindow()) << "the mouse lies outside both";
    EXPECT_EQ(shapes.shapeChanges, 0);

    // Over the store viewer's uncovered part: the arrow once, however long the mouse stays.
    Step(At(50, 50));
    EXPECT_TRUE(windows.IsMouseOverWindow());
    Step(At(60, 50));
    Step(At(60, 50, true));
    EXPECT_EQ(shapes.shapeChanges, 1);
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"cstore", "Chapter1"})) << "a press raises nothing";
    Step(At(60, 50, false));
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"Chapter1", "cstore"})) << "the release raises it";

    // Over the part where both lie the store viewer is on top now: releasing there changes nothing.
    Step(At(250, 150, true));
    Step(At(250, 150, false));
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"Chapter1", "cstore"}));
    // Over the room list's own part it comes back up.
    Step(At(450, 250, true));
    Step(At(450, 250, false));
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"cstore", "Chapter1"}));

    // Right and bottom edges are outside; leaving and coming back sets the arrow again.
    Step(At(500, 250));
    EXPECT_FALSE(windows.IsMouseOverWindow());
    Step(At(499, 299));
    EXPECT_TRUE(windows.IsMouseOverWindow());
    EXPECT_EQ(shapes.shapeChanges, 1) << "the cursor is an arrow already: no new shape";
    Step(At(499, 300));
    EXPECT_FALSE(windows.IsMouseOverWindow());

    // With every window hidden nothing blocks.
    Step(Keys({kF2, kF6}));
    EXPECT_TRUE(windows.GetDrawOrder().empty());
    Step(At(50, 50));
    EXPECT_FALSE(windows.IsMouseOverWindow());
}

TEST_F(CDebugUIManagerTest, WindowsAreFoundByTheirFirstExactName)
{
    AddChapterWindows();
    windows.AddWindow(std::make_unique<ProbeWindow>("second", vorn::Rect(), updates), "cstore", 0);
    EXPECT_EQ(windows.GetEntries().size(), 4u);
    EXPECT_EQ(windows.GetWindow("cstore"), std::next(windows.GetEntries().begin())->window.get());
    EXPECT_EQ(windows.GetWindow("CSTORE"), nullptr);
    EXPECT_EQ(windows.GetWindow("nothing"), nullptr);

    windows.AddWindow(nullptr, "none", 0);
    EXPECT_EQ(windows.GetEntries().size(), 4u);
    EXPECT_TRUE(log.Contains("qe::CDebugUIManager::AddWindow(). Invalid call, parameter 'window' is NULL!"));
}

TEST_F(CDebugUIManagerTest, TheChaptersWindowsDrawBottomFirst)
{
    // The chapter's set-up, in its order.
    CGameDataStore store;
    store.SetValue("key", vorn::aVariant());
    auto box = std::make_unique<CTextBox>();
    box->Init(LoadFont(), 0x800000FF, 0x80C0C0C0, 3);
    windows.AddWindow(std::move(box), "cursor", 0);
    auto shower = std::make_unique<CGameStoreShower>();
    shower->SetStore(&store, "cstore");
    windows.AddWindow(std::move(shower), "cstore", kF6);
    auto rooms = std::make_unique<CRoomListBox>();
    rooms->FillRooms("Chapter1", {"Hall", "Well"});
    windows.AddWindow(std::move(rooms), "Chapter1", kF2);
    EXPECT_TRUE(Drawn([&] { windows.Render(); }).empty());

    Step(Keys({kF2, kF6}));
    const vorn::Rect roomsRect = windows.GetWindow("Chapter1")->GetRect();
    const vorn::Rect storeRect = windows.GetWindow("cstore")->GetRect();
    EXPECT_GT(roomsRect.x, 0) << "the room list is centred";
    EXPECT_EQ(storeRect.x, 0) << "the store viewer lies at the left";
    std::vector<std::string> backgrounds;
    for (const std::string& shape : Drawn([&] { windows.Render(); }))
    {
        if (shape.rfind("TriangleList", 0) == 0 && shape.find(" 80006A0A") != std::string::npos)
            backgrounds.push_back(shape.substr(15, shape.find(',') - 15));
    }
    EXPECT_EQ(backgrounds, (std::vector<std::string>{std::to_string(roomsRect.x), std::to_string(storeRect.x)}));
}

} // namespace
} // namespace qe::test
