/*
 * Tests how journal pages are built from record ini text and drawn: the shared LayoutFile that
 * gives picture sizes, the page contents (text, empty, image, task), templates, error logging,
 * text splitting and the content factory. The fixture writes a font and its texture and loads the
 * font through the resource manager. Build parses a record and optional templates and hands them
 * to CDiaryPage::AddRecordSections with the Journal folder. Draws keeps only the sprite draws of
 * one page draw as "x,y", so expectations are exact positions. The shared layouts are cleared in
 * both setup and teardown, so each test starts with none held.
 */
#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/resources/aResManager.h"
#include "game/ui/CDiaryPage.h"
#include "game/ui/CGameSettings.h"
#include "game/ui/CPageContentTask.h"
#include "game/ui/CPageObjEmpty.h"
#include "game/ui/CPageObjImage.h"
#include "game/ui/CPageObjText.h"
#include "game/ui/LayoutFile.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using vorn::aFileSystem::aOptionsFile;
using vorn::aFileSystem::aPath;
using vorn::platform::gfx::HeadlessCall;
using vorn::platform::gfx::HeadlessOp;

// Glyphs 20 high: "A" 10 wide, the space 5; one line of text is 20 pixels.
const char* const kJournalFont = "[General]\r\nTexture=jf.png\r\n\r\n[Charlist]\r\n"
                                 "41=0 0 10 20 0 0\r\n20=10 0 5 20 0 0\r\n";

// A journal folder "testdir:Journal" with its pictures and texts, the font "jf"
// of the unnamed group, and pages built from record text.
class JournalPagesTest : public vorn::test::GraphicsTest
{
protected:
    JournalPagesTest()
    {
        Make();
        vorn::test::RegisterClassesUpToGame();
        LayoutFile::Shared().Clear();
        files.dir.Write("fonts/jf.font", kJournalFont);
        // A 16 x 20 texture covers both glyph cells: "A" at x 0 to 10 and the space at 10 to 15.
        files.dir.Write("fonts/jf.png",
                        vorn::test::MakePng(16, 20, std::vector<uint32_t>(16 * 20, 0xFFFFFFFFu)));
        manager.AddOneResourceToTask<vorn::aFont>(vorn::test::TestFileSystem::Path(L"fonts"), "jf.font", "",
                                                  nullptr, nullptr, true, true);
        // LOAD_MODE_AT_ONCE loads the font here, so sections naming Font=jf find it when a page is
        // built.
        manager.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
    }
    ~JournalPagesTest() override { LayoutFile::Shared().Clear(); }

    static aPath Folder() { return vorn::test::TestFileSystem::Path(L"Journal"); }

    void Picture(const std::string& name, uint32_t width, uint32_t height)
    {
        // A solid picture of the given size; the size_t cast keeps width * height from being
        // computed in 32 bits.
        files.dir.Write(
            "Journal/Images/" + name + ".png",
            vorn::test::MakePng(width, height, std::vector<uint32_t>(size_t(width) * height, 0xFF00FF00u)));
    }
    void Text(const std::string& id, const std::string& text)
    {
        files.dir.Write("Journal/Text/" + id + ".txt", text);
    }

    // A page of 300 x height built from the record's sections.
    CDiaryPage Build(const std::string& record, int32_t height = 400, const std::string& templates = "")
    {
        aOptionsFile ini;
        ini.Parse(record);
        aOptionsFile templateFile;
        templateFile.Parse(templates);
        CDiaryPage page(300, height);
        // An empty templates string passes no template file at all rather than an empty one.
        page.AddRecordSections(ini, templates.empty() ? nullptr : &templateFile, Folder());
        return page;
    }

    // The sprite draws of the page drawn at (x, y): "x,y" of each.
    std::vector<std::string> Draws(const CDiaryPage& page, int32_t x, int32_t y)
    {
        // Sprite draws are recorded only inside a scene; clearing the calls first leaves just this
        // Draw's, and positions are truncated to whole pixels.
        EXPECT_TRUE(server->beginScene());
        machine->ClearCalls();
        page.Draw(x, y);
        std::vector<std::string> out;
        for (const HeadlessCall& call : machine->Calls())
            if (call.op == HeadlessOp::SpriteDraw)
                out.push_back(std::to_string(static_cast<int>(call.sprite.x)) + "," +
                              std::to_string(static_cast<int>(call.sprite.y)));
        server->endScene();
        return out;
    }

