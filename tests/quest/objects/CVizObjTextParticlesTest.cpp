#include "engine/core/aMemoryAccount.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aStringResource.h"
#include "engine/media/effects/aParticleSystem.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "platform/input/KeyCodes.h"
#include "quest/objects/CVizObjParticles.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CVizObjText.h"
#include "quest/objects/CVizObjectManager.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/LuaBind.h"
#include "quest/script/LuaBudget.h"
#include "quest/script/CQeSetup.h"
#include "tests/quest/objects/VizFixture.h"
#include "tests/support/MemoryTotal.h"
#include "tests/support/ThreadTime.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

class CVizObjTextTest : public VizTest
{
protected:
    CVizObjTextTest()
    {
        Write("Fonts/fix.font", vorn::test::kFixtureFont);
        Write("Fonts/fix.png", vorn::test::MakePng(32, 16, std::vector<uint32_t>(32 * 16, 0xFF808080u)));
        Write("Locale/room.strings", "GREETING = \"AB\"\nSHARED = \"room\"\nBLANK = \"\"\n");
        files.dir.Write("global/global.strings", "SHARED = \"global\"\nONLY_GLOBAL = \"BA\"\nBLANK = \"global\"\n");
        files.dir.Write("global/wide.font", vorn::test::kFixtureFont);
        files.dir.Write("global/wide.png", vorn::test::MakePng(32, 16, std::vector<uint32_t>(32 * 16, ~0u)));
        resources.AddStringDirToTask(aPath(L"testdir:global"), "", nullptr, nullptr, false, true);
        resources.AddDirToTask<vorn::aFont>(aPath(L"testdir:global"), "", nullptr, nullptr, false, true);
        LoadRoom();
    }

    static CVizObjText& Text(const CVizObjectPtr& object) { return dynamic_cast<CVizObjText&>(*object); }

    // An item of six text pictures (normal, hover, pushed, disabled, cursor,
    // icon) showing GREETING, given to a script as "label" with its functions.
    struct LabelItem
    {
        CVizObjectManager viz;
        CLogicItem item;
        CLuaScript script;
        lua_State* L = nullptr;

        size_t Shown() const { return viz.GetObjectA("label_icon", false)->GetText().size(); }
    };
    std::unique_ptr<LabelItem> MakeLabelItem(const char* functions)
    {
        std::string objects;
        for (const char* suffix : {"", "_hover", "_pushed", "_disabled", "_cursor", "_icon"})
            objects += std::string("[label") + suffix + "]\nClass=text\nSize=1024 768\nFont=fix\nStringID=GREETING\n";
        Write("objects.ini", objects);
        LoadRoom();
        auto label = std::make_unique<LabelItem>();
        std::vector<std::string> names;
        EXPECT_TRUE(label->viz.CreateRoomObjects(kRoom, names));
        aOptionsFile ini;
        label->item.Load("label", kRoom, label->viz.GetObjectA("label", false), ini, &label->viz);
        label->script.Init();
        label->L = label->script.GetState();
        LuaPushCItem(label->L, &label->item);
        lua_setglobal(label->L, "label");
        EXPECT_EQ(luaL_dostring(label->L, functions), 0);
        return label;
    }
};

TEST_F(CVizObjTextTest, KeysSetTheStyleAndTheBox)
{
    const CVizObjectPtr object = Object("text", "label",
                                        "Size=200 40\nHorzBorders=3\nVertBorders=4\nFontSize=2\nLineSpacing=1.5\n"
                                        "CharSpacing=0.5\nHorzFormat=CENTER\nVertFormat=bottom\nWordWrap=0\n"
                                        "TextColor=FF00FF00\nFont=fix\nStringID=GREETING\n");
    const CVizObjText& text = Text(object);
    const vorn::aTextStyle& style = text.GetTextBlock().GetStyle();
    EXPECT_EQ(style.scale, 2.0f);
    EXPECT_EQ(style.lineSpacing, 1.5f);
    EXPECT_EQ(style.charSpacing, 0.5f);
    EXPECT_EQ(style.horzAlign, 1);
    EXPECT_EQ(style.vertAlign, 2);
    EXPECT_FALSE(style.wordWrap);
    EXPECT_TRUE(style.forceIntXY);
    EXPECT_EQ(style.color.argb, 0xFF00FF00u);
    EXPECT_EQ(style.overrides & 0x1FF, 0x1FF);
    EXPECT_EQ(text.GetTextBlock().GetHorzPadding(), 3);
    EXPECT_EQ(text.GetTextBlock().GetBoxWidth(), 200.0f);
    EXPECT_FALSE(text.GetTextBlock().IsAutoWidth());
    EXPECT_NE(text.GetFont(), nullptr);
    EXPECT_EQ(text.GetText(), L"AB");
    EXPECT_EQ(object->GetNoZoomSize(), aVector2(200, 40));

    // Unknown words give the first alignment; the defaults wrap and snap.
    const CVizObjectPtr plain = Object("text", "plain", "HorzFormat=middle\nVertFormat=centre\n");
    EXPECT_EQ(Text(plain).GetTextBlock().GetStyle().horzAlign, 0);
    EXPECT_EQ(Text(plain).GetTextBlock().GetStyle().vertAlign, 0);
    EXPECT_TRUE(Text(plain).GetTextBlock().GetStyle().wordWrap);
}

