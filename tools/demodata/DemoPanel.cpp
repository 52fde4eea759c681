/*
 * Draws the game panel's pictures in memory as flat ARGB shapes, encodes each as a PNG, and writes
 * them below the given folder together with the panel's GUI text, strings, settings, a cursor and
 * two sounds. PPicture holds a row-major pixel grid: Rect, Frame, Fill and Disc paint onto it, and
 * Stack appends another picture underneath it. PButton uses Stack to build four-look strips. The
 * image names given to PWrite are the names the GUI text refers to, and each picture's size
 * matches its AreaRect there. MakeDemoPanel chains every step with &&, so the first failing step
 * stops the rest and leaves its reason in error, while files already written stay on disk.
 */
#include "tools/demodata/DemoPanel.h"

#include "tools/demodata/DemoData.h"
#include "tools/demodata/GameQuest.h"
#include "tools/demodata/WavWriter.h"
#include "tools/fontbuild/PngFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorn::tools
{
namespace
{

namespace fs = std::filesystem;

// Packed ARGB values with the alpha in the top byte (FF is opaque), passed straight to
// EncodePngArgb. A value of 0 is fully transparent and serves as every picture's default
// background.
constexpr uint32_t kWood = 0xFF3A2A1Cu;
constexpr uint32_t kDarkWood = 0xFF261A10u;
constexpr uint32_t kEdge = 0xFF6A4A2Au;
constexpr uint32_t kGold = 0xFFD8A040u;
constexpr uint32_t kPaper = 0xFFE8DCB8u;

// Flat shapes on a transparent picture (flat colours pack small).
class PPicture
{
public:
    // The pixel count is multiplied in size_t so that w * h cannot wrap in 32 bits. Pixel (x, y)
    // lives at index y * w + x.
    PPicture(uint32_t w, uint32_t h, uint32_t fill = 0) : m_w(w), m_h(h), m_pixels(size_t(w) * h, fill) {}

    uint32_t W() const { return m_w; }
    uint32_t H() const { return m_h; }
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }

    // Rectangles are half-open: x0..x1-1 by y0..y1-1. They are clipped to the picture, so parts
    // outside are dropped, and x1 <= x0 paints nothing. For example, Rect(3, 3, w - 3, 5) paints
    // rows 3 and 4 only.
    void Rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb)
    {
        for (int32_t y = std::max(y0, 0); y < std::min(y1, int32_t(m_h)); ++y)
            for (int32_t x = std::max(x0, 0); x < std::min(x1, int32_t(m_w)); ++x)
                m_pixels[size_t(y) * m_w + size_t(x)] = argb;
    }
    // A frame of width t inside the rectangle.
    void Frame(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t t, uint32_t argb)
    {
        // The four strips overlap at the corners, which are simply painted twice. With t = 3 on a
        // 168 x 128 area, the top strip is rows 0-2 and the bottom strip is rows 125-127.
        Rect(x0, y0, x1, y0 + t, argb);
        Rect(x0, y1 - t, x1, y1, argb);
        Rect(x0, y0, x0 + t, y1, argb);
        Rect(x1 - t, y0, x1, y1, argb);
    }
    // Pixels whose centre lies where inside says.
    void Fill(const std::function<bool(float, float)>& inside, uint32_t argb)
    {
        // Each pixel is tested at its centre (x + 0.5, y + 0.5), so shapes are symmetric about
        // whole-number centres. This calls inside once per pixel.
        for (uint32_t y = 0; y < m_h; ++y)
            for (uint32_t x = 0; x < m_w; ++x)
                if (inside(float(x) + 0.5f, float(y) + 0.5f))
                    m_pixels[size_t(y) * m_w + x] = argb;
    }
    void Disc(float cx, float cy, float r, uint32_t argb)
    {
        // The lambda captures the centre and radius by value. Painting a second, smaller disc with
        // colour 0 punches a transparent hole, as claspOpen does.
        Fill([=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, argb);
    }
    // The picture below this one.
    void Stack(const PPicture& below)
    {
        // Rows are read back as m_w pixels wide, so below must have this picture's width for the
        // stacked result to line up.
        m_pixels.insert(m_pixels.end(), below.m_pixels.begin(), below.m_pixels.end());
        m_h += below.m_h;
    }

private:
    uint32_t m_w;
    uint32_t m_h;
    std::vector<uint32_t> m_pixels;
};

// A button's four looks stacked from the top, as image buttons cut them:
// normal, pushed, hover, disabled. draw paints one look in its ink colour.
PPicture PButton(uint32_t w, uint32_t h, const std::function<void(PPicture&, uint32_t)>& draw)
{
    // One ink per look, in the strip's order: normal gold, pushed darker, hover lighter, disabled
    // grey.
    const uint32_t inks[] = {kGold, 0xFFA07020u, 0xFFFFD070u, 0xFF707070u};
    // The strip starts at height 0, so the four Stacks give a height of 4h. For example,
    // PButton(28, 48) yields a 28 x 192 picture.
    PPicture strip(w, 0);
    for (const uint32_t ink : inks)
    {
        // Each look starts transparent, so draw only needs to paint its shape in the ink.
        PPicture look(w, h);
        draw(look, ink);
        strip.Stack(look);
    }
    return strip;
}

// A panel area: wood inside a darker edge with a thin gold line along its top.
PPicture PArea(uint32_t w, uint32_t h)
{
    // Wood fill, then a 3-pixel edge frame, then a gold line on rows 3-4 running between the
    // frame's side strips.
    PPicture area(w, h, kWood);
    area.Frame(0, 0, int32_t(w), int32_t(h), 3, kEdge);
    area.Rect(3, 3, int32_t(w) - 3, 5, kGold);
    return area;
}

PPicture PArrow(bool left)
{
    return PButton(28, 48,
                   [left](PPicture& look, uint32_t ink)
                   {
                       look.Fill(
                           [left](float x, float y)
                           {
                               // The tip points the arrow's way, the base is behind it.
                               const float along = left ? x - 2.0f : 26.0f - x;
                               // For the left arrow, along = x - 2, so the tip sits at x = 2 and
                               // the base at x = 26. Its half-height grows as 0.85 * along,
                               // reaching 20.4 at the base, which spans rows of about 4 to 44
                               // inside the 48-pixel look. The right arrow mirrors this with its
                               // tip at x = 26.
                               return along >= 0 && std::fabs(y - 24.0f) <= along * 0.85f && along <= 24.0f;
                           },
                           ink);
                   });
}

PPicture PBook(bool open)
{
    return PButton(64, 80,
                   [open](PPicture& look, uint32_t ink)
                   {
                       if (open)
                       {
                           // The open book is an ink cover 60 x 52 with two paper pages 26 wide.
                           // The 2-pixel gap at x 31-32 leaves an ink spine between them.
                           look.Rect(2, 16, 62, 68, ink);
                           look.Rect(5, 19, 31, 65, kPaper);
                           look.Rect(33, 19, 59, 65, kPaper);
                           // Lines are drawn at y 26, 34, 42, 50 and 58: five 2-pixel lines on
                           // each page.
                           for (int32_t y = 26; y < 60; y += 8)
                           {
                               look.Rect(9, y, 27, y + 2, kEdge);
                               look.Rect(37, y, 55, y + 2, kEdge);
                           }
                       }
                       else
                       {
                           // The closed book is an ink cover, a darker inner board, then an ink
                           // spine strip at x 12-19 repainted over the board's left part, and a
                           // round ink boss at its centre.
                           look.Rect(12, 6, 56, 74, ink);
                           look.Rect(16, 10, 52, 70, 0xFF5A2A1Au);
                           look.Rect(12, 6, 20, 74, ink);
                           look.Disc(36, 40, 7, ink);
                       }
                   });
}

// name.png below Images/Panel.
bool PWrite(const fs::path& folder, const char* name, const PPicture& picture, std::string& error)
{
    // If encoding fails, nothing is written and error holds the encoder's reason.
    std::vector<uint8_t> png;
    return EncodePngArgb(picture.W(), picture.H(), picture.Pixels(), png, error) &&
           WriteBytes(folder / "Images" / "Panel" / (std::string(name) + ".png"), png, error);
}

bool PWritePictures(const fs::path& folder, std::string& error)
{
    // The clasp and its open ring are single static images, not four-look strips. Their sizes, 40
    // x 10 and 24 x 24, match the AreaRects of Clasp and s_claspopen in the GUI head.
    PPicture clasp(40, 10);
    clasp.Rect(0, 2, 40, 8, kGold);
    clasp.Rect(16, 0, 24, 10, kEdge);
    PPicture claspOpen(24, 24);
    claspOpen.Disc(12, 12, 11, kGold);
    // The inner disc with colour 0 clears the middle, leaving a gold ring 4 pixels wide.
    claspOpen.Disc(12, 12, 7, 0);
    const PPicture menu = PButton(56, 48,
                                  [](PPicture& look, uint32_t ink)
                                  {
                                      look.Frame(2, 2, 54, 46, 3, ink);
                                      // Three 4-pixel bars at y 13, 23 and 33 inside the frame.
                                      for (int32_t y = 13; y < 40; y += 10)
                                          look.Rect(12, y, 44, y + 4, ink);
                                  });
    const PPicture claspButton = PButton(28, 28,
                                         [](PPicture& look, uint32_t ink)
                                         {
                                             // A ring 4 pixels wide: an ink disc of radius 12 with
                                             // a dark disc of radius 8 over it.
                                             look.Disc(14, 14, 12, ink);
                                             look.Disc(14, 14, 8, kDarkWood);
                                         });
    const PPicture claspClosed = PButton(28, 28,
                                         [](PPicture& look, uint32_t ink)
                                         {
                                             look.Disc(14, 14, 12, ink);
                                             // A dark bar across the ink disc sets the closed look
                                             // apart from the ring above.
                                             look.Rect(6, 11, 22, 17, kDarkWood);
                                         });
    // A lantern's glow: the hint.
    const PPicture hint = PButton(104, 96,
                                  [](PPicture& look, uint32_t ink)
                                  {
                                      // Concentric discs give an edge ring, a dark band and an ink
                                      // core of radius 22. The rectangle at the top, x 46-57 and y
                                      // 8-21, reaches from the outer ring into the dark band.
                                      look.Disc(52, 48, 44, kEdge);
                                      look.Disc(52, 48, 38, kDarkWood);
                                      look.Disc(52, 48, 22, ink);
                                      look.Rect(46, 8, 58, 22, ink);
                                  });
    // The skip: two arrowheads pointing right against a bar, as a media
    // player's "skip to the end", in the menu button's frame.
    const PPicture skip = PButton(56, 48,
                                  [](PPicture& look, uint32_t ink)
                                  {
                                      look.Frame(2, 2, 54, 46, 3, ink);
                                      // Each arrowhead is 14 pixels long with its tip at x = tip.
                                      // The first covers x 14-28 and the second x 28-42, so the
                                      // two touch, and the bar at x 42-45 stands against the
                                      // second tip.
                                      for (const float tip : {28.0f, 42.0f})
                                          look.Fill([tip](float x, float y)
                                                    {
                                                        const float along = tip - x;
                                                        return along >= 0.0f && along <= 14.0f &&
                                                               std::fabs(y - 24.0f) <= along * 0.8f;
                                                    },
                                                    ink);
                                      look.Rect(42, 13, 46, 35, ink);
                                  });
    const PPicture close = PButton(40, 40,
                                   [](PPicture& look, uint32_t ink)
                                   {
                                       look.Disc(20, 20, 19, kDarkWood);
                                       // This marks pixels where |x - 20| and |y - 20| differ by
                                       // less than 3, which gives both diagonals 6 pixels thick,
                                       // cut off at 11 from the centre to form a cross inside the
                                       // disc.
                                       look.Fill([](float x, float y)
                                                 { return std::fabs(std::fabs(x - 20) - std::fabs(y - 20)) < 3 &&
                                                          std::fabs(x - 20) < 11; },
                                                 ink);
                                   });
    // The area sizes match the GUI: the side panels are 168 x 128 at y 0, and the centre is 688 x
    // 120 because Panel_CENTER starts 8 pixels lower.
    return PWrite(folder, "panel_left", PArea(168, 128), error) &&
           PWrite(folder, "panel_center", PArea(688, 120), error) &&
           PWrite(folder, "panel_right", PArea(168, 128), error) && PWrite(folder, "panel_clasp", clasp, error) &&
           PWrite(folder, "panel_clasp_open", claspOpen, error) && PWrite(folder, "panel_menu", menu, error) &&
           PWrite(folder, "panel_skip", skip, error) &&
           PWrite(folder, "panel_book_open", PBook(true), error) &&
           PWrite(folder, "panel_book_closed", PBook(false), error) &&
           PWrite(folder, "panel_arrow_left", PArrow(true), error) &&
           PWrite(folder, "panel_arrow_right", PArrow(false), error) &&
           PWrite(folder, "panel_btn_clasp", claspButton, error) &&
           PWrite(folder, "panel_btn_clasp_closed", claspClosed, error) &&
           PWrite(folder, "panel_btn_hint", hint, error) && PWrite(folder, "panel_btn_close", close, error);
}

// The clasp's button, one of two at the same place (pin and unpin): its image
// and, under it, its caption.
std::string PClaspButton(const std::string& name, const std::string& image, const std::string& text)
{
    // Both clasp buttons share AreaRect 12 56 28 28 inside Panel_RIGHT. The caption is 52 wide at
    // x -12, so its centre (-12 + 26 = 14) sits over the button's centre (14). ClipByParent 0 lets
    // the caption draw outside the 28-pixel button.
    return "    imagebutton " + name + "\n    {\n      AreaRect 12 56 28 28\n      Image " + image +
           "\n      statictext " + name +
           "_caption\n      {\n        AreaRect -12 30 52 26\n        ClipByParent 0\n        Static 1\n"
           "        Font Main\n        TextNormalColor FFF0E0C0\n        TextDisabledColor FF8A7A60\n"
           "        HorzFormatting center\n        Text " +
           text + "\n      }\n    }\n";
}

// The panel along the bottom of the 1024 x 768 screen: the book and the menu on
// the left, the strip (cells of 72, eight in view) or the task list in the
// middle, the hint and the clasp on the right.
const char* const kPanelGuiHead = R"(window GamePanel
{
  AreaRect 0 640 1024 128
  Visible 0
  staticimage Panel_LEFT
  {
    AreaRect 0 0 168 128
    NormalImage panel_left
    NotifyRender 1
    imagebutton btn_menu
    {
      AreaRect 16 44 56 48
      Image panel_menu
      Hotkey esc
    }
    imagebutton btn_bookopen
    {
      AreaRect 88 28 64 80
      Image panel_book_open
    }
    imagebutton btn_bookclose
    {
      AreaRect 88 28 64 80
      Image panel_book_closed
    }
  }
  staticimage Panel_CENTER
  {
    AreaRect 168 8 688 120
    NormalImage panel_center
    NotifyRender 1
    staticimage Clasp
    {
      AreaRect 324 0 40 10
      NormalImage panel_clasp
    }
    widget Inventory
    {
      AreaRect 40 16 608 72
    }
    imagebutton ArrowL
    {
      AreaRect 8 28 28 48
      Image panel_arrow_left
    }
    imagebutton ArrowR
    {
      AreaRect 652 28 28 48
      Image panel_arrow_right
    }
    statictext ItemsTask
    {
      AreaRect 24 14 640 92
      Font Main
      TextNormalColor FFF0E0C0
      TextDisabledColor FF8A7A60
      HorzFormatting 1
      VertFormatting 1
    }
    statictext InvCaption
    {
      AreaRect 40 92 608 22
      Font Main
      TextNormalColor FFF0E0C0
      HorzFormatting 1
    }
    statictext ObjCaption
    {
      AreaRect 40 92 608 22
      Font Main
      TextNormalColor FFF0E0C0
      HorzFormatting 1
    }
  }
  staticimage Panel_RIGHT
  {
    AreaRect 856 0 168 128
    NormalImage panel_right
    staticimage s_claspopen
    {
      AreaRect 14 12 24 24
      NormalImage panel_clasp_open
    }
)";

// The rest of the panel after the clasp's buttons: the hint and the close-up's close.
const char* const kPanelGuiTail = R"(    imagebutton btn_hint
    {
      AreaRect 52 16 104 96
      Image panel_btn_hint
      NotifyRender 1
    }
  }
  imagebutton btn_close_closeup
  {
    AreaRect 0 0 40 40
    Image panel_btn_close
  }
}
window Journal
{
  AreaRect 112 68 800 560
  Visible 0
  Modal 1
  shape Cover
  {
    AreaRect 0 0 800 560
    FillColor FF3A2A1C
  }
  shape Paper
  {
    AreaRect 16 16 768 528
    FillColor FFE8DCB8
  }
  widget ViewPage0
  {
    AreaRect 40 40 340 440
  }
  widget ViewPage1
  {
    AreaRect 420 40 340 440
  }
  imagebutton PrevPage
  {
    AreaRect 40 492 28 48
    Image panel_arrow_left
  }
  imagebutton NextPage
  {
    AreaRect 732 492 28 48
    Image panel_arrow_right
  }
  statictext PageInfo0
  {
    AreaRect 170 500 80 32
    Font Main
    TextNormalColor FF3A2A1C
    HorzFormatting center
    VertFormatting center
  }
  statictext PageInfo1
  {
    AreaRect 550 500 80 32
    Font Main
    TextNormalColor FF3A2A1C
    HorzFormatting center
    VertFormatting center
  }
  statictext JournalEmpty
  {
    AreaRect 60 200 300 120
    Font Main
    TextNormalColor FF3A2A1C
    HorzFormatting center
    WordWrap 1
    Text JOURNAL_EMPTY
  }
  shape CloseDiary
  {
    AreaRect 340 496 120 40
    FillColor FF3A2A1C
    Hotkey esc
    statictext CloseDiary_caption
    {
      AreaRect 0 0 120 40
      Font Main
      HorzFormatting center
      VertFormatting center
      TextNormalColor FFE8DCB8
      Static 1
      Text BTN_CLOSE
    }
  }
}
window PickItems
{
  AreaRect 312 220 400 300
  Visible 0
  Modal 1
  shape Back
  {
    AreaRect 0 0 400 300
    FillColor FF261A10
  }
  widget ItemRegion
  {
    AreaRect 100 40 200 150
  }
  statictext ItemInfo
  {
    AreaRect 20 200 360 24
    Font Main
    TextNormalColor FFF0E0C0
    HorzFormatting center
  }
  shape OK
  {
    AreaRect 140 240 120 44
    FillColor FF4A7A3A
    Hotkey enter
    statictext OK_caption
    {
      AreaRect 0 0 120 44
      Font Main
      HorzFormatting center
      VertFormatting center
      TextNormalColor FFFFFFFF
      Static 1
      Text BTN_TAKE
    }
  }
}
window PickItemToJournal
{
  AreaRect 652 150 240 330
  Visible 0
  Modal 1
  staticimage ItemToJournal
  {
    AreaRect 12 15 216 300
  }
}
)";