    static std::string Kinds(const CDiaryPage& page)
    {
        std::string out;
        // Each content as type:height, space-separated, e.g. "text:20 empty:30 image:62".
        for (const auto& content : page.GetContents())
            out += (out.empty() ? "" : " ") + content->GetTypeName() + ":" +
                   std::to_string(content->GetHeight());
        return out;
    }

    size_t CountLines(const std::string& part) const
    {
        size_t count = 0;
        for (const std::wstring& line : log.Lines())
            count += std::string(line.begin(), line.end()).find(part) != std::string::npos;
        return count;
    }

    vorn::test::LogCapture log;
    vorn::test::TestFileSystem files;
    vorn::aResManager manager;
};

} // namespace

TEST_F(JournalPagesTest, LayoutLinesAreTrimmedAndTheFirstNameAndKeyWin)
{
    LayoutFile layouts;
    layouts.Parse(
        " \tTower Door\t { Size = 200 120 ;; ;Size=1 1;\tColor\t=\tred ; lonely; Key=a=b }  tail }\r\n"
        "tower door { Size = 5 5 }\n"
        "no brace here\n"
        "Open { Size=3 4 \n"
        "{ Size=9 9 }\n");
    // Three layouts: "Tower Door", "Open" (kept though its brace never closes) and the unnamed
    // one. "tower door" repeats the first name in another case and is dropped, and the line
    // without a brace makes no layout.
    EXPECT_EQ(layouts.GetLayoutCount(), 3u);

    struct Case
    {
        const char* layout;
        const char* key;
        bool found;
        const char* value;
    };
    // Layout names match regardless of case, keys only exactly ("color" misses "Color"). Empty
    // items between semicolons are skipped, the first Size wins over the later one, a key without
    // "=" is its own value, and a value runs from the first "=" up to the last closing brace.
    const Case cases[] = {
        {"TOWER DOOR", "Size", true, "200 120"},
        {"tower door", "Color", true, "red"},
        {"Tower Door", "color", false, ""},
        {"Tower Door", "lonely", true, "lonely"},
        {"Tower Door", "Key", true, "a=b }  tail"},
        {"open", "Size", true, "3 4"},
        {"", "Size", true, "9 9"},
        {"no brace here", "Size", false, ""},
    };
    for (const Case& c : cases)
    {
        const bool has = layouts.SetCurrentLayout(c.layout);
        EXPECT_EQ(has && layouts.HasKey(c.key), c.found) << c.layout << " " << c.key;
        if (has)
        {
            EXPECT_EQ(layouts.GetValueFromCurrentLayout(c.key), c.value) << c.layout << " " << c.key;
        }
    }

    // A failed SetCurrentLayout leaves no current layout: no key is found, the value is empty and
    // the miss is logged.
    EXPECT_FALSE(layouts.SetCurrentLayout("missing"));
    EXPECT_FALSE(layouts.HasKey("Size"));
    EXPECT_EQ(layouts.GetValueFromCurrentLayout("Size"), "");
    EXPECT_TRUE(log.Contains("LayoutFile::GetValueFromCurrentLayout - Error get value from key \"Size\"."));
}

TEST_F(JournalPagesTest, ARecordStacksTextEmptySpaceAndACentredPicture)
{
    Text("intro", "A A");
    Picture("door", 100, 50);
    files.dir.Write("Journal/Images/layout.list", "door { Size=100 50 }\r\n");
    const CDiaryPage page = Build("[text]\nTextID=intro\nFont=jf\n[EMPTY]\nHeight=30\n[image]\nImage="
                                  "door\nIndentTop=5\nIndentBottom=7\n");
    // One text line of 20, the empty space of 30, and the picture's 50 plus indents of 5 and 7,
    // giving 62; the page keeps 400 minus their 112.
    EXPECT_EQ(Kinds(page), "text:20 empty:30 image:62");
    EXPECT_EQ(page.GetRemainingHeight(), 400 - 112);

    // A copy is shown so the const page stays as built; the picture is drawn only between
    // ShowContents and HideContents.
    CDiaryPage shown = page;
    shown.ShowContents();
    // The glyphs of the text ("A A", 25 wide) centred on the 300-wide page, then the picture
    // at 50 + 20 + 30 + its indent, centred: 150 - 50.
    const std::vector<std::string> draws = Draws(shown, 40, 50);
    // The text starts at 40 + (300 - 25) / 2, rounded to 178, then advances 10 for "A" and 5 for
    // the space.
    const std::vector<std::string> expected = {"178,50", "188,50", "193,50", "140,105"};
    EXPECT_EQ(draws, expected);

    shown.HideContents();
    EXPECT_EQ(Draws(shown, 40, 50).size(), 3u); // the picture is released
}

