#include "quest/script/CTextBox.h"

#include "engine/gui/Widget.h"
#include "tests/quest/script/DebugFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qe::test
{
namespace
{

class CTextBoxTest : public DebugTest
{
protected:
    int32_t Width(const std::wstring& text) const
    {
        return static_cast<int32_t>(setup.GetSystemFont()->GetTextSize(text).x + 0.5f);
    }
    // The cursor info of one frame with the mouse there and left Alt down or not.
    void CursorFrame(CTextBox& box, const int32_t x, const int32_t y, const bool alt, const std::string& item = "")
    {
        Input(alt ? At(x, y, false, {CTextBox::kKeyLeftAlt}) : At(x, y));
        ui->GetGuiServer().Update(0.02f);
        box.ShowCursorInfo(item);
    }
};

TEST_F(CTextBoxTest, LinesGrowTheBoxByTheFontsMeasure)
{
    CTextBox box;
    box.Init(LoadFont(), 0x800000FF, 0x80C0C0C0, 3);
    // Line height 12 and line spacing 3: every line adds 15 below a padding of 3 on each side.
    box.AddLine(L"AB", 0xFFFFFFFF, 0);
    EXPECT_EQ(box.GetRect(), vorn::Rect(0, 0, static_cast<uint16_t>(Width(L"AB") + 6), 21));
    box.AddLine(L"A", 0xFF00FF00, 0);
    EXPECT_EQ(box.GetRect().w, Width(L"AB") + 6) << "a narrower line keeps the width";
    EXPECT_EQ(box.GetRect().h, 36);
    box.AddLine(L"ABAB A", 0xFFFFFFFF, 0);
    EXPECT_EQ(box.GetRect().w, Width(L"ABAB A") + 6);
    EXPECT_EQ(box.GetLines()[1].height, 12);
    EXPECT_EQ(box.GetLines()[1].color, 0xFF00FF00u);
    box.SetPosition(vorn::Point(40, 50));
    EXPECT_EQ(box.GetRect().x, 40);
    EXPECT_EQ(box.GetRect().y, 50);

    box.Clear();
    EXPECT_TRUE(box.GetLines().empty());
    EXPECT_EQ(box.GetRect(), vorn::Rect());
    box.AddLine(L"", 0xFFFFFFFF, 0);
    EXPECT_EQ(box.GetRect(), vorn::Rect(0, 0, 6, 9)) << "an empty line is the spacing alone";
}

TEST_F(CTextBoxTest, DrawsBackgroundBorderAndLinesOnlyWhenShownWithAFont)
{
    CTextBox box;
    box.Init(LoadFont(), 0x800000FF, 0x80C0C0C0, 3);
    box.AddLine(L"A", 0xFFFFFFFF, 0);
    box.AddLine(L"B", 0xFF00FF00, 0);
    box.SetPosition(vorn::Point(100, 200));
    EXPECT_TRUE(Drawn([&] { box.Draw(); }).empty()) << "hidden";

    box.Show();
    const std::vector<std::string> drawn = Drawn([&] { box.Draw(); });
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].substr(0, 12), "TriangleList");
    EXPECT_NE(drawn[0].find(" 800000FF"), std::string::npos) << drawn[0];
    EXPECT_NE(drawn[1].find(" 80C0C0C0"), std::string::npos) << drawn[1];
    // Inside the padding, the second line one line (12 + 3) lower.
    EXPECT_EQ(drawn[2], "glyph 103,203 FFFFFFFF");
    EXPECT_EQ(drawn[3], "glyph 103,218 FF00FF00");

    // No border without padding or with a clear colour; no background with a clear colour.
    box.Init(setup.GetSystemFont(), 0x000000FF, 0x80C0C0C0, 0);
    EXPECT_EQ(Count(Drawn([&] { box.Draw(); }), "glyph"), 2u);
    EXPECT_EQ(Drawn([&] { box.Draw(); }).size(), 2u);

    // An empty system font draws nothing at all.
    CTextBox empty;
    empty.Init(nullptr, 0x800000FF, 0x80C0C0C0, 3);
    empty.AddLine(L"A", 0xFFFFFFFF, 0);
    empty.Show();
    EXPECT_EQ(empty.GetRect(), vorn::Rect(0, 0, 6, 6));
    EXPECT_TRUE(Drawn([&] { empty.Draw(); }).empty());
}

TEST_F(CTextBoxTest, CursorInfoFollowsTheMouseWhileLeftAltIsDown)
{
    Load();
    CTextBox box;
    box.Init(LoadFont(), 0x800000FF, 0x80C0C0C0, 3);
    CursorFrame(box, 10, 20, false, "Key");
    EXPECT_FALSE(box.IsVisible());

    // Over the scene: the position and the item under the mouse, 22 pixels right and below.
    CursorFrame(box, 10, 20, true, "Key");
    EXPECT_TRUE(box.IsVisible());
    ASSERT_EQ(box.GetLines().size(), 2u);
    EXPECT_EQ(box.GetLines()[0].text, L"10 20");
    EXPECT_EQ(box.GetLines()[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(box.GetLines()[1].text, L"Key");
    EXPECT_EQ(box.GetRect().x, 32);
    EXPECT_EQ(box.GetRect().y, 42);
    // Nothing under the mouse: the position alone, held (state 3) as well as pressed.
    CursorFrame(box, 11, 20, true);
    EXPECT_EQ(box.GetLines().size(), 1u);

    // A widget under the mouse wins over the scene item.
    Dialog("Journal")->Show();
    CursorFrame(box, 150, 150, true, "Key");
    ASSERT_EQ(box.GetLines().size(), 2u);
    EXPECT_EQ(box.GetLines()[1].text, L"Journal");

    // Near the bottom right corner it opens above and to the left of the mouse.
    CursorFrame(box, 1010, 760, true, "Key");
    const vorn::Rect rect = box.GetRect();
    EXPECT_EQ(rect.x, 1010 - rect.w);
    EXPECT_EQ(rect.y, 760 - rect.h);
    // Just where the right edge would be reached (texts of as many digits, as wide).
    CursorFrame(box, 500, 100, true, "Key");
    const int32_t w = box.GetRect().w;
    CursorFrame(box, 1024 - 22 - w, 100, true, "Key");
    EXPECT_EQ(box.GetRect().x, 1024 - 22 - 2 * w);
    EXPECT_EQ(box.GetRect().y, 122);
    CursorFrame(box, 1024 - 23 - w, 100, true, "Key");
    EXPECT_EQ(box.GetRect().x, 1024 - 1 - w);

    CursorFrame(box, 10, 20, false);
    EXPECT_FALSE(box.IsVisible());
}

} // namespace
} // namespace qe::test
