#include "quest/script/CLuaAmbientPlayer.h"

#include "engine/media/sound/AmbientPlayer.h"

namespace qe
{

namespace
{

vorn::AmbientPlayer* s_player = nullptr;

template <auto Fn> constexpr auto PAmbient = &LuaForward<CLuaAmbientPlayer, Fn>::Call;

} // namespace

CLuaAmbientPlayer& CLuaAmbientPlayer::GetInstance()
{
    static CLuaAmbientPlayer box;
    return box;
}

void CLuaAmbientPlayer::SetTarget(vorn::AmbientPlayer* const player)
{
    s_player = player;
}

vorn::AmbientPlayer* CLuaAmbientPlayer::GetTarget()
{
    return s_player;
}

void CLuaAmbientPlayer::RegisterLuaClass(lua_State* L)
{
    LuaObjectClass cls(L, "AmbientPlayer", LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    using A = vorn::AmbientPlayer;
    cls.Method("Play", PAmbient<&A::Play>)
        .Method("IsPlaying", PAmbient<&A::IsPlaying>)
        .Method("Stop", PAmbient<&A::Stop>);
}

void CLuaAmbientPlayer::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

} // namespace qe