TEST_F(CVizObjTextTest, ABoxOfSizeZeroFollowsTheText)
{
    const CVizObjectPtr object = Object("text", "label", "Font=fix\nStringID=GREETING\n");
    const CVizObjText& text = Text(object);
    EXPECT_TRUE(text.GetTextBlock().IsAutoWidth());
    EXPECT_GT(object->GetNoZoomSize().x, 0.0f);
    EXPECT_EQ(object->GetNoZoomSize().x, text.GetTextBlock().GetTextWidth());
    EXPECT_EQ(object->GetNoZoomSize().y, text.GetTextBlock().GetTextHeight());
    EXPECT_TRUE(text.CheckFitInTheArea(true));

    // A box too small is reported and the text still kept.
    log.Clear();
    const CVizObjectPtr tight = Object("text", "tight", "Size=3 3\nFont=fix\nStringID=GREETING\n");
    EXPECT_FALSE(Text(tight).CheckFitInTheArea(false));
    EXPECT_TRUE(Logged("qe::CVizObjText::CheckFitInTheArea(). Object \"tight\", specified text does not fit in "
                       "rect of object!"));
}

TEST_F(CVizObjTextTest, StringsAndFontsComeFromTheRoomThenTheGlobalGroup)
{
    log.Clear();
    const struct
    {
        const char* id;
        const wchar_t* text;
    } cases[] = {{"SHARED", L"room"}, {"ONLY_GLOBAL", L"BA"}, {"intro_1", L"@intro_1"}, {"", L""},
                 // A room's own empty text blanks the label: it is found, not missing.
                 {"BLANK", L""}};
    for (const auto& c : cases)
        EXPECT_EQ(Object("text", "label", std::string("StringID=") + c.id + "\n")->GetText(), c.text) << c.id;
    // A missing string shows its id and is logged, once however often it is asked for.
    EXPECT_EQ(Object("text", "again", "StringID=intro_1\n")->GetText(), L"@intro_1");
    // The line goes on to name the room's string tables.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines().front().rfind(L"vorn::aResManager::GetTextOrId(). String \"Hall:intro_1\" not found! ", 0),
              0u)
        << log.Lines().front();
    log.Clear();

    // The room's font silently, else the global one; a font of neither is logged.
    EXPECT_EQ(Text(Object("text", "a", "Font=wide\n")).GetFont(), resources.GetFont("wide", "", false));
    EXPECT_EQ(Text(Object("text", "b", "Font=fix\n")).GetFont(), resources.GetFont("fix", kRoom, false));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(Text(Object("text", "c", "Font=nofont\n")).GetFont(), nullptr);
    EXPECT_TRUE(Logged("nofont"));
}

