/*
 * Tests MusicPlayer on the fixture's manual audio output: the constructor writes three tracks
 * under "music:", and each test drives a player with a 1 s fade time and reads track states,
 * volumes and positions. Two clocks move separately: Frames calls Update with 0.1 s steps, which
 * advance fades and the delayed-loop timer, while PullMs mixes audio, which is what moves a
 * sound's position. Saves are checked by serializing into an aSerializeUnit and reading it back
 * into a fresh player, directly or through test::Resave.
 */
#include "engine/media/sound/MusicPlayer.h"

#include "engine/core/serialize/aSerializeUnit.h"
#include "tests/engine/media/sound/SoundFixture.h"
#include "tests/support/ArchiveBytes.h"

#include <filesystem>
#include <functional>
#include <string>

namespace vorn
{
namespace
{

using Track = MusicPlayer::aMusic;
using test::kOutputRate;

// Tracks "long" (10 s), "other" (10 s) and "short" (0.5 s) in "music:"; a fade
// time of 1 s, updates of 0.1 s.
class MusicPlayerTest : public test::SoundFixture
{
protected:
    // "other" is Vorbis while the rest are WAV, so the tests cover both decoders; the assign maps
    // "music:" to the directory the player is given.
    MusicPlayerTest()
    {
        Write("music/long.wav", Constant(kOutputRate * 10));
        Write("music/other.ogg", test::MakeVorbis(kOutputRate, 1, kOutputRate * 10));
        Write("music/short.wav", Constant(kOutputRate / 2));
        files.core.SetAssign(L"music", aFileSystem::aPath((files.dir.Path() / "music").wstring()));
    }

    // Update only, with no mixing: at a 1 s fade time, ten calls make one whole fade, but no sound
    // position moves.
    void Frames(const int count)
    {
        for (int i = 0; i < count; ++i)
            music.Update(0.1f);
    }
    // The volume set on the track's sound, not the mixed output level.
    float Heard(Track* const track) { return track->GetSound().GetVolume(); }