// The words on the panel and the journal ("GUI/Menu", no group). The clasp
// keeps the item strip up, or hides it (it slides away at once, and again
// whenever it is left alone, and comes back when the mouse nears it).
const char* const kPanelStrings = "\xEF\xBB\xBF"
                                  "; Texts of the bottom panel and the journal.\n"
                                  "PANEL_PIN = \"Keep\"\n"
                                  "PANEL_UNPIN = \"Hide\"\n"
                                  "JOURNAL_EMPTY = \"Nothing is written here yet. What you find on your way "
                                  "will be noted in this journal.\"\n";

// The strip hides after three idle seconds into a 14-pixel edge.
const char* const kPanelSettings = "[GamePanel]\n"
                                   "CP_IdleTimeForHide=3\n"
                                   "CP_ScrollTime=0.4\n"
                                   "CP_HeaderHeight=14\n"
                                   "RP_HintWaitAnimPos0=52 16\n"
                                   "RP_HintWaitAnimPos1=52 16\n"
                                   "RP_PsysPos=908 688\n"
                                   "LP_BookVideoPos=88 28\n";

// An arrow pointing down: the cursor over the task list.
bool PWriteDownCursor(const fs::path& folder, std::string& error)
{
    // A black triangle pointing down (rows 14-31, width shrinking to 1 at row 31), then a white
    // triangle two rows shorter inside it, so a black outline remains.
    PPicture arrow(32, 32);
    arrow.Fill([](float x, float y) { return y >= 14 && y <= 31 && std::fabs(x - 16) <= (31 - y) + 1; }, 0xFF000000u);
    arrow.Fill([](float x, float y) { return y >= 15 && y <= 29 && std::fabs(x - 16) <= (29 - y) - 0.5f; },
               0xFFFFFFFFu);
    // The shaft is black 10 wide, then white 8 wide over it, leaving a 1-pixel black border on
    // each side. It ends at row 15, where it meets the head.
    arrow.Rect(11, 0, 21, 16, 0xFF000000u);
    arrow.Rect(12, 0, 20, 16, 0xFFFFFFFFu);
    // The hotspot (16, 31) is the bottom tip of the triangle.
    return WriteCursorFile(32, 32, arrow.Pixels(), 16, 31, folder / "Cursors" / "dir_bottom.cur", error);
}

