/*
 * Tests the demo data tool by building its output once and reading it back through the engine's
 * own loaders. SetUpTestSuite writes the loose gamedata tree, the quest and the branding into one
 * shared temporary folder, then packs the tree into gamedata.pak. Each test gets its own
 * file-system core, assigns "gamedata:" to an empty folder and mounts the archive there in SetUp.
 * The tests then check pictures, cursors, masks, strings, fonts and the committed archive against
 * the fresh one. DemoAudioTest also attaches a manual audio output and starts the sound engine
 * after mounting, pulling mixed samples in fixed 50 ms steps.
 */
#include "tools/demodata/DemoData.h"
#include "tools/demodata/GameIni.h"
#include "tools/demodata/GameQuest.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/CoreClasses.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/PakFormat.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/fs/aTextFile.h"
#include "engine/graphics/FontDescriptionParser.h"
#include "engine/graphics/pictures/ImageDecode.h"
#include "engine/graphics/pictures/SpriteSheetParser.h"
#include "engine/graphics/pictures/aMask.h"
#include "engine/graphics/resources/aCursorDecoder.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringTable.h"
#include "engine/media/sound/AmbientPlayer.h"
#include "engine/media/sound/MusicPlayer.h"
#include "engine/media/sound/aSound.h"
#include "engine/media/video/aTheoraStream.h"
#include "platform/audio/Decoder.h"
#include "platform/headless/ManualAudioOutput.h"
#include "tests/support/ClassesUpToMedia.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SourceTree.h"
#include "tests/support/TempDir.h"
#include "tools/fontbuild/FontBaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>

namespace vorn::tools
{
namespace
{

namespace fs = std::filesystem;
using aFileSystem::aPath;

// The demo data made once for the suite: the loose tree and its archive.
class DemoDataTest : public testing::Test
{
protected:
    // Each stage runs only if the ones before it succeeded, because of the && chain, so error
    // holds the message of the first stage that failed. The outcome is kept in s_made and s_packed
    // rather than asserted here, since an EXPECT in suite set up cannot stop the tests. SetUp
    // turns a failure into an assertion for every test instead. Plugins are registered on a local
    // core only for the packing step.
    static void SetUpTestSuite()
    {
        // Allocated on the heap because it must outlive every test of the suite; TearDownTestSuite
        // deletes it.
        s_dir = new test::TempDir;
        std::string error;
        s_made = MakeDemoData(s_dir->Path() / "gamedata", kDejaVuFolder, error) &&
                 MakeGameQuest(s_dir->Path() / "gamedata", error) &&
                 MakeBranding(s_dir->Path() / "Branding", error);
        EXPECT_TRUE(s_made) << error;
        RegisterCoreClasses();
        aFileSystem::aFSCore core;
        s_packed = s_made && core.RegisterPlugins() &&
                   PackFolder(s_dir->Path() / "gamedata", s_dir->Path() / "gamedata.pak", error);
        EXPECT_TRUE(s_packed) << error;
    }
    static void TearDownTestSuite()
    {
        // The pointer is reset so nothing in a later run sees a deleted directory.
        delete s_dir;
        s_dir = nullptr;
    }

    // "gamedata:" is an empty folder with the archive mounted on it.
    DemoDataTest()
    {
        RegisterCoreClasses();
        core.RegisterPlugins();
        // Pointing the assign at a fresh empty folder rather than the loose tree means whatever a
        // test reads under "gamedata:" comes from the mounted archive.
        core.SetAssign(L"gamedata", aPath(empty.Path().wstring()));
    }
    void SetUp() override
    {
        // Stops each test at once when the shared data could not be made or packed.
        ASSERT_TRUE(s_made && s_packed);
        // Mounting is repeated per test because the core, and so the assign, belongs to each
        // fixture instance.
        ASSERT_TRUE(
            aFileSystem::AddContainer(L"gamedata:", aPath((s_dir->Path() / "gamedata.pak").wstring())));
    }

