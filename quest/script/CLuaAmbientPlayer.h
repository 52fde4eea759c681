#pragma once

#include "quest/script/LuaBind.h"

namespace vorn
{
class AmbientPlayer;
}

namespace qe
{

// The global "ambient": the class "AmbientPlayer" on the ambient player its
// owner published. Every call goes to the player published when the script
// calls; without one the methods do nothing and answer false.
class CLuaAmbientPlayer : public CLuaScriptable
{
public:
    // The one box every state publishes; made on first use (thread-safe).
    static CLuaAmbientPlayer& GetInstance();
    // The owner of the ambient player publishes it, and clears it (null) before
    // the player goes. Main thread, like every call scripts make.
    static void SetTarget(vorn::AmbientPlayer* player);
    static vorn::AmbientPlayer* GetTarget();

    static void RegisterLuaClass(lua_State* L);
    void GetMetaTable(lua_State* L) override;

private:
    CLuaAmbientPlayer() = default;
};

} // namespace qe