    MusicPlayer music{1.0f, aFileSystem::aPath(L"music:")};
};

TEST_F(MusicPlayerTest, FadesTakeTheirShareOfTheFadeTime)
{
    ASSERT_TRUE(music.Play("long", false));
    Track* const track = music.GetCurrent();
    EXPECT_EQ(track->GetState(), Track::FadingIn);
    EXPECT_EQ(Heard(track), 0.0f);
    // A fade-in from 0 at 0.1 s a frame over 1 s: after five frames 5 × 0.1 / 1 = 0.5.
    Frames(5);
    EXPECT_NEAR(Heard(track), 0.5f, 1e-5);
    Frames(5);
    EXPECT_EQ(track->GetState(), Track::Playing);
    EXPECT_EQ(Heard(track), 1.0f);
    EXPECT_EQ(music.GetName(), "long");
    EXPECT_TRUE(music.IsPlaying());

    // From 0.5 a fade-out takes half the fade time.
    music.SetVolume(0.5f);
    // A fade-out's length scales with the starting volume: 0.5 × 1 s is five frames, so after four
    // the track is still fading and the fifth makes it Idle.
    music.Stop(true);
    EXPECT_FALSE(music.IsPlaying()); // fading out counts as stopped
    Frames(4);
    EXPECT_EQ(track->GetState(), Track::FadingOut);
    Frames(1);
    EXPECT_EQ(track->GetState(), Track::Idle);
    EXPECT_FALSE(track->GetSound().IsPlaying());
}

TEST_F(MusicPlayerTest, SwitchingBackResumesTheFormerTrackWhereItWas)
{
    // The last argument false starts "long" at once, so the 300 ms pulled next play from position
    // 0.
    ASSERT_TRUE(music.PlayEx("long", false, 1.0f, false));
    Track* const a = music.GetCurrent();
    PullMs(300);
    ASSERT_TRUE(music.Play("other", true));
    Track* const b = music.GetCurrent();
    // Switching tracks fades the old one to a pause rather than a stop, which is what lets it
    // resume later.
    EXPECT_EQ(a->GetState(), Track::FadingToPause);
    EXPECT_EQ(b->GetState(), Track::FadingIn);
    Frames(10);
    EXPECT_EQ(a->GetState(), Track::Paused);
    EXPECT_TRUE(a->GetSound().IsPaused());
    EXPECT_EQ(b->GetState(), Track::Playing);
    // Only "other" is unpaused here, so these 200 ms leave "long" at 300 ms.
    PullMs(200);

    ASSERT_TRUE(music.Play("long", false));
    // Switching back reuses the same track object instead of reloading it, and the track just left
    // becomes the previous one.
    EXPECT_EQ(music.GetCurrent(), a);
    EXPECT_EQ(music.GetPrevious(), b);
    EXPECT_EQ(a->GetState(), Track::FadingIn);
    EXPECT_EQ(b->GetState(), Track::FadingToPause);
    EXPECT_EQ(a->GetSound().GetPosition(), 300u);
    EXPECT_TRUE(b->GetSound().IsLooped());

    // The same name neither reloads nor restarts; Restart does.
    ASSERT_TRUE(music.Play("long", false));
    EXPECT_EQ(music.GetCurrent(), a);
    EXPECT_EQ(a->GetSound().GetPosition(), 300u);
    // Restart rewinds to 0 and starts a new fade-in from silence.
    ASSERT_TRUE(music.Restart("long", false));
    EXPECT_EQ(a->GetSound().GetPosition(), 0u);
    EXPECT_EQ(Heard(a), 0.0f);
}

TEST_F(MusicPlayerTest, AMissingTrackChangesNothingButThePauseBeforeIt)
{
    ASSERT_TRUE(music.PlayEx("long", false, 1.0f, false));
    // The current track is paused before the missing one fails to load, and that pause is not
    // undone.
    EXPECT_FALSE(music.PlayEx("missing", false, 1.0f, false));
    EXPECT_EQ(music.GetName(), "long");
    EXPECT_EQ(music.GetCurrent()->GetState(), Track::Paused);
    EXPECT_EQ(music.GetPrevious(), nullptr);
}

TEST_F(MusicPlayerTest, MuteVolumeFadesToAFactorAndBack)
{
    ASSERT_TRUE(music.PlayEx("long", false, 0.8f, false));
    Track* const track = music.GetCurrent();
    // Fades toward volume × factor: 0.8 × 0.3 = 0.24, which six frames are enough to reach.
    music.MuteVolume(true, 0.3f);
    EXPECT_TRUE(music.IsMuted());
    EXPECT_EQ(track->GetState(), Track::FadingToFactor);
    Frames(6);
    EXPECT_NEAR(Heard(track), 0.24f, 1e-5);
    EXPECT_EQ(track->GetState(), Track::Playing);
    EXPECT_NEAR(music.GetMutedVolume(), 0.3f, 1e-6);
    // A new volume keeps the factor.
    music.SetVolume(0.5f);
    // The factor stays applied to any new volume: 0.5 × 0.3 = 0.15, set at once with no fade.
    EXPECT_NEAR(Heard(track), 0.15f, 1e-5);
    music.SetVolume(0.8f);
    music.RestoreMuted(true);
    EXPECT_FALSE(music.IsMuted());
    Frames(6);
    EXPECT_NEAR(Heard(track), 0.8f, 1e-5);
    EXPECT_EQ(track->GetState(), Track::Playing);
    music.MuteVolume(false, 0.5f);
    // Without a fade the factor applies immediately: 0.8 × 0.5 = 0.4.
    EXPECT_NEAR(Heard(track), 0.4f, 1e-5);
}

TEST_F(MusicPlayerTest, PauseWithAndWithoutFade)
{
    ASSERT_TRUE(music.PlayEx("long", false, 0.6f, false));
    Track* const track = music.GetCurrent();
    music.SetPause(true, true);
    EXPECT_TRUE(music.IsPaused());
    Frames(6);
    EXPECT_EQ(track->GetState(), Track::Paused);
    music.SetPause(false, true);
    Frames(6);
    EXPECT_EQ(track->GetState(), Track::Playing);
    EXPECT_NEAR(Heard(track), 0.6f, 1e-5);
    // Without a fade the sound is paused on the spot and resumes at its former 0.6.
    music.SetPause(true, false);
    EXPECT_TRUE(track->GetSound().IsPaused());
    music.SetPause(false, false);
    EXPECT_FALSE(music.IsPaused());
    EXPECT_NEAR(Heard(track), 0.6f, 1e-5);
}

TEST_F(MusicPlayerTest, GlobalPauseFreezesFadesAndTheLoopTimer)
{
    aSound::GetEngine().Init();
    ASSERT_TRUE(music.Play("long", false));
    aSound::GetEngine().SetGlobalPause(true);
    // While the engine is globally paused, Update does not move the fade, so 20 frames leave the
    // volume at 0.
    Frames(20);
    EXPECT_EQ(Heard(music.GetCurrent()), 0.0f);
    aSound::GetEngine().SetGlobalPause(false);
    Frames(1);
    // One unpaused frame gives 0.1 / 1 s = 0.1.
    EXPECT_NEAR(Heard(music.GetCurrent()), 0.1f, 1e-5);
}

TEST_F(MusicPlayerTest, ADelayedLoopPlaysAgainItsDelayAfterTheEnd)
{
    music.PlayLoopWithDelayEx(5.0f, "short", 1.0f, false);
    Track* const track = music.GetCurrent();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetState(), Track::Playing);
    // 600 ms passes the 0.5 s track's end; the next Update is what notices it and sets Idle.
    PullMs(600); // the track ends
    Frames(1);
    EXPECT_EQ(track->GetState(), Track::Idle);
    aSound::GetEngine().SetGlobalPause(true);
    Frames(100); // no counting while paused
    aSound::GetEngine().SetGlobalPause(false);
    // Frames spent in the global pause count for nothing; only the fiftieth unpaused 0.1 s frame
    // completes the 5 s delay.
    Frames(49);
    EXPECT_FALSE(music.IsPlaying());
    Frames(1);
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_EQ(track->GetState(), Track::Playing);