    // Every file of the loose tree, '/' between folders.
    static std::vector<std::string> TreeFiles()
    {
        // The iterator's order is unspecified, so the list is sorted to keep comparisons and
        // failure output stable.
        std::vector<std::string> files;
        const fs::path root = s_dir->Path() / "gamedata";
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                files.push_back(entry.path().lexically_relative(root).generic_string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // A file through the mounted archive; empty when it cannot be read.
    static std::string Load(const std::string& relative)
    {
        // The relative name is appended as given, '/' separators included, directly after the
        // assign.
        return LoadFrom(L"gamedata:" + StringToWString(relative));
    }
    static std::string LoadFrom(const std::wstring& path)
    {
        uint8_t* buffer = nullptr;
        uint32_t size = 0;
        // A missing file and a file that loads as zero bytes both give an empty string, so callers
        // cannot tell them apart.
        if (!aFileSystem::LoadFile(aPath(path), buffer, size))
            return {};
        const std::string bytes(reinterpret_cast<const char*>(buffer), size);
        // The buffer LoadFile fills is released here with delete[] once its bytes have been copied
        // into the string.
        delete[] buffer;
        return bytes;
    }

    // A decode failure is reported with the decoder's reason but does not stop the test: the
    // default picture is returned. Callers that index pixels guard the size with ASSERT first.
    static DecodedPicture Picture(const std::string& relative)
    {
        const std::string bytes = Load(relative);
        DecodedPicture picture;
        std::string reason;
        EXPECT_TRUE(
            DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture, reason))
            << relative << ": " << reason;
        return picture;
    }

    // Shared by every test of the fixture and by DemoAudioTest; only the suite set up and tear
    // down write them.
    static inline test::TempDir* s_dir = nullptr;
    static inline bool s_made = false;
    static inline bool s_packed = false;

    // Per test, so DemoAudioTest can clear it and check that only the test body's own lines
    // remain.
    test::LogCapture log;
    test::TempDir empty;
    aFileSystem::aFSCore core;
};

TEST_F(DemoDataTest, TheArchiveMountsAndHoldsTheWholeTree)
{
    // The name list below only proves each file was written to the loose tree; the loop after it
    // proves the archive holds it.
    const std::vector<std::string> files = TreeFiles();
    // What the game and the tests read by name: a file of each part of the data.
    for (const char* const needed : {"Cursors/arrow.cur",
                                     "Cursors/dir_bottom.cur",
                                     "Fonts/Main.font",
                                     "GUI/Menu/menu.strings",
                                     "GUI/Title/settings.ini",
                                     "GUI/game.gui",
                                     "GUI/intro.gui",
                                     "GUI/loading.gui",
                                     "GUI/panel.gui",
                                     "GUI/profiles.gui",
                                     "GUI/speak.gui",
                                     "GUI/title.gui",
                                     "Images/Panel/panel_center.png",
                                     "Strings/Options/hints.strings",
                                     "Strings/_Common/profiles.strings",
                                     "Text/IntroText/intro.strings",
                                     "Text/Main/main.strings",
                                     "Video/cutscene.ogv",
                                     "Video/man.ogv",
                                     "Sounds/Interface/click.wav",
                                     "Images/GamePanel/close_style_bot.png",
                                     "Images/_Common/arrow_dir.png",
                                     "Particles/hint.psys",
                                     "Particles/hint_start.psys_group",
                                     "Particles/star.psys",
                                     "Pictures/Anims/candle.anim",
                                     "Pictures/Inventory/icons.sprites",
                                     "Pictures/Masks/gate_door.mask",
                                     "Sounds/Transitions/creak.wav",
                                     "Sounds/Transitions/transitions.ini",
                                     "Text/demo.strings",
                                     "_Chapters/Arrival/Gate.lua",
                                     "_Chapters/Arrival/Hints/Map.ini",
                                     "_Chapters/Arrival/Locale/speak.strings",
                                     "_Chapters/Arrival/_chapter.lua",
                                     "_Chapters/Arrival/_rooms.list",
                                     "_Chapters/main.list",
                                     "_Chapters/Arrival/Well.lua",
                                     "_Chapters/Arrival/Gatehouse.lua",
                                     "_Chapters/Arrival/HutCabinet.lua",
                                     "_Chapters/Arrival/Hints/Items.ini",
                                     "_Chapters/Arrival/Hints/Arrows.ini",
                                     "_Chapters/Arrival/Journal/well_key.ini",
                                     "_Chapters/Arrival/Journal/Text/well_key.txt",
                                     "_Locations/Village/Gate/ParticleGroups/lantern_fire.psys_group",
                                     "_Locations/Village/Gate/items.ini",
                                     "_Locations/Village/Gatehouse/room.ini",
                                     "_Locations/Village/Well/items.ini",
                                     "_Locations/Village/Chapel/room.ini",
                                     "_Locations/Village/Gate/objects.ini",
                                     "_Locations/Village/HutCabinet/room.ini",
                                     "_Locations/Village/TavernBox/room.ini",
                                     "_Locations/Village/Well/Locale/room.strings",
                                     "game_settings.ini",
                                     "qe_script.lua",
                                     "qe_setup.ini",
                                     "Music/arrival.ogg",
                                     "Ambients/courtyard.ambient",
                                     "Ambients/Sounds/wind.ogg",
                                     "Ambients/Sounds/bird.ogg",
                                     "Ambients/Sounds/creak.ogg",
                                     "_Locations/Village/Gatehouse/Voice/Arrival_01_Keeper.ogg",
                                     "_Locations/Village/Gatehouse/Voice/Arrival_02_Anna.ogg",
                                     "_Locations/Village/Gatehouse/Voice/Arrival_03_Keeper.ogg",
                                     "_Locations/Village/Gatehouse/Voice/Arrival_04_Keeper.ogg"})
        EXPECT_NE(std::find(files.begin(), files.end(), needed), files.end()) << needed;
    // Every loose file must load from the archive byte for byte; an absent entry loads as empty
    // and fails unless the loose file is empty too.
    for (const std::string& file : files)
        EXPECT_EQ(Load(file), s_dir->Read("gamedata/" + file)) << file;

    std::vector<std::wstring> backgrounds;
    // Listing goes through the mounted archive and filters by extension; the result is sorted
    // since listing order is not relied on.
    aFileSystem::ListFiles(aPath(L"gamedata:Pictures\\Backgrounds"), backgrounds, L"png");
    std::sort(backgrounds.begin(), backgrounds.end());
    // Exactly two backgrounds: any extra .png in that folder fails the test.
    EXPECT_EQ(backgrounds, (std::vector<std::wstring>{L"field.png", L"gate.png"}));
    EXPECT_LT(fs::file_size(s_dir->Path() / "gamedata.pak"), 1024u * 1024u)
        << "the demo's archive stays small";
    uintmax_t sounds = 0;
    // The length guard keeps compare from throwing on names shorter than four characters; a file
    // named just ".ogg" is not counted.
    for (const std::string& file : files)
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".ogg") == 0)
            sounds += fs::file_size(s_dir->Path() / "gamedata" / file);
    EXPECT_LT(sounds, 300u * 1024u) << "the sounds stay small";
    // The splashes stay beside the archive.
    EXPECT_TRUE(s_dir->Exists("Branding/settings.ini"));
    EXPECT_TRUE(s_dir->Exists("Branding/logo.png"));
    EXPECT_TRUE(s_dir->Exists("Branding/dawn.ogv"));
}

TEST_F(DemoDataTest, PicturesDecodeAtTheirSizes)
{
    // opaque says whether the picture may have no fully transparent pixel at all.
    const struct
    {
        std::string file;
        uint32_t width, height;
        bool opaque;
    } cases[] = {
        {"Pictures/Backgrounds/gate.png", 1024, 768, true},
        {"Pictures/Backgrounds/field.png", 1024, 768, true},
        {"Pictures/Items/key.png", 64, 64, false},
        {"Pictures/Items/bottle.png", 64, 64, false},
        {"Pictures/Inventory/icons.png", 192, 48, false},
        {"Pictures/Anims/candle_flame.png", 384, 64, false},
        {"Fonts/Main.png", 512, 512, false},
    };
    for (const auto& c : cases)
    {
        const DecodedPicture picture = Picture(c.file);
        EXPECT_EQ(picture.width, c.width) << c.file;
        EXPECT_EQ(picture.height, c.height) << c.file;
        // Counts pixels whose alpha byte, the top byte of the ARGB value, is zero.
        const size_t clear = size_t(std::count_if(picture.argb.begin(), picture.argb.end(),
                                                  [](uint32_t p) { return (p >> 24) == 0; }));
        // Opaque pictures must have no clear pixel; the others must have at least one.
        EXPECT_EQ(clear == 0, c.opaque) << c.file;
        // Also fails when decoding failed: an empty pixel vector gives 0 < 0.
        EXPECT_LT(clear, picture.argb.size()) << c.file << " is empty";
    }
}

// An arrow points the way it turns: its tip (the column with the least ink)
// on that side, its base (the most ink) on the other. The journal's and the
// strip's arrows use these pictures.
TEST_F(DemoDataTest, ThePanelArrowsPointTheirWay)
{
    const struct
    {
        std::string file;
        bool left;
    } cases[] = {
        {"Images/Panel/panel_arrow_left.png", true},
        {"Images/Panel/panel_arrow_right.png", false},
    };
    for (const auto& c : cases)
    {
        const DecodedPicture picture = Picture(c.file);
        // The normal look: the top quarter of the four stacked looks.
        ASSERT_EQ(picture.width, 28u) << c.file;
        ASSERT_EQ(picture.height, 4u * 48u) << c.file;
        // ink[x] counts the pixels of column x with any alpha at all.
        std::vector<size_t> ink(picture.width, 0);
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < picture.width; ++x)
                ink[x] += (picture.argb[size_t(y) * picture.width + x] >> 24) != 0 ? 1 : 0;
        // half is 14, so leftInk sums columns 0 to 13 and rightInk columns 14 to 27.
        const size_t half = picture.width / 2;
        const size_t leftInk = size_t(std::accumulate(ink.begin(), ink.begin() + long(half), size_t(0)));
        const size_t rightInk = size_t(std::accumulate(ink.begin() + long(half), ink.end(), size_t(0)));
        // A triangle's base half holds about three times its tip half's ink.
        if (c.left)
        {
            // Worked number: if ink grows by one per column from the tip, the tip half holds
            // 0+…+13 = 91 and the base half 14+…+27 = 287, about 3.2 times. The factor 2 leaves
            // margin for a shape drawn less evenly.
            EXPECT_GT(rightInk, 2 * leftInk) << c.file << " does not point left";
        }
        else
        {
            EXPECT_GT(leftInk, 2 * rightInk) << c.file << " does not point right";
        }
    }
}

