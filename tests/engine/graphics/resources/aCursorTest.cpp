/*
 * Tests aCursor, the resource that loads a .cur or .ani file into platform cursors, against a
 * HeadlessCursorSystem that records each colour cursor made, found and freed. The fixture installs
 * that system before each test and removes it after. The cases cover mapping SystemAnalog names to
 * system cursors and falling back to the analog, with logged lines, when a file is unreadable or
 * refused. They also cover frame, pixel and memory-account limits, making the platform cursor only
 * when GetNormal first asks for it, sharing one cursor among copies, animation timing by rates,
 * and loading a whole folder with its descript.ion properties through aResManager.
 */
#include "engine/graphics/resources/aCursor.h"

#include "engine/core/TextUtils.h"
#include "engine/graphics/resources/aResManager.h"
#include "platform/headless/HeadlessCursorSystem.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/resources/CursorFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vorn
{
namespace
{

using platform::SystemCursor;
using test::Bytes;
using test::CurEntry;

// 2 x 2 of one colour, hot spot (1, 0).
Bytes SolidCursor(uint8_t r, uint8_t g, uint8_t b)
{
    return test::CurFile({CurEntry{2, 2, 1, 0, test::SolidBitmap(2, r, g, b)}});
}

// Installs the headless system as the platform's cursor system and registers aCursor in the
// resource factory, so each cursor loaded here makes its platform cursors in a recorder the tests
// can query.
class CursorTest : public testing::Test
{
protected:
    CursorTest()
    {
        platform::SetCursorSystem(&cursors);
        aCursor::RegisterInFactory();
    }
    // Removes the headless system so the global no longer points at this fixture's member once it
    // is destroyed.
    ~CursorTest() override { platform::SetCursorSystem(nullptr); }

    // Writes the bytes into the test folder and returns the path under which aCursor reads them.
    aFileSystem::aPath Write(const std::string& name, const Bytes& bytes)
    {
        fs.dir.Write(name, test::AsString(bytes));
        return test::TestFileSystem::Path(StringToWString(name));
    }

    // Declared first: it outlives every cursor of a test.
    platform::HeadlessCursorSystem cursors;
    test::TestFileSystem fs;
    // Collects logged lines so tests can compare warnings word for word.
    test::LogCapture log;
};

TEST(aCursorNames, SystemAnalogNamesMatchExactly)
{
    // Only the exact upper-case names map. A different case, a trailing space, an extra letter, a
    // bare prefix or the empty string all give Arrow, and IDC_HELP, IDC_ICON and IDC_UPARROW map
    // to Arrow too. IDC_SIZE and IDC_SIZEALL both give SizeAll.
    const std::pair<const char*, SystemCursor> cases[] = {
        {"IDC_APPSTARTING", SystemCursor::WaitArrow},
        {"IDC_ARROW", SystemCursor::Arrow},
        {"IDC_CROSS", SystemCursor::Crosshair},
        {"IDC_HAND", SystemCursor::Hand},
        {"IDC_HELP", SystemCursor::Arrow},
        {"IDC_IBEAM", SystemCursor::IBeam},
        {"IDC_ICON", SystemCursor::Arrow},
        {"IDC_NO", SystemCursor::No},
        {"IDC_SIZE", SystemCursor::SizeAll},
        {"IDC_SIZEALL", SystemCursor::SizeAll},
        {"IDC_SIZENESW", SystemCursor::SizeNESW},
        {"IDC_SIZENS", SystemCursor::SizeNS},
        {"IDC_SIZENWSE", SystemCursor::SizeNWSE},
        {"IDC_SIZEWE", SystemCursor::SizeWE},
        {"IDC_UPARROW", SystemCursor::Arrow},
        {"IDC_WAIT", SystemCursor::Wait},
        {"idc_hand", SystemCursor::Arrow},
        {"IDC_HAND ", SystemCursor::Arrow},
        {"IDC_HANDS", SystemCursor::Arrow},
        {"IDC_", SystemCursor::Arrow},
        {"", SystemCursor::Arrow},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(aCursor::SystemCursorByName(name), kind) << '"' << name << '"';
}

TEST_F(CursorTest, LoadedCursorShowsItsPixelsAndTheAnalogOfItsProperties)
{
    const aFileSystem::aPath file = Write("arrow.cur", SolidCursor(255, 0, 0));
    // Property keys match case-sensitively and the first SystemAnalog wins. In the last case,
    // systemanalog is ignored and IDC_SIZE, listed before IDC_NO, gives SizeAll. With no
    // properties the analog is Arrow.
    struct Case
    {
        ResourceProperties properties;
        SystemCursor analog;
    } const cases[] = {
        {{}, SystemCursor::Arrow},
        {{{"SystemAnalog", "IDC_HAND"}}, SystemCursor::Hand},
        {{{"SystemAnalog", "idc_hand"}}, SystemCursor::Arrow},
        {{{"systemanalog", "IDC_NO"}, {"SystemAnalog", "IDC_SIZE"}, {"SystemAnalog", "IDC_NO"}},
         SystemCursor::SizeAll},
    };
    for (const Case& c : cases)
    {
        aCursor cursor;
        // The cursor's name is the file's stem, and its alternate handle is the system cursor its
        // analog names.
        ASSERT_TRUE(cursor.Load(file, "ui", &c.properties, nullptr));
        EXPECT_EQ(cursor.GetName(), "arrow");
        EXPECT_EQ(cursor.GetAlternate(), cursors.SystemHandle(c.analog));
        // GetNormal is what makes the platform cursor; Find then shows the pixels and hot spot
        // that were passed to it.
        const platform::HeadlessCursorSystem::ColourCursor* const made = cursors.Find(cursor.GetNormal());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->width, 2);
        EXPECT_EQ(made->height, 2);
        EXPECT_EQ(made->hotX, 1);
        EXPECT_EQ(made->hotY, 0);
        EXPECT_EQ(made->rgba, (Bytes{255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}));
    }
    // A good load logs nothing.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(CursorTest, UnreadableFileFallsBackToTheAnalogWithOneWarningNamingTheWholePath)
{
    const Bytes good = SolidCursor(0, 0, 255);
    struct Case
    {
        const char* name;
        std::optional<Bytes> bytes;
    } const cases[] = {
        {"missing.cur", std::nullopt},
        {"empty.cur", Bytes{}},
        {"cut.cur", Bytes(good.begin(), good.end() - 1)},
        {"text.ani", Bytes{'R', 'I', 'F', 'F', 'n', 'o'}},
    };
    const ResourceProperties properties{{"SystemAnalog", "IDC_WAIT"}};
    // Each file (missing, empty, cut by one byte, or a six-byte file starting with RIFF) still
    // counts as loaded. Load returns true, logs one line with the full path, and both handles
    // become the IDC_WAIT analog.
    for (const Case& c : cases)
    {
        // missing.cur is never written, so its path leads to nothing.
        const aFileSystem::aPath file =
            c.bytes ? Write(c.name, *c.bytes) : test::TestFileSystem::Path(StringToWString(c.name));
        // Cleared for each case so that only that case's lines are compared.
        log.Clear();
        aCursor cursor;
        EXPECT_TRUE(cursor.Load(file, "ui", &properties, nullptr)) << c.name;
        EXPECT_EQ(log.Lines(), std::vector<std::wstring>{L"Couldn't load the cuursor: " +
                                                         (fs.dir.Path() / c.name).wstring() +
                                                         L". Will be used the system default one."})
            << c.name;
        EXPECT_EQ(cursor.GetNormal(), cursors.SystemHandle(SystemCursor::Wait)) << c.name;
        EXPECT_EQ(cursor.GetAlternate(), cursor.GetNormal()) << c.name;
    }
    // No failed file reaches the platform.
    EXPECT_EQ(cursors.ColourCursorsMade(), 0);
}

// Animated cursors that would cost far more than their files: refused with a
// line naming the limit, and the analog shown instead.
TEST_F(CursorTest, AnimatedCursorOverTheFrameOrPixelLimitIsRefusedWithTheLimitNamed)
{
    // 256 x 256 in 1 bit: 16 KB of file for 256 KB of pixels.
    const Bytes large = test::CurFile(
        {CurEntry{0, 0, 0, 0,
                  test::Bitmap(256, 256, 1, 2, Bytes{0, 0, 0, 0, 255, 255, 255, 0}, Bytes(32 * 256, 0x55),
                               Bytes(32 * 256, 0))}});
    // Builds an .ani of count copies of one frame, with count steps at a rate of 2.
    const auto ani = [](const Bytes& frame, uint32_t count)
    { return test::AniFile({test::AniHeader(count, count, 2), test::FrameList(std::vector<Bytes>(count, frame))}); };
    // One frame more than MAX_FRAMES; the refusal names the frame count and the limit of 256.
    const size_t frames = aCursorDecoder::MAX_FRAMES + 1;
    // Just enough 256 x 256 frames to pass MAX_TOTAL_PIXELS. At the 4194304 pixels the message
    // names, 64 such frames fit and 65 do not.
    const size_t largeFrames = aCursorDecoder::MAX_TOTAL_PIXELS / (256 * 256) + 1;
    struct Case
    {
        const char* name;
        Bytes file;
        std::string reason;
    } const cases[] = {
        {"many.ani", ani(SolidCursor(1, 2, 3), uint32_t(frames)),
         std::to_string(frames) + " frames, over the limit of 256"},
        {"large.ani", ani(large, uint32_t(largeFrames)), "frames over the limit of 4194304 pixels in all"},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        aCursor cursor;
        EXPECT_TRUE(cursor.Load(Write(c.name, c.file), "ui", nullptr, nullptr)) << c.name;
        const std::wstring path = (fs.dir.Path() / c.name).wstring();
        // A refusal logs its reason first, then the same fallback line as an unreadable file.
        EXPECT_EQ(log.Lines(),
                  (std::vector<std::wstring>{L"Cursor " + path + L" refused: " + StringToWString(c.reason) + L".",
                                             L"Couldn't load the cuursor: " + path +
                                                 L". Will be used the system default one."}))
            << c.name;
        EXPECT_EQ(cursor.GetNormal(), cursors.SystemHandle(SystemCursor::Arrow)) << c.name;
    }
    // Neither refused file made a platform cursor.
    EXPECT_EQ(cursors.ColourCursorsMade(), 0);
    // At the limits, a cursor still loads.
    aCursor cursor;
    // One frame fewer, exactly at the pixel limit, loads and shows its own cursor instead of the
    // analog.
    EXPECT_TRUE(cursor.Load(Write("most.ani", ani(large, uint32_t(largeFrames - 1))), "ui", nullptr, nullptr));
    EXPECT_NE(cursor.GetNormal(), cursors.SystemHandle(SystemCursor::Arrow));
}

// 16 KB of file give 256 KB of pixels, and the platform keeps a copy of them
// for as long as the cursor lives: they are held against the memory account
// from the decode to the cursor's end, and a cursor the account has no room
// for falls back to its analog with a line naming the file.
TEST_F(CursorTest, PixelsAreHeldInTheMemoryAccountWhileTheCursorLives)
{
    const Bytes large = test::CurFile(
        {CurEntry{0, 0, 0, 0,
                  test::Bitmap(256, 256, 1, 2, Bytes{0, 0, 0, 0, 255, 255, 255, 0}, Bytes(32 * 256, 0x55),
                               Bytes(32 * 256, 0))}});
    const uint32_t frames = 32;
    const aFileSystem::aPath file =
        Write("wide.ani", test::AniFile({test::AniHeader(frames, frames, 2),
                                         test::FrameList(std::vector<Bytes>(frames, large))}));
    // 32 frames of 256 x 256 at 4 bytes a pixel: 32 * 65536 * 4 = 8388608 bytes.
    const uint64_t pixels = uint64_t{frames} * 256 * 256 * 4;
    // Usage before loading, so the difference is what this cursor holds.
    const uint64_t before = aMemoryAccount::GetUsed();
    {
        aCursor cursor;
        ASSERT_TRUE(cursor.Load(file, "ui", nullptr, nullptr));
        // The decoded pixels are already held when Load returns.
        EXPECT_GE(aMemoryAccount::GetUsed() - before, pixels) << "decoded outside the account";
        // Find on GetNormal makes the platform cursors, whose copy of the pixels must be held as
        // well.
        EXPECT_NE(cursors.Find(cursor.GetNormal()), nullptr);
        EXPECT_GE(aMemoryAccount::GetUsed() - before, pixels) << "the platform's copy is held too";
        // The decoded frames and the platform's copy together hold at most twice the pixels.
        EXPECT_LE(aMemoryAccount::GetUsed() - before, 2 * pixels);
    }
    // Destroying the cursor returns the account to where it was.
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
    {
        // Limits the account to half the pixels, so this cursor has no room and falls back to
        // Arrow.
        const test::MemoryTotal total(pixels / 2);
        aCursor cursor;
        EXPECT_TRUE(cursor.Load(file, "ui", nullptr, nullptr));
        EXPECT_EQ(cursor.GetNormal(), cursors.SystemHandle(SystemCursor::Arrow));
        // Nothing stays held after the refusal.
        EXPECT_EQ(aMemoryAccount::GetUsed(), before);
        bool told = false;
        // Looks for the refusal line naming aCursor::Load, the file and the word refused; other
        // lines may be logged with it.
        for (const std::wstring& line : log.Lines())
            told = told || (line.find(L"vorn::aCursor::Load()") != std::wstring::npos &&
                            line.find(L"wide.ani") != std::wstring::npos &&
                            line.find(L"refused") != std::wstring::npos);
        EXPECT_TRUE(told);
    }
    // Only the first block made cursors, one per frame, 32 in all; the refused load made none.
    EXPECT_EQ(cursors.ColourCursorsMade(), int(frames));
}

// What a cursor's header states is held before its decode, not the most any
// cursor may make: under a total with room for a few cursors, honest ones load.
TEST_F(CursorTest, AnHonestCursorIsHeldByWhatItsHeaderStates)
{
    const Bytes frame = SolidCursor(0, 255, 0);
    const aFileSystem::aPath files[] = {
        Write("small.cur", frame),
        Write("small.ani", test::AniFile({test::AniHeader(4, 4, 2), test::FrameList(std::vector<Bytes>(4, frame))})),
    };
    // A total of 4 << 20 = 4194304 bytes. That is ample for 2 x 2 frames, yet below the 16777216
    // bytes that MAX_TOTAL_PIXELS of four-byte pixels would allow a single cursor.
    const test::MemoryTotal total(4u << 20);
    for (const aFileSystem::aPath& file : files)
    {
        // Names the file in any failure message from this pass.
        SCOPED_TRACE(WStringToString(file.GetText()));
        aCursor cursor;
        ASSERT_TRUE(cursor.Load(file, "ui", nullptr, nullptr));
        EXPECT_NE(cursor.GetNormal(), cursors.SystemHandle(SystemCursor::Arrow));
        // Find on GetNormal shows that a colour cursor was made rather than the analog shown.
        EXPECT_NE(cursors.Find(cursor.GetNormal()), nullptr);
    }
}

TEST_F(CursorTest, PlatformCursorIsMadeOnTheThreadThatAsksForItNotOnTheLoader)
{
    const aFileSystem::aPath file = Write("busy.cur", SolidCursor(0, 255, 0));
    aCursor cursor;
    // Load runs on another thread and only decodes there; the platform cursor waits for the first
    // GetNormal.
    std::thread loader([&] { cursor.Load(file, "", nullptr, nullptr); });
    loader.join();
    EXPECT_EQ(cursors.ColourCursorsMade(), 0);
    // The first GetNormal, on this thread, makes exactly one platform cursor.
    EXPECT_NE(cursors.Find(cursor.GetNormal()), nullptr);
    EXPECT_EQ(cursors.ColourCursorsMade(), 1);
}

TEST_F(CursorTest, CopiesShareTheCursorAndTheLastOneFreesItOnce)
{
    const aFileSystem::aPath file = Write("hand.cur", SolidCursor(0, 255, 0));
    auto original = std::make_unique<aCursor>();
    original->Load(file, "", nullptr, nullptr);
    aCursor::Handle normal = nullptr;
    {
        // Copy construction and assignment both share the one platform cursor rather than making
        // their own.
        const aCursor copy(*original);
        aCursor assigned;
        assigned = copy;
        normal = copy.GetNormal();
        EXPECT_EQ(original->GetNormal(), normal);
        EXPECT_EQ(assigned.GetNormal(), normal);
        EXPECT_EQ(assigned.GetAlternate(), original->GetAlternate());
        // With the original gone, the copies still keep the one cursor alive.
        original.reset();
        EXPECT_EQ(cursors.ColourCursorsAlive(), 1);
    }
    // The headless system keeps its record after the free, with a count of frees.
    ASSERT_NE(cursors.Find(normal), nullptr);
    EXPECT_EQ(cursors.Find(normal)->freed, 1);
    // The system's own cursors are shared and never freed.
    EXPECT_EQ(cursors.ForeignFrees(), 0);
    // The copies never made a second cursor.
    EXPECT_EQ(cursors.ColourCursorsMade(), 1);

    // One made from a handle owns nothing; an empty one has no handles.
    {
        // A cursor built from a handle uses it as both normal and alternate.
        const aCursor fromHandle(cursors.SystemHandle(SystemCursor::Arrow));
        EXPECT_EQ(fromHandle.GetNormal(), cursors.SystemHandle(SystemCursor::Arrow));
        EXPECT_EQ(fromHandle.GetAlternate(), fromHandle.GetNormal());
        const aCursor empty;
        EXPECT_EQ(empty.GetNormal(), nullptr);
        EXPECT_EQ(empty.GetAlternate(), nullptr);
    }
    // Destroying the handle-built cursor freed no system cursor.
    EXPECT_EQ(cursors.ForeignFrees(), 0);
}

TEST_F(CursorTest, AnimatedCursorMovesOnByItsRates)
{
    // Red for 6 jiffies (0.1 s), then green for 12.
    const aFileSystem::aPath file =
        Write("spin.ani", test::AniFile({test::AniHeader(2, 2, 1), test::Chunk("rate", test::Words({6, 12})),
                                         test::FrameList({SolidCursor(255, 0, 0), SolidCursor(0, 255, 0)})}));
    aCursor cursor;
    cursor.Load(file, "", nullptr, nullptr);
    // Reads the red byte of the first pixel of the shown frame: 255 means red, anything else
    // green.
    const auto colour = [&] { return cursors.Find(cursor.GetNormal())->rgba[0] == 255 ? 'r' : 'g'; };
    EXPECT_EQ(cursors.ColourCursorsMade(), 0);
    ASSERT_EQ(colour(), 'r');
    // The first GetNormal made both frames at once.
    EXPECT_EQ(cursors.ColourCursorsMade(), 2);

    // seconds go to Animate; changed is whether that call switched frames, and shown is the colour
    // expected after it.
    struct Step
    {
        float seconds;
        bool changed;
        char shown;
    } const steps[] = {
        {0.09f, false, 'r'},
        {0.02f, true, 'g'},
        {0.15f, false, 'g'},
        {0.05f, true, 'r'},
        // Whole turns of 0.3 s change nothing, however many.
        {600.0f, false, 'r'},
        {0.0f, false, 'r'},
        {-1.0f, false, 'r'},
        {0.2f, true, 'g'},
    };
    // At rates of 6 and 12 jiffies, red lasts 0.1 s and green 0.2 s, a 0.3 s cycle, and elapsed
    // time accumulates. 0.09 stays red, 0.11 turns green, 0.26 stays green, and 0.31 wraps to red
    // 0.01 s into the next cycle. 600 s is exactly 2000 cycles, so red stays. Zero and negative
    // times change nothing, and 0.2 s more reaches 0.21, which is green.
    for (const Step& step : steps)
    {
        EXPECT_EQ(cursor.Animate(step.seconds), step.changed) << step.seconds;
        EXPECT_EQ(colour(), step.shown) << step.seconds;
    }

    aCursor still;
    still.Load(Write("still.cur", SolidCursor(0, 0, 255)), "", nullptr, nullptr);
    // A static cursor never reports a change.
    EXPECT_FALSE(still.Animate(10.0f));
}

TEST_F(CursorTest, PlatformWithoutColourCursorsShowsTheAnalog)
{
    // The headless system now refuses every colour cursor, as a platform without them would.
    cursors.SetRefuseColourCursors(true);
    const aFileSystem::aPath file = Write("arrow.cur", SolidCursor(255, 0, 0));
    const ResourceProperties properties{{"SystemAnalog", "IDC_CROSS"}};
    aCursor cursor;
    // The platform is asked only at GetNormal, which then falls back to the Crosshair analog for
    // both handles and logs once.
    cursor.Load(file, "", &properties, nullptr);
    EXPECT_EQ(cursor.GetNormal(), cursors.SystemHandle(SystemCursor::Crosshair));
    EXPECT_EQ(cursor.GetAlternate(), cursor.GetNormal());
    EXPECT_EQ(log.Lines(),
              std::vector<std::wstring>{L"vorn::aCursor::HandleHolder::PRealise(). The platform made no "
                                        L"cursor of \"arrow\"; its system analog is used."});
}

TEST_F(CursorTest, CursorsOfAFolderLoadThroughTheManagerWithTheirFolderProperties)
{
    // descript.ion gives each file of the folder its properties, one line per file in the format
    // the parser tests cover.
    fs.dir.Write("cursors/descript.ion",
                 "arrow.cur SystemAnalog=IDC_HAND\r\nbroken.ani SystemAnalog=IDC_IBEAM\r\n");
    Write("cursors/arrow.cur", SolidCursor(255, 0, 0));
    Write("cursors/broken.ani", Bytes{'R', 'I', 'F', 'F'});
    Write("cursors/spin.ani",
          test::AniFile({test::AniHeader(1, 1, 4), test::FrameList({SolidCursor(0, 0, 255)})}));
    {
        aResManager manager;
        // Queues every file of the folder under group ui; LoadTasks then loads them all in one go.
        ASSERT_TRUE(manager.AddDirToTask<aCursor>(test::TestFileSystem::Path(L"cursors"), "ui", nullptr,
                                                  nullptr, true, true));
        manager.LoadTasks(LOAD_MODE_AT_ONCE);

        // arrow made its own colour cursor and takes IDC_HAND from descript.ion as its alternate.
        const aCursor* const arrow = manager.GetCursor("arrow", "ui", true);
        ASSERT_NE(arrow, nullptr);
        EXPECT_NE(cursors.Find(arrow->GetNormal()), nullptr);
        EXPECT_EQ(arrow->GetAlternate(), cursors.SystemHandle(SystemCursor::Hand));

        // A cursor always loads: the broken one is its analog.
        const aCursor* const broken = manager.GetCursor("ui:BROKEN", "", true);
        ASSERT_NE(broken, nullptr);
        EXPECT_EQ(broken->GetNormal(), cursors.SystemHandle(SystemCursor::IBeam));

        const aCursor* const spin = manager.GetCursor("spin", "ui", true);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(cursors.Find(spin->GetNormal())->rgba[2], 255);
        // spin has no line in descript.ion, so its analog is Arrow.
        EXPECT_EQ(spin->GetAlternate(), cursors.SystemHandle(SystemCursor::Arrow));
        // arrow and spin each made one platform cursor, while broken uses a system cursor.
        EXPECT_EQ(cursors.ColourCursorsAlive(), 2);
    }
    // Destroying the manager frees both.
    EXPECT_EQ(cursors.ColourCursorsAlive(), 0);
    // One warning in all, as only one file fails to load.
    EXPECT_EQ(log.Lines().size(), 1u);
}

} // namespace
} // namespace vorn
