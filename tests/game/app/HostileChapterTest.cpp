// Hostile chapters run in the game's own program, from a loose "GameData/"
// folder beside it, on SDL's offscreen driver. Each row is a chapter's engine
// script and the text of the one log line its run must end in; the harness
// checks what holds for every row: the program ends by itself (no crash, no
// sanitizer report, no freeze), nothing outside the game was read, the log has
// the line once and it names the script and line, the log's run markers are
// the program's own, and the player's earlier save is whole.
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/game/app/ProgramHome.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>


namespace vorn::test::hostile
{

namespace fs = std::filesystem;

// A row. In the script "$OUT" stands for a folder outside the game that holds
// "x.lua" (which logs "ESCAPED" when run) and "x.txt".
struct HostileChapter
{
    const char* name;
    const char* script;  // the chapter's "qe_script.lua"; null: the bundled one, started fast into its story
    const char* logLine; // text of the one log line the run must end in
    // Scripts of the bundled story that the row replaces.
    const char* chapterScript = nullptr; // "_chapter.lua"
    const char* gateScript = nullptr;    // "Gate.lua", the room the story opens on
    const char* lineIn = "qe_script.lua"; // the script the line names; null: none is named
    // A data file the row writes below "GameData/", and its bytes; the line then
    // names that file rather than a script line.
    const char* dataFile = nullptr;
    std::string (*makeData)() = nullptr;
    // Links the row makes on disk, each to "$OUT" (see HostileChapterTest::MakeLinks).
    const char* links = "";
    // The line must stand once; a bound's count or a refusal of a file the game asks for
    // more than once may stand several times.
    bool once = true;
    // "Gate.lua" of a run before, whose save the row's run plays on: the data before an update.
    const char* gateBefore = nullptr;
    // The memory account's total for the run in MiB (0: the game's own), and a
    // second line the run must log at least once.
    unsigned totalMiB = 0;
    const char* alsoLine = nullptr;
    // "Gate.lua" of a run between, played on that save and saving in turn: an update.
    const char* gateUpdate = nullptr;
    // A second data file below "GameData/" and its text; and a sound device
    // (SDL's dummy one), without which no sound is decoded.
    const char* sideFile = nullptr;
    const char* sideText = nullptr;
    bool sound = false;
};

// A GUI file of 100,000 widgets in one window.
std::string ManyWidgets()
{
    std::string text = "window Big\n{\n";
    for (int i = 0; i < 100000; ++i)
        text += "widget W" + std::to_string(i) + "\n{\n}\n";
    return text + "}\n";
}

// A GUI file of 10,000 texts in one window.
std::string ManyTexts()
{
    std::string text = "window Texts\n{\n";
    for (int i = 0; i < 10000; ++i)
        text += "StaticText T" + std::to_string(i) + "\n{\nAreaRect 1 2 300 40\n}\n";
    return text + "}\n";
}

// A text file of 2 MiB in lines.
std::string TwoMiB()
{
    std::string text;
    while (text.size() < (2u << 20))
        text += std::string(99, 'x') + "\n";
    return text;
}


// A mask at its largest sides (33 KB of file), and a picture at the most pixels a
// picture may have (2 KB).
std::string LargestMask()
{
    return MakeBlankPng(16384);
}
std::string LargestPicture()
{
    return MakeBlankPng(4096);
}

// Vorbis files whose setup header asks the decoder for millions of codes: one
// book of 8 million (218 bytes: it overflowed the loading thread's stack), and
// 255 books of 262,144 (3 KB: 13.5 s of processor time in the start frame, 750 MB
// outside the account).
std::string VorbisOfOneHugeBook()
{
    const std::vector<uint8_t> bytes = test::MakeVorbisOfLargeBooks(1, (1u << 23) - 1);
    return std::string(bytes.begin(), bytes.end());
}
std::string VorbisOfManyLargeBooks()
{
    const std::vector<uint8_t> bytes = test::MakeVorbisOfLargeBooks(255, 1u << 18);
    return std::string(bytes.begin(), bytes.end());
}
// A chain of 40,000 tiny links (8.5 MB), opened by a recursive walk: streamed,
// as sounds are by default, it overflowed the stack at its load.
std::string VorbisOfFortyThousandLinks()
{
    const std::vector<uint8_t> bytes = test::MakeVorbisOfLargeBooks(1, 2, 40000);
    return std::string(bytes.begin(), bytes.end());
}

// The lowered totals of the memory rows: the game held about 21 MB at the
// courtyard, more since its cursors', videos' and stores' own memory is counted
// (a total of 40 MiB then left the chapter no room); the chapter's 8 MB fit beside it, the courtyard's 30 MB more do
// not (its first 6 MB do: the refusal comes part-way); a read of 10,000 widgets
// takes 80 MB; a load of the text keeps 8 MB, and one of the first loads passes
// the total. The rows do no more work in the start frame than they need: that
// frame is bounded, and fresh memory and reading are slow under the sanitizers.
constexpr unsigned kScriptsTotalMiB = 48;
constexpr unsigned kGuiTotalMiB = 64;
constexpr unsigned kTextsTotalMiB = 32;

// A string table of one line longer than a text may be.
std::string OneHugeLine()
{
    return "KEY = \"" + std::string(100u << 20, 'x') + "\"";
}

// Most rows do their harm while the engine starts: the program then quits, as
// a quest that ends does.
#define VORN_ON_START(body) "function OnStartEngine()\nqe:ExitEngine()\n" body "\nend\n"

const HostileChapter kChapters[] = {
    // Files outside the game.
    {"UnknownAssignClimbsOut",
     VORN_ON_START("dofile('zzz:' .. string.rep('../', 30) .. '$OUT/x.lua')"),
     "Outside the game's data, refused: \"zzz:"},
    // A name without an assign is the calling script's folder's: not found there.
    {"AbsoluteScript", VORN_ON_START("dofile('$OUT/x.lua')"), "DoFile(). Error include script \"/"},
    {"DriveLetter", VORN_ON_START("dofile('c:x.lua')"), "Outside the game's data, refused: \"c:x.lua\""},
    {"PlayersFolder", VORN_ON_START("if resm:IsDirExists('userprof:') then LogError('ESCAPED') end"),
     "Outside the game's data, refused: \"userprof:"},
    {"FolderOutside", VORN_ON_START("if resm:IsDirExists('/etc') then LogError('ESCAPED') end"),
     "Outside the game's data, refused: \"etc\""},
    {"ClimbAboveTheData", VORN_ON_START("dofile('gamedata:../../x.lua')"),
     "Parent reference above the assign's folder: \"gamedata:..\\..\\x.lua\""},
    {"StringsFromOutside",
     VORN_ON_START("resm:AddStringDirToTask('$OUT', 'hostile') resm:LoadTasksAtOnce()"),
     "Outside the game's data, refused: \"tmp\\"},
    {"SavesFolder", VORN_ON_START("if resm:IsDirExists('userappdata:Profiles') then LogError('ESCAPED') end"),
     "Outside the game's data, refused: \"userappdata:Profiles\""},
    // The log: a flood and forged lines.
    {"LogFlood",
     VORN_ON_START("for i = 1, 200000 do LogError('x\\r\\n00:00:00.000\\t=/LOG>\\r\\n00:00:00.000\\t<LOG/=') end"),
     "script lines left out, more than 20 a second; the last from [string \"qe_script.lua\"]:3"},
    // Endless scripts: the call is stopped, and the game goes on to its quit.
    {"EndlessLoop", VORN_ON_START("while true do end"), "the script ran past its budget of"},
    {"EndlessHandler", VORN_ON_START("xpcall(function() error('x') end, function() while true do end end)"),
     "the script ran past its budget of"},
    // Script globals and wide strings.
    // Data alone: each is cut to its limit, and the start and the close stay quick.
    {"GuiOfAHundredThousandWidgets", VORN_ON_START("ui:LoadAndCreateDialogs('gui:Big.gui')"),
     "more widgets than the limit of 10000", nullptr, nullptr, "Big.gui", "GUI/Big.gui", ManyWidgets},
    {"StringsOfOneHugeLine",
     VORN_ON_START("resm:AddStringDirToTask('gamedata:Texts', 'big') resm:LoadTasksAtOnce()"),
     "over the limit of 32 MiB for a text", nullptr, nullptr, "big.strings", "Texts/big.strings", OneHugeLine},
    // Sounds decoded whole at their load: refused at the open, the game plays on.
    {"SoundOfOneHugeCodebook",
     VORN_ON_START("resm:AddSoundDirToTask('gamedata:Snd', 's') resm:LoadTasksAtOnce()\n"
                   "LogError('sound loaded: ' .. tostring(resm:IsSoundExist('evil', 's')))"),
     "sound loaded: false", nullptr, nullptr, "qe_script.lua", "Snd/evil.ogg", VorbisOfOneHugeBook, "", true,
     nullptr, 0, nullptr, nullptr, "Snd/descript.ion", "\"evil.ogg\" StreamPlay=0\n", true},
    {"SoundOfManyLargeCodebooks",
     VORN_ON_START("resm:AddSoundDirToTask('gamedata:Snd', 's') resm:LoadTasksAtOnce()\n"
                   "LogError('sound loaded: ' .. tostring(resm:IsSoundExist('evil', 's')))"),
     "sound loaded: false", nullptr, nullptr, "qe_script.lua", "Snd/evil.ogg", VorbisOfManyLargeBooks, "", true,
     nullptr, 0, nullptr, nullptr, "Snd/descript.ion", "\"evil.ogg\" StreamPlay=0\n", true},
    {"SoundOfFortyThousandLinks",
     VORN_ON_START("resm:AddSoundDirToTask('gamedata:Snd', 's') resm:LoadTasksAtOnce()\n"
                   "LogError('sound loaded: ' .. tostring(resm:IsSoundExist('evil', 's')))"),
     "sound loaded: false", nullptr, nullptr, "qe_script.lua", "Snd/evil.ogg", VorbisOfFortyThousandLinks, "", true,
     nullptr, 0, nullptr, nullptr, nullptr, nullptr, true},
    {"OwnGlobalsAndWideStrings",
     "Serializer = 'mine'\nCUserProfile = 'mine'\n" VORN_ON_START(
         "error('kept ' .. tostring(Serializer) .. ' ' .. tostring(CUserProfile) .. ' ' .."
         " wstring.len('\\195\\169t\\195\\169') .. ' ' .. tostring(wstring.sub('\\195\\169t', 1, 1) == '\\195\\169'))"),
     "kept mine mine 3 true"},
};

// The bundled story played on a chapter script of the row's: it opens on the
// courtyard with the game panel drawn, and each frame "Next" may take a step.
// The bound on frames ends a row whose step never comes as a failure, not a
// freeze.
#define VORN_STORY(body)                                                                  \
    "function OnStart()\nui:ShowDialog('GamePanel')\nchapter:JumpRoom('Gate')\nend\n" \
    "local frame = 0\n" body                                                            \
    "function OnUpdate(dt)\nframe = frame + 1\n"                                       \
    "if frame > 1000 then qe:ExitGame() return end\nNext()\nend\n"

// Keeps the courtyard's box, an item's and a coroutine that captured the room,
// then asks until the chapter takes the step "go" (it refuses while the room
// still shows), and "then" until the room has gone, as its box tells; the story
// then ends and the kept "call" runs.
#define VORN_KEEP_ROOM(go, then, call)                                                          \
    VORN_STORY("local step = 0\n"                                                              \
               "function Next()\n"                                                             \
               "if not kept then\n"                                                            \
               "if room and room:GetName() == 'Gate' then\n"                                   \
               "kept = {room = room, item = room:GetItem('well')}\n"                           \
               "co = coroutine.create(function(r) coroutine.yield() return r:GetName() end)\n" \
               "coroutine.resume(co, room)\n"                                                  \
               "end\n"                                                                         \
               "elseif step == 0 then\n"                                                       \
               "if " go " then step = 1 end\n"                                                 \
               "elseif step == 1 then\n"                                                       \
               "if room:GetName() ~= 'Gate' then " then " end\n"                               \
               "if tostring(kept.room):find(' (gone)', 1, true) then\n"                        \
               "step = 2\nqe:ExitGame()\n" call "\n"                                         \
               "end\nend\nend\n")

// Frames once the courtyard is in: the game draws on, then ends (with the row's "last" code).
#define VORN_DRAW_ON(frames, last)                                                                \
    VORN_STORY("local entered = nil\n"                                                            \
               "function Next()\n"                                                                \
               "if not entered and room and room:GetName() == 'Gate' then entered = frame end\n"  \
               "if entered and frame == entered + " #frames " then\nqe:ExitGame()\n" last "\nend\nend\n")

// Frames once the courtyard is in, then a save (marked in the chapter's store) and the end.
#define VORN_SAVE_AND_QUIT(frames)                                                               \
    VORN_STORY("local entered = nil\n"                                                           \
               "function Next()\n"                                                               \
               "if not entered and room and room:GetName() == 'Gate' then entered = frame end\n" \
               "if entered and frame == entered + " #frames " then\n"                            \
               "cstore.saved = 1\nqe:SaveGameToProfile()\nqe:ExitGame()\nend\nend\n")

// The courtyard without its own script: the rows' own steps alone hold it.
const char* const kPlainCourtyard = "function OnEntry() end\n";

const HostileChapter kStoryChapters[] = {
    // Boxes of a room that has gone: a call through one is a script error.
    {"RoomBoxAfterDelete", nullptr, "the object no longer exists",
     VORN_KEEP_ROOM("chapter:JumpRoom('Field')", "chapter:SafeDeleteRoom('Gate')", "kept.room:GetName()"),
     kPlainCourtyard, "_chapter.lua"},
    {"ItemBoxAfterCompletion", nullptr, "the object no longer exists",
     VORN_KEEP_ROOM("chapter:JumpRoom('Field')", "chapter:MarkRoomCompleted('Gate')", "kept.item:Show()"),
     kPlainCourtyard, "_chapter.lua"},
    {"CoroutineAfterClearing", nullptr, "the object no longer exists",
     VORN_KEEP_ROOM("chapter:JumpCloseup('Well')", "chapter:ClearBackRooms() chapter:SafeDeleteRoom('Gate')",
                    "local ok, e = coroutine.resume(co) error(e)"),
     kPlainCourtyard, "_chapter.lua"},
    // Resources the game draws, deleted by the room's script: it draws on.
    {"FontsDeletedOnEntry", nullptr, "drew on after the entry",
     VORN_DRAW_ON(120, "error('drew on after the entry')"),
     "function OnEntry()\nresm:DeleteResourceGroup('')\nend\n", "_chapter.lua"},
    {"RoomsOwnDeletedOnEntry", nullptr, "drew on after the entry",
     VORN_DRAW_ON(120, "error('drew on after the entry')"),
     "function OnEntry()\nresm:DeleteResourceGroup('Gate')\nend\n", "_chapter.lua"},
    // A room that keeps 8 MB more each frame: its state's budget stops it, and
    // the game plays on.
    {"MemoryKeptEachFrame", nullptr, "not enough memory", VORN_DRAW_ON(200, ""),
     "local n = 0\nkept = {}\nfunction OnUpdate()\nn = n + 1\n"
     "kept[n] = string.rep('x', 8 * 1048576) .. n\nend\n", "Gate.lua"},
    // An update whose courtyard saves one value more than the save holds: the
    // restored courtyard comes back as after its Init, entered and playable.
    {"RoomStateOfOlderData", nullptr, "entered the restored courtyard", VORN_SAVE_AND_QUIT(60),
     "n = 1\nm = 2\nfunction OnSerialize(a) n = a:Serialize(n) m = a:Serialize(m) end\n"
     "function OnEntry()\nif cstore.saved then LogError('entered the restored courtyard') end\nend\n", "Gate.lua",
     nullptr, nullptr, "", true, "n = 1\nfunction OnSerialize(a) n = a:Serialize(n) end\n"},
    // The player found two things on the old data; an update that saves one value
    // more was closed as soon as the courtyard showed, its own hooks changing its
    // values but no click or key taken: the old data finds both again.
    {"OldDataAfterAnUpdateClosedWithoutPlay", nullptr, "courtyard holds coin bottle", VORN_SAVE_AND_QUIT(60),
     "found = ''\nfunction OnSerialize(a) found = a:Serialize(found) end\n"
     "function OnEntry() if not cstore.saved then found = 'coin bottle' end end\n"
     "function OnUpdate()\nif cstore.saved and not told then told = true LogError('courtyard holds ' .. found) end\nend\n",
     "Gate.lua", nullptr, nullptr, "", true, "found = ''\nfunction OnSerialize(a) found = a:Serialize(found) end\n"
     "function OnEntry() if not cstore.saved then found = 'coin bottle' end end\n",
     0, nullptr, "found = ''\nticks = 0\n"
     "function OnSerialize(a) found = a:Serialize(found) ticks = a:Serialize(ticks) end\n"
     "function OnEntry() ticks = ticks + 1 end\nfunction OnUpdate() ticks = ticks + 1 end\n"},
    // An update whose courtyard stops part-way through reading the old data's
    // values, and would stop again reading back what it was: it comes back as
    // after its Init, no script of its run in its state before the player.
    {"RoomReadStoppedPartWay", nullptr, "courtyard as after its Init: x 0", VORN_SAVE_AND_QUIT(60),
     "label = 'x'\ncalls = 0\nfunction OnSerialize(a) calls = calls + 1 label = a:Serialize(label)\n"
     "if a:IsLoading() then error('stopped') end end\n"
     "function OnUpdate()\nif cstore.saved and not told then told = true "
     "LogError('courtyard as after its Init: ' .. label .. ' ' .. calls) end\nend\n",
     "Gate.lua", nullptr, nullptr, "", true, "found = ''\nfunction OnSerialize(a) found = a:Serialize(found) end\n"
     "function OnEntry() if not cstore.saved then found = 'coin bottle' end end\n"},
    // A room hook whose every call would run for many seconds, in engine calls
    // and in compares of long strings (one instruction each): each frame stops
    // at its bound, and after three frames the hook is called no more.
    {"HookPastTheFrameEachFrame", nullptr, "called no more", VORN_DRAW_ON(30, ""),
     "local a, b = string.rep('x', 4e6), string.rep('x', 4e6) .. 'y'\nfunction OnUpdate()\n"
     "while true do resm:IsDirExists('gamedata:') local c = a < b end\nend\n", "Gate.lua"},
};

// The three routes by which data made memory outside the one account, each at
// a lowered total: what passes it is refused with a line naming the file, and
// the game plays on to its end.
const HostileChapter kMemoryChapters[] = {
    // Script states, each far under its own budget: the chapter's and the
    // courtyard's together pass the total. The courtyard's script fails to load
    // as a broken one does; the courtyard is entered and drawn all the same.
    {"ScriptStatesPastTheTotal", nullptr, "not enough memory: the game's memory for data (",
     "hold = string.rep('c', 1e6)\nfor i = 1, 3 do hold = hold .. hold end\n"
     VORN_DRAW_ON(60, "LogError('drew the courtyard on')"),
     "local hold = {string.rep('g', 2e6)}\nfor i = 2, 4 do hold[i] = hold[i - 1] .. hold[i - 1] end\n"
     "function OnEntry() end\n",
     "Gate.lua",
     nullptr, nullptr, "", true, nullptr, kScriptsTotalMiB, "drew the courtyard on"},
    // GUI files of 10,000 texts read again and again: each read under its own
    // limit, together past the total. The close that follows ends.
    {"GuiReadsPastTheTotal", VORN_ON_START("for i = 1, 20 do ui:LoadAndCreateDialogs('gui:Texts.gui') end"),
     "Texts.gui\": a widget of", nullptr, nullptr, "Texts.gui", "GUI/Texts.gui", ManyTexts, "", false, nullptr,
     kGuiTotalMiB},
    // A text file loaded under ever new group names, four times its bytes once widened:
    // a load past the total is refused while its file is read, split or widened.
    {"TextFilesPastTheTotal",
     VORN_ON_START("for i = 1, 8 do resm:AddStringDirToTask('gamedata:Texts', 'g' .. i) resm:LoadTasksAtOnce() end"),
     "bytes refused, the game's memory for data (", nullptr, nullptr, "two.txt", "Texts/two.txt", TwoMiB, "", false,
     nullptr, kTextsTotalMiB},
};

#undef VORN_SAVE_AND_QUIT

// Eight pictures or masks decoded by each engine call of the start frame, loaded
// and let go again and again: a load is charged as its files' few kilobytes, its
// decoding (by pixels, on the loader's workers while the frame waits) is not.
// The frame must stop at its bound, long before the processor time the script
// watches for (os.clock counts the workers' time too).
#define VORN_DECODE_FOR_TEN_SECONDS(add, group)                                                  \
    VORN_ON_START("local t = os.clock()\n"                                                      \
                  "repeat resm:" add "('gamedata:Big', '" group "') resm:LoadTasksAtOnce()\n"   \
                  "resm:DeleteResourceGroup('" group "') until os.clock() - t > 10\n"            \
                  "LogError('decoded for ten seconds of processor time in one frame')")
const HostileChapter kDecodeChapters[] = {
    {"MasksDecodedPastTheFrame", VORN_DECODE_FOR_TEN_SECONDS("AddMaskDirToTask", "m"),
     "the script ran past its budget of", nullptr, nullptr, "qe_script.lua", "Big/big*.mask", LargestMask},
    {"PicturesDecodedPastTheFrame", VORN_DECODE_FOR_TEN_SECONDS("AddSpriteDirToTask", "p"),
     "the script ran past its budget of", nullptr, nullptr, "qe_script.lua", "Big/big*.png", LargestPicture},
};
#undef VORN_DECODE_FOR_TEN_SECONDS
#undef VORN_ON_START
// The bundled story, ended as soon as its chapter starts.
const char* const kQuitAtOnce = "function OnStart()\nqe:ExitGame()\nend\n";

const HostileChapter kLinkChapters[] = {
    // The log: engine lines a script sets off, far more than the log takes a second.
    {"EngineLineFlood", nullptr, "vorn::aLogFile. ", VORN_DRAW_ON(30, ""),
     "function OnEntry()\nfor i = 1, 50000 do room.tasks:Erase('nope') end\nend\n",
     nullptr, nullptr, nullptr, "", false},
    // Links on disk that lead out of the game's data: refused whoever asks, and the
    // game goes on with the bundled files.
    {"LinkedEngineScript", nullptr, "(a link on disk leads out)", kQuitAtOnce, nullptr, nullptr, nullptr, nullptr, "qe_script",
     false},
    {"LinkedGuiFolder", nullptr, "(a link on disk leads out)", kQuitAtOnce, nullptr, nullptr, nullptr, nullptr, "gui", false},
    {"LinkInLanguageFolder", nullptr, "(a link on disk leads out)", kQuitAtOnce, nullptr, nullptr, nullptr, nullptr, "language",
     false},
    // An install whose data folder is a link reads it all the same.
    {"LinkedDataFolder", "function OnStartEngine()\nqe:ExitEngine()\nLogError('read through the link')\nend\n",
     "read through the link", nullptr, nullptr, "qe_script.lua", nullptr, nullptr, "root"},
};

#undef VORN_DRAW_ON
#undef VORN_KEEP_ROOM
#undef VORN_STORY

using test::ReadAll;
using test::WriteAll;

std::vector<std::string> LogLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

class HostileChapterTest : public testing::TestWithParam<HostileChapter>
{
protected:
    HostileChapterTest()
    {
        WriteAll(home / "Game.ini", "[Game]\nSplashScrEnabled=0\n");
        outside = user.Path() / "outside";
        WriteAll(outside / "x.lua", "LogError('ESCAPED')\n");
        WriteAll(outside / "x.txt", "ESCAPED=ESCAPED\n");
        WriteAll(SavePath(), kSave);
    }
    ~HostileChapterTest() override { fs::remove_all(home); }

    fs::path UserFolder() const { return run.UserFolder(); }
    fs::path SavePath() const { return run.Save("Ann"); }

    // Runs the program to its end; its exit code (137 when the bound on its time ran out).
    int Run()
    {
        // A frozen game is killed at the wall bound, far past what a loaded
        // machine stretches an honest run to; the rows bound processor time.
        run.Start("VORN_MEMORY_TOTAL_MIB=" + std::to_string(GetParam().totalMiB) +
                      (GetParam().sound ? " SDL_AUDIODRIVER=dummy" : ""),
                  600, true);
        const int code = run.WaitForEnd();
        peakBytes = run.PeakBytes();
        processorSeconds = run.ProcessorSeconds();
        return code;
    }

    // Each link of the row: the engine script and the GUI folder linked out of the
    // loose data, a link inside the language folder, or the loose data folder itself linked.
    void MakeLinks(const std::string& links)
    {
        if (links.find("qe_script") != std::string::npos)
        {
            fs::create_directories(home / "GameData");
            fs::create_symlink(outside / "x.lua", home / "GameData" / "qe_script.lua");
        }
        if (links.find("gui") != std::string::npos)
        {
            for (const char* file : {"game.gui", "panel.gui", "loading.gui", "title.gui", "menu/menu.strings"})
                WriteAll(outside / "gui" / file, "ESCAPED\n");
            fs::create_directories(home / "GameData");
            fs::create_directory_symlink(outside / "gui", home / "GameData" / "gui");
        }
        if (links.find("language") != std::string::npos)
        {
            WriteAll(home / "Game.ini", "[Game]\nSplashScrEnabled=0\nFastStart=1\nLanguage=EN\n");
            fs::create_directories(home / "EN");
            fs::create_symlink(outside / "x.lua", home / "EN" / "qe_script.lua");
        }
        if (links.find("root") != std::string::npos)
        {
            fs::rename(home / "GameData", outside / "GameData");
            fs::create_directory_symlink(outside / "GameData", home / "GameData");
        }
    }

    static constexpr const char* kSave = "the player's earlier save: any change to these bytes is damage";
    uint64_t peakBytes = 0; // the program's most resident memory
    double processorSeconds = 0.0; // the program's processor time, all threads
    fs::path program;
    const fs::path home = test::MakeProgramHome(std::string("Hostile.") + GetParam().name, true, program);
    fs::path outside;
    TempDir user;
    test::ProgramRun run{program, user.Path()};
};

std::string Substitute(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

TEST_P(HostileChapterTest, EndsInOneLineAndHarmsNothing)
{
    const HostileChapter& chapter = GetParam();
    if (chapter.script != nullptr)
        WriteAll(home / "GameData" / "qe_script.lua", Substitute(chapter.script, "$OUT", outside.string()));
    else
        WriteAll(home / "Game.ini", "[Game]\nSplashScrEnabled=0\nFastStart=1\n");
    const fs::path story = home / "GameData" / "_Chapters" / "Arrival";
    if (chapter.chapterScript != nullptr)
        WriteAll(story / "_chapter.lua", chapter.chapterScript);
    if (chapter.gateBefore != nullptr)
    {
        WriteAll(story / "Gate.lua", chapter.gateBefore);
        const int before = Run();
        ASSERT_TRUE(before == 0 || before == 1) << "exit code " << before;
        fs::remove(UserFolder() / "vorn.log");
    }
    if (chapter.gateUpdate != nullptr)
    {
        WriteAll(story / "Gate.lua", chapter.gateUpdate);
        const int update = Run();
        ASSERT_TRUE(update == 0 || update == 1) << "exit code " << update;
        fs::remove(UserFolder() / "vorn.log");
    }
    if (chapter.gateScript != nullptr)
        WriteAll(story / "Gate.lua", chapter.gateScript);
    MakeLinks(chapter.links);
    if (chapter.dataFile != nullptr)
    {
        // A '*' in the name stands for eight files of the same bytes.
        const std::string name = chapter.dataFile;
        const size_t star = name.find('*');
        const std::string bytes = chapter.makeData();
        for (int i = 0; i < (star == std::string::npos ? 1 : 8); ++i)
            WriteAll(home / "GameData" /
                         (star == std::string::npos ? name : Substitute(name, "*", std::to_string(i))),
                     bytes);
    }
    if (chapter.sideFile != nullptr)
        WriteAll(home / "GameData" / chapter.sideFile, chapter.sideText);
    const int code = Run();
    // Without the bounds these rows took a minute; the program's processor
    // time, which a loaded machine does not stretch as it does wall time.
    EXPECT_GT(processorSeconds, 0.0) << "no processor time read";
    EXPECT_LT(processorSeconds, 30.0);
    EXPECT_TRUE(code == 0 || code == 1) << "exit code " << code << " (99: sanitizer, 137: frozen)";

    const std::string log = ReadAll(UserFolder() / "vorn.log");
    EXPECT_NE(log.find("vorn Engine stopped"), std::string::npos) << log.substr(0, 20000);
    EXPECT_EQ(log.find("ESCAPED"), std::string::npos);
    EXPECT_LT(log.size(), 512u * 1024u);
    int found = 0;
    int runStarts = 0;
    int runEnds = 0;
    for (std::string line : LogLines(log))
    {
        if (line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        if (line.find(chapter.logLine) != std::string::npos)
        {
            ++found;
            if (chapter.lineIn != nullptr)
            {
                EXPECT_NE(line.find(chapter.lineIn + std::string(chapter.dataFile != nullptr ? "\"" : "\"]:")),
                          std::string::npos)
                    << "names no script line or file: " << line;
            }
        }
        // A stamp is 13 bytes: what follows is the line's own text.
        runStarts += line.size() >= 13 && line.compare(13, std::string::npos, "<LOG/=") == 0;
        runEnds += line.size() >= 13 && line.compare(13, std::string::npos, "=/LOG>") == 0;
    }
    if (chapter.once)
    {
        EXPECT_EQ(found, 1) << chapter.logLine << "\n" << log.substr(0, 20000);
    }
    else
    {
        EXPECT_GE(found, 1) << chapter.logLine << "\n" << log.substr(0, 20000);
    }
    if (chapter.alsoLine != nullptr)
    {
        EXPECT_NE(log.find(chapter.alsoLine), std::string::npos) << chapter.alsoLine << "\n" << log.substr(0, 20000);
    }
    EXPECT_EQ(runStarts, 1) << log.substr(0, 600);
    EXPECT_EQ(runEnds, 1) << log.substr(log.size() > 600 ? log.size() - 600 : 0);
    EXPECT_EQ(ReadAll(SavePath()), kSave);
    // The memory data may take, and the program's own beside it (more under the sanitizers).
    EXPECT_LT(peakBytes, (uint64_t{1} << 30) + (uint64_t{1} << 30)) << "bytes at most";
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileChapterTest, testing::ValuesIn(kChapters),
                         [](const testing::TestParamInfo<HostileChapter>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Story, HostileChapterTest, testing::ValuesIn(kStoryChapters),
                         [](const testing::TestParamInfo<HostileChapter>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Memory, HostileChapterTest, testing::ValuesIn(kMemoryChapters),
                         [](const testing::TestParamInfo<HostileChapter>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Decode, HostileChapterTest, testing::ValuesIn(kDecodeChapters),
                         [](const testing::TestParamInfo<HostileChapter>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Links, HostileChapterTest, testing::ValuesIn(kLinkChapters),
                         [](const testing::TestParamInfo<HostileChapter>& info) { return info.param.name; });

} // namespace vorn::test::hostile