// Every line of the sheet gives a sprite inside its picture.
TEST_F(DemoDataTest, TheSheetParses)
{
    aFileSystem::AnsiFile sheet;
    ASSERT_TRUE(sheet.Load(aPath(L"gamedata:Pictures\\Inventory\\icons.sprites"), true));
    std::vector<SpriteSheetEntry> entries;
    std::vector<SpriteSheetProblem> problems;
    // All lines are parsed in one call; any bad line lands in problems instead of entries.
    ParseSpriteSheetLines(sheet.GetLines(), entries, problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "icon_key");
    EXPECT_EQ(entries[3].name, "icon_bottle");
    const DecodedPicture picture = Picture("Pictures/Inventory/icons.png");
    for (const SpriteSheetEntry& entry : entries)
    {
        // Four 48-wide icons side by side fill exactly the 192-pixel width of icons.png given in
        // the size table.
        EXPECT_EQ(entry.rect.w, 48);
        EXPECT_EQ(entry.rect.h, 48);
        // Only the right edge is checked against the picture; rect.h already has to equal 48, the
        // sheet's height.
        EXPECT_LE(uint32_t(entry.rect.x + entry.rect.w), picture.width) << entry.name;
    }
}

// The animation names its texture by base name, and its frames fill that texture.
TEST_F(DemoDataTest, TheAnimationNamesATextureBesideIt)
{
    aFileSystem::aOptionsFile anim;
    // Backslashes separate folders inside the assigned path here, while Load above passes '/'
    // names.
    ASSERT_TRUE(anim.Load(aPath(L"gamedata:Pictures\\Anims\\candle.anim")));
    ASSERT_TRUE(anim.SetSection("flame"));
    const auto* texture = anim.GetSections().back().Find("Texture");
    ASSERT_NE(texture, nullptr);
    // The value is a base name without extension; the next line checks that the matching .png lies
    // in the same folder.
    EXPECT_EQ(texture->value, "candle_flame");
    EXPECT_TRUE(aFileSystem::FileExists(aPath(L"gamedata:Pictures\\Anims\\candle_flame.png")));
    ASSERT_TRUE(anim.SetSection("_General_"));
    const auto* width = anim.GetSections().front().Find("Width");
    const auto* frames = anim.GetSections().back().Find("AutoFrames");
    ASSERT_TRUE(width != nullptr && frames != nullptr);
    // Frames lie side by side across the strip, so frame width times frame count must equal the
    // strip's 384-pixel width. std::stoul throws on a non-number, which gtest reports as a
    // failure.
    EXPECT_EQ(std::stoul(width->value) * std::stoul(frames->value),
              Picture("Pictures/Anims/candle_flame.png").width);
}

