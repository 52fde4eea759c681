#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "engine/media/sound/AmbientPlayer.h"
#include "engine/media/sound/MusicPlayer.h"
#include "engine/media/video/aTheoraVideo.h"
#include "quest/script/CLuaAmbientPlayer.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/LuaBudget.h"
#include "tests/engine/media/sound/SoundFixture.h"
#include "tests/quest/script/ScriptFixture.h"

#include <ctime>
#include <memory>

namespace qe
{
namespace
{

using vorn::test::kOutputRate;

// A script state on the sound engine's manual output, with the music folder
// "music:" (tracks "long" 10 s WAV, "other" 2 s Vorbis, "short" 0.5 s MP3) and
// the ambient folder "ambients:". The script gets two helpers: frames(n) mixes
// and updates n frames of 0.1 s, heard() gives the current track's audible
// volume.
class SoundBindingTest : public vorn::test::SoundFixture
{
protected:
    SoundBindingTest()
    {
        vorn::test::RegisterClassesUpToQuest();
        Write("music/long.wav", Constant(kOutputRate * 10));
        Write("music/other.ogg", vorn::test::MakeVorbis(kOutputRate, 1, kOutputRate * 2));
        Write("music/short.mp3", vorn::test::MakeMp3(kOutputRate, 1, kOutputRate / 2));
        Write("ambients/Sounds/chirp.wav", Constant(kOutputRate / 2));
        files.dir.Write("ambients/forest.ambient", "[chirp]\nloop=-1\n");
        files.core.SetAssign(L"music", vorn::aFileSystem::aPath((files.dir.Path() / "music").wstring()));
        files.core.SetAssign(L"ambients", vorn::aFileSystem::aPath((files.dir.Path() / "ambients").wstring()));
        CLuaAmbientPlayer::SetTarget(ambient.get());
        Start();
    }
    ~SoundBindingTest() override { CLuaAmbientPlayer::SetTarget(nullptr); }

    // A new state with the helpers.
    void Start()
    {
        script.Init();
        L = script.GetState();
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, &PFrames, 1);
        lua_setglobal(L, "frames");
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, &PHeard, 1);
        lua_setglobal(L, "heard");
    }

    static SoundBindingTest& PSelf(lua_State* L)
    {
        return *static_cast<SoundBindingTest*>(lua_touserdata(L, lua_upvalueindex(1)));
    }
    static int PFrames(lua_State* L)
    {
        SoundBindingTest& self = PSelf(L);
        for (int i = static_cast<int>(luaL_checknumber(L, 1)); i > 0; --i)
        {
            self.PullMs(100);
            if (self.music)
                self.music->Update(0.1f);
            if (self.ambient)
                self.ambient->Update(0.1f);
        }
        return 0;
    }
    static int PHeard(lua_State* L)
    {
        const SoundBindingTest& self = PSelf(L);
        vorn::MusicPlayer::aMusic* const track = self.music ? self.music->GetCurrent() : nullptr;
        lua_pushnumber(L, track != nullptr ? track->GetSound().GetVolume() : 0.0);
        return 1;
    }

    std::unique_ptr<vorn::MusicPlayer> music =
        std::make_unique<vorn::MusicPlayer>(1.0f, vorn::aFileSystem::aPath(L"music:"));
    std::unique_ptr<vorn::AmbientPlayer> ambient = std::make_unique<vorn::AmbientPlayer>();
    CLuaScript script;
    lua_State* L = nullptr;
};