TEST_F(CVizObjTextTest, TextsComeBackByIdOrAsCustomText)
{
    const CVizObjectPtr missing = Object("text", "label", "Font=fix\nStringID=intro_1\n");
    const CVizObjectPtr scripted = Object("text", "note", "Size=0 30\nFont=fix\nStringID=GREETING\n");
    EXPECT_TRUE(scripted->SetText(L"BAB"));

    const auto unitOf = [](const CVizObjectPtr& object)
    { return Written([&](aSerializeUnit& out) { object->Serialize(out, 0); }); };
    auto idUnit = unitOf(missing);
    // Children: the sprite form and the style; then font, id, custom flag 0, the box flags.
    EXPECT_EQ(idUnit->GetData(), (std::vector<uint8_t>{0xD0, 0x10, 0x03, 'f', 'i', 'x', 0x90, 0x10, 0x07, 'i',
                                                       'n', 't', 'r', 'o', '_', '1', 0x00, 0x01, 0x01}));
    // A text has no picture of its own: restoring it looks for none it must have.
    log.Clear();
    CVizObjText restored;
    restored.Serialize(*idUnit, 0);
    EXPECT_NO_THROW(idUnit->Finish());
    EXPECT_EQ(restored.GetText(), L"@intro_1");
    EXPECT_EQ(restored.GetStringId(), "intro_1");
    EXPECT_EQ(restored.GetFont(), resources.GetFont("fix", kRoom, false));

    auto customUnit = unitOf(scripted);
    CVizObjText again;
    again.Serialize(*customUnit, 0);
    EXPECT_NO_THROW(customUnit->Finish());
    EXPECT_EQ(again.GetText(), L"BAB");
    EXPECT_EQ(again.GetStringId(), "GREETING");
    EXPECT_TRUE(again.GetTextBlock().IsAutoWidth());
    EXPECT_FALSE(again.GetTextBlock().IsAutoHeight());
    EXPECT_EQ(again.GetTextBlock().GetBoxHeight(), 30.0f);
    EXPECT_FALSE(Logged("can not find")) << "restoring a text asks for a picture";
}

// What a text object keeps and lays out is held in the memory account while the
// object lives: 40 objects of one 1 MB string once took the game far past its total.
TEST_F(CVizObjTextTest, ALaidOutTextIsHeldInTheMemoryAccount)
{
    std::string words;
    while (words.size() < (1u << 20))
        words += "AB BA ";
    Write("Locale/big.strings", "BIG = \"" + words + "\"\n");
    LoadRoom();
    const uint64_t before = vorn::aMemoryAccount::GetUsed();
    {
        std::vector<CVizObjectPtr> objects;
        for (int i = 0; i < 4; ++i)
            objects.push_back(Object("text", "t" + std::to_string(i), "Size=1024 768\nFont=fix\nStringID=BIG\n"));
        ASSERT_EQ(Text(objects[0]).GetText().size(), words.size());
        EXPECT_GE(vorn::aMemoryAccount::GetUsed() - before, uint64_t{4} * 4 * words.size());
        // The lines are held too: one object's charge covers its text and its lines.
        const vorn::aTextBlock& block = Text(objects[0]).GetTextBlock();
        EXPECT_GE(block.GetHeldBytes(),
                  4 * words.size() + block.GetLineCount() * sizeof(vorn::aTextLine));
        // Laid out once, a frame draws what reaches the screen, not the whole megabyte.
        size_t glyphs = 0;
        for (const HeadlessCall& call :
             Recorded([&] { objects[0]->Render(1.0f); }, {HeadlessOp::SpriteDraw, HeadlessOp::DrawIndexedPrimitive}))
            glyphs += call.op == HeadlessOp::SpriteDraw ? 1 : call.texturedVertices.size() / 4;
        EXPECT_GT(glyphs, 0u);
        EXPECT_LT(glyphs, words.size() / 20);
        // A copy holds its own.
        const CVizObjectPtr copy(objects[0]->Clone("t_copy"));
        EXPECT_EQ(copy->GetText().size(), words.size());
        EXPECT_GE(vorn::aMemoryAccount::GetUsed() - before, uint64_t{5} * 4 * words.size());
    }
    EXPECT_EQ(vorn::aMemoryAccount::GetUsed(), before);
}