// Every way out of a room shows, under the mouse, the arrow of where it leads.
TEST_F(DemoDataTest, TheWaysOutShowWhereTheyLead)
{
    // Each case names a room folder, an item section in its items.ini and the cursor base name
    // that item must use.
    const struct
    {
        const char* room;
        const char* item;
        const char* cursor;
    } cases[] = {
        {"Gate", "path", "dir_left"},         {"Field", "path", "dir_bottom"}, {"Field", "lane", "dir_right"},
        {"Gatehouse", "doorway", "dir_left"}, {"Square", "lane", "dir_left"},  {"Chapel", "EXIT", "dir_left"},
        {"TowerTank", "EXIT", "dir_left"},
    };
    for (const auto& c : cases)
    {
        const std::string items = Load(std::string("_Locations/Village/") + c.room + "/items.ini");
        // The search is for the section header followed immediately by the cursor key, so the key
        // must be the section's first line and the file must use '\n' line ends.
        const std::string section = std::string("[") + c.item + "]\nCursorForNormal=" + c.cursor + "\n";
        EXPECT_NE(items.find(section), std::string::npos) << c.room << " " << c.item;
        // The named cursor must also exist and be non-empty in the archive.
        EXPECT_FALSE(Load(std::string("Cursors/") + c.cursor + ".cur").empty()) << c.cursor;
    }
}

// A slingshot band is a thin cord from the fork's tip (a top corner) to the
// pouch (the other bottom corner): stretched after the pouch it stays a cord,
// where a solid block would stand as a pillar.
TEST_F(DemoDataTest, TheSlingshotBandsAreCords)
{
    for (const bool left : {true, false})
    {
        const std::string file =
            std::string("_Locations/Village/Slingshot/Images/SLINGSHOT_") + (left ? "LEFT" : "RIGHT") + ".png";
        const DecodedPicture band = Picture(file);
        // At least 9 pixels each way, so the probes at rows 2 and h - 2 and at columns 0 and w lie
        // inside the picture and apart.
        ASSERT_GT(band.width, 8u) << file;
        ASSERT_GT(band.height, 8u) << file;
        size_t opaque = 0;
        for (const uint32_t argb : band.argb)
            opaque += (argb >> 24) == 0xFF ? 1 : 0;
        // Fewer than a fifth of all pixels may be opaque: a 100 x 100 band may have at most 1999.
        EXPECT_LT(opaque * 5, band.argb.size()) << file << " is not a thin cord";
        const auto alpha = [&band](uint32_t x, uint32_t y) { return band.argb[size_t(y) * band.width + x] >> 24; };
        const uint32_t w = band.width - 1, h = band.height - 1;
        // For the left band the fork's end is at the top left and the pouch at the bottom right;
        // the right band mirrors both.
        EXPECT_EQ(alpha(left ? 0 : w, 2), 0xFFu) << file << ": the fork's end";
        EXPECT_EQ(alpha(left ? w : 0, h - 2), 0xFFu) << file << ": the pouch's end";
        // The top corner opposite the fork must be clear, which a filled block would not be.
        EXPECT_EQ(alpha(left ? w : 0, 2), 0u) << file << ": beside the cord";
    }
}

// Each cursor is one 32 x 32 picture, its hot spot where it points, on an
// opaque pixel.
TEST_F(DemoDataTest, TheCursorsDecodeWithTheirHotSpots)
{
    const struct
    {
        const char* file;
        int32_t hotX, hotY;
    } cases[] = {{"Cursors/arrow.cur", 0, 0},       {"Cursors/hand.cur", 13, 1},
                 {"Cursors/look.cur", 16, 16},      {"Cursors/dir_top.cur", 16, 0},
                 {"Cursors/dir_right.cur", 31, 16}, {"Cursors/dir_left.cur", 0, 16}};
    for (const auto& c : cases)
    {
        const std::string bytes = Load(c.file);
        aCursorDecoder::Cursor cursor;
        ASSERT_TRUE(
            aCursorDecoder::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), cursor))
            << c.file;
        // A single frame: a cursor file holding several images fails here.
        ASSERT_EQ(cursor.frames.size(), 1u) << c.file;
        const aCursorDecoder::Frame& frame = cursor.frames[0];
        EXPECT_EQ(frame.width, 32) << c.file;
        EXPECT_EQ(frame.height, 32) << c.file;
        EXPECT_EQ(frame.hotX, c.hotX) << c.file;
        EXPECT_EQ(frame.hotY, c.hotY) << c.file;
        // RGBA bytes, 32 pixels per row, alpha last: for dir_right at (31, 16) the byte index is
        // (16·32 + 31)·4 + 3 = 2175.
        EXPECT_EQ(frame.rgba[(size_t(frame.hotY) * 32 + size_t(frame.hotX)) * 4 + 3], 255) << c.file;
    }
}

