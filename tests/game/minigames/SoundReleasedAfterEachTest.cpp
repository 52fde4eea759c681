#include "engine/media/sound/aSound.h"

#include <gtest/gtest.h>

namespace game::test
{
namespace
{

// The sound engine starts with the first sound a test makes and, on the default
// output, keeps a mixing thread until it is released. Left to the next test, a
// visible test's child process inherits the engine but not its thread, and waits
// for that thread forever when it releases the engine. Each test starts without.
class SoundReleasedAfterEachTest : public testing::EmptyTestEventListener
{
    void OnTestEnd(const testing::TestInfo&) override { vorn::aSound::GetEngine().Release(); }
};

const bool g_soundReleasedAfterEachTest = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new SoundReleasedAfterEachTest);
    return true;
}();

} // namespace
} // namespace game::test