TEST_F(SoundBindingTest, ScriptsDriveTheMusic)
{
    // Run in order on one state; volumes are printed with two decimals.
    const test::LuaCase cases[] = {
        {"return getmetatable(music) == MusicPlayer, type(MusicPlayer.PlayLoopWithDelayEx)", "true,function"},
        {"return '[' .. music:GetName() .. ']', music:IsPlaying(), music:IsPaused(), music:IsMuted(), "
         "music:GetMutedVolume(), music:GetVolume(), music:IsLoop()",
         "[],false,false,false,0,0,false"},
        {"return music:Play('long', false), music:GetName(), music:IsPlaying(), heard()", "true,long,true,0"},
        {"frames(5) return ('%.2f'):format(heard())", "0.50"},
        {"frames(5) return heard(), music:GetVolume(), music:IsLoop()", "1,1,false"},
        // A track that cannot be loaded changes nothing.
        {"return music:Play('nowhere', true), music:GetName()", "false,long"},
        {"return music:PlayEx('other', true, 0.8, false), music:GetName(), ('%.2f'):format(heard()), "
         "music:IsLoop()",
         "true,other,0.80,true"},
        // fade first, then the factor.
        {"music:MuteVolume(true, 0.3) frames(10) "
         "return music:IsMuted(), ('%.2f %.2f'):format(music:GetMutedVolume(), heard())",
         "true,0.30 0.24"},
        {"music:RestoreMuted(true) frames(10) return music:IsMuted(), ('%.2f'):format(heard())", "false,0.80"},
        {"music:MuteVolume(false, 0.5) return ('%.2f'):format(heard())", "0.40"},
        {"music:RestoreMuted(false) music:SetVolume(0.6) return ('%.2f %.2f'):format(music:GetVolume(), heard())",
         "0.60 0.60"},
        {"music:SetPause(true, false) return music:IsPaused()", "true"},
        {"music:SetPause(false, true) return music:IsPaused()", "false"},
        {"music:SetLoop(false) return music:IsLoop()", "false"},
        // Back to the first track, which resumes; a restart starts it again.
        {"return music:Play('long', false), music:GetName()", "true,long"},
        {"return music:RestartEx('long', true, 1, false), heard(), music:IsLoop()", "true,1,true"},
        {"music:Stop(false) return music:IsPlaying(), music:GetName()", "false,long"},
        // Nothing plays: the delayed loop starts at once, then again 1 s after each end.
        {"music:PlayLoopWithDelay(1, 'short') return music:GetName(), music:IsPlaying()", "short,true"},
        {"frames(8) return music:IsPlaying()", "false"},
        {"frames(10) return music:IsPlaying()", "true"},
        {"music:Stop(true) frames(20) return music:IsPlaying()", "false"},
        {"music:PlayLoopWithDelayEx(0.5, 'short', 0.5, false) return ('%.2f'):format(heard())", "0.50"},
        {"return music:Restart('other', false), music:IsPlaying()", "true,true"},
        // Strict types, the order of MuteVolume's arguments, "." instead of ":".
        {"return music:Play(1, false)", "error: bad argument #1"},
        {"return music:Play('long', 1)", "error: bad argument #2"},
        {"return music:Play('long')", "error: bad argument #2"},
        {"music:MuteVolume(0.3, true)", "error: bad argument #1"},
        {"music:PlayLoopWithDelay('short', 1)", "error: bad argument #1"},
        {"return music.IsPlaying()", "error: must be userdata"},
        {"return ambient.IsPlaying(music)", "error: the object does not belong to the method's class"},
    };
    test::ExpectLuaCases(L, cases);
    EXPECT_EQ(music->GetName(), "other");
}

TEST_F(SoundBindingTest, ScriptsDriveTheAmbient)
{
    const test::LuaCase cases[] = {
        {"return getmetatable(ambient) == AmbientPlayer, ambient:IsPlaying()", "true,false"},
        {"return ambient:Play('forest'), ambient:IsPlaying()", "true,true"},
        {"frames(1) return ambient:IsPlaying()", "true"},
    };
    test::ExpectLuaCases(L, cases);
    EXPECT_EQ(ambient->GetName(), "forest");
    EXPECT_TRUE(ambient->GetCurrent()->GetSources().front().IsPlaying());
    EXPECT_GT(PullLevel(), 0.0f);

    const test::LuaCase more[] = {
        {"ambient:Stop() return ambient:IsPlaying()", "false"},
        {"return ambient:Play('forest'), ambient:IsPlaying()", "true,true"},
        // A missing ambient stops the one before.
        {"return ambient:Play('nowhere'), ambient:IsPlaying()", "false,false"},
        {"return ambient:Play(1)", "error: bad argument #1"},
        {"return ambient:Play()", "error: bad argument #1"},
        {"return ambient.Stop()", "error: must be userdata"},
        {"return music.Stop(ambient, true)", "error: the object does not belong to the method's class"},
    };
    test::ExpectLuaCases(L, more);
}

// An ambient's sounds are read, and decoded when their folder says so, in the
// call that starts it: a frame with little left never starts that work.
TEST_F(SoundBindingTest, AnAmbientsLoadIsChargedBeforeItStarts)
{
    Write("ambients/Sounds/wind.ogg", vorn::test::MakeVorbis(kOutputRate, 2, 1u << 22));
    files.dir.Write("ambients/Sounds/descript.ion", "\"wind.ogg\" StreamPlay=0\n");
    files.dir.Write("ambients/storm.ambient", "[wind]\nloop=-1\n");
    test::ExpectLuaCase(L, "function Start() ambient:Play('storm') started = true end", "");
    LuaStartFrame(0.002);
    EXPECT_FALSE(CallLuaFunction(L, "Start"));
    EXPECT_TRUE(LuaStoppedByBudget(L));
    LuaEndFrames();
    test::ExpectLuaCase(L, "return started, ambient:IsPlaying()", "nil,false");
}