// The setup's item and close-up sounds: a short tick and a rising chirp.
bool PWriteSounds(const fs::path& folder, std::string& error)
{
    // At 11025 Hz, click has 441 samples (40 ms) and pick has 1102 samples (about 100 ms).
    const uint32_t rate = 11025;
    std::vector<float> click(rate / 25), pick(rate / 10);
    for (size_t i = 0; i < click.size(); ++i)
        click[i] = 0.5f * (1.0f - float(i) / float(click.size())) * std::sin(float(i) * 1.9f);
    for (size_t i = 0; i < pick.size(); ++i)
    {
        const float t = float(i) / float(rate);
        // The phase is 2π(600t + 2400t²), so the pitch rises as 600 + 4800t Hz: from 600 Hz to
        // about 1080 Hz at 0.1 s. It fades out linearly from a peak of 0.35.
        pick[i] = 0.35f * (1.0f - float(i) / float(pick.size())) * std::sin(2.0f * 3.14159265f * (600.0f + 2400.0f * t) * t);
    }
    const fs::path sounds = folder / "Sounds" / "Interface";
    return WriteBytes(sounds / "click.wav", EncodeWav16Mono(rate, click), error) &&
           WriteBytes(sounds / "pick.wav", EncodeWav16Mono(rate, pick), error);
}

} // namespace

bool MakeDemoPanel(const fs::path& folder, std::string& error)
{
    // panel.gui is the head, then both clasp buttons (pin, then unpin), then the tail. The head
    // leaves Panel_RIGHT open, and the tail starts inside it with btn_hint before closing it, so
    // this order is required. AppendText keeps whatever game_settings.ini already holds and adds
    // the [GamePanel] section after it.
    return PWritePictures(folder, error) && WriteText(folder / "GUI" / "panel.gui",
                     kPanelGuiHead + PClaspButton("btn_claspopen", "panel_btn_clasp", "PANEL_PIN") +
                         PClaspButton("btn_claspclose", "panel_btn_clasp_closed", "PANEL_UNPIN") + kPanelGuiTail,
                     error) &&
           WriteText(folder / "GUI" / "Menu" / "panel.strings", kPanelStrings, error) &&
           AppendText(folder / "game_settings.ini", kPanelSettings, error) && PWriteDownCursor(folder, error) &&
           PWriteSounds(folder, error);
}

} // namespace vorn::tools
