#include "quest/script/CLuaMusicPlayer.h"

#include "engine/media/sound/MusicPlayer.h"
#include "quest/script/LuaEngineWork.h"

#include <cstring>

namespace qe
{

namespace
{

template <auto Fn> constexpr auto PMusic = &LuaForward<CLuaMusicPlayer, Fn>::Call;

// A track not yet loaded is read (and may be decoded) in the call, with the
// resource manager's queue: charged first by those files, the name being the
// argument at NameIndex. Then the bound
// method runs in this same call (its upvalues are this closure's first two,
// its function the third), so that its argument errors read as its own.
template <int NameIndex> int PLoading(lua_State* L)
{
    vorn::MusicPlayer* const player = vorn::MusicPlayer::GetInstance();
    if (player != nullptr && lua_type(L, NameIndex) == LUA_TSTRING)
    {
        // The name is a file's, looked for in the music's folder: nothing plays.
        if (LuaPathTooLong(lua_objlen(L, NameIndex), "music:Play"))
            return 0;
        vorn::aFileSystem::aPath file;
        if (player->GetFileToLoad(lua_tostring(L, NameIndex), file))
            LuaChargeSoundLoad(L, file, "music:Play");
    }
    lua_CFunction bound = nullptr;
    std::memcpy(&bound, lua_touserdata(L, lua_upvalueindex(3)), sizeof bound);
    return bound(L);
}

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
    lua_getfield(L, LUA_REGISTRYINDEX, "MusicPlayer");
    const struct
    {
        const char* name;
        lua_CFunction charged;
    } loading[] = {{"Play", &PLoading<2>},          {"PlayEx", &PLoading<2>},
                   {"Restart", &PLoading<2>},       {"RestartEx", &PLoading<2>},
                   {"PlayLoopWithDelay", &PLoading<3>}, {"PlayLoopWithDelayEx", &PLoading<3>}};
    for (const auto& method : loading)
    {
        lua_getfield(L, -1, method.name);
        const int bound = lua_gettop(L);
        const lua_CFunction function = lua_tocfunction(L, bound);
        lua_getupvalue(L, bound, 1);
        lua_getupvalue(L, bound, 2);
        std::memcpy(lua_newuserdata(L, sizeof function), &function, sizeof function);
        lua_pushcclosure(L, method.charged, 3);
        lua_setfield(L, -3, method.name);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

void CLuaMusicPlayer::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

} // namespace qe