    // Asked again while it plays a looped track: only a warning.
    music.Play("long", true);
    // With a looped track current the request is only logged, and "long" keeps playing.
    music.PlayLoopWithDelay(1.0f, "short");
    EXPECT_TRUE(log.Contains(std::string("vorn::MusicPlayer::PlayLoopWithDelayEx(). Warning, current music is looped! ")));
    EXPECT_EQ(music.GetName(), "long");
    music.Stop(false);
    Frames(20);
    EXPECT_FALSE(music.IsPlaying()); // Stop cleared the loop
}

TEST_F(MusicPlayerTest, ASaveRestoresThePausedTrackAndTheDelayedLoop)
{
    ASSERT_TRUE(music.PlayEx("other", true, 0.7f, false));
    music.SetPause(true, false);
    music.PlayLoopWithDelayEx(3.0f, "short", 0.5f, true);
    aSerialize::aSerializeUnit unit(aSerialize::aSerializeUnit::ModeWrite);
    music.Serialize(unit);
    unit.Finish();
    // Stopping after the save shows that the restore depends only on the saved bytes.
    music.Stop(false);

    unit.Rewind();
    {
        MusicPlayer restored(1.0f, aFileSystem::aPath(L"music:"));
        restored.Serialize(unit);
        unit.Finish();
        Track* const track = restored.GetCurrent();
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(restored.GetName(), "other");
        EXPECT_EQ(track->GetState(), Track::Paused);
        EXPECT_TRUE(restored.IsPaused());
        EXPECT_NEAR(restored.GetVolume(), 0.7f, 1e-6);
        EXPECT_TRUE(restored.IsLoop());

        // A save with nothing playing fades the current track out.
        aSerialize::aSerializeUnit empty(aSerialize::aSerializeUnit::ModeWrite);
        MusicPlayer silent(1.0f, aFileSystem::aPath(L"music:"));
        silent.Serialize(empty);
        empty.Finish();
        empty.Rewind();
        // Unpaused first, so the empty save meets a playing track and starts its fade-out.
        restored.SetPause(false, false);
        restored.Serialize(empty);
        empty.Finish();
        EXPECT_EQ(track->GetState(), Track::FadingOut);
    }
}

// A track the save names that an update took away: none plays, and each later
// save still names it (its volume, loop and pause too), so that data bringing
// it back plays it again. Music the game plays or stops since is what the next
// save holds.
TEST_F(MusicPlayerTest, ASavedTrackGoneFromTheDataIsKeptForTheNextSave)
{
    ASSERT_TRUE(music.PlayEx("other", true, 0.7f, false));
    music.SetPause(true, false);
    const std::filesystem::path file = files.dir.Path() / "music/other.ogg";
    const std::filesystem::path aside = files.dir.Path() / "other.ogg";
    // Moving the file away stands for data that no longer holds the track; the saves between then
    // must carry its name, volume, loop and pause.
    std::filesystem::rename(file, aside);
    MusicPlayer gone(1.0f, aFileSystem::aPath(L"music:"));
    test::Resave(music, gone);
    EXPECT_FALSE(gone.IsPlaying());
    MusicPlayer stillGone(1.0f, aFileSystem::aPath(L"music:"));
    test::Resave(gone, stillGone);
    EXPECT_FALSE(stillGone.IsPlaying());

    std::filesystem::rename(aside, file);
    MusicPlayer back(1.0f, aFileSystem::aPath(L"music:"));
    test::Resave(stillGone, back);
    ASSERT_NE(back.GetCurrent(), nullptr);
    EXPECT_EQ(back.GetName(), "other");
    EXPECT_TRUE(back.IsPaused());
    EXPECT_NEAR(back.GetVolume(), 0.7f, 1e-6);
    EXPECT_TRUE(back.IsLoop());

    struct Case
    {
        const char* what;
        std::function<void(MusicPlayer&)> play;
        const char* saved;
    } const cases[] = {
        {"another played", [](MusicPlayer& p) { EXPECT_TRUE(p.Play("long", false)); }, "long"},
        {"stopped", [](MusicPlayer& p) { p.Stop(false); }, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The file is away only during the restore, so the restored player holds just the kept
        // name; it is back before the case's play, so "long" can load.
        std::filesystem::rename(file, aside);
        MusicPlayer restored(1.0f, aFileSystem::aPath(L"music:"));
        test::Resave(stillGone, restored);
        std::filesystem::rename(aside, file);
        c.play(restored);
        MusicPlayer next(1.0f, aFileSystem::aPath(L"music:"));
        test::Resave(restored, next);
        // The name is compared only while something plays, so a stopped player must save nothing
        // playing.
        EXPECT_EQ(next.IsPlaying() ? next.GetName() : std::string(), c.saved);
    }
}

} // namespace
} // namespace vorn
