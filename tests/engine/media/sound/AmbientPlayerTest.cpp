#include "engine/media/sound/AmbientPlayer.h"

#include "engine/core/aRandom.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "tests/engine/media/sound/SoundFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/MemoryTotal.h"

#include <filesystem>
#include <functional>

namespace vorn
{
namespace
{

using ambient_detail::AmbientSource;
using ambient_detail::RandomValue;
using test::kOutputRate;

// "ambients:" with a half-second sound "Sounds/chirp.wav"; frames of 50 ms.
class AmbientPlayerTest : public test::SoundFixture
{
protected:
    AmbientPlayerTest()
    {
        Write("ambients/Sounds/chirp.wav", Constant(kOutputRate / 2));
        files.core.SetAssign(L"ambients", aFileSystem::aPath((files.dir.Path() / "ambients").wstring()));
    }

    void Describe(const std::string& name, const std::string& text) const
    {
        files.dir.Write("ambients/" + name + ".ambient", text);
    }
    AmbientSource& Source(const size_t index = 0)
    {
        auto it = ambient.GetCurrent()->GetSources().begin();
        std::advance(it, index);
        return *it;
    }
    // Advances sound and schedule by one frame; the time afterwards.
    float Frame()
    {
        PullMs(50);
        ambient.Update(0.05f);
        m_time += 0.05f;
        return m_time;
    }
    // Frames until the source's sound plays (or stops playing); the time then.
    float Until(const bool playing, const float limit = 60.0f)
    {
        while (m_time < limit)
        {
            Frame();
            if (Source().IsPlaying() == playing)
                return m_time;
        }
        return -1.0f;
    }