// An item's text set by a script is laid out inside the call, once for each of
// its pictures (normal, hover, pushed, disabled, cursor, icon): it is paid for
// before that work, for every picture, as a dialog's caption is; the same text
// set again is not laid out again and costs nothing.
TEST_F(CVizObjTextTest, AnItemsTextSetByAScriptIsChargedBeforeItIsLaidOut)
{
    const auto repeated = [](const size_t size)
    {
        std::string words;
        while (words.size() < size)
            words += "AB BA ";
        return words;
    };
    const std::string big = repeated(size_t{8} << 20);
    // Six layouts of it cost more than 10 ms; one would cost a fifth of that.
    const std::string mid = repeated(20000);
    Write("Locale/big.strings", "BIG = \"" + big + "\"\nMID = \"" + mid + "\"\n");
    const auto label = MakeLabelItem("function SetBig() label:SetTextId('BIG') end\n"
                                     "function SetMid() label:SetTextId('MID') end");
    lua_State* const L = label->L;
    const auto shown = [&] { return label->Shown(); };
    const auto call = [&](const char* function, const double left, double& spent)
    {
        LuaStartFrame(left);
        const double start = vorn::test::ThreadSeconds();
        const bool ran = CallLuaFunction(L, function);
        spent = vorn::test::ThreadSeconds() - start;
        EXPECT_EQ(ran, !LuaStoppedByBudget(L)) << function;
        LuaEndFrames();
        return ran;
    };
    double spent = 0.0;
    // Refused before its work: the call ends within the frame's bound and its eighth.
    EXPECT_FALSE(call("SetBig", kScriptSecondsPerFrame, spent));
    EXPECT_LT(spent, kScriptSecondsPerFrame * 1.125) << "one call past the frame";
    EXPECT_EQ(shown(), size_t{2}) << "laid out past its charge";

    // Paid for each picture: one picture's cost fits in what is left, six do not.
    EXPECT_FALSE(call("SetMid", 0.01, spent));
    EXPECT_EQ(shown(), size_t{2});
    EXPECT_TRUE(call("SetMid", kScriptSecondsPerFrame, spent));
    EXPECT_EQ(shown(), mid.size());
    // Shown already: nothing to lay out, nothing to pay.
    EXPECT_TRUE(call("SetMid", 0.01, spent));
    EXPECT_EQ(shown(), mid.size());
}

// Another id that names the very same text still costs each picture a compare
// and a checksum of the whole text: a script switching between two such ids is
// stopped within what its frame had left, no picture switched half-way, and
// the switch is made when paid for.
TEST_F(CVizObjTextTest, AnotherIdOfTheSameTextIsStillChargedForTheWorkItDoes)
{
    std::string words;
    while (words.size() < (size_t{1} << 20))
        words += "AB BA ";
    Write("Locale/same.strings", "ONE = \"" + words + "\"\nTWO = \"" + words + "\"\n");
    const auto label =
        MakeLabelItem("function SetOne() label:SetTextId('ONE') end\n"
                      "function Switch() for i = 1, 4 do label:SetTextId('TWO') label:SetTextId('ONE') end end");
    lua_State* const L = label->L;
    LuaStartFrame(kScriptSecondsPerFrame);
    ASSERT_TRUE(CallLuaFunction(L, "SetOne"));
    LuaEndFrames();
    ASSERT_EQ(label->Shown(), words.size());
    constexpr double kLeft = 0.01;
    LuaStartFrame(kLeft);
    const double start = vorn::test::ThreadSeconds();
    CallLuaFunction(L, "Switch");
    const double spent = vorn::test::ThreadSeconds() - start;
    LuaEndFrames();
    EXPECT_LT(spent, kLeft * 1.125) << "uncharged work of the same text under another id";
    const auto ids = [&]
    {
        std::string all;
        for (const char* suffix : {"", "_hover", "_pushed", "_disabled", "_cursor", "_icon"})
            all += Text(label->viz.GetObjectA(std::string("label") + suffix, false)).GetStringId() + " ";
        return all;
    };
    EXPECT_EQ(ids(), "ONE ONE ONE ONE ONE ONE ");
    ASSERT_EQ(luaL_dostring(L, "function SetTwo() label:SetTextId('TWO') end"), 0);
    LuaStartFrame(kScriptSecondsPerFrame);
    EXPECT_TRUE(CallLuaFunction(L, "SetTwo"));
    LuaEndFrames();
    EXPECT_EQ(ids(), "TWO TWO TWO TWO TWO TWO ");
    EXPECT_EQ(label->Shown(), words.size());
}

