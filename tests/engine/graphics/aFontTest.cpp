/*
 * Tests for the font resource. They cover alignment keywords, pixel snapping, and reading a
 * description with [General], [Charlist] and [KerningPairs] sections into glyphs bound to the
 * texture of the same name. They also cover memory accounting of kerning pairs, measuring and
 * drawing through the headless sprite recorder, and the fallback box for missing characters with
 * its report when the group is deleted. The fixture supplies the manager, log, files, Load, Queue,
 * WriteFont and Recorded, and loads everything into group "g".
 */
#include "engine/graphics/aFont.h"

#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/aFontData.h"
#include "engine/graphics/pictures/aImage.h"
#include "tests/engine/graphics/FontFixture.h"
#include "tests/support/HeapBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

using aFontDetail::aFontGlyph;
using aFontDetail::aVornFontData;
using platform::gfx::HeadlessCall;

// Horizontal words give left 0, center 1, right 2 and width 3; vertical words give top 0, center 1
// and bottom 2. "center" is the only word in both sets. Matching ignores case but not surrounding
// spaces, so "left " fails.
TEST(FontAlign, KeywordsIgnoreCase)
{
    const struct
    {
        std::string word;
        bool horzFound;
        int32_t horz;
        bool vertFound;
        int32_t vert;
    } cases[] = {
        {"left", true, 0, false, -1},    {"LeFt", true, 0, false, -1},     {"center", true, 1, true, 1},
        {"RIGHT", true, 2, false, -1},   {"width", true, 3, false, -1},    {"top", false, -1, true, 0},
        {"Bottom", false, -1, true, 2},  {"middle", false, -1, false, -1}, {"", false, -1, false, -1},
        {"left ", false, -1, false, -1},
    };
    for (const auto& c : cases)
    {
        // Both outputs start at -1 so the table can check that a failed match leaves the output
        // untouched.
        int32_t horz = -1;
        int32_t vert = -1;
        EXPECT_EQ(StringToHorzAlign(c.word, horz), c.horzFound) << c.word;
        EXPECT_EQ(horz, c.horz) << c.word;
        EXPECT_EQ(StringToVertAlign(c.word, vert), c.vertFound) << c.word;
        EXPECT_EQ(vert, c.vert) << c.word;
    }
}