// Each section of a description has its sound looked for by each extension and
// queued, far more than its few bytes: 5,000 sections of sounds not there ran
// seconds in one call charged by their bytes. Charged by its sections, the
// call ends within a frame of 0.2 s and its eighth, paid or refused.
TEST_F(SoundBindingTest, AnAmbientsSectionsAreChargedAsTheyCost)
{
    std::string sections;
    for (int i = 0; i < 5000; ++i)
        sections += "[s" + std::to_string(i) + "]\n";
    files.dir.Write("ambients/crowd.ambient", sections);
    test::ExpectLuaCase(L, "function Start() ambient:Play('crowd') end", "");
    timespec start{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    LuaStartFrame(0.2);
    CallLuaFunction(L, "Start");
    LuaEndFrames();
    timespec end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    EXPECT_LT(static_cast<double>(end.tv_sec - start.tv_sec) + 1e-9 * static_cast<double>(end.tv_nsec - start.tv_nsec),
              0.225 + 0.05);
}

TEST_F(SoundBindingTest, WithoutPlayersTheMethodsDoNothing)
{
    // The players go while the state lives on (and a new state starts without them).
    test::ExpectLuaCase(L, "return music:Play('long', false), ambient:Play('forest')", "true,true");
    music.reset();
    ambient.reset();
    CLuaAmbientPlayer::SetTarget(nullptr);
    const test::LuaCase cases[] = {
        {"return type(music), type(ambient)", "userdata,userdata"},
        {"return music:Play('long', false), music:GetName(), music:IsPlaying(), music:GetVolume()", "false,,false,0"},
        {"music:Stop(true) music:SetVolume(1) music:MuteVolume(true, 0.5) return music:IsMuted()", "false"},
        {"return ambient:Play('forest'), ambient:IsPlaying()", "false,false"},
        {"ambient:Stop() return ambient:IsPlaying()", "false"},
    };
    test::ExpectLuaCases(L, cases);
    Start();
    test::ExpectLuaCases(L, cases);
}

TEST_F(SoundBindingTest, EveryInitBuildsThePlayerTablesAnew)
{
    // Scripts cannot change class tables; the program can.
    lua_getfield(L, LUA_REGISTRYINDEX, "MusicPlayer");
    lua_pushnil(L);
    lua_setfield(L, -2, "Play");
    lua_getfield(L, LUA_REGISTRYINDEX, "AmbientPlayer");
    lua_pushnumber(L, 1);
    lua_setfield(L, -2, "Extra");
    lua_pop(L, 2);
    test::ExpectLuaCase(L, "return type(MusicPlayer.Play)", "nil");
    lua_State* const old = L;
    CLuaScript copy = script; // keeps the old state alive
    Start();
    ASSERT_NE(L, old);
    test::ExpectLuaCase(L, "return type(MusicPlayer.Play), AmbientPlayer.Extra, music:Play('long', false)",
                        "function,nil,true");
    test::ExpectLuaCase(old, "return type(MusicPlayer.Play), AmbientPlayer.Extra", "nil,1");
}

TEST_F(SoundBindingTest, ResmQueuesAndFindsTheMediaTypes)
{
    Write("sounds/bell.wav", Constant(kOutputRate / 10));
    Write("sounds/gong.ogg", vorn::test::MakeVorbis(kOutputRate, 1, kOutputRate / 10));
    files.dir.Write("sounds/readme.txt", "not a sound");
    files.dir.Write("videos/intro.ogv", "a video is read when it plays");
    files.dir.Write("fx/plain.psys", "fps 30\n");
    files.dir.Write("fx/empty.psys_group", "; nothing\n");
    const test::LuaCase queue[] = {
        {"return resm:AddSoundDirToTask('testdir:sounds', 'room')", "true"},
        {"return resm:AddVideoDirToTask('testdir:videos', 'room')", "true"},
        {"return resm:AddParticleDirToTask('testdir:fx', 'room')", "true"},
        {"return resm:AddParticleGroupDirToTask('testdir:fx', 'room')", "true"},
        {"return resm:IsSoundExist('bell', 'room')", "false"},
        {"resm:LoadTasksAtOnce() return resm:IsSoundExist('bell', 'room'), resm:IsSoundExist('gong', 'room')",
         "true,true"},
        // The look-up strings in order: a name with its group overrides the group argument.
        {"return resm:IsSoundExist('room:bell', ''), resm:IsSoundExist('room', 'bell')", "true,false"},
        {"return resm:IsSoundExist('readme', 'room'), resm:IsSoundExist('intro', 'room')", "false,false"},
        {"return resm:AddSoundDirToTask('testdir:nowhere', 'room')", "false"},
        {"return resm:AddVideoDirToTask('testdir:videos')", "error: bad argument #2"},
        {"return resm:AddParticleDirToTask(1, 'room')", "error: bad argument #1"},
        {"return resm:IsSoundExist('bell')", "error: bad argument #2"},
    };
    test::ExpectLuaCases(L, queue);
    EXPECT_NE(manager.GetTyped<vorn::aTheoraVideo>("intro", "room", false), nullptr);
    EXPECT_NE(manager.GetTyped<vorn::aParticleSystem>("plain", "room", false), nullptr);
    EXPECT_NE(manager.GetTyped<vorn::aParticlesGroup>("empty", "room", false), nullptr);
    EXPECT_EQ(manager.GetTyped<vorn::aParticleSystem>("empty", "room", false), nullptr);
    // A script's sounds are effects: the effects volume governs them.
    ASSERT_NE(manager.GetSound("bell", "room", false), nullptr);
    EXPECT_EQ(manager.GetSound("bell", "room", false)->GetMainGroupName(), "~SFX~");

    test::ExpectLuaCase(L, "resm:DeleteResourceGroup('room') return resm:IsSoundExist('bell', 'room')", "false");
    EXPECT_EQ(manager.GetTyped<vorn::aTheoraVideo>("intro", "room", false), nullptr);
}

} // namespace
} // namespace qe