// Past the account a text object is left empty and the room's objects file is
// named; an honest text beside it still shows, and so does a copy of it.
TEST_F(CVizObjTextTest, ATextPastTheAccountIsRefusedWithItsFileNamed)
{
    std::string words;
    while (words.size() < (1u << 20))
        words += "AB BA ";
    Write("Locale/big.strings", "BIG = \"" + words + "\"\n");
    LoadRoom();
    const vorn::test::MemoryTotal total(uint64_t{2} << 20);
    log.Clear();
    const CVizObjectPtr big = Object("text", "big", "Size=1024 768\nFont=fix\nStringID=BIG\n");
    EXPECT_EQ(big->GetText(), L"");
    EXPECT_EQ(Text(big).GetTextBlock().GetLineCount(), 0u);
    EXPECT_EQ(Text(big).GetTextBlock().GetHeldBytes(), 0u);
    EXPECT_TRUE(Logged("vorn::aTextBlock::SetText()."));
    EXPECT_TRUE(Logged("objects.ini\": a text to lay out of "));
    big->Render(1.0f);

    const CVizObjectPtr small = Object("text", "small", "Font=fix\nStringID=GREETING\n");
    EXPECT_EQ(small->GetText(), L"AB");
    EXPECT_EQ(Text(small).GetTextBlock().GetLineCount(), 1u);
    EXPECT_GT(small->GetNoZoomSize().x, 0.0f);
    EXPECT_EQ(CVizObjectPtr(small->Clone("small_copy"))->GetText(), L"AB");
}

// A one-line megabyte text set right or centred starts far left of the screen: a
// frame still draws only the glyphs that reach it.
TEST_F(CVizObjTextTest, AOneLineTextRightOrCentredDrawsOnlyWhatReachesTheScreen)
{
    std::string words;
    while (words.size() < (1u << 20))
        words += "AB BA ";
    Write("Locale/big.strings", "BIG = \"" + words + "\"\n");
    LoadRoom();
    for (const char* const format : {"right", "center"})
    {
        const CVizObjectPtr object = Object(
            "text", std::string("line_") + format,
            std::string("Size=1024 768\nFont=fix\nWordWrap=0\nHorzFormat=") + format + "\nStringID=BIG\n");
        ASSERT_EQ(Text(object).GetTextBlock().GetLineCount(), 1u) << format;
        size_t glyphs = 0;
        for (const HeadlessCall& call :
             Recorded([&] { object->Render(1.0f); }, {HeadlessOp::SpriteDraw, HeadlessOp::DrawIndexedPrimitive}))
            glyphs += call.op == HeadlessOp::SpriteDraw ? 1 : call.texturedVertices.size() / 4;
        EXPECT_GT(glyphs, 0u) << format;
        EXPECT_LT(glyphs, words.size() / 20) << format;
    }
}

// A script that sets a refused text again each frame is refused quietly: the one
// line stays, and the log still has room to name the next text refused.
TEST_F(CVizObjTextTest, ATextRefusedAgainAndAgainIsLoggedOnce)
{
    std::string words;
    while (words.size() < (1u << 20))
        words += "AB BA ";
    LoadRoom();
    const vorn::test::MemoryTotal total(uint64_t{2} << 20);
    const std::wstring big(words.begin(), words.end());
    const auto refusals = [&] {
        size_t count = 0;
        for (const std::wstring& line : log.Lines())
            count += line.find(L"a text to lay out") != std::wstring::npos ? 1 : 0;
        return count;
    };
    log.Clear();
    const CVizObjectPtr object = Object("text", "counter", "Size=1024 768\nFont=fix\n");
    for (int frame = 0; frame < 300; ++frame)
        object->SetText(big);
    EXPECT_EQ(object->GetText(), L"");
    EXPECT_EQ(refusals(), 1u);
    // A different text is named again, and an honest one still shows.
    object->SetText(big + L"X");
    EXPECT_EQ(refusals(), 2u);
    object->SetText(L"AB");
    EXPECT_EQ(object->GetText(), L"AB");
    object->SetText(big);
    EXPECT_EQ(refusals(), 3u);
}

TEST_F(CVizObjTextTest, TheDrawColourTintsTheTextForOneDrawOnly)
{
    const CVizObjectPtr object = Object("text", "label", "TextColor=FF00FF00\nFont=fix\nStringID=GREETING\n");
    const std::vector<HeadlessCall> drawn =
        Recorded([&] { object->Render(0.5f); }, {HeadlessOp::SpriteDraw, HeadlessOp::DrawIndexedPrimitive});
    ASSERT_FALSE(drawn.empty());
    bool tinted = false;
    for (const HeadlessCall& call : drawn)
    {
        if (call.op == HeadlessOp::SpriteDraw)
            tinted = tinted || call.sprite.color == 0x7F00FF00u;
        for (const auto& vertex : call.texturedVertices)
            tinted = tinted || vertex.color == 0x7F00FF00u;
    }
    EXPECT_TRUE(tinted);
    EXPECT_EQ(Text(object).GetTextBlock().GetStyle().color.argb, 0xFF00FF00u);
}