// SnapToPixel adds 0.5 and truncates toward zero, clamped to the int16 range. For example, -3.7 +
// 0.5 = -3.2 gives -3, -0.6 + 0.5 = -0.1 gives 0, and 40000 clamps to 32767 rather than wrapping.
TEST(FontSnap, AddsAHalfAndDropsTheFractionAs16Bits)
{
    const struct
    {
        float in;
        float out;
    } cases[] = {{0.0f, 0.0f},   {0.4f, 0.0f},  {0.5f, 1.0f},         {100.6f, 101.0f},      {-0.4f, 0.0f},
                 {-3.7f, -3.0f}, {-0.6f, 0.0f}, {40000.0f, 32767.0f}, {-40000.0f, -32768.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(aFontDetail::SnapToPixel(c.in), c.out) << c.in;
}

using aFontTest = test::FontTest;

TEST_F(aFontTest, TypeExtensionsAndWeights)
{
    const aFont font;
    EXPECT_EQ(font.GetTypeName(), "Font");
    EXPECT_EQ(std::wstring(font.GetExtensions()), L"font");
    // The extension lookup is case sensitive: "FONT" misses, returns the default 200 and logs the
    // line checked below.
    EXPECT_EQ(font.GetAvgCreationSpeed(L"font"), 5000u);
    EXPECT_EQ(font.GetAvgCreationSpeed(L"FONT"), 200u);
    EXPECT_TRUE(
        log.Contains("vorn::aResource::GetAvgCreationSpeed(). Not defined creation speed for type [FONT] !"));
}

// The fixture font has line height 12, char spacing 1, line spacing 3 and four glyphs, and every
// glyph must point at the image "fix" of group "g".
TEST_F(aFontTest, LoadsGlyphsOnTheirTexture)
{
    const aFont* const font = Load("fix", test::kFixtureFont);
    ASSERT_NE(font, nullptr);
    const aImage* const texture = manager.GetImage("fix", "g", false);
    ASSERT_NE(texture, nullptr);
    const aFontDetail::aBaseFontData* const data = font->GetData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetName(), "fix");
    EXPECT_EQ(data->GetLineHeight(), 12u);
    EXPECT_EQ(data->GetCharSpacing(), 1.0f);
    EXPECT_EQ(data->GetLineSpacing(), 3.0f);
    ASSERT_EQ(data->GetGlyphs().size(), 4u);
    for (const auto& [code, glyph] : data->GetGlyphs())
        EXPECT_EQ(glyph.image, texture) << code;
    // The kerning map belongs to the second glyph of a pair and is keyed by the glyph before it: B
    // holds -1 after A.
    EXPECT_EQ(data->GetGlyphs().at(0x42).kerning, (std::map<uint16_t, int32_t>{{0x41, -1}}));

    // A clone shares the data.
    const std::unique_ptr<aResource> clone(aResource::Clone(font));
    ASSERT_NE(clone, nullptr);
    // Cloning gives a new aFont over the same data object, not a copy of it.
    EXPECT_EQ(static_cast<aFont&>(*clone).GetData(), data);
}

// Load fails when either required section or the file itself is missing. Two empty sections are
// enough to succeed.
TEST_F(aFontTest, LoadFailsWithoutItsSections)
{
    files.dir.Write("res/nogeneral.font", "[Charlist]\n41=0 0 1 1 0 0\n");
    files.dir.Write("res/nocharlist.font", "[General]\nTexture=x\n");
    files.dir.Write("res/good.font", "[General]\n[Charlist]\n");
    const struct
    {
        std::wstring file;
        bool result;
    } cases[] = {{L"res\\nogeneral.font", false},
                 {L"res\\nocharlist.font", false},
                 {L"res\\missing.font", false},
                 {L"res\\good.font", true}};
    for (const auto& c : cases)
    {
        aVornFontData data;
        EXPECT_EQ(data.Load(test::TestFileSystem::Path(c.file), "g"), c.result) << c.file;
    }
}

// A 31 MB "main.font" of 1.8 million pairs held 418 MB outside the memory
// account with its total at 200 MiB. Its glyphs and pairs are held against the
// account while the font lives, before they are made.
TEST_F(aFontTest, KerningPastTheMemoryTotalIsRefusedNamingTheFont)
{
    // 60,000 pairs (six glyphs, each after 10,000 others): a file of about a megabyte.
    constexpr uint64_t kPairs = 60000;
    // Charlist keys "41" to "46" make six glyphs. Each gets 10,000 pairs whose first codes are the
    // decimal strings 0 to 9999. The codes are read as hex, so "9999" is 0x9999 and all firsts
    // stay distinct. Each pair's key is the running text length, which keeps growing, so no key
    // repeats.
    std::string glyphs;
    std::string pairs;
    for (int second = 0x41; second < 0x47; ++second)
    {
        glyphs += std::to_string(second - 0x41 + 41) + "=0 0 2 2 0 0\n";
        for (int first = 0; first < 10000; ++first)
            pairs += std::to_string(pairs.size()) + "=" + std::to_string(first) + " " +
                     std::to_string(second - 0x41 + 41) + " 1\n";
    }
    WriteFont("many", "[General]\nTexture=many\n[Charlist]\n" + glyphs + "[KerningPairs]\n" + pairs);
    const aFileSystem::aPath path = test::TestFileSystem::Path(L"res\\many.font");
    // What reading the file holds at most.
    uint64_t reading = 0;
    {
        // A generous cap while only the options file is parsed, to learn the peak the parse needs
        // on its own.
        const test::MemoryTotal total(uint64_t{1} << 30);
        aFileSystem::aOptionsFile ini;
        ASSERT_TRUE(ini.Load(path));
        reading = total.PeakGrowth();
    }
    // Room to read the file with a little to spare: one font loads and holds
    // its pairs, and a second beside it is refused.
    test::LogCapture log;
    const uint64_t before = aMemoryAccount::GetUsed();
    {
        // The cap covers one parse plus 16 bytes a pair. The first font still holds at least 32
        // bytes a pair while it lives, which leaves too little room for the second font's load.
        const test::MemoryTotal total(reading + kPairs * 16);
        aVornFontData first;
        ASSERT_TRUE(first.Load(path, "g"));
        EXPECT_GE(aMemoryAccount::GetUsed() - before, kPairs * 32) << "the pairs are held while the font lives";
        // Pair "9999 41 1" gives A a kerning of 1 after 0x9999, which shows the pair codes are
        // read as hex.
        EXPECT_EQ(first.GetGlyphs().at(0x41).GetKerning(0x9999), 1);
        aVornFontData second;
        // The refused load must fail and log a line naming the file and the word "refused".
        EXPECT_FALSE(second.Load(path, "g"));
        bool told = false;
        for (const std::wstring& line : log.Lines())
            told = told || (line.find(L"many.font") != std::wstring::npos && line.find(L"refused") != std::wstring::npos);
        EXPECT_TRUE(told);
    }
    // Both fonts, the loaded one and the refused one, have given back everything they held against
    // the account.
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
}

TEST_F(aFontTest, WithoutItsTextureGlyphsHaveNoImageAndDrawNothing)
{
    // Written without its texture, the font cannot load through the manager.
    aFont* const font = Load("fix", test::kFixtureFont, false);
    ASSERT_EQ(font, nullptr);
    // Loaded outside the manager's queue, the glyphs find no picture.
    aFont loose;
    // Loaded directly with no manager, the load succeeds but the glyphs are left without an image.
    ASSERT_TRUE(loose.Load(test::TestFileSystem::Path(L"res\\fix.font"), "g", nullptr, nullptr));
    for (const auto& [code, glyph] : loose.GetData()->GetGlyphs())
        EXPECT_EQ(glyph.image, nullptr) << code;
    // Measuring uses only glyph metrics, so it still works without the texture, while drawing
    // records nothing.
    EXPECT_EQ(loose.GetTextSize(L"AB"), aVector2(20.0f, 12.0f));
    EXPECT_TRUE(Recorded([&] { loose.DrawText(aVector2(0, 0), L"AB", false, aColor(0xFFFFFFFF)); }).empty());
}

TEST_F(aFontTest, QueueingAnswersWhatTheTextureQueueingAnswers)
{
    WriteFont("fix", test::kFixtureFont);
    bool sequential = false;
    aFont direct;
    // OnAddToTask succeeds and sets the sequential flag so the font loads after its texture.
    EXPECT_TRUE(direct.OnAddToTask(test::TestFileSystem::Path(L"res\\fix.font"), nullptr, "g", &sequential));
    // The font binds its glyphs to the texture when it loads: it waits for it.
    EXPECT_TRUE(sequential);

    // Texture loaded already: the image refuses ("already exist!") and so does the font.
    ASSERT_TRUE(manager.AddImageToTask(Folder(), L"fix", "g", nullptr, nullptr, true, true));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    log.Clear();
    // Queueing the font also queues its texture. When the image already exists, that step fails
    // and the font is refused with it.
    EXPECT_FALSE(Queue("fix"));
    EXPECT_TRUE(
        log.Contains("vorn::aResManager::AddOneResourceToTask(). Image resource \"g:fix\" already exist!"));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    EXPECT_EQ(manager.GetFont("fix", "g", false), nullptr);

    // No texture beside the description.
    WriteFont("bare", "[General]\n[Charlist]\n", false);
    log.Clear();
    EXPECT_FALSE(Queue("bare"));
    // With no image file beside the description, queueing fails with the manager's "can not find
    // matchable file" error.
    EXPECT_TRUE(log.Contains("vorn::aResManager::AddOneResourceToTask(). Error, can not find matchable file "
                             "for 'Image' resource: bare"));
}

TEST_F(aFontTest, FontsLoadAfterTheirTexturesOnSeveralWorkers)
{
    // Four workers and twelve fonts check that even in parallel loading each font binds to its
    // own, already loaded texture.
    manager.SetProcessorCountSource([] { return 4u; });
    manager.EnableLoadOnMultiThreads(true);
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i)
    {
        const std::string name = "f" + std::to_string(i);
        names.push_back(name);
        // The Texture value carries a ".png" extension, yet the image is still found under the
        // bare name below.
        WriteFont(name, "[General]\nTexture=" + name + ".png\n[Charlist]\n41=0 0 4 4 0 0\n");
        ASSERT_TRUE(Queue(name));
    }
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    for (const std::string& name : names)
    {
        const aFont* const font = manager.GetFont(name, "g", false);
        ASSERT_NE(font, nullptr) << name;
        const aImage* const texture = manager.GetImage(name, "g", false);
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_EQ(font->GetData()->GetGlyphs().at(0x41).image, texture) << name;
    }
}