TEST_F(DemoDataTest, TheMaskCoversTheDoor)
{
    const std::string bytes = Load("Pictures/Masks/gate_door.mask");
    aMask::BitSet bits;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(
        aMask::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), bits, width, height));
    EXPECT_EQ(width, 1024u);
    EXPECT_EQ(height, 768u);
    // Bits are stored row-major, 64 per word: bit >> 6 picks the word and bit & 63 the position in
    // it. Worked number: (500, 400) gives bit 500 + 400·1024 = 410100, word 6407, position 52.
    const auto set = [&](uint32_t x, uint32_t y)
    {
        const uint64_t bit = x + uint64_t(y) * width;
        return ((bits[bit >> 6] >> (bit & 63)) & 1u) != 0;
    };
    // The door in the gate picture is brown; the pillars beside it are grey.
    const DecodedPicture gate = Picture("Pictures/Backgrounds/gate.png");
    // Two probes inside the door and two outside; for each, the mask and the picture's colour must
    // agree.
    for (const auto& [x, y, inside] :
         {std::make_tuple(500u, 400u, true), std::make_tuple(437u, 301u, true),
          std::make_tuple(400u, 400u, false), std::make_tuple(100u, 100u, false)})
    {
        EXPECT_EQ(set(x, y), inside) << x << "," << y;
        const uint32_t pixel = gate.argb[size_t(y) * gate.width + x];
        // Red is bits 16 to 23 and blue the low byte. A brown pixel's red exceeds its blue by more
        // than 0x20, while a grey pixel's channels are about equal, so the test is true exactly
        // inside the door.
        EXPECT_EQ(((pixel >> 16) & 0xFF) > (pixel & 0xFF) + 0x20, inside) << std::hex << pixel;
    }
}

TEST_F(DemoDataTest, TheStringTableHasNoBadLines)
{
    aFileSystem::aTextFile text;
    ASSERT_TRUE(text.Load(aPath(L"gamedata:Text\\demo.strings"), true));
    // The file must be read as UTF-8; the Cyrillic greeting below depends on it.
    EXPECT_EQ(text.GetEncoding(), aFileSystem::aTextFile::ENCODING_UTF8);
    std::map<std::string, std::wstring> entries;
    for (const std::wstring& line : text.GetLines())
    {
        std::string id;
        std::wstring value;
        // Each line is classified on its own; only LINE_ENTRY lines add to the table.
        const aStringTable::LineKind kind = aStringTable::ParseLine(line, id, value);
        EXPECT_NE(kind, aStringTable::LINE_ERROR) << std::string(line.begin(), line.end());
        if (kind == aStringTable::LINE_ENTRY)
        {
            // emplace returns false for an id already seen, so a duplicated id fails with its
            // name.
            EXPECT_TRUE(entries.emplace(id, value).second) << id;
        }
    }
    // Exactly eight entries: adding or removing a string in the tool changes this count.
    EXPECT_EQ(entries.size(), 8u);
    // operator[] inserts an empty value for an absent id, so a missing key fails the comparison
    // instead of throwing.
    EXPECT_EQ(entries["TITLE"], L"Marrowfield Gate");
    EXPECT_EQ(entries["HINT"], L"Click the door to open it.\nYou need the key.");
    // Only the first five characters are compared.
    EXPECT_EQ(entries["GREETING_RU"].substr(0, 5), L"\u0414\u043E\u0431\u0440\u043E");
    EXPECT_GT(entries["INTRO"].size(), 100u) << "long enough to wrap in a box";
}

// Each font's texture lies beside it under the base name its "Texture" key gives.
TEST_F(DemoDataTest, FontsNameTheirTextureAndFitIt)
{
    for (const std::string name : {"Main", "Title"})
    {
        aFileSystem::aOptionsFile ini;
        ASSERT_TRUE(ini.Load(aPath(L"gamedata:Fonts\\" + StringToWString(name) + L".font")));
        aFontDetail::FontDescription font;
        ASSERT_TRUE(aFontDetail::ParseFontDescription(ini, font));
        // The Texture key must give the font's own base name, so Main.font uses Main.png.
        EXPECT_EQ(font.texture, name);
        const DecodedPicture texture = Picture("Fonts/" + name + ".png");
        EXPECT_GT(font.glyphs.size(), 400u);
        for (const auto& [code, glyph] : font.glyphs)
            EXPECT_TRUE(glyph.x >= 0 && glyph.y >= 0 && uint32_t(glyph.x + glyph.width) <= texture.width &&
                        uint32_t(glyph.y + glyph.height) <= texture.height)
                << name << " " << std::hex << code;
    }
}