TEST_F(JournalPagesTest, PicturesTakeTheirSizeFromTheLayoutOrFromTheFile)
{
    Picture("gate", 200, 100);
    Picture("odd", 40, 30);
    files.dir.Write("Journal/Images/layout.list", "Gate {Size=200 120}\r\nbroken {Size=}\r\n");
    struct Case
    {
        const char* record;
        int32_t height;
        int32_t width;
        const char* draw; // at page position (0, 0)
    };
    // "Gate" in the list matches the image "gate". The layout's 120 sets the height for a 100-high
    // file, so the picture sits (120 - 100) / 2 = 10 down and (300 - 200) / 2 = 50 across.
    // Height=0 acts as no height, and "odd" takes 30 + 2 from its file and x (300 - 40) / 2 = 130.
    const Case cases[] = {
        // Reserved 120, picture 100: centred in the reserved space, the indent left out.
        {"[image]\nImage=gate\nIndentTop=4\n", 124, 200, "50,10"},
        // An explicit height draws at the top plus the indent.
        {"[image]\nImage=gate\nIndentTop=4\nHeight=120\n", 124, 200, "50,4"},
        {"[image]\nImage=gate\nHeight=0\n", 120, 200, "50,10"},
        // No layout: measured by loading (and logged).
        {"[image]\nImage=odd\nIndentBottom=2\n", 32, 40, "130,0"},
        {"[image]\nImage=absent\nHeight=15\n", 15, 0, ""},
        {"[image]\nImage=broken\n", 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        CDiaryPage page = Build(c.record);
        ASSERT_EQ(page.GetContents().size(), 1u) << c.record;
        EXPECT_EQ(page.GetContents()[0]->GetHeight(), c.height) << c.record;
        EXPECT_EQ(page.GetContents()[0]->GetWidth(), c.width) << c.record;
        page.ShowContents();
        const std::vector<std::string> draws = Draws(page, 0, 0);
        EXPECT_EQ(draws.empty() ? "" : draws[0], c.draw) << c.record;
    }
    // Only the two pictures without a layout entry log, once each; "broken" has an entry, even
    // though its Size is empty.
    EXPECT_EQ(CountLines("CPageObjImage::Create(). Error find layout data for object \"odd\"."), 1u);
    EXPECT_EQ(CountLines("CPageObjImage::Create(). Error find layout data for object \"absent\"."), 1u);
}

TEST_F(JournalPagesTest, TheLayoutFileIsReadOnceAndAMissingOneIsTriedAgain)
{
    Picture("gate", 200, 100);
    // With no layout.list yet nothing is held, so the list written next is read by the following
    // build.
    Build("[image]\nImage=gate\n");
    EXPECT_TRUE(LayoutFile::Shared().IsEmpty());
    files.dir.Write("Journal/Images/layout.list", "gate {Size=60 70}\r\n");
    EXPECT_EQ(Kinds(Build("[image]\nImage=gate\n")), "image:70");
    // Once read, the list is kept: rewriting the file leaves gate at 70.
    files.dir.Write("Journal/Images/layout.list", "gate {Size=1 2}\r\n");
    EXPECT_EQ(Kinds(Build("[image]\nImage=gate\n")), "image:70");
}

// What the layouts hold is in the memory account: a list past it is refused
// with its file named and not read again by every picture, an honest one is
// held until cleared.
TEST_F(JournalPagesTest, TheLayoutFileIsHeldInTheMemoryAccount)
{
    Picture("gate", 200, 100);
    std::string big;
    // Lines are added until the text passes 3 << 20 bytes, then gate comes last.
    for (int i = 0; big.size() < (3u << 20); ++i)
        big += "p" + std::to_string(i) + " {Size=60 70; Offset=1 2; Color=red}\r\n";
    files.dir.Write("Journal/Images/layout.list", big + "gate {Size=60 70}\r\n");
    const uint64_t used = vorn::aMemoryAccount::GetUsed();
    const uint64_t total = vorn::aMemoryAccount::GetTotal();
    // Room for the file's bytes and lines, not for the layouts made of them.
    vorn::aMemoryAccount::SetTotal(used + 3 * big.size());
    // With the layouts refused, gate is measured from its 100-high file, one log line names the
    // list, and nothing stays charged to the account.
    EXPECT_EQ(Kinds(Build("[image]\nImage=gate\n")), "image:100");
    EXPECT_EQ(CountLines("LayoutFile::Load \"testdir:Journal/Images/layout.list\": layouts of"), 1u);
    EXPECT_TRUE(LayoutFile::Shared().IsRefused());
    EXPECT_EQ(vorn::aMemoryAccount::GetUsed(), used);
    Build("[image]\nImage=gate\n");
    EXPECT_EQ(CountLines("layouts of"), 1u) << "a refused list is not read again";
    vorn::aMemoryAccount::SetTotal(total);
    // Once the memory is there again (the large room left), the same journal
    // gets its layouts back without anything clearing them.
    EXPECT_EQ(Kinds(Build("[image]\nImage=gate\n")), "image:70");
    EXPECT_FALSE(LayoutFile::Shared().IsRefused());

    LayoutFile::Shared().Clear();
    files.dir.Write("Journal/Images/layout.list", "gate {Size=60 70}\r\n");
    EXPECT_EQ(Kinds(Build("[image]\nImage=gate\n")), "image:70");
    // A small list is charged while held and uncharged again on Clear.
    EXPECT_GT(vorn::aMemoryAccount::GetUsed(), used);
    EXPECT_LT(vorn::aMemoryAccount::GetUsed(), used + 4096) << "an honest list holds its own bytes only";
    LayoutFile::Shared().Clear();
    EXPECT_EQ(vorn::aMemoryAccount::GetUsed(), used);
}

TEST_F(JournalPagesTest, TaskLinesCountTheirPaddingTwiceAndTickInOrder)
{
    Text("Find_Key", "A");
    Text("note", "A");
    const std::string task = "[task]\nTextID=Find_Key\nFont=jf\nVPadding=3\n";
    CDiaryPage page = Build(task + "[text]\nTextID=note\nFont=jf\n" + task);
    // Each task line is 32 high for a 20-high line with VPadding=3; the text between has no
    // padding.
    EXPECT_EQ(Kinds(page), "task:32 text:20 task:32");
    const auto ticked = [&page]
    {
        std::string out;
        for (const auto& content : page.GetContents())
            if (const auto* line = dynamic_cast<const CPageContentTask*>(content.get()))
                out += line->IsTicked() ? "1" : "0";
        return out;
    };
    EXPECT_EQ(static_cast<const CPageContentTask&>(*page.GetContents()[0]).GetTaskId(), "find_key");
    EXPECT_FALSE(page.MarkTask("Find_Key")); // the journal lower-cases
    EXPECT_FALSE(page.MarkTask("note"));
    // Each true MarkTask ticks the next unticked line with that id in page order: first "10", then
    // "11", and a third call finds none left.
    EXPECT_TRUE(page.MarkTask("find_key"));
    EXPECT_EQ(ticked(), "10");
    EXPECT_TRUE(page.MarkTask("find_key"));
    EXPECT_EQ(ticked(), "11");
    EXPECT_FALSE(page.MarkTask("find_key"));
}

// Keys are read without regard to letter case here as in every ini the guide names.
TEST_F(JournalPagesTest, ARecordsKeysIgnoreLetterCase)
{
    Text("intro", "A A");
    EXPECT_EQ(Kinds(Build("[text]\nTextId=intro\nfont=jf\n")), "text:20");
    EXPECT_EQ(Kinds(Build("[text]\nTEXTID=intro\nFont=jf\n")), "text:20");
}

TEST_F(JournalPagesTest, TemplatesGiveKeysThatTheSectionOverrides)
{
    Text("one", "A");
    const std::string templates = "[Big]\nFont=jf\nFontSize=2\nVPadding=1\n[Gap]\nHeight=12\n";
    const CDiaryPage page = Build("[text:big]\nTextID=one\n[text:BIG]\nTextID=one\nFontSize=1\n[Empty:Gap]\n"
                                  "[empty:Gap]\nHeight=3\n[empty:nothing]\nHeight=4\n",
                                  400, templates);
    // The template is found regardless of case. FontSize=2 gives 40 plus 4 for VPadding=1, and the
    // section's FontSize=1 overrides that to 20 + 4. Gap gives 12 unless Height=3 overrides it,
    // and an unknown template is logged while the section still builds from its own Height=4.
    EXPECT_EQ(Kinds(page), "text:44 text:24 empty:12 empty:3 empty:4");
    EXPECT_TRUE(log.Contains("CJournal::Prt_AddRecord(). Journal template not find: nothing"));
}

TEST_F(JournalPagesTest, BadSectionsAreLoggedAndSkipped)
{
    Text("ok", "A");
    const CDiaryPage page = Build("[Base]\n[picture:x]\n[text]\nTextID=missing\n[task]\nTextID=..\\..\\x\n"
                                  "[text]\nTextID=ok\nFont=jf\n");
    // Only the last text is kept: "Base" and "picture" are unknown kinds, logged lower-cased, and
    // the missing text and the "..\\..\\x" id each log a failed create.
    EXPECT_EQ(Kinds(page), "text:20");
    EXPECT_TRUE(log.Contains("CJournal::Prt_AddRecord(). Journal class not find: base"));
    EXPECT_TRUE(log.Contains("CJournal::Prt_AddRecord(). Journal class not find: picture"));
    EXPECT_EQ(CountLines("CJournal::Prt_AddRecord(). Error create journal content!"), 2u);
}

// A text whose file is missing is one line naming the record, its section and the
// text file; the file reader adds none of its own.
TEST_F(JournalPagesTest, AMissingTextIsOneLineNamingTheRecordAndTheFile)
{
    aOptionsFile ini;
    ini.Parse("[empty]\nHeight=5\n[task]\nTextID=letter\n");
    CDiaryPage page(300, 400);
    // Clearing after the page is made leaves only what AddRecordSections logs; its last argument
    // names the record in the error line.
    log.Clear();
    page.AddRecordSections(ini, nullptr, Folder(), "Record \"letter\" (\"testdir:Journal/letter.ini\")");
    EXPECT_EQ(Kinds(page), "empty:5");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(std::string(log.Lines()[0].begin(), log.Lines()[0].end()),
              "CJournal::Prt_AddRecord(). Error create journal content! Record \"letter\" "
              "(\"testdir:Journal/letter.ini\"), section [task]: no text file \"testdir:Journal/Text/letter.txt\"");
}

TEST_F(JournalPagesTest, ContentsBeyondThePageAreLoggedOnceEachAndKept)
{
    const CDiaryPage page =
        Build("[empty]\nHeight=60\n[empty]\nHeight=50\n[empty]\nHeight=1\n[empty]\nHeight=0\n"
              "[empty]\nHeight=2147483647\n[empty]\nHeight=2147483647\n",
              100);
    EXPECT_EQ(page.GetContents().size(), 6u);
    EXPECT_EQ(CountLines("CDiaryPage::AddRecord(). Error! Object height is big!"), 5u);
    // On a 100-high page only the 60 fits. Each later content is logged once and kept, the 0-high
    // one included once the page is overdrawn. The remaining height, -11 after the first four,
    // stops at INT32_MIN instead of wrapping when INT32_MAX is taken twice.
    EXPECT_EQ(page.GetRemainingHeight(), INT32_MIN);
}

TEST_F(JournalPagesTest, ALongTextSplitsWhereItNoLongerFits)
{
    // Seven "A" and six spaces are 7 * 10 + 6 * 5 = 100 wide.
    Text("long", "A A A A A A A");
    CDiaryPage page = Build("[text]\nTextID=long\nFont=jf\n");
    auto* const text = dynamic_cast<CPageObjText*>(page.GetContents()[0].get());
    ASSERT_NE(text, nullptr);
    // 300 wide holds every "A " on one line: nothing to cut.
    EXPECT_FALSE(text->CanSplit());
    EXPECT_EQ(text->GetMaxSplitHeight(), 0);
    EXPECT_EQ(text->Split(1000), nullptr);

    // Seven lines of 20, 140 high, that can be cut between lines.
    Text("narrow", "A\r\nA\r\nA\r\nA\r\nA\r\nA\r\nA");
    CDiaryPage lines = Build("[text]\nTextID=narrow\nFont=jf\n");
    auto* const tall = dynamic_cast<CPageObjText*>(lines.GetContents()[0].get());
    ASSERT_NE(tall, nullptr);
    EXPECT_TRUE(tall->CanSplit());
    EXPECT_EQ(tall->GetMaxSplitHeight(), 100);
    EXPECT_EQ(tall->GetMinSplitHeight(), 80);
    // Cutting at 60 keeps three lines here and moves the other four, 80 high, to a new text
    // content; the 60-high part left is not cut again at 60.
    const std::shared_ptr<CPageContent> rest = tall->Split(60);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(tall->GetHeight(), 60);
    EXPECT_EQ(rest->GetTypeName(), "text");
    EXPECT_EQ(rest->GetHeight(), 80);
    EXPECT_EQ(tall->Split(60), nullptr);
}

TEST_F(JournalPagesTest, TheFamilyMakesEachKindByItsExactName)
{
    // Each kind is made only by its exact lower-case name and Clone keeps the kind; "Text", "base"
    // and the empty name give nothing.
    for (const char* kind : {"empty", "image", "task", "text"})
    {
        std::unique_ptr<CPageContent> content(vorn::Templates::aObjFactory<CPageContent>::Create(kind));
        ASSERT_NE(content, nullptr) << kind;
        EXPECT_EQ(content->GetTypeName(), kind);
        std::unique_ptr<CPageContent> copy(vorn::Templates::aObjFactory<CPageContent>::Clone(content.get()));
        ASSERT_NE(copy, nullptr) << kind;
        EXPECT_EQ(copy->GetTypeName(), kind);
    }
    for (const char* kind : {"base", "Text", ""})
        EXPECT_EQ(vorn::Templates::aObjFactory<CPageContent>::Create(kind), nullptr) << kind;
}

TEST_F(JournalPagesTest, ATaskDrawsItsMarkCentredAtTheSettingsOffsetBeforeItsText)
{
    Text("key", "A");
    for (const char* name : {"mark0", "mark1"})
    {
        vorn::aImage picture;
        picture.Create(8, 6);
        // Two 8 x 6 sprites in the Journal group: mark0 drawn for an open task, mark1 once it is
        // ticked.
        manager.AddResource(name, "Journal", std::make_shared<vorn::Sprite>(picture, vorn::Rect(0, 0, 8, 6)));
    }
    CDiaryPage page = Build("[task]\nTextID=key\nFont=jf\n");

    // Without settings: offsets (0, 0) and the text 1 to the right.
    EXPECT_EQ(Draws(page, 10, 20), (std::vector<std::string>{"6,17", "11,20"}));

    // Constructing a CGameSettings here is enough for the page's next draw to use its Journal
    // offsets.
    CGameSettings settings;
    settings.Journal.TaskMark0CenterPos = vorn::aVector2(-10, 8);
    settings.Journal.TaskMark1CenterPos = vorn::aVector2(-20, 4);
    settings.Journal.TaskTextDeltaX = 30;
    // mark0 centred at (10 - 10, 20 + 8) gives -4, 25, and the text goes to 10 + 30.
    EXPECT_EQ(Draws(page, 10, 20), (std::vector<std::string>{"-4,25", "40,20"}));
    ASSERT_TRUE(page.MarkTask("key"));
    // Once ticked, mark1's offset (-20, 4) gives -14, 21.
    EXPECT_EQ(Draws(page, 10, 20), (std::vector<std::string>{"-14,21", "40,20"}));
}
