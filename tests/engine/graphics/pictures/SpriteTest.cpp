#include "engine/graphics/pictures/Sprite.h"

#include "engine/graphics/resources/aResManager.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vorn
{
namespace
{

using aFileSystem::aPath;
using platform::gfx::HeadlessCall;
using platform::gfx::HeadlessOp;

constexpr uint32_t kPictureW = 8;
constexpr uint32_t kPictureH = 4;

// A graphics server on the recording device, a resource manager and a folder
// "testdir:" to put pictures and sheets in.
class SpriteTest : public test::GraphicsTest
{
protected:
    SpriteTest() : pattern(test::MakePattern(kPictureW, kPictureH)) { Make(); }

    void WritePicture(const std::string& relative) const
    {
        files.dir.Write(relative, test::MakePng(kPictureW, kPictureH, pattern));
    }
    uint32_t PatternAt(int32_t x, int32_t y) const { return pattern[size_t(y) * kPictureW + size_t(x)]; }
    static aPath Folder(const std::wstring& name) { return test::TestFileSystem::Path(name); }

    Sprite* GetSprite(const std::string& name, const std::string& group = "g")
    {
        return manager.GetTyped<Sprite>(name, group, false);
    }

    // The sprite draws recorded while draw ran inside a frame.
    template <typename F> std::vector<HeadlessCall> Recorded(F&& draw)
    {
        EXPECT_TRUE(server->beginScene());
        machine->ClearCalls();
        draw();
        std::vector<HeadlessCall> drawn;
        for (const HeadlessCall& call : machine->Calls())
        {
            if (call.op == HeadlessOp::SpriteDraw)
                drawn.push_back(call);
        }
        server->endScene();
        return drawn;
    }

    std::vector<uint32_t> pattern;
    test::TestFileSystem files;
    aResManager manager;
};

TEST_F(SpriteTest, ExtensionsAndWeights)
{
    const Sprite sprite;
    EXPECT_EQ(std::wstring(sprite.GetExtensions()), L"sprites|png|jng|jpg|bmp|tga|dds");
    EXPECT_EQ(sprite.GetTypeName(), "Sprite");
    const struct
    {
        std::wstring extension;
        uint32_t weight;
    } cases[] = {{L"sprites", 800}, {L"png", 2160},    {L"jpg", 1560},
                 {L"dds", 7800},    {L"SPRITES", 200}, {L"txt", 200}};
    for (const auto& c : cases)
        EXPECT_EQ(sprite.GetAvgCreationSpeed(c.extension), c.weight) << c.extension;
}

TEST_F(SpriteTest, SheetRegistersOneSpritePerLineAndLogsItsBadLines)
{
    WritePicture("res/items.png");
    files.dir.Write("res/items.sprites", "button {Rect=1 2 3 2}\r\n"
                                         "\r\n"
                                         "{Rect=1 1 1 1}\r\n"
                                         "icon {Rect=4 0 4 4}\n"
                                         "half {Rect=2 2}\n"
                                         "odd {rect=1 2 3 4}\n"
                                         "plain Rect=1 2 3 4");
    ASSERT_TRUE(manager.AddDirToTask<Sprite>(Folder(L"res"), "g", nullptr, nullptr, true, true));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);

    const aImage* const image = manager.GetImage("items", "g", false);
    ASSERT_NE(image, nullptr);
    const struct
    {
        std::string name;
        Rect rect;
    } sprites[] = {{"button", Rect(1, 2, 3, 2)}, {"icon", Rect(4, 0, 4, 4)}, {"half", Rect(2, 2, 0, 0)}};
    for (const auto& s : sprites)
    {
        const Sprite* const sprite = GetSprite(s.name);
        ASSERT_NE(sprite, nullptr) << s.name;
        EXPECT_EQ(sprite->GetRect(), s.rect) << s.name;
        EXPECT_EQ(sprite->GetImage().GetData(), image->GetData()) << s.name;
    }
    // Neither the sheet nor the picture it belongs to is a sprite of its own.
    EXPECT_EQ(GetSprite("items"), nullptr);
    EXPECT_EQ(GetSprite("odd"), nullptr);

    const std::wstring prefix = L"Error in file: testdir:res\\items.sprites, line: ";
    const std::vector<std::wstring> expected = {
        prefix + L"1 -  bad syntax.",
        prefix + L"4 - unknown key: rect",
        prefix + L"4 -  not found required key 'Rect'.",
        prefix + L"5 -  bad syntax.",
    };
    std::vector<std::wstring> errors;
    for (const std::wstring& line : log.Lines())
    {
        if (line.rfind(L"Error in file: ", 0) == 0)
            errors.push_back(line);
    }
    EXPECT_EQ(errors, expected);
}

// A sheet's sprites show parts of one picture: a group holding the picture and
// many of its sprites holds the picture's bytes once, so deleting it is not
// charged for a copy a sprite.
TEST_F(SpriteTest, ASheetsSpritesHoldTheirPictureOnce)
{
    WritePicture("res/items.png");
    std::string sheet;
    for (int i = 0; i < 50; ++i)
        sheet += "s" + std::to_string(i) + " {Rect=0 0 2 2}\r\n";
    files.dir.Write("res/items.sprites", sheet);
    ASSERT_TRUE(manager.AddDirToTask<Sprite>(Folder(L"res"), "g", nullptr, nullptr, true, true));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    const aImage* const image = manager.GetImage("items", "g", false);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(GetSprite("s49"), nullptr);
    ASSERT_GT(image->GetHeldBytes(), 0u);
    EXPECT_EQ(manager.GetGroupHeldBytes("g"), image->GetHeldBytes());
}

TEST_F(SpriteTest, QueueingRules)
{
    WritePicture("res/a.png");
    files.dir.Write("res/a.sprites", "x {Rect=0 0 2 2}");
    WritePicture("res/b.png");
    files.dir.Write("res/lonely.sprites", "y {Rect=0 0 2 2}");
    // Saved in a format the game does not read.
    files.dir.Write("res/door.webp", "RIFF");

    const struct
    {
        std::wstring file;
        bool queued;
    } cases[] = {
        {L"a.png", false},          // its sprites come through the sheet
        {L"b.png", true},           // a whole picture
        {L"a.sprites", true},       // the sheet
        {L"lonely.sprites", false}, // no picture of that name
        {L"missing.png", false},
        {L"door", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            manager.AddOneResourceToTask<Sprite>(Folder(L"res"), c.file, "g", nullptr, nullptr, true, true),
            c.queued)
            << c.file;
    EXPECT_TRUE(log.Contains("Error, can not find matchable file for 'Image' resource: lonely"));
    // A picture in another format is named as such, with the formats read.
    EXPECT_TRUE(log.Contains(L"vorn::aResManager::AddOneResourceToTask(). Error, 'Sprite' resource door: the picture "
                             L"testdir:res\\door.webp is in a format the game does not read (it reads sprites, png, "
                             L"jng, jpg, bmp, tga, dds)"))
        << (log.Lines().empty() ? "" : WStringToString(log.Lines().back()));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);

    // The picture of the refused image file was queued all the same.
    EXPECT_NE(manager.GetImage("a", "g", false), nullptr);
    EXPECT_EQ(GetSprite("a"), nullptr);
    ASSERT_NE(GetSprite("x"), nullptr);
    EXPECT_EQ(GetSprite("y"), nullptr);
    const Sprite* const whole = GetSprite("b");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetRect(), Rect(0, 0, kPictureW, kPictureH));
    EXPECT_EQ(whole->GetImage().GetData(), manager.GetImage("b", "g", false)->GetData());
}