// Two systems: "top" 10 x 20 at (10, 20), "under" 30 x 4 at (0, 0).
const char* const kFire = "[top]\npos=10 20\nfps=10\nemitter_type=1\nemitter_size=10 20\nemitter_life=-1 -1\n"
                          "emit_per_sec=20 20\nvelocity=4 8\nsize_min=2 2\ntexture=spark\n"
                          "[under]\nfps=10\nemitter_type=1\nemitter_size=30 4\nemit_per_sec=5 5\ntexture=spark\n";

class CVizObjParticlesTest : public VizTest
{
protected:
    CVizObjParticlesTest()
    {
        Write("ParticleGroups/spark.png", vorn::test::MakePng(4, 4, vorn::test::MakePattern(4, 4)));
        Write("ParticleGroups/fire.psys_group", kFire);
        LoadRoom();
    }

    static CVizObjParticles& Fx(const CVizObjectPtr& object) { return dynamic_cast<CVizObjParticles&>(*object); }
    static vorn::aParticleSystem& System(const CVizObjectPtr& object, size_t i)
    {
        return *Fx(object).GetParticlesGroup()->GetSystem(i);
    }
};

TEST_F(CVizObjParticlesTest, AGroupStartsAtThePositionSizedByItsEmitters)
{
    const CVizObjectPtr fire = Object("particles", "fire", "Position=100 50\nSize=1 1\n");
    ASSERT_NE(Fx(fire).GetParticlesGroup(), nullptr);
    EXPECT_EQ(fire->GetSize(), aVector2(30, 40));
    EXPECT_TRUE(fire->IsAnimatedObject());
    EXPECT_TRUE(fire->IsAnimPlaying());
    EXPECT_EQ(System(fire, 0).GetEmitterPosition(), aVector2(110, 70));
    fire->SetAnimPause(true);
    const aVector2 before = System(fire, 0).GetEmitterPosition();
    fire->Update(1.0f);
    EXPECT_TRUE(fire->IsAnimPaused());

    log.Clear();
    const CVizObjectPtr none = Object("particles", "smoke", "Size=7 8\n");
    EXPECT_EQ(Fx(none).GetParticlesGroup(), nullptr);
    EXPECT_EQ(none->GetSize(), aVector2(7, 8));
    EXPECT_TRUE(Logged("smoke"));
    EXPECT_FALSE(none->IsAnimPlaying());
    none->Render(1.0f);
    (void)before;
}

TEST_F(CVizObjParticlesTest, ZoomRescalesOnceAndAZeroZoomWaits)
{
    const CVizObjectPtr fire = Object("particles", "fire", "Position=100 50\n");
    fire->Update(0.5f);
    const aVector2 size = System(fire, 0).GetEmitterSize();
    const float velocity = System(fire, 0).GetSettings().velocity.max;

    const aVector2 two(2, 2);
    Recorded([&] { fire->Render(1.0f, nullptr, &two); }, {});
    EXPECT_EQ(System(fire, 0).GetEmitterSize(), size * 2.0f);
    EXPECT_EQ(System(fire, 0).GetSettings().velocity.max, velocity * 2.0f);
    EXPECT_EQ(System(fire, 0).GetSettings().sizeMin.x, 4.0f);
    Recorded([&] { fire->Render(1.0f, nullptr, &two); }, {});
    EXPECT_EQ(System(fire, 0).GetEmitterSize(), size * 2.0f);
    // Moved with the scaled position, each system at its offset times the zoom.
    EXPECT_EQ(System(fire, 0).GetEmitterPosition(), aVector2(220, 140));

    // Zoom 0: nothing drawn, the last zoom kept; the next usable zoom rescales from it.
    const aVector2 zero(0, 1);
    const std::vector<HeadlessCall> hidden =
        Recorded([&] { fire->Render(1.0f, nullptr, &zero); }, {HeadlessOp::DrawIndexedPrimitive});
    EXPECT_TRUE(hidden.empty());
    EXPECT_EQ(Fx(fire).GetLastZoom(), two);
    const aVector2 four(4, 4);
    Recorded([&] { fire->Render(1.0f, nullptr, &four); }, {});
    EXPECT_EQ(System(fire, 0).GetEmitterSize(), size * 4.0f);
    EXPECT_TRUE(std::isfinite(System(fire, 1).GetEmitterSize().x));
}