    AmbientPlayer ambient;
    float m_time = 0.0f;
};

TEST(RandomValueTest, ReadsRangesAtCommasAndBlanks)
{
    struct Case
    {
        const char* text;
        std::vector<std::pair<float, float>> ranges;
    };
    const Case cases[] = {
        {"0.5/1, 2", {{0.5f, 1.0f}, {2.0f, 2.0f}}},
        {"  3/4 ,,  5 ", {{3.0f, 4.0f}, {5.0f, 5.0f}}},
        {"loud", {{0.0f, 0.0f}}},
        {"-1/1", {{-1.0f, 1.0f}}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        RandomValue value;
        value.defaultValue = 7.0f;
        value.Parse(c.text);
        EXPECT_EQ(value.ranges, c.ranges) << c.text;
    }
    RandomValue none;
    none.defaultValue = 7.0f;
    EXPECT_EQ(none.Draw(), 7.0f);
}

TEST(RandomValueTest, PicksARangeThenAValueInsideIt)
{
    RandomValue value;
    value.Parse("0.2/0.4, 0.8");
    SeedRandom(99);
    std::vector<float> expected;
    for (int i = 0; i < 200; ++i)
    {
        const int32_t range = Random() % 2;
        expected.push_back(range == 1 ? 0.8f : RandomFloat(0.2f, 0.4f));
    }
    SeedRandom(99);
    int high = 0;
    for (int i = 0; i < 200; ++i)
    {
        const float drawn = value.Draw();
        EXPECT_EQ(drawn, expected[static_cast<size_t>(i)]);
        EXPECT_TRUE(drawn == 0.8f || (drawn >= 0.2f && drawn <= 0.4f)) << drawn;
        high += drawn == 0.8f ? 1 : 0;
    }
    EXPECT_GT(high, 70);
    EXPECT_LT(high, 130);
}

TEST_F(AmbientPlayerTest, ASourceWaitsItsDelayThenItsPauseAfterEachPlay)
{
    Describe("forest", "[chirp]\ndelay=2/4\npause=10/20\n");
    SeedRandom(42);
    Random();
    const float delay = RandomFloat(2.0f, 4.0f);
    Random();
    const float pause = RandomFloat(10.0f, 20.0f);

    SeedRandom(42);
    ASSERT_TRUE(ambient.Play("forest"));
    EXPECT_EQ(ambient.GetName(), "forest");
    const float first = Until(true);
    EXPECT_GE(first, delay - 1e-3f);
    EXPECT_LE(first, delay + 0.05f + 1e-3f);
    const float ended = Until(false);
    EXPECT_NEAR(ended - first, 0.5f, 0.051f);
    const float second = Until(true);
    EXPECT_GE(second - ended, pause - 0.06f);
    EXPECT_LE(second - ended, pause + 0.06f);
}

TEST_F(AmbientPlayerTest, ALimitedLoopPlaysItsTimesWithFades)
{
    Describe("brook", "[chirp]\nloop=3\nvolume=0.8\npause=100\n");
    ASSERT_TRUE(ambient.Play("brook"));
    Frame(); // starts at full volume
    AmbientSource& source = Source();
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(source.GetLimit(), 1.5f, 1e-6);
    EXPECT_NEAR(source.GetVolume(), 0.8f, 1e-6);
    Frame(); // the fade-in starts after the first update
    EXPECT_NEAR(source.GetVolume(), 0.4f, 1e-5);
    Frame();
    EXPECT_NEAR(source.GetVolume(), 0.8f, 1e-5);
    while (m_time < 1.45f + 0.05f - 1e-3f)
        Frame();
    EXPECT_NEAR(source.GetVolume(), 0.4f, 1e-3); // fading out
    EXPECT_TRUE(source.IsPlaying());
    // Three lengths played (give or take the frame that float sums land in).
    const float stopped = Until(false, 2.0f);
    EXPECT_NEAR(stopped, 1.55f, 0.051f);
    EXPECT_FALSE(source.IsSounding());
    EXPECT_NEAR(source.GetLimit(), 100.0f, 1e-6);
}

TEST_F(AmbientPlayerTest, AnEndlessLoopPlaysUntilTheAmbientStops)
{
    Describe("wind", "[chirp]\nloop=-1\npause=1\n");
    ASSERT_TRUE(ambient.Play("wind"));
    while (m_time < 5.0f)
        Frame();
    EXPECT_TRUE(Source().IsPlaying());
    EXPECT_TRUE(Source().IsSounding());
    ambient.Stop();
    EXPECT_FALSE(Source().IsPlaying());
    EXPECT_FALSE(ambient.IsPlaying());
    EXPECT_EQ(ambient.GetName(), "");
}

// A typo in a file must not become an endless sound: only -1, 0 and counts
// from 1 play; any other loop ends its sound phase in the update that began it.
TEST_F(AmbientPlayerTest, ALoopBelowMinusOnePlaysNothingAndWaitsItsPause)
{
    for (const char* const loop : {"-2", "-7", "-2147483648"})
    {
        SCOPED_TRACE(loop);
        // A name of its own, so that the file is read again.
        const std::string name = std::string("marsh") + loop;
        Describe(name, std::string("[chirp]\nloop=") + loop + "\npause=7\n");
        ASSERT_TRUE(ambient.Play(name));
        m_time = 0.0f;
        Frame();
        EXPECT_FALSE(Source().IsSounding());
        EXPECT_FALSE(Source().IsPlaying());
        EXPECT_NEAR(Source().GetLimit(), 7.0f, 1e-6);
        EXPECT_EQ(Until(true, 10.0f), -1.0f);
    }
}

TEST_F(AmbientPlayerTest, PlayingTheSameNameMissingNamesAndDroppedSections)
{
    Describe("forest", "[chirp]\nloop=-1\n[nosuchsound]\nvolume=1\n");
    ASSERT_TRUE(ambient.Play("forest"));
    ASSERT_EQ(ambient.GetCurrent()->GetSources().size(), 1u);
    Frame();
    EXPECT_TRUE(Source().IsPlaying());
    // The same name changes nothing.
    ASSERT_TRUE(ambient.Play("forest"));
    EXPECT_TRUE(Source().IsPlaying());
    // A stopped ambient restarts its sources.
    ambient.Stop();
    ASSERT_TRUE(ambient.Play("forest"));
    EXPECT_FALSE(Source().IsPlaying());
    Frame();
    EXPECT_TRUE(Source().IsPlaying());
    EXPECT_EQ(Source().GetGroup(), "forest");
    EXPECT_NE(aSound::GetMainGroupInterface("~Ambients~", false), nullptr);

    // A missing ambient stops the one before.
    ambient_detail::AmbientSystem* const forest = ambient.GetCurrent();
    EXPECT_FALSE(ambient.Play("nowhere"));
    EXPECT_FALSE(ambient.IsPlaying());
    EXPECT_EQ(forest->GetState(), ambient_detail::AmbientSystem::Stopped);
    EXPECT_FALSE(forest->GetSources().front().IsPlaying());
}

TEST_F(AmbientPlayerTest, ASaveRestartsTheAmbientOrStopsIt)
{
    Describe("forest", "[chirp]\nloop=-1\n");
    ASSERT_TRUE(ambient.Play("forest"));
    aSerialize::aSerializeUnit unit(aSerialize::aSerializeUnit::ModeWrite);
    ambient.Serialize(unit);
    unit.Finish();
    unit.Rewind();
    AmbientPlayer restored;
    restored.Serialize(unit);
    unit.Finish();
    EXPECT_TRUE(restored.IsPlaying());
    EXPECT_EQ(restored.GetName(), "forest");

    aSerialize::aSerializeUnit silent(aSerialize::aSerializeUnit::ModeWrite);
    AmbientPlayer().Serialize(silent);
    silent.Finish();
    silent.Rewind();
    restored.Serialize(silent);
    silent.Finish();
    EXPECT_FALSE(restored.IsPlaying());
}

// An ambient the save names that an update took away: none plays, and each
// later save still names it, so that data bringing it back plays it again. An
// ambient the game plays or stops since is what the next save holds.
TEST_F(AmbientPlayerTest, ASavedAmbientGoneFromTheDataIsKeptForTheNextSave)
{
    Describe("forest", "[chirp]\nloop=-1\n");
    Describe("river", "[chirp]\nloop=-1\n");
    ASSERT_TRUE(ambient.Play("forest"));
    std::filesystem::remove(files.dir.Path() / "ambients/forest.ambient");
    AmbientPlayer gone;
    test::Resave(ambient, gone);
    EXPECT_FALSE(gone.IsPlaying());
    AmbientPlayer stillGone;
    test::Resave(gone, stillGone);
    EXPECT_FALSE(stillGone.IsPlaying());

    Describe("forest", "[chirp]\nloop=-1\n");
    AmbientPlayer back;
    test::Resave(stillGone, back);
    EXPECT_TRUE(back.IsPlaying());
    EXPECT_EQ(back.GetName(), "forest");

    struct Case
    {
        const char* what;
        std::function<void(AmbientPlayer&)> play;
        const char* saved;
    } const cases[] = {
        {"another played", [](AmbientPlayer& p) { EXPECT_TRUE(p.Play("river")); }, "river"},
        {"stopped", [](AmbientPlayer& p) { p.Stop(); }, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AmbientPlayer restored;
        test::Resave(stillGone, restored);
        c.play(restored);
        AmbientPlayer next;
        test::Resave(restored, next);
        EXPECT_EQ(next.GetName(), c.saved);
    }
}

TEST_F(AmbientPlayerTest, TheAmbientVolumeIsTheAmbientGroups)
{
    aSound::GetEngine().Init();
    SetAmbientsVolume(0.3f);
    aSound::aFmodMainChannelsGroup* const group = aSound::GetMainGroupInterface("~Ambients~", false);
    ASSERT_NE(group, nullptr);
    EXPECT_NEAR(group->GetVolume(), 0.3f, 1e-6);
}

// Each section of a description makes a sound source many times its bytes:
// all are held against the memory account before any is made, and a
// description past it is refused, naming it, as a missing one is.
TEST_F(AmbientPlayerTest, SourcesPastTheMemoryTotalAreRefusedNamingTheDescription)
{
    constexpr uint64_t kSections = 2000;
    std::string text;
    for (uint64_t i = 0; i < kSections; ++i)
        text += "[chirp]\n";
    Describe("crowd", text);
    // What reading the description holds at most.
    uint64_t reading = 0;
    {
        const test::MemoryTotal total(uint64_t{1} << 30);
        aFileSystem::aOptionsFile ini;
        ASSERT_TRUE(ini.Load(AmbientPlayer::GetDescriptionPath("crowd")));
        reading = total.PeakGrowth();
    }
    const uint64_t sources = kSections * ambient_detail::AmbientSystem::kSourceBytes;
    {
        const test::MemoryTotal total(reading + sources / 2);
        EXPECT_FALSE(ambient.Play("crowd"));
        bool told = false;
        for (const std::wstring& line : log.Lines())
            told = told || (line.find(L"crowd.ambient") != std::wstring::npos &&
                            line.find(L"refused") != std::wstring::npos);
        EXPECT_TRUE(told);
    }
    {
        const test::MemoryTotal total(reading + sources + (uint64_t{8} << 20));
        ASSERT_TRUE(ambient.Play("crowd"));
        EXPECT_EQ(ambient.GetCurrent()->GetSources().size(), kSections);
    }
}

} // namespace
} // namespace vorn