// A line's width sums glyph widths plus, between neighbours, the right offset, kerning, spacing
// and left offset. Height is 12 per line plus 3 between lines, so "A\nB" is 12 + 3 + 12 = 27.
TEST_F(aFontTest, MeasuresLinesWithKerningAndSpacing)
{
    const aFont* const font = Load("fix", test::kFixtureFont);
    ASSERT_NE(font, nullptr);
    const struct
    {
        std::wstring text;
        aVector2 size;
    } cases[] = {
        {L"", {0, 0}},
        {L"A", {10, 12}},
        // width(A) + right(A) + kerning(A, B) + spacing + left(B) + width(B)
        {L"AB", {20, 12}},
        {L"BA", {21, 12}},
        {L"A B", {26, 12}},
        {L"\u0410", {9, 12}},
        {L"A\r\nB", {10, 27}},
        {L"A\nB", {10, 27}},
        {L"A\rB", {10, 27}},
        {L"A\n\rB", {10, 42}},
        {L"A\n", {10, 12}},
        {L"\n", {0, 12}},
        {L"A\n\nB", {10, 42}},
        {L"B\nAB\nA", {20, 42}},
        // A missing character measures as the fallback box: 12 / 3 wide, offsets 1.
        {L"Z", {4, 12}},
        {L"AZ", {18, 12}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(font->GetTextSize(c.text), c.size) << testing::PrintToString(c.text);

    // A font with no data measures every text as zero.
    const aFont empty;
    EXPECT_EQ(empty.GetTextSize(L"AB"), aVector2(0, 0));
}

// What one recorded glyph draw must show.
struct GlyphDraw
{
    float x, y;
    int32_t sourceLeft, sourceRight; // top 0 and bottom 12 for every fixture glyph
    float scaleX, scaleY;
    float centreX, centreY; // as the sprite got it: scaled
};

// The recorded sprites must match the expected draws in number and order. Every source rectangle
// must start at top 0.
void ExpectDraws(const std::vector<HeadlessCall>& drawn, const std::vector<GlyphDraw>& expected,
                 const std::string& what)
{
    ASSERT_EQ(drawn.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const platform::gfx::SpriteDraw& d = drawn[i].sprite;
        const GlyphDraw& e = expected[i];
        const std::string where = what + " glyph " + std::to_string(i);
        EXPECT_FLOAT_EQ(d.x, e.x) << where;
        EXPECT_FLOAT_EQ(d.y, e.y) << where;
        EXPECT_EQ(d.sourceLeft, e.sourceLeft) << where;
        EXPECT_EQ(d.sourceRight, e.sourceRight) << where;
        EXPECT_EQ(d.sourceTop, 0) << where;
        EXPECT_FLOAT_EQ(d.scaleX, e.scaleX) << where;
        EXPECT_FLOAT_EQ(d.scaleY, e.scaleY) << where;
        EXPECT_FLOAT_EQ(d.centreX, e.centreX) << where;
        EXPECT_FLOAT_EQ(d.centreY, e.centreY) << where;
    }
}

// By default each sprite's centre is half the glyph's size times the scale: A's 10 x 12 gives (5,
// 6) and B's 8 x 12 gives (4, 6). The position is never scaled by the drawing itself.
TEST_F(aFontTest, DrawsGlyphByGlyph)
{
    const aFont* const font = Load("fix", test::kFixtureFont);
    ASSERT_NE(font, nullptr);
    const aVector2 two(2, 2);
    const aVector2 twoThree(2, 3);
    const aVector2 half(1, 2);
    const aVector2 pivot(7, 8);
    const struct
    {
        std::string what;
        std::wstring text;
        aVector2 position;
        bool intPositions;
        const aVector2* scale;
        float angle;
        const aVector2* centre;
        std::vector<GlyphDraw> draws;
    } cases[] = {
        // B starts after A's width and spacing 1 + kerning -1 + A's right 2 + B's left 0.
        {"plain",
         L"AB",
         {100, 50},
         false,
         nullptr,
         0,
         nullptr,
         {{100, 50, 0, 10, 1, 1, 5, 6}, {112, 50, 10, 18, 1, 1, 4, 6}}},
        {"scaled",
         L"AB",
         {100, 50},
         false,
         &twoThree,
         0,
         nullptr,
         {{100, 50, 0, 10, 2, 3, 10, 18}, {124, 50, 10, 18, 2, 3, 8, 18}}},
        {"line feed",
         L"A\nB",
         {100, 50},
         false,
         nullptr,
         0,
         nullptr,
         {{100, 50, 0, 10, 1, 1, 5, 6}, {100, 65, 10, 18, 1, 1, 4, 6}}},
        {"CR LF scaled",
         L"A\r\nB",
         {100, 50},
         false,
         &half,
         0,
         nullptr,
         {{100, 50, 0, 10, 1, 2, 5, 12}, {100, 80, 10, 18, 1, 2, 4, 12}}},
        {"fractions kept",
         L"AB",
         {100.4f, 50.6f},
         false,
         nullptr,
         0,
         nullptr,
         {{100.4f, 50.6f, 0, 10, 1, 1, 5, 6}, {112.4f, 50.6f, 10, 18, 1, 1, 4, 6}}},
        {"whole pixels",
         L"AB",
         {100.4f, 50.6f},
         true,
         nullptr,
         0,
         nullptr,
         {{100, 51, 0, 10, 1, 1, 5, 6}, {112, 51, 10, 18, 1, 1, 4, 6}}},
        {"whole pixels below 0",
         L"A",
         {-3.7f, -0.4f},
         true,
         nullptr,
         0,
         nullptr,
         {{-3, 0, 0, 10, 1, 1, 5, 6}}},
        // Every glyph turns about the middle of the text.
        {"rotated",
         L"AB",
         {100, 50},
         false,
         nullptr,
         0.5f,
         nullptr,
         {{100, 50, 0, 10, 1, 1, 10, 6}, {112, 50, 10, 18, 1, 1, -2, 6}}},
        {"rotated scaled",
         L"AB",
         {100, 50},
         false,
         &two,
         0.5f,
         nullptr,
         {{100, 50, 0, 10, 2, 2, 20, 12}, {124, 50, 10, 18, 2, 2, -4, 12}}},
        {"rotated two lines",
         L"A\nB",
         {100, 50},
         false,
         nullptr,
         0.5f,
         nullptr,
         {{100, 50, 0, 10, 1, 1, 5, 13.5f}, {100, 65, 10, 18, 1, 1, 5, -1.5f}}},
        {"rotated about a given centre",
         L"AB",
         {100, 50},
         false,
         nullptr,
         0.5f,
         &pivot,
         {{100, 50, 0, 10, 1, 1, 7, 8}, {112, 50, 10, 18, 1, 1, -5, 8}}},
    };
    for (const auto& c : cases)
    {
        const std::vector<HeadlessCall> drawn = Recorded(
            [&] {
                font->DrawText(c.position, c.text, c.intPositions, aColor(0x80FF00FF), c.scale, c.angle,
                               c.centre);
            });
        ExpectDraws(drawn, c.draws, c.what);
        // The colour is passed to every sprite as it is.
        for (const HeadlessCall& call : drawn)
            EXPECT_EQ(call.sprite.color, 0x80FF00FFu) << c.what;
    }

    const aVector2 flat(1, 0);
    // An empty text, a scale with a zero axis and a font with no data each draw nothing.
    EXPECT_TRUE(Recorded([&] { font->DrawText(aVector2(0, 0), L"", false, aColor(0xFFFFFFFF)); }).empty());
    EXPECT_TRUE(
        Recorded([&] { font->DrawText(aVector2(0, 0), L"AB", false, aColor(0xFFFFFFFF), &flat); }).empty());
    const aFont empty;
    EXPECT_TRUE(Recorded([&] { empty.DrawText(aVector2(0, 0), L"AB", false, aColor(0xFFFFFFFF)); }).empty());
}

// The block is placed by its full measured size. Center puts it at ((100 - 20) / 2, (50 - 27) / 2)
// = (40, 11.5), and right bottom puts it at (80, 23).
TEST_F(aFontTest, AlignsTheBlockInARectangle)
{
    const aFont* const font = Load("fix", test::kFixtureFont);
    ASSERT_NE(font, nullptr);
    const aVector2 two(2, 2);
    // "AB\nA" measures 20 x 27.
    const struct
    {
        std::string what;
        int32_t horz, vert;
        const aVector2* scale;
        float angle;
        std::vector<GlyphDraw> draws;
    } cases[] = {
        {"left top",
         0,
         0,
         nullptr,
         0,
         {{0, 0, 0, 10, 1, 1, 5, 6}, {12, 0, 10, 18, 1, 1, 4, 6}, {0, 15, 0, 10, 1, 1, 5, 6}}},
        // The block is centred by its widest line: the short line keeps its left edge.
        {"center center",
         1,
         1,
         nullptr,
         0,
         {{40, 11.5f, 0, 10, 1, 1, 5, 6}, {52, 11.5f, 10, 18, 1, 1, 4, 6}, {40, 26.5f, 0, 10, 1, 1, 5, 6}}},
        {"right bottom",
         2,
         2,
         nullptr,
         0,
         {{80, 23, 0, 10, 1, 1, 5, 6}, {92, 23, 10, 18, 1, 1, 4, 6}, {80, 38, 0, 10, 1, 1, 5, 6}}},
        {"width places like left",
         3,
         0,
         nullptr,
         0,
         {{0, 0, 0, 10, 1, 1, 5, 6}, {12, 0, 10, 18, 1, 1, 4, 6}, {0, 15, 0, 10, 1, 1, 5, 6}}},
        // The centre stays on the rectangle's middle: (50, 25) less the offsets.
        {"rotated",
         1,
         1,
         nullptr,
         0.5f,
         {{40, 11.5f, 0, 10, 1, 1, 10, 13.5f},
          {52, 11.5f, 10, 18, 1, 1, -2, 13.5f},
          {40, 26.5f, 0, 10, 1, 1, 10, -1.5f}}},
        {"rotated scaled",
         1,
         1,
         &two,
         0.5f,
         {{30, -2, 0, 10, 2, 2, 70, 52}, {54, -2, 10, 18, 2, 2, 46, 52}, {30, 28, 0, 10, 2, 2, 70, 22}}},
    };
    for (const auto& c : cases)
    {
        const std::vector<HeadlessCall> drawn = Recorded(
            [&]
            {
                font->DrawTextInRect(RectF(0, 0, 100, 50), L"AB\nA", c.horz, c.vert, false,
                                     aColor(0xFFFFFFFF), c.scale, c.angle);
            });
        ExpectDraws(drawn, c.draws, c.what);
    }

    // The 16-bit rectangle is the same rectangle in floats.
    const std::vector<HeadlessCall> drawn = Recorded(
        [&] { font->DrawTextInRect(Rect(10, -20, 100, 50), L"AB\nA", 1, 1, false, aColor(0xFFFFFFFF)); });
    ExpectDraws(
        drawn,
        {{50, -8.5f, 0, 10, 1, 1, 5, 6}, {62, -8.5f, 10, 18, 1, 1, 4, 6}, {50, 6.5f, 0, 10, 1, 1, 5, 6}},
        "16-bit rectangle");
}

// A character the font lacks draws as a white box 4 x 10 on a texture of its own. The box is
// reported only when the group is deleted.
TEST_F(aFontTest, MissingCharactersDrawAsABoxAndAreReportedOnceAtRelease)
{
    aFont* const font = Load("fix", test::kFixtureFont);
    ASSERT_NE(font, nullptr);
    const std::vector<HeadlessCall> drawn =
        Recorded([&] { font->DrawText(aVector2(100, 50), L"AZ", false, aColor(0xFFFFFFFF)); });
    ASSERT_EQ(drawn.size(), 2u);
    // After A: spacing 1 + A's right 2 + the box's left 1.
    EXPECT_FLOAT_EQ(drawn[1].sprite.x, 114);
    EXPECT_EQ(drawn[1].sprite.sourceRight, 4);
    EXPECT_EQ(drawn[1].sprite.sourceBottom, 10);
    EXPECT_NE(drawn[1].textureId, drawn[0].textureId);

    // GetGlyph returns the box for any missing code, with code 0 and offsets 1 and 1.
    const aFontGlyph& box = font->GetData()->GetGlyph(0x5A);
    ASSERT_NE(box.image, nullptr);
    EXPECT_EQ(box.code, 0);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.right, 1);
    EXPECT_EQ(box.image->GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(box.image->GetPixel(3, 9), 0xFFFFFFFFu);

    // Three rounds repeat the same misses, yet each character is named only once. The names come
    // out in ascending code, and the character above 16 bits appears as U+FFFD.
    for (int i = 0; i < 3; ++i)
    {
        font->GetTextSize(L"ZYZ");
        Recorded([&] { font->DrawText(aVector2(0, 0), L"Y\U0001F600A", false, aColor(0xFFFFFFFF)); });
    }
    log.Clear();
    manager.DeleteGroup("g");
    const std::wstring expected = L"Font \"fix\", missing symbols: \"Y\"\"Z\"\"\uFFFD\".";
    EXPECT_EQ(std::count(log.Lines().begin(), log.Lines().end(), expected), 1)
        << testing::PrintToString(log.Lines());
}

// A text may ask for every character a font lacks: what the font keeps of its
// misses stays small and fixed, and the line at release names the first of them
// and counts the rest (every one named made a line of 200,000 characters).
TEST_F(aFontTest, EveryCharacterMissingKeepsAFixedSmallRecord)
{
    // Every 16-bit code is asked for twice. The record of misses must stay under 64 KB, and its
    // count must equal all codes less the font's own glyphs.
    aFont* const font = Load("fix", test::kFixtureFont);
    ASSERT_NE(font, nullptr);
    const uint64_t heap = test::HeapBytes();
    for (int round = 0; round < 2; ++round)
        for (uint32_t code = 0; code <= 0xFFFF; ++code)
            font->GetData()->GetGlyph(static_cast<uint16_t>(code));
    const int64_t held = static_cast<int64_t>(test::HeapBytes()) - static_cast<int64_t>(heap);
    EXPECT_LT(held, 64 * 1024);
    const size_t missing = font->GetData()->GetMissingCount();
    EXPECT_EQ(missing, 0x10000 - font->GetData()->GetGlyphs().size());
    log.Clear();
    manager.DeleteGroup("g");
    ASSERT_EQ(log.Lines().size(), 1u);
    const std::wstring& line = log.Lines().front();
    const std::wstring head = L"Font \"fix\", missing symbols: ";
    EXPECT_EQ(line.compare(0, head.size(), head), 0);
    // Unprintable codes are written as \x escapes and the lowest code comes first. "@" followed
    // directly by "C" shows that A and B are not among the misses.
    EXPECT_NE(line.find(L"\"\\x00\"\"\\x01\""), std::wstring::npos) << "the lowest first";
    EXPECT_NE(line.find(L"\"@\"\"C\""), std::wstring::npos) << "A and B are the font's own";
    EXPECT_LT(line.size(), 2048u) << "within the log's line, and far from it";
    // Each named character takes two quotes, so halving the quotes after the head gives the number
    // named. The line must end by counting the rest.
    const size_t named = static_cast<size_t>(std::count(line.begin() + head.size(), line.end(), L'"')) / 2;
    const std::wstring tail = L" and " + std::to_wstring(missing - named) + L" more.";
    ASSERT_GT(line.size(), tail.size());
    EXPECT_EQ(line.compare(line.size() - tail.size(), tail.size(), tail), 0) << line.substr(line.size() - 40);
    // 0xFFFD is missing too, but it lies far past the named head of the list.
    EXPECT_EQ(line.find(L"\"\uFFFD\""), std::wstring::npos);
}

TEST_F(aFontTest, AFontWithoutMissesReportsNothing)
{
    // When every character asked for is present, the report line is not written at all.
    aFont* const font = Load("fix", test::kFixtureFont);
    ASSERT_NE(font, nullptr);
    font->GetTextSize(L"AB A");
    log.Clear();
    manager.DeleteGroup("g");
    EXPECT_FALSE(log.Contains("missing symbols"));
}

// The box is a third of the line height wide and two less than it high, each at least 1. Line
// height 30 gives 10 x 28, line height 2 gives 1 x 1, and even 0 gives 1 x 1.
TEST_F(aFontTest, FallbackBoxIsNeverEmpty)
{
    const struct
    {
        int lineHeight;
        int16_t width, height;
    } cases[] = {{30, 10, 28}, {12, 4, 10}, {3, 1, 1}, {2, 1, 1}, {1, 1, 1}, {0, 1, 1}};
    for (const auto& c : cases)
    {
        const std::string name = "h" + std::to_string(c.lineHeight);
        aFont* const font = Load(name, "[General]\nTexture=" + name + "\n[Charlist]\n41=0 0 2 " +
                                           std::to_string(c.lineHeight) + " 0 0\n");
        ASSERT_NE(font, nullptr) << name;
        // Since [General] sets no height here, the line height follows the one glyph's height.
        ASSERT_EQ(font->GetData()->GetLineHeight(), uint32_t(c.lineHeight)) << name;
        const aFontGlyph& box = font->GetData()->GetGlyph(0x5A);
        EXPECT_EQ(box.width, c.width) << name;
        EXPECT_EQ(box.height, c.height) << name;
        ASSERT_NE(box.image, nullptr) << name;
        EXPECT_EQ(box.image->GetWidth(), uint16_t(c.width)) << name;
        EXPECT_EQ(box.image->GetHeight(), uint16_t(c.height)) << name;
        EXPECT_EQ(box.image->GetPixel(c.width - 1, c.height - 1), 0xFFFFFFFFu) << name;
        // Even the smallest box draws one sprite.
        EXPECT_EQ(Recorded([&] { font->DrawText(aVector2(0, 0), L"Z", false, aColor(0xFFFFFFFF)); }).size(),
                  1u)
            << name;
    }
}

} // namespace
} // namespace vorn