// Sheets wait for the pictures queued before them, so many loader threads
// still find every picture loaded.
TEST_F(SpriteTest, SheetsFindTheirPicturesWithManyLoaders)
{
    manager.EnableLoadOnMultiThreads(true);
    manager.SetProcessorCountSource([] { return 4u; });
    for (int i = 0; i < 8; ++i)
    {
        const std::string n = std::to_string(i);
        WritePicture("many/p" + n + ".png");
        files.dir.Write("many/p" + n + ".sprites", "s" + n + " {Rect=1 1 2 2}");
    }
    ASSERT_TRUE(manager.AddDirToTask<Sprite>(Folder(L"many"), "g", nullptr, nullptr, true, true));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    for (int i = 0; i < 8; ++i)
    {
        const Sprite* const sprite = GetSprite("s" + std::to_string(i));
        ASSERT_NE(sprite, nullptr) << i;
        EXPECT_TRUE(sprite->GetImage().HasTexture()) << i;
    }
}

// A script may delete a group while a worker loads into it: the sheet keeps
// its picture while it reads and registers its lines, so its copies are made
// from a live picture (the sanitizers see a freed one).
TEST_F(SpriteTest, ASheetKeepsItsPictureWhileItsGroupIsDeletedUnderIt)
{
    manager.EnableLoadOnMultiThreads(true);
    manager.SetProcessorCountSource([] { return 2u; }); // one worker
    WritePicture("gone/big.png");
    std::string lines;
    for (int i = 0; i < 40000; ++i)
        lines += "s" + std::to_string(i) + " {Rect=1 1 2 2}\n";
    files.dir.Write("gone/big.sprites", lines);
    ASSERT_TRUE(manager.AddDirToTask<Sprite>(Folder(L"gone"), "g", nullptr, nullptr, true, true));
    manager.LoadTasks(LOAD_MODE_BACKGROUND);
    // The picture is in: the sheet's task comes next and reads its long file.
    while (manager.GetImage("big", "g", false) == nullptr)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    manager.DeleteGroup("g");
    while (!manager.UpdateLoad())
        std::this_thread::yield();
    // What the sheet registered after the delete draws the picture it kept.
    if (const Sprite* const sprite = GetSprite("s0"))
    {
        EXPECT_EQ(sprite->GetWidth(), 2);
    }
}

