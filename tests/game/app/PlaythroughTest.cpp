// The bundled chapter played through by its player's input, in process on the
// game's own loop: first start, the title, a profile typed by keys, the story,
// the rooms, the close-up, the cut-scene with its subtitle; the window closed
// half way (the game saved), a new loop on the same folders continuing from
// the title to the same game; the title's Exit. One table of steps on the
// recording device, then on OpenGL with its screenshots checked.
#include "tests/game/app/Playthrough.h"

#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vorn::test
{

using PlaythroughTest = PlaythroughHeadless;

TEST_F(PlaythroughTest, TheChapterPlaysThroughAWindowClosedAndContinuedHeadless)
{
    Playthrough run(Device());
    EXPECT_EQ(run.Run(arrival::Steps()), "");
    // Every room, dialog and resource on the way loads without a complaint.
    EXPECT_EQ(play::FaultLines(log.Lines(), arrival::kKnownLogLines), std::vector<std::string>());
}

// The data changed between a save and the next start: a loose "GameData/"
// beside the program whose chapter no longer has the room the game was saved
// in. The player is told, starts anew, and the old save is kept aside.
class PlaythroughDataChangeTest : public PlaythroughHeadless
{
protected:
    PlayDevice ChangingDevice()
    {
        PlayDevice device = Device();
        const std::function<CGameLoop*()> start = device.start;
        device.start = [this, start]() -> CGameLoop*
        {
            // The loose folder stands where the program's "GameData/" would.
            if (changed)
                aFileSystem::aFSCore::GetInstance()->SetAssign(
                    L"gamedata", aFileSystem::aPath((dir.Path() / "GameData").wstring()));
            return start();
        };
        return device;
    }

    static std::string FileText(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool changed = false;
};

TEST_F(PlaythroughDataChangeTest, ASaveWhoseRoomIsGoneIsToldAndANewGameKeepsItAside)
{
    using namespace play;
    using namespace arrival;
    std::vector<PlayStep> steps = arrival::Steps();
    // Up to the first room of a new game.
    const auto first = std::find_if(steps.begin(), steps.end(),
                                    [](const PlayStep& step) { return step.name == "the first room"; });
    ASSERT_NE(first, steps.end());
    steps.erase(first + 1, steps.end());
    auto saved = std::make_shared<std::string>();
    auto savePath = std::make_shared<std::filesystem::path>();
    const std::vector<PlayStep> change = {
        {"out to the field", Always(),
         [](Playthrough& run)
         { return run.Chapter()->JumpRoom("Field") ? std::string() : std::string("no way to the field"); }},
        {"the window closed in the field, the field gone from the data", InRoom("Field"),
         Then({CloseWindow(), ExpectExitCode(0),
               [this, saved, savePath](Playthrough& run)
               {
                   *savePath = aFileSystem::GetRealName(run.Engine()->GetSaveFilePath());
                   *saved = FileText(*savePath);
                   if (saved->empty())
                       return std::string("no save");
                   uint8_t* bytes = nullptr;
                   uint32_t size = 0;
                   if (!aFileSystem::LoadFile(aFileSystem::aPath(L"gamedata:_Chapters/Arrival/_rooms.list"),
                                              bytes, size))
                       return std::string("no room list");
                   const std::string list(reinterpret_cast<const char*>(bytes), size);
                   delete[] bytes;
                   std::string kept;
                   size_t at = 0;
                   while (at < list.size())
                   {
                       size_t end = list.find('\n', at);
                       end = end == std::string::npos ? list.size() : end + 1;
                       const std::string line = list.substr(at, end - at);
                       if (line.rfind("Field", 0) != 0)
                           kept += line;
                       at = end;
                   }
                   if (kept == list)
                       return std::string("the field is not in the list");
                   dir.Write("GameData/_Chapters/Arrival/_rooms.list", kept);
                   changed = true;
                   return std::string();
               },
               Restart()})},
        {"the second start's title", All({Shown("Title"), Hidden("Loading")}), Nothing(), 30},
        {"Play tells that the save no longer fits", Always(), ClickAt(arrival::kPlayX, arrival::kPlayY)},
        {"the question", Shown("Question"),
         Check(
             [saved, savePath](Playthrough& run)
             {
                 const GUI::Widget* const caption =
                     run.Dialog("Question")->GetWindow()->FindChild("Caption", true);
                 const std::string text = caption != nullptr ? WStringToString(caption->GetText()) : "";
                 if (text.find("no longer fits") == std::string::npos)
                     return "the question reads \"" + text + "\"";
                 if (run.Engine()->GetStartGameResult() != qe::START_IncompatibleSave)
                     return std::string("not an incompatible save");
                 if (FileText(*savePath) != *saved)
                     return std::string("the save changed before the player chose");
                 return std::string();
             }),
         30},
        {"a new game chosen", Always(), ClickWidget("Question", {"Yes"})},
        {"the new game's story over the first room",
         All({Shown("IntroText"), [](Playthrough& run) { return run.RoomName() == "Gate"; }}),
         Check(
             [saved, savePath](Playthrough& run)
             {
                 if (run.Engine()->GetStartGameResult() != qe::START_NewGame)
                     return std::string("not a new game");
                 std::filesystem::path kept = *savePath;
                 kept += ".bad";
                 return FileText(kept) == *saved ? std::string()
                                                 : std::string("the old save is not kept aside");
             }),
         30},
        {"the new game saved beside the kept one", Always(),
         Then({CloseWindow(), Check(
                                  [saved, savePath](Playthrough&)
                                  {
                                      std::filesystem::path kept = *savePath;
                                      kept += ".bad";
                                      if (FileText(kept) != *saved)
                                          return std::string("the kept save changed");
                                      const std::string now = FileText(*savePath);
                                      return !now.empty() && now != *saved ? std::string()
                                                                           : std::string("no new save");
                                  })})},
    };
    steps.insert(steps.end(), change.begin(), change.end());
    Playthrough run(ChangingDevice());
    EXPECT_EQ(run.Run(steps), "");
}

TEST(PlaythroughGl, TheChapterPlaysThroughWithItsScreenshotsOnOpenGl)
{
    TempDir user;
    setenv("XDG_DATA_HOME", user.Path().c_str(), 1);
    ExpectInOffscreenChild("played through",
                           []
                           {
                               PlaythroughGl gl;
                               std::string failure = gl.Open();
                               if (!failure.empty())
                                   return failure;
                               Playthrough run(gl.Device());
                               failure = run.Run(arrival::Steps());
                               run.Stop();
                               return failure;
                           });
    unsetenv("XDG_DATA_HOME");
}

} // namespace vorn::test
