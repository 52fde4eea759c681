#include "quest/script/CLuaMusicPlayer.h"

#include "engine/media/sound/MusicPlayer.h"

namespace qe
{

namespace
{

template <auto Fn> constexpr auto PMusic = &LuaForward<CLuaMusicPlayer, Fn>::Call;

} // namespace

CLuaMusicPlayer& CLuaMusicPlayer::GetInstance()
{
    static CLuaMusicPlayer box;
    return box;
}

vorn::MusicPlayer* CLuaMusicPlayer::GetTarget()
{
    return vorn::MusicPlayer::GetInstance();
}

void CLuaMusicPlayer::RegisterLuaClass(lua_State* L)
{
    LuaObjectClass cls(L, "MusicPlayer", LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    using M = vorn::MusicPlayer;
    cls.Method("Play", PMusic<&M::Play>)
        .Method("PlayEx", PMusic<&M::PlayEx>)
        .Method("Restart", PMusic<&M::Restart>)
        .Method("RestartEx", PMusic<&M::RestartEx>)
        .Method("PlayLoopWithDelay", PMusic<&M::PlayLoopWithDelay>)
        .Method("PlayLoopWithDelayEx", PMusic<&M::PlayLoopWithDelayEx>)
        .Method("GetName", PMusic<&M::GetName>)
        .Method("IsPlaying", PMusic<&M::IsPlaying>)
        .Method("Stop", PMusic<&M::Stop>)
        .Method("SetPause", PMusic<&M::SetPause>)
        .Method("IsPaused", PMusic<&M::IsPaused>)
        .Method("MuteVolume", PMusic<&M::MuteVolume>)
        .Method("IsMuted", PMusic<&M::IsMuted>)
        .Method("GetMutedVolume", PMusic<&M::GetMutedVolume>)
        .Method("RestoreMuted", PMusic<&M::RestoreMuted>)
        .Method("SetVolume", PMusic<&M::SetVolume>)
        .Method("GetVolume", PMusic<&M::GetVolume>)
        .Method("SetLoop", PMusic<&M::SetLoop>)
        .Method("IsLoop", PMusic<&M::IsLoop>);
}

void CLuaMusicPlayer::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

} // namespace qe
