// A save finds its chapter in a long story list by the name its section
// carries: the work of that search is a pass over the list's lines, never a
// section name built and looked up for each line.
#include "tests/quest/world/SavedGameFixture.h"
#include "tests/support/ThreadTime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace qe::test
{

class SavedGameStoryListTest : public SavedGameTest
{
protected:
    // The profile's save played by a new engine over the list: the processor
    // time of the call that reads it (the list and the save), and the result.
    double TimedRestore(int32_t& result)
    {
        MakeEngine();
        if (!Start())
            return -1.0;
        TakeQuestTrace();
        const double from = vorn::test::ThreadSeconds();
        engine->PlayGame("test.list", QuestChapter::ClassTypeName(), false);
        const double spent = vorn::test::ThreadSeconds() - from;
        StepUntil([this] { return engine->GetTopState() != QES_RestoringRooms; });
        result = engine->GetStartGameResult();
        return spent;
    }
};

// A million lines name another chapter; the save's chapter stands at the saved
// line in one list and after them all in the other. Both go on in it, and the
// search past a million lines costs little beside reading them.
TEST_F(SavedGameStoryListTest, AChapterFoundPastAMillionLinesCostsAPassOverThem)
{
    Write("_Chapters/test.list", "first\r\n\r\nsecond\r\n");
    MakeEngine();
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(engine->NextChapter());
    ASSERT_EQ(Chapter().GetName(), "second");
    ASSERT_EQ(ChapterLua("score = 5"), "");
    ASSERT_TRUE(engine->SaveGameToProfile());

    std::string others;
    for (int i = 0; i < 1000000; ++i)
        others += "first\r\n";
    struct Case
    {
        const char* name;
        std::string list;
        int32_t index;
    };
    const Case cases[] = {
        {"at the saved line", "first\r\n\r\nsecond\r\n" + others, 1},
        {"past a million lines", others + "\r\nsecond\r\n", 1000000},
    };
    double seconds[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(cases[i].name);
        Write("_Chapters/test.list", cases[i].list);
        int32_t result = -1;
        seconds[i] = TimedRestore(result);
        ASSERT_EQ(result, START_RoomsRestoring);
        EXPECT_EQ(Chapter().GetName(), "second");
        EXPECT_EQ(engine->GetCurrentChapterNum(), cases[i].index);
        EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "5");
    }
    std::printf("[ measure  ] read at the saved line %.3f s, past a million lines %.3f s\n", seconds[0], seconds[1]);
    // A section name made and looked up a line took three times the list's
    // own read more; a pass comparing names is a small part of it, under the
    // sanitizers and on a loaded machine too (at most 1.6 times seen).
    EXPECT_LT(seconds[1], 2.5 * seconds[0]) << seconds[0] << " s at the saved line, " << seconds[1] << " s past";
}

} // namespace qe::test