// An entry of a ".pak" as its central directory lists it.
struct PPakEntry
{
    std::string name;
    uint32_t size = 0;

    // Only name and stored size are compared; offsets and other directory fields may differ.
    bool operator==(const PPakEntry& other) const { return name == other.name && size == other.size; }
};

// The entries of an archive in their stored order; empty when its directory cannot be read.
std::vector<PPakEntry> PPakEntries(const fs::path& archive)
{
    std::ifstream file(archive, std::ios::binary);
    // The extra parentheses around the first argument keep this a variable definition rather than
    // a function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    // A file shorter than the end record, including one that failed to open and read as empty,
    // yields no entries.
    if (bytes.size() < aFileSystem::PakFormat::END_RECORD_SIZE)
        return {};
    // The end record is expected to be the last bytes of the file, with nothing after it.
    const uint8_t* const end = &bytes[bytes.size() - aFileSystem::PakFormat::END_RECORD_SIZE];
    if (ReadLE32(end) != aFileSystem::PakFormat::END_SIGNATURE)
        return {};
    std::vector<PPakEntry> entries;
    // at starts at the directory offset held 16 bytes into the end record; the entry count is read
    // from offset 10.
    size_t at = ReadLE32(end + 16);
    for (uint16_t i = 0, count = ReadLE16(end + 10); i < count; ++i)
    {
        const size_t header = aFileSystem::PakFormat::CENTRAL_HEADER_SIZE;
        // at > size is tested first so that size - at cannot wrap; any bad header drops the whole
        // list rather than returning part of it.
        if (at > bytes.size() || bytes.size() - at < header ||
            ReadLE32(&bytes[at]) != aFileSystem::PakFormat::CENTRAL_SIGNATURE)
            return {};
        // The name's length, at offset 28 of the entry's fixed header, must fit in the bytes that
        // remain.
        const size_t name = ReadLE16(&bytes[at + 28]);
        if (bytes.size() - at - header < name)
            return {};
        // The name follows the fixed header; the size kept for comparison is read from offset 24.
        entries.push_back({std::string(bytes.begin() + ptrdiff_t(at + header),
                                       bytes.begin() + ptrdiff_t(at + header + name)),
                           ReadLE32(&bytes[at + 24])});
        // The next entry starts after the name and two more variable-length fields whose lengths
        // are at offsets 30 and 32.
        at += header + name + ReadLE16(&bytes[at + 30]) + ReadLE16(&bytes[at + 32]);
    }
    return entries;
}

// What the game's decoder reads of a sound.
struct PSoundShape
{
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint64_t frames = 0;
};

