#include "quest/script/CLuaAmbientPlayer.h"

#include "engine/media/sound/AmbientPlayer.h"
#include "quest/script/LuaBudget.h"
#include "quest/script/LuaEngineWork.h"

#include <cstring>
#include <vector>

namespace qe
{

namespace
{

vorn::AmbientPlayer* s_player = nullptr;

template <auto Fn> constexpr auto PAmbient = &LuaForward<CLuaAmbientPlayer, Fn>::Call;

// An ambient not yet loaded has its description parsed and its sounds read
// (and decoded when their folder says so) in the call: charged first, the
// description before it is parsed to find the sounds. Then the bound method
// (this closure's third upvalue, its first two the bound one's) runs in this
// same call, so that its argument errors read as its own.
int PPlay(lua_State* L)
{
    if (s_player != nullptr && lua_type(L, 2) == LUA_TSTRING && s_player->WouldLoad(lua_tostring(L, 2)))
    {
        const std::string name = lua_tostring(L, 2);
        // Parsed twice, by its lines: here to find its sounds, then by the
        // load, which reads it again.
        const vorn::aFileSystem::aPath description = vorn::AmbientPlayer::GetDescriptionPath(name);
        const double parse = LuaChargeParsedLines(
            L, description, 2.0 * kScriptParsedLineSeconds, kScriptAmbientSectionSeconds, "ambient:Play",
            static_cast<double>(LuaStatedBytes(description)) * kScriptLoadSecondsPerByte);
        std::vector<vorn::aFileSystem::aPath> files;
        if (vorn::AmbientPlayer::GetSoundFiles(name, files))
            LuaChargeSoundLoads(L, files, "ambient:Play", parse);
    }
    lua_CFunction bound = nullptr;
    std::memcpy(&bound, lua_touserdata(L, lua_upvalueindex(3)), sizeof bound);
    return bound(L);
}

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
    lua_getfield(L, LUA_REGISTRYINDEX, "AmbientPlayer");
    lua_getfield(L, -1, "Play");
    const int bound = lua_gettop(L);
    const lua_CFunction function = lua_tocfunction(L, bound);
    lua_getupvalue(L, bound, 1);
    lua_getupvalue(L, bound, 2);
    std::memcpy(lua_newuserdata(L, sizeof function), &function, sizeof function);
    lua_pushcclosure(L, &PPlay, 3);
    lua_setfield(L, -3, "Play");
    lua_pop(L, 2);
}

void CLuaAmbientPlayer::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

} // namespace qe