TEST_F(SpriteTest, FindAndAddSpriteToTaskLooksIntoTheSheets)
{
    WritePicture("find/solo.png");
    WritePicture("find/first.png");
    files.dir.Write("find/first.sprites", "gem {Rect=0 0 2 2}\nring {Rect=2 0 2 2}");
    WritePicture("find/second.png");
    files.dir.Write("find/second.sprites", "crown {Rect=0 0 4 4}\nGem2 {Rect=0 0 1 1}");

    const struct
    {
        std::string name;
        bool found;
    } cases[] = {{"solo", true}, {"ring", true}, {"crown", true}, {"gem2", false}, {"nothing", false}};
    for (const auto& c : cases)
        EXPECT_EQ(FindAndAddSpriteToTask(Folder(L"find"), c.name, "g", nullptr, nullptr, false, false),
                  c.found)
            << c.name;
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    for (const char* name : {"solo", "gem", "ring", "crown", "Gem2"})
        EXPECT_NE(GetSprite(name), nullptr) << name;
}

TEST_F(SpriteTest, PixelsAreReadInsideTheSpriteAndMirroredInIt)
{
    WritePicture("px/sheet.png");
    files.dir.Write("px/sheet.sprites", "part {Rect=2 1 3 2}");
    ASSERT_TRUE(manager.AddOneResourceToTask<Sprite>(Folder(L"px"), L"sheet.sprites", "g", nullptr, nullptr,
                                                     true, true));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    const Sprite* const part = GetSprite("part");
    ASSERT_NE(part, nullptr);

    const struct
    {
        int32_t x, y;
        uint8_t flip;
        int32_t imageX, imageY; // -1: answers 0
    } cases[] = {
        {0, 0, FLIP_NONE, 2, 1},
        {2, 1, FLIP_NONE, 4, 2},
        {0, 0, FLIP_HORZ, 4, 1},
        {0, 0, FLIP_VERT, 2, 2},
        {0, 0, FLIP_FULL, 4, 2},
        {1, 1, FLIP_HORZ, 3, 2},
        // Outside the sprite but inside the picture reads the picture.
        {3, 0, FLIP_NONE, 5, 1},
        // Outside the picture answers 0.
        {-3, 0, FLIP_NONE, -1, -1},
        {6, 0, FLIP_NONE, -1, -1},
        {0, 3, FLIP_NONE, -1, -1},
        // Far outside: no wrap back into the picture.
        {INT32_MIN, 0, FLIP_HORZ, -1, -1},
        {INT32_MAX, 0, FLIP_NONE, -1, -1},
        {0, INT32_MIN, FLIP_FULL, -1, -1},
    };
    for (const auto& c : cases)
    {
        const uint32_t expected = c.imageX < 0 ? 0u : PatternAt(c.imageX, c.imageY);
        EXPECT_EQ(part->GetPixel(c.x, c.y, c.flip), expected) << c.x << "," << c.y << " flip " << int(c.flip);
    }
    EXPECT_EQ(Sprite().GetPixel(0, 0), 0u);
}