TEST_F(CVizObjParticlesTest, OpacityIsGivenOnlyWhenItChanges)
{
    const CVizObjectPtr fire = Object("particles", "fire", "Color=80FFFFFF\n");
    fire->Update(0.5f);
    const auto alphaOfDrawn = [&]
    {
        const std::vector<HeadlessCall> drawn =
            Recorded([&] { fire->Render(1.0f); }, {HeadlessOp::DrawIndexedPrimitive});
        return drawn.empty() || drawn[0].texturedVertices.empty() ? 0u : drawn[0].texturedVertices[0].color >> 24;
    };
    const uint32_t half = alphaOfDrawn();
    EXPECT_GT(half, 0x70u);
    EXPECT_LT(half, 0x90u);
    // Someone else sets the systems' opacity: the same colour again does not set it back.
    System(fire, 0).SetAlpha(1.0f);
    System(fire, 1).SetAlpha(1.0f);
    EXPECT_GT(alphaOfDrawn(), 0xF0u);
}

TEST_F(CVizObjParticlesTest, F9FreezesAndHidesParticlesOnlyInDebugMode)
{
    vorn::platform::HeadlessInputSystem devices;
    vorn::platform::SetInputSystem(&devices);
    {
        vorn::aInputServer input;
        CQeSetup setup;
        const CVizObjectPtr fire = Object("particles", "fire", "");
        vorn::platform::HeadlessInputSystem::Frame frame;
        frame.keys = {vorn::platform::Key::F9};
        devices.Push(frame);
        input.Update();

        // Without debug mode F9 does nothing.
        EXPECT_FALSE(IsParticlesDebugBlocked());
        for (const char ch : std::string("MEDLY"))
            setup.AddTypedChar(ch);
        EXPECT_TRUE(IsParticlesDebugBlocked());
        const uint32_t count = Fx(fire).GetParticlesGroup()->GetParticleCount();
        fire->Update(1.0f);
        EXPECT_EQ(Fx(fire).GetParticlesGroup()->GetParticleCount(), count);
        EXPECT_TRUE(Recorded([&] { fire->Render(1.0f); }, {HeadlessOp::DrawIndexedPrimitive}).empty());

        devices.Push(vorn::platform::HeadlessInputSystem::Frame{});
        input.Update(); // released
        devices.Push(vorn::platform::HeadlessInputSystem::Frame{});
        input.Update(); // up
        EXPECT_FALSE(IsParticlesDebugBlocked());
    }
    vorn::platform::SetInputSystem(nullptr);
}

TEST_F(CVizObjParticlesTest, ARestoredGroupStartsAgainOnlyWhenItsNameChanged)
{
    const CVizObjectPtr fire = Object("particles", "fire", "Position=5 6\n");
    fire->SetAnimPause(true);
    auto unit = Written([&](aSerializeUnit& out) { fire->Serialize(out, 0); });
    EXPECT_EQ(unit->GetData(), (std::vector<uint8_t>{0xA0, 0x10, 0x04, 'f', 'i', 'r', 'e', 0x01}));

    // A fresh object takes the group again, playing and not paused.
    resources.DeleteGroup(kRoom);
    CVizObjParticles restored;
    restored.Serialize(*unit, 0);
    EXPECT_NO_THROW(unit->Finish());
    ASSERT_NE(restored.GetParticlesGroup(), nullptr);
    EXPECT_FALSE(restored.IsAnimPaused());
    EXPECT_TRUE(restored.IsAnimPlaying());
    EXPECT_EQ(restored.GetPosition(), aVector2(5, 6));

    // The same group keeps running with the paused flag read.
    auto same = Written([&](aSerializeUnit& out) { fire->Serialize(out, 0); });
    fire->SetAnimPause(false);
    fire->Serialize(*same, 0);
    EXPECT_TRUE(fire->IsAnimPaused());
}

} // namespace
} // namespace qe::test
