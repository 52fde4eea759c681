/*
 * Checks that WinMsgBox::Show hands exactly one request to the platform message-box layer, and
 * what that request holds. The caption is the preferences title plus a suffix chosen by kind, and
 * the icon matches the kind. The text passes through unchanged, and the application window is the
 * owner. In full screen the game window is minimised only while the box is open, then shown again.
 * The ShellTest fixture supplies the recording `boxes`, the `preferences` and the headless
 * `windows` that these checks read.
 */
#include "tests/engine/core/ShellFixture.h"

#include "engine/core/WinMsgBox.h"

#include <gtest/gtest.h>

namespace vorn::test
{
namespace
{

TEST_F(ShellTest, MessageBoxCaptionsAndIcons)
{
    // Kind 7 is none of the named MSGBOX kinds: its expected caption keeps the title with no
    // suffix, and its icon is None.
    struct
    {
        int kind;
        const wchar_t* caption;
        platform::MessageBoxIcon icon;
    } const cases[] = {
        {MSGBOX_WARNING, L"Shell Title Warning!", platform::MessageBoxIcon::Warning},
        {MSGBOX_ERROR, L"Shell Title Error!", platform::MessageBoxIcon::Error},
        {MSGBOX_CRITICAL, L"Shell Title Critical error!", platform::MessageBoxIcon::Error},
        {7, L"Shell Title ", platform::MessageBoxIcon::None},
    };
    WinMsgBox box;
    for (const auto& c : cases)
    {
        // Clearing before each Show lets the size check of 1 count only this case's box, not those
        // of earlier cases.
        boxes.Clear();
        box.Show(L"text", c.kind);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].caption, c.caption);
        EXPECT_EQ(boxes.Shown()[0].text, L"text");
        EXPECT_EQ(boxes.Shown()[0].icon, c.icon);
    }
    // Before the data names the game (or when it names none), the program's name.
    preferences.title.clear();
    boxes.Clear();
    box.Show(L"text", MSGBOX_ERROR);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, L"Shell Test Error!");
}

// Shows the box and, while it is open, notes whether the game was minimised.
class PWatchingBoxes : public platform::IMessageBoxes
{
public:
    // Holds the headless window system by reference so that Show can read the window state at the
    // moment the box would be on screen.
    explicit PWatchingBoxes(const platform::HeadlessWindowSystem& windows) : m_windows(windows) {}
    int Show(const platform::MessageBoxRequest& request) override
    {
        owner = request.owner;
        // Read inside Show, so this is the state while the box is open; the test checks the state
        // after Show returns separately.
        minimisedWhileOpen = m_windows.GetState().minimised;
        return 1;
    }

    void* owner = nullptr;
    bool minimisedWhileOpen = false;

private:
    const platform::HeadlessWindowSystem& m_windows;
};

TEST_F(ShellTest, MessageBoxInFullScreenMinimisesTheGameWhileOpen)
{
    WinApplication* const app = Start();
    ASSERT_NE(app, nullptr);
    PWatchingBoxes watching(windows);
    // Start must run first so that the application exists and its window can be compared with the
    // request's owner.
    platform::SetMessageBoxes(&watching);
    ShellGraphics graphics;
    WinMsgBox box;

    for (const bool fullScreen : {false, true})
    {
        graphics.fullScreen = fullScreen;
        box.Show(L"text", MSGBOX_CRITICAL);
        // Minimised while open only in the full-screen pass, yet afterwards neither pass leaves
        // the window minimised or hidden.
        EXPECT_EQ(watching.minimisedWhileOpen, fullScreen);
        EXPECT_EQ(watching.owner, app->GetHWnd());
        EXPECT_FALSE(windows.GetState().minimised);
        EXPECT_TRUE(windows.GetState().visible);
    }
}

} // namespace
} // namespace vorn::test