// The sprite draws what the picture would draw of the sprite's rectangle.
TEST_F(SpriteTest, DrawPassesEverythingButTheSourceToThePicture)
{
    aImage image;
    image.Create(kPictureW, kPictureH);
    ASSERT_TRUE(image.HasTexture());
    const Rect rect(2, 1, 4, 3);
    const Sprite sprite(image, rect);
    const aVector2 at(10.5f, 20.0f);
    const aVector2 scale(2.0f, 0.5f);
    const aVector2 centre(1.0f, 3.0f);

    const struct
    {
        const aVector2* scale;
        float angle;
        const aVector2* centre;
        uint8_t flip;
    } cases[] = {
        {nullptr, 0.0f, nullptr, FLIP_NONE}, {&scale, 0.0f, nullptr, FLIP_NONE},
        {nullptr, 0.7f, nullptr, FLIP_NONE}, {nullptr, 0.7f, &centre, FLIP_NONE},
        {nullptr, 0.0f, nullptr, FLIP_HORZ}, {&scale, 0.0f, nullptr, FLIP_VERT},
        {&scale, 0.3f, &centre, FLIP_FULL},
    };
    for (const auto& c : cases)
    {
        const std::vector<HeadlessCall> mine =
            Recorded([&] { sprite.Draw(&at, aColor(0x80FF0000), c.scale, 77, c.angle, c.centre, c.flip); });
        const std::vector<HeadlessCall> direct =
            Recorded([&] { image.Draw(at.x, at.y, &rect, 0x80FF0000, c.scale, c.angle, c.centre, c.flip); });
        ASSERT_EQ(mine.size(), 1u);
        ASSERT_EQ(direct.size(), 1u);
        EXPECT_EQ(mine[0].text, direct[0].text);
        EXPECT_EQ(mine[0].text.find(" src 2,1,6,4 ") != std::string::npos, true) << mine[0].text;
    }

    // A mirrored sprite lies where the plain one does: its left edge moves by its width.
    const std::vector<HeadlessCall> mirrored =
        Recorded([&] { sprite.Draw(&at, aColor(0xFFFFFFFF), nullptr, 0, 0.0f, nullptr, FLIP_HORZ); });
    ASSERT_EQ(mirrored.size(), 1u);
    EXPECT_FLOAT_EQ(mirrored[0].sprite.x, at.x + rect.w);
    EXPECT_FLOAT_EQ(mirrored[0].sprite.scaleX, -1.0f);

    // Nothing to draw: no position, an empty sprite, an empty rectangle.
    EXPECT_TRUE(Recorded([&] { sprite.Draw(nullptr, aColor(0xFFFFFFFF)); }).empty());
    EXPECT_TRUE(Recorded([&] { Sprite().Draw(&at, aColor(0xFFFFFFFF)); }).empty());
    EXPECT_TRUE(Recorded([&] { Sprite(image, Rect(2, 1, 0, 3)).Draw(&at, aColor(0xFFFFFFFF)); }).empty());
}

TEST_F(SpriteTest, DrawPartCutsAtTheSpriteEdges)
{
    aImage image;
    image.Create(16, 16);
    const Sprite sprite(image, Rect(2, 1, 4, 3));
    const aVector2 at(5.0f, 6.0f);

    const struct
    {
        Rect part;
        std::string source; // empty: nothing is drawn
    } cases[] = {
        {Rect(0, 0, 4, 3), "2,1,6,4"},
        {Rect(1, 1, 2, 1), "3,2,5,3"},
        {Rect(2, 0, 10, 10), "4,1,6,4"},
        {Rect(3, 2, 5, 5), "5,3,6,4"},
        {Rect(4, 0, 2, 2), ""}, // starts at the right edge
        {Rect(7, 0, 2, 2), ""}, // starts beyond it
        {Rect(0, 3, 1, 1), ""},
        {Rect(0, 0, 0, 2), ""},
        // A part before the sprite is not cut on that side.
        {Rect(-1, 0, 2, 2), "1,1,3,3"},
    };
    for (const auto& c : cases)
    {
        const std::vector<HeadlessCall> drawn =
            Recorded([&] { sprite.DrawPart(c.part, &at, aColor(0xFFFFFFFF), nullptr, 0, 0.0f, nullptr, 0); });
        if (c.source.empty())
        {
            EXPECT_TRUE(drawn.empty()) << c.part.x << "," << c.part.y;
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u) << c.part.x << "," << c.part.y;
        EXPECT_NE(drawn[0].text.find(" src " + c.source + " at 5,6 "), std::string::npos) << drawn[0].text;
    }
}

TEST_F(SpriteTest, FactoryMakesAndCopiesSprites)
{
    aImage image;
    image.Create(4, 4);
    const Sprite original(image, Rect(1, 1, 2, 2));
    const std::unique_ptr<aResource> made(aResource::Create("Sprite"));
    ASSERT_NE(dynamic_cast<Sprite*>(made.get()), nullptr);
    EXPECT_EQ(dynamic_cast<Sprite&>(*made).GetRect(), Rect());
    const std::unique_ptr<aResource> copy(aResource::Clone(&original));
    const Sprite* const sprite = dynamic_cast<Sprite*>(copy.get());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetRect(), original.GetRect());
    EXPECT_EQ(sprite->GetImage().GetData(), image.GetData());
}

} // namespace
} // namespace vorn
