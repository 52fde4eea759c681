// Every function the table of call bounds marks as charged pays before its work
// starts: given input whose work would take far more than the frame has left,
// the call is stopped by the budget having spent only a little of the
// thread's processor time. A function stopped only after doing its work (by
// the check that follows every engine call) fails here, however soon it is
// stopped. A new charged row without a case here fails too.
#include "engine/core/TextUtils.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "engine/media/sound/MusicPlayer.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/LuaBudget.h"
#include "quest/script/LuaCallBounds.h"
#include "quest/script/LuaEngineWork.h"
#include "quest/script/LuaScriptLog.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/SoundFiles.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace qe
{
namespace
{

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// What the frame has left when the call starts. A refused call spends less than
// a quarter of what its work costs in a frame that pays for it (the case's
// input makes that work far larger than the frame's rest).
constexpr double kLeft = 0.002;
// What a call bounded by the state's limits may cost at most, sanitizers included.
constexpr double kMostSpent = 0.5;
// A frame that pays for any case's whole work, however long a sanitized build
// on a loaded machine takes for it: a paid run measures that work, and a
// frame's bound of 2 s stopped the longest (a path of 2,044 folders looked
// up three times) there.
constexpr double kPaidFrame = 600.0;

struct ChargedCase
{
    // Run in a frame of its own first: builds the large input.
    const char* setup;
    // Run with kLeft left in the frame; sets done when it got past the call.
    const char* call;
    // The state's own limits (the stack's slots, the string limit) keep the
    // call's largest work below what a charge would cost to ask: the call with
    // its largest input runs whole within kMostSpent.
    bool boundedByLimits = false;
    // For an engine call: an expression true while its work was not done
    // (a call stopped after its work is stopped too, but the work is there).
    const char* undone = "true";
};

const char* const kTwoTexts = "n = 0 t = {string.rep('\xd0\x96', 4 * 2 ^ 20) .. 'a', string.rep('\xd0\x96', 4 * 2 ^ 20) .. 'b'}";

// By the table's path. The inputs stay within the state's memory and string limits.
const std::map<std::string, ChargedCase>& Cases()
{
    static const std::map<std::string, ChargedCase> cases = {
        {"collectgarbage",
         {"held = {} for i = 1, 300000 do held[i] = {i} end", "collectgarbage('collect')"}},
        {"dofile", {"", "dofile('big.lua')"}},
        {"loadstring", {"s = string.rep('x = 1 ', 70000)", "loadstring(s)"}},
        {"os.date", {"s = string.rep('%c', 100000)", "os.date(s)"}},
        {"string.byte", {"s = string.rep('a', 7900)", "string.byte(s, 1, -1)", true}},
        {"string.char", {"b = {} for i = 1, 7900 do b[i] = 65 end", "string.char(unpack(b))", true}},
        {"string.find", {"s = string.rep('a', 2 * 2 ^ 20)", "string.find(s, '%d')"}},
        {"string.gfind", {"s = string.rep('a', 2 * 2 ^ 20)", "for w in string.gfind(s, '%d') do end"}},
        {"string.gmatch", {"s = string.rep('a', 2 * 2 ^ 20)", "for w in string.gmatch(s, '%d') do end"}},
        {"string.format", {"s = string.rep('a', 4 * 2 ^ 20)", "string.format('%s%s', s, s)"}},
        {"string.gsub", {"s = string.rep('a', 2 * 2 ^ 20)", "string.gsub(s, 'a', 'b')"}},
        {"string.lower", {"s = string.rep('A', 2 * 2 ^ 20)", "string.lower(s)"}},
        {"string.match", {"s = string.rep('a', 2 * 2 ^ 20)", "string.match(s, '%d')"}},
        {"string.rep", {"", "string.rep('a', 16 * 2 ^ 20)"}},
        {"string.reverse", {"s = string.rep('a', 2 * 2 ^ 20)", "string.reverse(s)"}},
        {"string.sub", {"s = string.rep('a', 8 * 2 ^ 20)", "string.sub(s, 2)", true}},
        {"string.upper", {"s = string.rep('a', 2 * 2 ^ 20)", "string.upper(s)"}},
        {"table.insert", {"t = {} for i = 1, 2 ^ 20 do t[i] = i end", "for i = 1, 5 do table.insert(t, 1, i) end"}},
        {"table.remove", {"t = {} for i = 1, 2 ^ 20 do t[i] = i end", "for i = 1, 5 do table.remove(t, 1) end"}},
        {"table.sort", {"t = {} for i = 1, 2 ^ 17 do t[i] = (i * 7919) % 2 ^ 17 end", "table.sort(t)"}},
        {"tonumber", {"s = string.rep('1', 3 * 2 ^ 20)", "tonumber(s)"}},
        {"unpack", {"t = {} for i = 1, 7900 do t[i] = i end", "unpack(t)", true}},
        {"wstring.byte", {"s = string.rep('a', 7900)", "wstring.byte(s, 1, -1)", true}},
        {"wstring.char", {"b = {} for i = 1, 7900 do b[i] = 1046 end", "wstring.char(unpack(b))", true}},
        {"wstring.find", {"s = string.rep('\xd0\x96', 2 ^ 20)", "wstring.find(s, 'b')"}},
        // A text's index is kept with it once walked: each run walks a text of its own.
        {"wstring.len", {kTwoTexts, "n = n + 1 wstring.len(t[n])"}},
        {"wstring.lower", {"s = string.rep('\xd0\x96', 2 ^ 20)", "wstring.lower(s)"}},
        {"wstring.match", {"s = string.rep('\xd0\x96', 2 ^ 20)", "wstring.match(s, 'b')"}},
        {"wstring.reverse", {"s = string.rep('\xd0\x96', 2 ^ 20)", "wstring.reverse(s)"}},
        {"wstring.sub", {kTwoTexts, "n = n + 1 wstring.sub(t[n], 2)"}},
        {"wstring.upper", {"s = string.rep('\xd0\x96', 2 ^ 20)", "wstring.upper(s)"}},
        // A folder's files are queued one by one, the kinds that name their
        // textures read and parsed as they are.
        {"aResManager:AddSpriteDirToTask",
         {"", "resm:AddSpriteDirToTask('testdir:many', 'g')", false, "queued() == 0"}},
        {"aResManager:AddMaskDirToTask",
         {"", "resm:AddMaskDirToTask('testdir:many', 'g')", false, "queued() == 0"}},
        {"aResManager:AddCursorDirToTask",
         {"", "resm:AddCursorDirToTask('testdir:many', 'g')", false, "queued() == 0"}},
        {"aResManager:AddSoundDirToTask",
         {"", "resm:AddSoundDirToTask('testdir:many', 'g')", false, "queued() == 0"}},
        {"aResManager:AddStringDirToTask",
         {"", "resm:AddStringDirToTask('testdir:many', 'g')", false, "queued() == 0"}},
        {"aResManager:AddVideoDirToTask",
         {"", "resm:AddVideoDirToTask('testdir:many', 'g')", false, "queued() == 0"}},
        {"aResManager:AddFontDirToTask",
         {"", "resm:AddFontDirToTask('testdir:many', 'g')", false, "queued() == 0"}},
        {"aResManager:AddParticleDirToTask",
         {"", "resm:AddParticleDirToTask('testdir:many', 'g')", false, "queued() == 0"}},
        {"aResManager:AddParticleGroupDirToTask",
         {"", "resm:AddParticleGroupDirToTask('testdir:many', 'g')", false, "queued() == 0"}},
        {"aResManager:AddAnimDirToTask",
         {"", "resm:AddAnimDirToTask('testdir:many', 'g')", false, "queued() == 0"}},
        // A string table of 200,000 texts loaded: an entry for each.
        {"aResManager:DeleteResourceGroup",
         {"resm:AddStringDirToTask('testdir:texts', 'g') resm:LoadTasksAtOnce()", "resm:DeleteResourceGroup('g')",
          false, "resm:IsStringExist('k0', 'g')"}},
        // The longest path a script may name.
        {"aResManager:IsDirExists", {"s = 'testdir:' .. string.rep('a/', 2044)", "resm:IsDirExists(s)"}},
        {"aResManager:LoadTasksAtOnce",
         {"resm:AddSoundDirToTask('testdir:sfx', 'g')", "resm:LoadTasksAtOnce()", false,
          "not resm:IsSoundExist('long', 'g')"}},
        // A track is read whole at its load, and decoded whole when its folder says so.
        {"MusicPlayer:Play", {"", "music:Play('long', false)", false, "music:GetName() == ''"}},
        {"MusicPlayer:PlayEx", {"", "music:PlayEx('short', false, 1, false)", false, "music:GetName() == ''"}},
        {"MusicPlayer:Restart", {"", "music:Restart('long', false)", false, "music:GetName() == ''"}},
        {"MusicPlayer:RestartEx", {"", "music:RestartEx('short', false, 1, false)", false, "music:GetName() == ''"}},
        {"MusicPlayer:PlayLoopWithDelay", {"", "music:PlayLoopWithDelay(1, 'long')", false, "music:GetName() == ''"}},
        {"MusicPlayer:PlayLoopWithDelayEx",
         {"", "music:PlayLoopWithDelayEx(1, 'short', 1, false)", false, "music:GetName() == ''"}},
        // A store's text of nearly its whole bound, copied in and out.
        {"CGameDataStore:SetKey",
         {"gstore.k = nil s = string.rep('a', 15 * 2 ^ 20)", "gstore:SetKey('k', s)", false, "gstore.k == nil"}},
        {"CGameDataStore:__newindex",
         {"gstore.k = nil s = string.rep('a', 15 * 2 ^ 20)", "gstore.k = s", false, "gstore.k == nil"}},
        // A read leaves no trace but the text it made in the state.
        {"CGameDataStore:GetKey",
         {"v = nil gstore.k = string.rep('a', 15 * 2 ^ 20) collectgarbage()", "v = gstore:GetKey('k')", false,
          "collectgarbage('count') < 8 * 1024"}},
        {"CGameDataStore:__index",
         {"v = nil gstore.k = string.rep('a', 15 * 2 ^ 20) collectgarbage()", "v = gstore.k", false,
          "collectgarbage('count') < 8 * 1024"}},
        {"CGameDataStore:IsKeyExists", {"gstore.k = nil s = string.rep('a', 15 * 2 ^ 20)", "gstore:IsKeyExists(s)"}},
    };
    return cases;
}

// Charged calls whose work needs a chapter, rooms or the game's screens: the
// test that proves each, the same way, by its name.
const std::map<std::string, std::string>& ProvenElsewhere()
{
    static const std::map<std::string, std::string> proven = {
        {"AmbientPlayer:Play", "SoundBindingTest.AnAmbientsLoadIsChargedBeforeItStarts"},
        {"CChapter:AddRoomToLoadTask", "QuestEngineTest.ARoomAScriptLoadsIsChargedBeforeItsFilesAreRead"},
        {"CJournal:Add", "JournalTest.AnAddIsChargedForItsRecordBeforeItIsRead"},
        {"CInventrory:CheatLoadAndAddItem", "QuestEngineTest.ARoomAScriptLoadsIsChargedBeforeItsFilesAreRead"},
        {"CQuestEngine:PlayGame", "QuestEngineTest.AChapterStartIsChargedBeforeItsScriptCompiles"},
        {"CQuestEngine:RestartCurrentChapter", "QuestEngineTest.AChapterStartIsChargedBeforeItsScriptCompiles"},
        {"CChapter:JumpRoom", "QuestEngineTest.ARoomAScriptLoadsIsChargedBeforeItsFilesAreRead"},
        {"CChapter:JumpCloseup", "QuestEngineTest.ARoomAScriptLoadsIsChargedBeforeItsFilesAreRead"},
        {"rawset", "ChargedCallsTest.GrowingAFullTableIsChargedBeforeItsRebuild"},
        {"CVideoPlayer:PlayVideo", "VideoPlayerTest.AScriptsVideoIsChargedForItsSoundTrackBeforeItLoads"},
        {"CDialogManager:LoadAndCreateDialogs", "DialogTest.AFilesWindowsAndKeysAreChargedBeforeItIsRead"},
        {"CDialogManager:ShowDialogExt", "DialogTest.ADialogsTextsAreChargedBeforeTheyAreSet"},
        {"CDialog:Show", "JournalTest.APicturesPixelsArePaidForBeforeACallDecodesThem"},
        {"CDialogManager:ShowDialog", "JournalTest.APicturesPixelsArePaidForBeforeACallDecodesThem"},
        {"CPersSpeakTop:Add", "CPersSpeakTopTest.ALinesTextIsChargedBeforeItIsSet"},
        {"CDialog:SetCaption", "DialogTest.ADialogsTextsAreChargedBeforeTheyAreSet"},
        {"CItem:SetTextId", "CVizObjTextTest.AnItemsTextSetByAScriptIsChargedBeforeItIsLaidOut"},
        {"CDialog:SetInfoText", "DialogTest.ADialogsTextsAreChargedBeforeTheyAreSet"},
        {"CIntroText:PlaySound", "IntroTextTest.AScriptsSoundIsChargedBeforeItLoads"},
        {"Serializer:Get", "SerializerTest.AValuesTextIsChargedBeforeItIsCopied"},
        {"Serializer:Put", "SerializerTest.AValuesTextIsChargedBeforeItIsCopied"},
        {"Serializer:Serialize", "SerializerTest.AValuesTextIsChargedBeforeItIsCopied"},
    };
    return proven;
}

// Charged rows no case proves yet, each a call whose work needs a room, a
// dialog, a store or a screen of the game to reach. A row leaves this list when
// a case proves it; a new charged row may not join it.
const std::set<std::string>& NotYetProven()
{
    static const std::set<std::string> rows = {};
    return rows;
}

// The resource manager's queued tasks, for a script: queued().
int PQueued(lua_State* L)
{
    lua_pushnumber(L, static_cast<double>(vorn::aResManager::GetInstance()->GetQueuedCount()));
    return 1;
}

class ChargedCallsTest : public testing::Test
{
protected:
    ChargedCallsTest() { vorn::test::RegisterClassesUpToQuest(); }
    ~ChargedCallsTest() override { LuaEndFrames(); }

    test::SplitLog log;
    vorn::test::TestFileSystem fs;
    vorn::aResManager manager;
    CGameDataStore store;
};

TEST_F(ChargedCallsTest, EveryChargedCallIsRefusedBeforeItsWork)
{
    std::string big = "return {";
    for (int i = 0; i < 200000; ++i)
        big += "1,";
    fs.dir.Write("chapter/big.lua", big + "}\n");
    fs.dir.Write("chapter/main.lua", "\n");
    // A few seconds of sound in few bytes, decoded whole at its load.
    const std::vector<uint8_t> ogg = vorn::test::MakeVorbis(48000, 2, 1u << 21);
    fs.dir.Write("sfx/long.ogg", std::string(ogg.begin(), ogg.end()));
    fs.dir.Write("sfx/descript.ion", "\"long.ogg\" StreamPlay=0\n");
    // A long track streamed (its bytes read whole), a short one decoded whole.
    const std::vector<uint8_t> wav = vorn::test::MakeSineWav(48000, 2, 1u << 21);
    fs.dir.Write("music/long.wav", std::string(wav.begin(), wav.end()));
    fs.dir.Write("music/short.ogg", std::string(ogg.begin(), ogg.end()));
    fs.dir.Write("music/descript.ion", "\"short.ogg\" StreamPlay=0\n");
    // A folder of many small files of each kind queued by a folder, and of a
    // long one of each kind read when queued.
    for (int i = 0; i < 100; ++i)
        for (const char* extension : {".png", ".font", ".mask", ".cur", ".ogg", ".strings", ".ogv"})
            fs.dir.Write("many/f" + std::to_string(i) + extension, "x");
    std::string texts;
    for (int i = 0; i < 200000; ++i)
        texts += "k" + std::to_string(i) + "=\"x\"\n";
    fs.dir.Write("texts/many.strings", texts);
    const std::string named = "texture t\n" + std::string(200000, ';') + "\n";
    for (const char* extension : {".psys", ".psys_group", ".anim"})
        fs.dir.Write(std::string("many/long") + extension, named);

    for (const auto& [path, c] : Cases())
    {
        SCOPED_TRACE(path);
        auto music = std::make_unique<vorn::MusicPlayer>(1.0f, vorn::test::TestFileSystem::Path(L"music"));
        CLuaScript script;
        ASSERT_TRUE(script.LoadFile(vorn::test::TestFileSystem::Path(L"chapter/main.lua")));
        lua_State* const L = script.GetState();
        script.SetGlobalWrapped(&store, "gstore");
        LuaEndFrames();
        lua_pushcfunction(L, &PQueued);
        lua_setglobal(L, "queued");
        ASSERT_EQ(test::RunLua(L, c.setup), "");
        ASSERT_EQ(test::RunLua(L, std::string("function Call() ") + c.call + " done = true end"), "");

        // What the work costs when the frame pays for it (a library call's; an
        // engine call's work is seen in what it leaves).
        double whole = 0.0;
        const bool engine = std::string(c.undone) != "true";
        if (!engine)
        {
            LuaStartFrame(kPaidFrame);
            const double start = ThreadSeconds();
            const bool ran = CallLuaFunction(L, "Call");
            whole = ThreadSeconds() - start;
            LuaEndFrames();
            // A case stopped even then measures no work: its input must fit a call's budget.
            ASSERT_TRUE(ran) << "the case's input is past a call's budget";
            if (c.boundedByLimits)
            {
                EXPECT_LT(whole, kMostSpent) << "the limits do not bound its work: charge it";
                continue;
            }
            ASSERT_EQ(test::RunLua(L, "done = nil collectgarbage()"), "");
        }
        else
        {
            // Paid, the call does its work: else its refusal would prove nothing.
            LuaStartFrame(kPaidFrame);
            const bool paid = CallLuaFunction(L, "Call");
            std::string said;
            for (const std::string& line : log.Lines())
                said += line + "\n";
            ASSERT_TRUE(paid) << "the case's input is past a call's budget\n" << said;
            LuaEndFrames();
            ASSERT_EQ(test::RunLua(L, std::string("return ") + c.undone), "false") << "the paid call did no work";
            // Its work undone, and the setup made again.
            music = std::make_unique<vorn::MusicPlayer>(1.0f, vorn::test::TestFileSystem::Path(L"music"));
            manager.CancelGroupTasks("g");
            manager.DeleteGroup("g");
            ASSERT_EQ(test::RunLua(L, std::string("done = nil ") + c.setup), "");
        }

        LuaStartFrame(kLeft);
        const double before = ThreadSeconds();
        EXPECT_FALSE(CallLuaFunction(L, "Call"));
        const double spent = ThreadSeconds() - before;
        std::string lines;
        for (const std::string& line : log.Lines())
            lines += line + "\n";
        EXPECT_TRUE(LuaStoppedByBudget(L)) << lines;
        log.screen.clear();
        if (!engine)
        {
            EXPECT_LT(spent * 4, whole) << "stopped only after its work";
        }
        LuaEndFrames();
        EXPECT_EQ(test::RunLua(L, "return done"), "nil");
        EXPECT_EQ(test::RunLua(L, std::string("return ") + c.undone), "true") << "the work was done";
        manager.CancelGroupTasks("g");
    }
}

// Growing a table whose hash part is full rebuilds it in one step of C, by
// whichever path adds the key: refused before the rebuild when the frame
// cannot pay, the table left whole as it was.
TEST_F(ChargedCallsTest, GrowingAFullTableIsChargedBeforeItsRebuild)
{
    fs.dir.Write("chapter/main.lua", "\n");
    // 2^18 keys fill the hash part to its last slot.
    const char* const full = "t = {} for i = 1, 2 ^ 18 do t[i + 0.5] = i end done = false";
    const char* const kept = "return done, t['one more'], t[1], t[1.5], t[2 ^ 18 + 0.5]";
    const struct
    {
        const char* setup;
        const char* growth;
        const char* check;
        const char* expected;
    } growths[] = {
        {full, "rawset(t, 'one more', 1)", kept, "false,nil,nil,1,262144"},
        {full, "t['one more'] = 1", kept, "false,nil,nil,1,262144"},
        {full, "t[1] = 1", kept, "false,nil,nil,1,262144"},
        {full, "table.insert(t, 1)", kept, "false,nil,nil,1,262144"},
        {full, "local u = setmetatable({}, {__newindex = t}) u['one more'] = 1", kept, "false,nil,nil,1,262144"},
        // The refusal is the budget's: a script cannot catch it and go on.
        {full, "pcall(rawset, t, 'one more', 1)", kept, "false,nil,nil,1,262144"},
        {full, "coroutine.resume(coroutine.create(function() t['one more'] = 1 end))", kept, "false,nil,nil,1,262144"},
        // An array part left mostly empty shrinks at the rebuild: each of its
        // keys moves into the new hash part, the work of a hash slot.
        {"t = {} for i = 1, 2 ^ 19 do t[i] = i end for i = 1, 3 * 2 ^ 17 do t[i] = nil end done = false",
         "t['one more'] = 1", "return done, t['one more'], t[2 ^ 19], t[3 * 2 ^ 17 + 1], t[3 * 2 ^ 17]",
         "false,nil,524288,393217,nil"},
    };
    for (const auto& row : growths)
    {
        const char* const growth = row.growth;
        SCOPED_TRACE(growth);
        CLuaScript script;
        ASSERT_TRUE(script.LoadFile(vorn::test::TestFileSystem::Path(L"chapter/main.lua")));
        lua_State* const L = script.GetState();
        LuaEndFrames();
        ASSERT_EQ(test::RunLua(L, row.setup), "");
        ASSERT_EQ(test::RunLua(L, std::string("function Call() ") + growth + " done = true end"), "");

        LuaStartFrame(kLeft);
        double start = ThreadSeconds();
        EXPECT_FALSE(CallLuaFunction(L, "Call"));
        const double spent = ThreadSeconds() - start;
        EXPECT_TRUE(LuaStoppedByBudget(L));
        LuaEndFrames();
        EXPECT_EQ(test::RunLua(L, row.check), row.expected);

        LuaStartFrame();
        start = ThreadSeconds();
        EXPECT_TRUE(CallLuaFunction(L, "Call"));
        const double whole = ThreadSeconds() - start;
        LuaEndFrames();
        EXPECT_EQ(test::RunLua(L, "return done"), "true");
        EXPECT_LT(spent * 4, whole) << "stopped only after its work";
    }
}

// A font of 300,000 kerning pairs in about 8 MB: six glyphs, each after 50,000 others.
std::string ManyPairsFont()
{
    std::string glyphs;
    std::string pairs;
    for (int second = 0x41; second < 0x47; ++second)
    {
        glyphs += std::to_string(second - 0x41 + 41) + "=0 0 2 2 0 0\n";
        for (int first = 0; first < 50000; ++first)
            pairs += std::to_string(pairs.size()) + "=" + std::to_string(first) + " " +
                     std::to_string(second - 0x41 + 41) + " 1\n";
    }
    return "[General]\nTexture=many\n[Charlist]\n" + glyphs + "[KerningPairs]\n" + pairs;
}

// A string table of 300,000 empty texts in about 3.5 MB.
std::string ManyTexts()
{
    std::string text;
    for (int i = 0; i < 300000; ++i)
        text += "k" + std::to_string(i) + "=\"\"\n";
    return text;
}

// count lines of what line(i) gives, each ended by end.
std::string ManyLines(int count, std::string (*line)(int), const char* end = "\n")
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line(i) + end;
    return text;
}

std::string Section(int i)
{
    return "[s" + std::to_string(i) + "]";
}

// Data whose work is not linear in its bytes: each row is charged by what it
// costs (a font's and a table's lines, a compile's locals compared), so the
// call ends within a frame of 0.2 s and its eighth, paid or refused. Charged by
// bytes, they ran 1.0-2.9 s there; in the game a 31 MB "main.font" took
// 8.3-8.8 s in one LoadTasksAtOnce, and a 642 KB chunk 2.87 s in one loadstring.
TEST_F(ChargedCallsTest, DataWorkIsChargedAsItCosts)
{
    fs.dir.Write("fonts/many.font", ManyPairsFont());
    fs.dir.Write("fonts/many.png", vorn::test::MakePng(32, 16, std::vector<uint32_t>(32 * 16, 0xFF808080u)));
    fs.dir.Write("texts/many.strings", ManyTexts());
    // Texts whose lines end in a CR alone: few bytes for their lines.
    fs.dir.Write("returns/many.strings",
                 ManyLines(150000, [](int i) { return "k" + std::to_string(i) + "=\"\""; }, "\r"));
    // Each section makes a particle system, or an animation's block; each line
    // of a particle system is a key kept.
    fs.dir.Write("groups/many.psys_group", ManyLines(65536, Section));
    fs.dir.Write("anims/many.anim", ManyLines(65536, Section));
    fs.dir.Write("systems/many.psys",
                 ManyLines(100000, [](int i) { return "k" + std::to_string(i) + " 1"; }));
    fs.dir.Write("chapter/main.lua", "\n");
    const struct
    {
        const char* name;
        const char* setup;
        const char* call;
    } rows[] = {
        {"kerning pairs", "", "resm:AddFontDirToTask('testdir:fonts', 'g') resm:LoadTasksAtOnce()"},
        {"string table", "", "resm:AddStringDirToTask('testdir:texts', 'g') resm:LoadTasksAtOnce()"},
        {"string table of CRs", "", "resm:AddStringDirToTask('testdir:returns', 'g') resm:LoadTasksAtOnce()"},
        {"particle group sections", "",
         "resm:AddParticleGroupDirToTask('testdir:groups', 'g') resm:LoadTasksAtOnce()"},
        {"particle system keys", "", "resm:AddParticleDirToTask('testdir:systems', 'g') resm:LoadTasksAtOnce()"},
        {"animation blocks", "", "resm:AddAnimDirToTask('testdir:anims', 'g') resm:LoadTasksAtOnce()"},
        // Each name is looked for among the 199 locals of each of 40 enclosing functions.
        {"compiling names",
         "local l = {} for i = 1, 199 do l[i] = 'v' .. i end local d = 'local ' .. table.concat(l, ',') .. '\\n' "
         "chunk = d .. string.rep('return function()\\n' .. d, 40) .. string.rep('x=x ', 100000) .. "
         "string.rep('end\\n', 40)",
         "loadstring(chunk)"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        CLuaScript script;
        ASSERT_TRUE(script.LoadFile(vorn::test::TestFileSystem::Path(L"chapter/main.lua")));
        lua_State* const L = script.GetState();
        ASSERT_EQ(test::RunLua(L, row.setup), "");
        ASSERT_EQ(test::RunLua(L, std::string("function Call() ") + row.call + " end"), "");
        // A frame of 0.2 s: the call ends within it and its eighth, paid or refused.
        LuaStartFrame(0.2);
        const double before = ThreadSeconds();
        CallLuaFunction(L, "Call");
        EXPECT_LT(ThreadSeconds() - before, 0.225 + 0.05);
        LuaEndFrames();
        manager.CancelGroupTasks("g");
    }
}

// A file's lines are counted as its reader splits them. Split as bytes, a
// UTF-16 text's CR NUL LF is two breaks (the particle system's reader, and the
// table's reader when the text has no signature): counted as one, the file was
// charged for half the lines its reader makes. Each file is charged some 0.1 s
// counted one way and 0.2 s the other, in a frame of 0.15 s.
TEST_F(ChargedCallsTest, LinesAreCountedAsTheirReaderSplitsThem)
{
    const auto repeat = [](const std::string& unit, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += unit;
        return text;
    };
    const std::string wideUnit("k\0=\0\"\0\"\0\r\0\n\0", 12);
    fs.dir.Write("systems/wide.psys", repeat(std::string("k 1\r\0\n\0", 8), 25000));
    fs.dir.Write("unsigned/wide.strings", repeat(wideUnit, 25000));
    fs.dir.Write("chapter/main.lua", "\n");
    const struct
    {
        const char* name;
        const char* call;
    } rows[] = {
        {"particle system split as bytes", "resm:AddParticleDirToTask('testdir:systems', 'g')"},
        {"table without a signature", "resm:AddStringDirToTask('testdir:unsigned', 'g') resm:LoadTasksAtOnce()"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        CLuaScript script;
        ASSERT_TRUE(script.LoadFile(vorn::test::TestFileSystem::Path(L"chapter/main.lua")));
        lua_State* const L = script.GetState();
        ASSERT_EQ(test::RunLua(L, std::string("function Call() ") + row.call + " end"), "");
        LuaStartFrame(0.15);
        EXPECT_FALSE(CallLuaFunction(L, "Call"));
        EXPECT_TRUE(LuaStoppedByBudget(L));
        std::string said;
        for (const std::string& line : log.Lines())
            said += line + "\n";
        EXPECT_NE(said.find("a frame (resm:"), std::string::npos) << "refused by its charge, before the work\n" << said;
        log.screen.clear();
        LuaEndFrames();
        manager.CancelGroupTasks("g");
        manager.DeleteGroup("g");
    }
}

// The bytes read to count a file's lines serve a load of the same call. A
// refused load keeps none of them; bytes kept for a load that did not come go
// with the frame, so that a file written again, of the same size, is read as it
// is now.
TEST_F(ChargedCallsTest, BytesReadToCountLinesServeOnlyTheirCall)
{
    const auto lines = [](int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "k 1\n";
        return text;
    };
    fs.dir.Write("systems/a.psys", lines(10));
    fs.dir.Write("systems/b.psys", lines(100000));
    fs.dir.Write("chapter/main.lua", "\n");
    CLuaScript script;
    ASSERT_TRUE(script.LoadFile(vorn::test::TestFileSystem::Path(L"chapter/main.lua")));
    lua_State* const L = script.GetState();
    ASSERT_EQ(test::RunLua(L, "function Call() resm:AddParticleDirToTask('testdir:systems', 'g') end"), "");
    const uint64_t before = vorn::aMemoryAccount::GetUsed();
    // Its reading paid, its 100,000 lines refused.
    LuaStartFrame(0.1);
    EXPECT_FALSE(CallLuaFunction(L, "Call"));
    EXPECT_TRUE(LuaStoppedByBudget(L));
    EXPECT_LE(vorn::aMemoryAccount::GetUsed(), before + 40) << "the refused file's bytes are held";
    fs.dir.Write("systems/a.psys", std::string(40, 'x'));
    LuaStartFrame();
    EXPECT_EQ(vorn::aMemoryAccount::GetUsed(), before) << "held past the frame";
    vorn::aFileSystem::AnsiFile file;
    ASSERT_TRUE(file.Load(vorn::test::TestFileSystem::Path(L"systems/a.psys"), true));
    ASSERT_EQ(file.GetLineCount(), 1);
    EXPECT_EQ(file.GetLine(0), std::string(40, 'x')) << "stale bytes loaded";
    LuaEndFrames();
    manager.CancelGroupTasks("g");
}

// A folder's other entries cost its queue what their charge says against its
// files' own: 30 pictures, each queuing its image and looking for a sheet,
// alone and among 3,000 other files. Each paid run queues all 60 tasks, and
// their costs compare as their charges do, within a factor of 3 either way
// (a ratio: the sanitizers slow all of it alike). Each picture's sheet looked
// up among the folder's entries listed and sorted the folder again: 300
// pictures among 1,800 other files took 8.06 s against a charge of 0.03 s.
TEST_F(ChargedCallsTest, AFoldersEntriesAreChargedAsTheyCost)
{
    for (int i = 0; i < 30; ++i)
    {
        fs.dir.Write("alone/p" + std::to_string(i) + ".png", "x");
        fs.dir.Write("crowded/p" + std::to_string(i) + ".png", "x");
    }
    for (int i = 0; i < 3000; ++i)
        fs.dir.Write("crowded/other" + std::to_string(i) + ".txt", "x");
    fs.dir.Write("chapter/main.lua", "\n");
    CLuaScript script;
    ASSERT_TRUE(script.LoadFile(vorn::test::TestFileSystem::Path(L"chapter/main.lua")));
    lua_State* const L = script.GetState();
    LuaEndFrames();
    lua_pushcfunction(L, &PQueued);
    lua_setglobal(L, "queued");
    ASSERT_EQ(test::RunLua(L, "function Call(folder) resm:AddSpriteDirToTask(folder, 'g') n = queued() end"), "");
    double cost[2] = {0.0, 0.0};
    double charge[2] = {0.0, 0.0};
    const char* const folders[2] = {"alone", "crowded"};
    // The least of a few runs: the machine's other work adds to a run, never takes from it.
    for (int run = 0; run < 3; ++run)
        for (int k = 0; k < 2; ++k)
        {
            SCOPED_TRACE(folders[k]);
            charge[k] = LuaDirQueueSeconds(vorn::test::TestFileSystem::Path(vorn::StringToWString(folders[k])),
                                           vorn::Sprite::ClassTypeName());
            ASSERT_EQ(test::RunLua(L, "n = 0"), "");
            lua_getglobal(L, "Call");
            lua_pushstring(L, (std::string("testdir:") + folders[k]).c_str());
            LuaStartFrame();
            const double before = ThreadSeconds();
            const int status = LuaBudgetedCall(L, 1, 0);
            const double spent = ThreadSeconds() - before;
            LuaEndFrames();
            ASSERT_EQ(status, 0) << lua_tostring(L, -1);
            cost[k] = run == 0 ? spent : std::min(cost[k], spent);
            EXPECT_EQ(test::RunLua(L, "return n"), "60") << "the paid run queued nothing";
            manager.CancelGroupTasks("g");
        }
    ASSERT_GT(charge[0], 0.0);
    const double costs = cost[1] / cost[0];
    const double charges = charge[1] / charge[0];
    EXPECT_LT(costs, 3 * charges) << "the entries cost more than charged: " << cost[0] << " s, " << cost[1] << " s";
    EXPECT_LT(charges, 3 * costs) << "the entries are charged more than they cost: " << cost[0] << " s, "
                                  << cost[1] << " s";
}

// A folder queue learns what to charge by listing the folder: a crowded
// folder's listing is paid for before it is made, by a count of its entries.
// Refused with little left, the call spends a small share of what it spends
// paid; listed first, a folder of 20,000 other files spent most of it.
TEST_F(ChargedCallsTest, ACrowdedFoldersFirstListingIsChargedBeforeItIsMade)
{
    for (int i = 0; i < 20000; ++i)
        fs.dir.Write("crowded/other" + std::to_string(i) + ".txt", "x");
    fs.dir.Write("crowded/p.png", "x");
    fs.dir.Write("chapter/main.lua", "\n");
    CLuaScript script;
    ASSERT_TRUE(script.LoadFile(vorn::test::TestFileSystem::Path(L"chapter/main.lua")));
    lua_State* const L = script.GetState();
    LuaEndFrames();
    ASSERT_EQ(test::RunLua(L, "function Call() resm:AddSpriteDirToTask('testdir:crowded', 'g') end"), "");
    double whole = 0.0;
    double spent = 0.0;
    // The least of a few runs: the machine's other work adds to a run, never takes from it.
    for (int run = 0; run < 3; ++run)
    {
        LuaStartFrame();
        double before = ThreadSeconds();
        EXPECT_TRUE(CallLuaFunction(L, "Call"));
        const double paid = ThreadSeconds() - before;
        LuaEndFrames();
        manager.CancelGroupTasks("g");

        LuaStartFrame(kLeft);
        before = ThreadSeconds();
        EXPECT_FALSE(CallLuaFunction(L, "Call"));
        const double refused = ThreadSeconds() - before;
        EXPECT_TRUE(LuaStoppedByBudget(L));
        LuaEndFrames();
        EXPECT_EQ(manager.GetQueuedCount(), 0u);
        whole = run == 0 ? paid : std::min(whole, paid);
        spent = run == 0 ? refused : std::min(spent, refused);
    }
    EXPECT_LT(spent * 4, whole) << "listed before its charge: " << spent << " s refused, " << whole << " s paid";
}

// Every engine call that takes a path resolves its ".." steps: a path of many
// "a/.." steps costs its length, and one longer than any file system takes is
// refused (taking each step out by moving the rest of the path ran 160,000
// steps for 9 s in one call in the game).
TEST_F(ChargedCallsTest, APathOfManyParentStepsResolvesInItsLength)
{
    fs.dir.Write("chapter/main.lua", "\n");
    CLuaScript script;
    ASSERT_TRUE(script.LoadFile(vorn::test::TestFileSystem::Path(L"chapter/main.lua")));
    lua_State* const L = script.GetState();
    ASSERT_EQ(test::RunLua(L, "s = 'testdir:' .. string.rep('a/../', 1e5) .. 'x'"), "");
    ASSERT_EQ(test::RunLua(L, "function Call() resm:IsDirExists(s) end"), "");
    LuaStartFrame(0.2);
    const double before = ThreadSeconds();
    CallLuaFunction(L, "Call");
    EXPECT_LT(ThreadSeconds() - before, 0.225 + 0.05);
    LuaEndFrames();
}

// What an engine call does with a string it takes (copied, made wide, compared
// as a name, each component of a path looked up) grows with its length: a
// call given a long one is refused before that work when the frame has little
// left. Uncharged, each did its work whole and was stopped only after it.
TEST_F(ChargedCallsTest, ALongStringAnEngineCallTakesIsChargedBeforeItsWork)
{
    fs.dir.Write("chapter/main.lua", "\n");
    const struct
    {
        const char* setup;
        const char* call;
    } rows[] = {
        {"s = string.rep('a', 16 * 2 ^ 20)", "resm:IsSoundExist(s, 'g')"},
        {"s = string.rep('a', 16 * 2 ^ 20)", "resm:IsStringExist('k', s)"},
        {"s = 'testdir:' .. string.rep('a/', 2044)", "resm:AddSpriteDirToTask(s, 'g')"},
        {"s = 'testdir:' .. string.rep('a/', 2044)", "resm:AddSoundDirToTask(s, 'g')"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.call);
        CLuaScript script;
        ASSERT_TRUE(script.LoadFile(vorn::test::TestFileSystem::Path(L"chapter/main.lua")));
        lua_State* const L = script.GetState();
        LuaEndFrames();
        ASSERT_EQ(test::RunLua(L, row.setup), "");
        ASSERT_EQ(test::RunLua(L, std::string("function Call() ") + row.call + " done = true end"), "");
        LuaStartFrame(kPaidFrame);
        double start = ThreadSeconds();
        const bool paid = CallLuaFunction(L, "Call");
        const double whole = ThreadSeconds() - start;
        std::string said;
        for (const std::string& line : log.Lines())
            said += line + "\n";
        ASSERT_TRUE(paid) << said;
        LuaStartFrame(kLeft);
        start = ThreadSeconds();
        EXPECT_FALSE(CallLuaFunction(L, "Call"));
        const double spent = ThreadSeconds() - start;
        EXPECT_TRUE(LuaStoppedByBudget(L));
        EXPECT_LT(spent * 4, whole) << "stopped only after its work";
        LuaEndFrames();
        log.screen.clear();
        manager.CancelGroupTasks("g");
    }
}

// An ordinary folder's path is charged near what its lookups cost, not at
// the rate of the worst path: at 20 us a byte, asking about a path of 111
// bytes and 10 folders was refused with 2 ms left.
TEST_F(ChargedCallsTest, AnOrdinaryPathIsChargedNearItsCost)
{
    const std::string base = "chapter/scenes/rooms/the_great_hall_by_the_river/pictures/at_night/large/background/";
    fs.dir.Write("chapter/main.lua", "\n");
    fs.dir.Write(base + "layer_two/parallax/a.png", "x");
    CLuaScript script;
    ASSERT_TRUE(script.LoadFile(vorn::test::TestFileSystem::Path(L"chapter/main.lua")));
    lua_State* const L = script.GetState();
    LuaEndFrames();
    ASSERT_EQ(test::RunLua(L, "base = 'testdir:" + base + "'"), "");
    // There, and not there.
    for (const char* folder : {"layer_two/parallax/", "layer_six/parallax/"})
    {
        SCOPED_TRACE(folder);
        ASSERT_EQ(test::RunLua(L, std::string("function Call() done = false r = resm:IsDirExists(base .. '") + folder +
                                      "') done = true end"),
                  "");
        // Its cost, the least of a few runs: on a loaded machine the frame
        // left is four times that.
        double spent = 0.0;
        for (int run = 0; run < 3; ++run)
        {
            LuaStartFrame();
            const double before = ThreadSeconds();
            ASSERT_TRUE(CallLuaFunction(L, "Call"));
            spent = run == 0 ? ThreadSeconds() - before : std::min(spent, ThreadSeconds() - before);
            LuaEndFrames();
        }
        LuaStartFrame(std::max(kLeft, 4 * spent));
        EXPECT_TRUE(CallLuaFunction(L, "Call"));
        EXPECT_FALSE(LuaStoppedByBudget(L));
        LuaEndFrames();
        EXPECT_EQ(test::RunLua(L, "return done"), "true") << "took " << spent << " s";
    }
}

// A path longer than any a system takes (PATH_MAX) names nothing, told in a
// line, before anything looks at it: its lookups grow faster than its length
// (a path of 16,000 one-letter folders took 1.5 s in one call), and no honest
// call names one.
TEST_F(ChargedCallsTest, APathLongerThanAnySystemTakesIsRefused)
{
    fs.dir.Write("chapter/main.lua", "\n");
    const vorn::MusicPlayer music(1.0f, vorn::test::TestFileSystem::Path(L"music"));
    CLuaScript script;
    ASSERT_TRUE(script.LoadFile(vorn::test::TestFileSystem::Path(L"chapter/main.lua")));
    lua_State* const L = script.GetState();
    LuaEndFrames();
    ASSERT_EQ(test::RunLua(L, "long = 'testdir:' .. string.rep('a/', 2044) .. 'x' "
                              "fits = 'testdir:' .. string.rep('a/', 2044)"),
              "");
    const char* const calls[] = {"resm:IsDirExists(%s)", "resm:AddSpriteDirToTask(%s, 'g')",
                                 "resm:AddSoundDirToTask(%s, 'g')", "dofile(%s)", "music:Play(%s, false)"};
    const auto said = [this]
    {
        std::string lines;
        for (const std::string& line : log.Lines())
            lines += line + "\n";
        return lines;
    };
    for (const char* call : calls)
    {
        SCOPED_TRACE(call);
        char fits[128];
        char longer[128];
        std::snprintf(fits, sizeof fits, call, "fits");
        std::snprintf(longer, sizeof longer, call, "long");
        log.screen.clear();
        ResetScriptLog();
        EXPECT_EQ(test::RunLua(L, fits), "");
        EXPECT_EQ(said().find("longer than the 4096"), std::string::npos) << said();
        log.screen.clear();
        // Answered as for a path not there (false, nothing queued, nothing run or played).
        const std::string answer = test::RunLua(L, std::string("r = ") + longer + " return r");
        EXPECT_TRUE(answer == "false" || answer == "nil") << answer;
        EXPECT_NE(said().find("a path of 4097 bytes is longer than the 4096 a path may have: it names nothing"),
                  std::string::npos)
            << said();
    }
    log.screen.clear();
}

// A folder queue stopped by the frame's budget, inside the scope that lists
// each folder once, leaves no listing behind: a file written after the stop
// is found by a name in another case.
TEST_F(ChargedCallsTest, AFolderQueueStoppedByTheBudgetKeepsNoListing)
{
    for (int i = 0; i < 100; ++i)
        fs.dir.Write("many/p" + std::to_string(i) + ".png", "x");
    fs.dir.Write("chapter/main.lua", "\n");
    CLuaScript script;
    ASSERT_TRUE(script.LoadFile(vorn::test::TestFileSystem::Path(L"chapter/main.lua")));
    lua_State* const L = script.GetState();
    LuaEndFrames();
    ASSERT_EQ(test::RunLua(L, "function Call() resm:AddSpriteDirToTask('testdir:many', 'g') end"), "");
    LuaStartFrame(kLeft);
    EXPECT_FALSE(CallLuaFunction(L, "Call"));
    EXPECT_TRUE(LuaStoppedByBudget(L));
    LuaEndFrames();
    fs.dir.Write("many/Late.PNG", "x");
    EXPECT_TRUE(vorn::aFileSystem::FileExists(vorn::test::TestFileSystem::Path(L"many/late.png")));
    manager.CancelGroupTasks("g");
}

// Freeing what a group's resources hold costs about 0.2 ms a MiB: four texts
// of 64 MiB were freed past a frame that had 2 ms left while the group was
// charged by its entries only.
TEST_F(ChargedCallsTest, DeletingAGroupIsChargedByTheBytesItFrees)
{
    for (int i = 0; i < 4; ++i)
        manager.AddResource("k" + std::to_string(i), "big",
                            std::make_shared<vorn::aStringResource>(std::wstring(size_t{16} << 20, L'x')));
    fs.dir.Write("chapter/main.lua", "\n");
    CLuaScript script;
    ASSERT_TRUE(script.LoadFile(vorn::test::TestFileSystem::Path(L"chapter/main.lua")));
    lua_State* const L = script.GetState();
    LuaEndFrames();
    ASSERT_EQ(test::RunLua(L, "function Call() resm:DeleteResourceGroup('big') end"), "");
    LuaStartFrame(kLeft);
    const double before = ThreadSeconds();
    CallLuaFunction(L, "Call");
    const double spent = ThreadSeconds() - before;
    LuaEndFrames();
    EXPECT_LT(spent, kLeft + 0.01);
    EXPECT_EQ(test::RunLua(L, "return resm:IsStringExist('k0', 'big')"), "true") << "freed past the frame";
    manager.DeleteGroup("big");
}

TEST(ChargedCallsTable, EveryChargedRowHasACase)
{
    size_t count = 0;
    const LuaCallBound* const table = LuaCallBounds(count);
    std::set<std::string> charged;
    std::string missing;
    for (size_t i = 0; i < count; ++i)
    {
        if (table[i].bound != LuaBound::Charged)
            continue;
        charged.insert(table[i].path);
        const bool proven = Cases().count(table[i].path) + ProvenElsewhere().count(table[i].path) != 0;
        if (!proven && NotYetProven().count(table[i].path) == 0)
            missing += std::string("    ") + table[i].path + "\n";
        EXPECT_FALSE(proven && NotYetProven().count(table[i].path) != 0)
            << table[i].path << " is proven now: take it off the list of rows not yet proven";
    }
    EXPECT_TRUE(missing.empty()) << "charged calls no case proves charged:\n" << missing;
    for (const auto& [path, c] : Cases())
        EXPECT_EQ(charged.count(path), 1u) << path << " has a case but is not charged in the table";
}

} // namespace
} // namespace qe
