#pragma once

#include "quest/script/LuaBind.h"

namespace vorn
{
class MusicPlayer;
}

namespace qe
{

// The global "music": the class "MusicPlayer" on the engine's music player.
// Every call goes to the player that exists when the script calls; without one
// the methods do nothing and answer as with no track ("", false, 0).
class CLuaMusicPlayer : public CLuaScriptable
{
public:
    // The one box every state publishes; made on first use (thread-safe).
    static CLuaMusicPlayer& GetInstance();
    static vorn::MusicPlayer* GetTarget();

    static void RegisterLuaClass(lua_State* L);
    void GetMetaTable(lua_State* L) override;

private:
    CLuaMusicPlayer() = default;
};

} // namespace qe