PSoundShape PSoundOf(const std::string& bytes)
{
    const auto decoder =
        platform::audio::OpenVorbisDecoder(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // A stream the decoder cannot open gives all zeros, which the callers' frame and rate checks
    // reject.
    return decoder ? PSoundShape{decoder->GetRate(), decoder->GetChannels(), decoder->GetLength()}
                   : PSoundShape{};
}

// What the game's video stream reads of a clip: picture size and frame count.
struct PVideoShape
{
    uint32_t width = 0;
    uint32_t height = 0;
    int frames = 0;
};

PVideoShape PVideoOf(const std::wstring& path)
{
    aTheoraStream stream;
    PVideoShape shape;
    // A clip that fails to open reports zero size and zero frames.
    if (!stream.Open(aPath(path), false, ""))
        return shape;
    shape.width = stream.GetWidth();
    shape.height = stream.GetHeight();
    // Counting starts at one and adds one per successful NextFrame, so "frames > 1" needs at least
    // one step. The cap of 100000 stops a stream that never ends.
    shape.frames = 1;
    while (shape.frames < 100000 && stream.NextFrame())
        ++shape.frames;
    return shape;
}

// data/gamedata.pak is made by the tool and committed: it lists the same
// entries in the same order, each of the same bytes, except what the Vorbis
// and Theora encoders write, which a library update may change: those decode
// as the fresh ones do (rate, channels and about the length of a sound; the
// picture size and frame count of a clip).
TEST_F(DemoDataTest, TheCommittedArchiveHoldsWhatTheToolMakes)
{
    test::TempDir other;
    // The committed archive gets its own empty folder and assign, so both archives can be read
    // side by side.
    core.SetAssign(L"committed", aPath(other.Path().wstring()));
    const fs::path committed = test::SourceRoot() / "data" / "gamedata.pak";
    ASSERT_TRUE(aFileSystem::AddContainer(L"committed:", aPath(committed.wstring()))) << committed;
    const std::vector<PPakEntry> stored = PPakEntries(committed);
    const std::vector<PPakEntry> made = PPakEntries(s_dir->Path() / "gamedata.pak");
    ASSERT_FALSE(made.empty());
    // Same entry count first, so the index loop below can walk both lists together.
    ASSERT_EQ(stored.size(), made.size()) << "vorn-demodata --pak-only data makes the archive again";

    for (size_t i = 0; i < made.size(); ++i)
    {
        const std::string& name = made[i].name;
        // Order matters: entries are matched by position, not by name.
        ASSERT_EQ(stored[i].name, name) << "entry " << i;
        const std::string bytes = Load(name);
        const std::wstring inside = StringToWString(name);
        // Clips are chosen by the .ogv name and compared by decoded size and frame count, not by
        // bytes.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ogv") == 0)
        {
            const PVideoShape was = PVideoOf(L"gamedata:" + inside);
            const PVideoShape is = PVideoOf(L"committed:" + inside);
            EXPECT_GT(was.frames, 1) << name;
            EXPECT_EQ(is.width, was.width) << name;
            EXPECT_EQ(is.height, was.height) << name;
            EXPECT_EQ(is.frames, was.frames) << name;
        }
        else if (platform::audio::DetectFormat(reinterpret_cast<const uint8_t*>(bytes.data()),
                                               bytes.size()) == platform::audio::SoundFormat::Vorbis)
        {
            const PSoundShape was = PSoundOf(bytes);
            const PSoundShape is = PSoundOf(LoadFrom(L"committed:" + inside));
            EXPECT_GT(was.frames, 0u) << name;
            EXPECT_EQ(is.rate, was.rate) << name;
            EXPECT_EQ(is.channels, was.channels) << name;
            // Lengths may differ by at most a fiftieth of a second of frames: at 48000 Hz, 960
            // frames.
            EXPECT_LE(std::max(is.frames, was.frames) - std::min(is.frames, was.frames), was.rate / 50)
                << name;
        }
        else
        {
            // Every other entry must match in name, stored size and every byte.
            EXPECT_EQ(stored[i], made[i]);
            EXPECT_TRUE(LoadFrom(L"committed:" + inside) == bytes) << name << " differs";
        }
    }
}

// data/Game.ini, beside the program, is the tool's too.
TEST(DemoData, TheCommittedGameIniIsTheToolsOwn)
{
    test::TempDir dir;
    std::string error;
    // The file is made in a fresh folder and compared with the one in the source tree.
    ASSERT_TRUE(MakeGameIni(dir.Path(), error)) << error;
    const auto read = [](const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string made = read(dir.Path() / "Game.ini");
    // A quick sanity check that the made file carries the screen width before the full comparison.
    EXPECT_NE(made.find("ScrWidth=1024"), std::string::npos);
    EXPECT_EQ(read(test::SourceRoot() / "data" / "Game.ini"), made)
        << "vorn-demodata --pak-only data writes it again";
}

// The chapter's sounds through the game's own loaders, from the archive, mixed
// on the manual output in steps of 50 ms.
class DemoAudioTest : public DemoDataTest
{
protected:
    DemoAudioTest()
    {
        // The output is attached before the media classes are registered and the engine started;
        // the destructor detaches it last.
        platform::audio::SetAudioOutput(&output);
        test::RegisterClassesUpToMedia();
        // Both assigns point into the archive mounted on "gamedata:", which SetUp mounts before
        // any test uses them.
        core.SetAssign(L"music", aPath(L"gamedata:Music"));
        core.SetAssign(L"ambients", aPath(L"gamedata:Ambients"));
    }
    // The lines of mounting and of the mixer's start are behind; loading and playing log none.
    void SetUp() override
    {
        // Mounting must come first; the engine starts only after it.
        DemoDataTest::SetUp();
        aSound::GetEngine().Init();
        // Mount and engine start log lines; clearing here leaves only the test body's lines for
        // ExpectNoLogLines.
        log.Clear();
    }
    ~DemoAudioTest() override
    {
        // The engine is released while the manual output is still attached, then the output is
        // detached.
        aSound::GetEngine().Release();
        platform::audio::SetAudioOutput(nullptr);
    }

    // The loudest sample mixed over seconds, update called before each step.
    float Loudest(const float seconds, const std::function<void(float)>& update)
    {
        float loudest = 0.0f;
        // The float sum of 0.05 steps is not exact, so a run may take one step more than seconds /
        // 0.05.
        for (float t = 0.0f; t < seconds; t += 0.05f)
        {
            update(0.05f);
            // kRate / 20 is 2400 values, 50 ms at 48000 Hz, matching the time given to update.
            for (const float sample : output.Pull(kRate / 20))
                loudest = std::max(loudest, std::fabs(sample));
        }
        return loudest;
    }
    void ExpectNoLogLines() const
    {
        // Every captured line, whatever its text, fails the test with that line.
        for (const std::wstring& line : log.Lines())
            ADD_FAILURE() << WStringToString(line);
    }

    static constexpr uint32_t kRate = 48000;
    platform::audio::ManualAudioOutput output{kRate};
    aResManager manager;
};

TEST_F(DemoAudioTest, TheMusicLoopsFromItsFolder)
{
    MusicPlayer music(1.0f, aPath(L"music:"));
    ASSERT_TRUE(music.Play("arrival", true));
    ASSERT_NE(music.GetCurrent(), nullptr);
    const uint32_t length = music.GetCurrent()->GetSound().GetLength();
    // The length is in milliseconds: the loop must last between 12 and 20 seconds.
    EXPECT_TRUE(length >= 12000 && length <= 20000) << length << " ms";
    // Two seconds of mixing: loud enough to hear but quieter than half of full scale.
    const float loudest = Loudest(2.0f, [&](float seconds) { music.Update(seconds); });
    EXPECT_GT(loudest, 0.02f);
    EXPECT_LT(loudest, 0.5f) << "quiet";
    // Still playing after two seconds, as the loop was requested.
    EXPECT_TRUE(music.IsPlaying());
    ExpectNoLogLines();
}

// The wind starts at once and never ends; the bird and the creak wait their turns.
TEST_F(DemoAudioTest, TheCourtyardAmbientLoadsEverySource)
{
    AmbientPlayer ambient;
    ASSERT_TRUE(ambient.Play("courtyard"));
    // The sources are taken by reference so the later IsPlaying checks see the same objects the
    // player updates.
    auto& sources = ambient.GetCurrent()->GetSources();
    ASSERT_EQ(sources.size(), 3u);
    std::vector<int32_t> loops;
    for (const auto& source : sources)
    {
        // loop -1 means the source repeats without end; 0 is expected for the others, which must
        // have pause ranges.
        loops.push_back(source.GetSettings().loop);
        if (source.GetSettings().loop == 0)
        {
            EXPECT_FALSE(source.GetSettings().pause.ranges.empty()) << "a sound now and then";
        }
    }
    // Source order matters: the wind first, then the two occasional sounds.
    EXPECT_EQ(loops, (std::vector<int32_t>{-1, 0, 0}));
    EXPECT_GT(Loudest(1.0f, [&](float seconds) { ambient.Update(seconds); }), 0.02f);
    EXPECT_TRUE(sources.front().IsPlaying());
    // Thirty more seconds give the occasional sources time to play and check that the wind still
    // runs.
    EXPECT_GT(Loudest(30.0f, [&](float seconds) { ambient.Update(seconds); }), 0.02f);
    EXPECT_TRUE(sources.front().IsPlaying()) << "the wind loops";
    ExpectNoLogLines();
}

// The pitch of a voice in hertz: the lag of the strongest self-likeness between 60 and 400 Hz,
// over the middle of the line.
float PPitchOf(const std::string& bytes)
{
    const auto decoder =
        platform::audio::OpenVorbisDecoder(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // Only mono voices are measured; anything else gives 0, which fails the pitch range check.
    if (!decoder || decoder->GetChannels() != 1)
        return 0.0f;
    std::vector<float> samples(size_t(decoder->GetLength()));
    // The buffer is shrunk to the count Read actually returned.
    samples.resize(decoder->Read(samples.data(), uint32_t(samples.size())));
    // The window runs from a quarter second to a second and a quarter, or to the end if the line
    // is shorter.
    const size_t rate = decoder->GetRate(), from = rate / 4, to = std::min(samples.size(), rate * 5 / 4);
    size_t best = 0;
    double bestScore = 0.0;
    // Lags cover periods of 400 Hz down to 60 Hz: at 48000 Hz, lags 120 to 800.
    for (size_t lag = rate / 400; lag <= rate / 60 && from + lag < to; ++lag)
    {
        double score = 0.0;
        for (size_t i = from; i + lag < to; ++i)
            score += double(samples[i]) * samples[i + lag];
        // Only a positive score counts; with none, best stays 0 and the function returns 0.
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    // Worked number: at 48000 Hz a best lag of 400 gives 120 Hz.
    return best > 0 ? float(rate) / float(best) : 0.0f;
}

// Each line is a voice of the right length that plays to its end; Anna speaks higher than the keeper.
TEST_F(DemoAudioTest, TheGatehouseLinesAreVoiced)
{
    const std::string voices = "_Locations/Village/Gatehouse/Voice/";
    const float keeper = PPitchOf(Load(voices + "Arrival_01_Keeper.ogg"));
    const float anna = PPitchOf(Load(voices + "Arrival_02_Anna.ogg"));
    // The keeper must fall between 80 and 160 Hz, and Anna more than half as high again.
    EXPECT_TRUE(keeper > 80.0f && keeper < 160.0f) << keeper;
    EXPECT_GT(anna, keeper * 1.5f);
    for (const char* const line : {"Arrival_01_Keeper", "Arrival_02_Anna", "Arrival_03_Keeper", "Arrival_04_Keeper"})
    {
        aSound voice;
        ASSERT_TRUE(voice.Load(
            aPath(L"gamedata:_Locations\\Village\\Gatehouse\\Voice\\" + StringToWString(line) + L".ogg"), "",
            nullptr, const_cast<char*>("~SFX~")))
            << line;
        // Length in milliseconds: each line lasts 1.5 to 2.5 seconds.
        EXPECT_TRUE(voice.GetLength() >= 1500 && voice.GetLength() <= 2500)
            << line << ": " << voice.GetLength();
        // The voice is mixed by the engine itself, so the update callbacks below do nothing.
        voice.Play(false, false);
        EXPECT_GT(Loudest(0.5f, [](float) {}), 0.05f) << line;
        Loudest(3.0f, [](float) {});
        // 3.5 seconds have been mixed in all, longer than any allowed line, so the voice must have
        // stopped.
        EXPECT_FALSE(voice.IsPlaying()) << line << " ends";
    }
    ExpectNoLogLines();
}

TEST(DemoData, ReportsWhatIsMissing)
{
    test::TempDir dir;
    std::string error;
    // A font folder without DejaVuSans.ttf must fail, and the error must name that file.
    EXPECT_FALSE(MakeDemoData(dir / "gamedata", dir / "no-fonts", error));
    EXPECT_NE(error.find("DejaVuSans.ttf"), std::string::npos) << error;

    error.clear();
    // The folder was never made, so packing must fail, explain why and leave no archive behind.
    EXPECT_FALSE(PackFolder(dir / "gamedata", dir / "gamedata.pak", error)) << "no file system exists";
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(dir / "gamedata.pak"));
}

} // namespace
} // namespace vorn::tools
