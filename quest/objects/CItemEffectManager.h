#pragma once

#include "engine/core/aColor.h"
#include "engine/core/aVector2.h"
#include "quest/script/LuaBind.h"

#include <list>
#include <memory>
#include <string>

namespace vorn::aSerialize
{
class aSerializeUnit;
}

namespace qe
{

class CItemEffectBase;
class CLogicItem;

// The running effects of one item, at most one per type name, advanced from the
// item's update and dropped once at their target.
class CItemEffectManager : public CLuaScriptable
{
public:
    using EffectList = std::list<std::unique_ptr<CItemEffectBase>>;

    explicit CItemEffectManager(CLogicItem* item);
    ~CItemEffectManager() override;
    CItemEffectManager(const CItemEffectManager&) = delete;
    CItemEffectManager& operator=(const CItemEffectManager&) = delete;

    EffectList::iterator FindEffect(const std::string& name);
    bool Play(const std::string& name, const std::string& init);
    void Stop(const std::string& name);
    bool IsPlaying(const std::string& name);
    void ClearAll();
    void Update(float dt);
    void Serialize(vorn::aSerialize::aSerializeUnit& unit);
    // The other manager's effects, copied and started on item.
    void CopyFrom(const CItemEffectManager& other, CLogicItem* item);
    const EffectList& GetEffects() const { return m_effects; }

    bool PlayMove(const vorn::aVector2& target, float time);
    bool PlayZoom(const vorn::aVector2& target, float time);
    bool PlayRotate(float angle, float time);
    bool PlayColor(const vorn::aColor& color, float time);
    void StopMove() { Stop("Move"); }
    void StopZoom() { Stop("Zoom"); }
    void StopRotate() { Stop("Rotate"); }
    void StopColor() { Stop("Color"); }
    bool IsPlayingMove() { return IsPlaying("Move"); }
    bool IsPlayingZoom() { return IsPlaying("Zoom"); }
    bool IsPlayingRotate() { return IsPlaying("Rotate"); }
    bool IsPlayingColor() { return IsPlaying("Color"); }

    // Play from a script: the name, then any arguments turned into the init string.
    int LuaPlay(lua_State* L);
    void GetMetaTable(lua_State* L) override;
    static void RegisterLuaClass(lua_State* L);

private:
    CLogicItem* m_item;
    EffectList m_effects;
};

} // namespace qe
