// The bundled chapter played through by its player's input, in process on the
// game's own loop: first start, the title, a profile typed by keys, the story,
// the rooms, the close-up, the cut-scene with its subtitle; the window closed
// half way (the game saved), a new loop on the same folders continuing from
// the title to the same game; the title's Exit. One table of steps on the
// recording device, then on OpenGL with its screenshots checked.
#include "tests/game/app/Playthrough.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
