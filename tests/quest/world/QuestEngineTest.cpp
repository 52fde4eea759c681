// The quest engine on the test quest: its state stack, the start results, the
// refusals, the order of the script calls and the requests a chapter makes
// while its own code runs.
#include "quest/world/CQuestEngine.h"

#include "tests/quest/world/QuestEngineFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using Rows = std::vector<std::string>;
using States = std::vector<int32_t>;

} // namespace

TEST_F(QuestEngineTest, NewGameStartsTheListsFirstChapter)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(TakeQuestTrace(), Rows({"qe.OnStartEngine"}));
    ASSERT_TRUE(engine->PlayGame("test.list", QuestChapter::ClassTypeName(), true));
    EXPECT_EQ(TakeQuestTrace(), Rows({"first.OnStart", "qe.OnStartChapter"}));
    EXPECT_EQ(engine->GetStates(), States({QES_Started, QES_Playing}));
    EXPECT_EQ(engine->GetStartGameResult(), START_NewGame);
    EXPECT_EQ(engine->GetChaptersCount(), 2);
    EXPECT_EQ(engine->GetChapterListName(), L"test");
    EXPECT_EQ(ChapterName(), "first");
}

} // namespace qe::test
