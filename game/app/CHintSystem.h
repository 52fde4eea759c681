#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "engine/core/Rect.h"
#include "engine/core/SeededHash.h"
#include "engine/core/aSingleton.h"
#include "engine/core/aVector2.h"
#include "engine/core/fs/aPath.h"
#include "engine/media/effects/aInterpolator.h"
#include "game/app/CHintArrowData.h"
#include "game/app/CHintItems.h"
#include "game/app/CHintMap.h"
#include "game/app/HintRoomList.h"
#include "quest/script/LuaBind.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace vorn
{
class Sprite;
namespace aSerialize
{
class aSerializeUnit;
}
} // namespace vorn

namespace qe
{
class CLogicItemManager;
class CRoomBase;
}

// An arrow on screen for four seconds, long enough to follow: a direction arrow whose tip lies on a
// port item (room coordinates), or a bouncing back arrow at the bottom of the
// screen (screen coordinates).
struct HintArrow
{
    using Track = vorn::Math::aInterpolator<float>;

    // Seconds each arrow stays.
    static constexpr float kLifeTime = 4.0f;

    // target: the point the tip goes to; start: where the way begins; angle in
    // degrees from "Arrows.ini", or none (the direction from start to target).
    void Start(const vorn::aVector2& target, const vorn::aVector2& start, bool back, const float* angle,
               const vorn::aVector2& screenSize);
    void Update(float dt);
    bool IsFinished() const { return time >= kLifeTime; }
    void Render(const vorn::aVector2& offset);

    // Null when the "_Common" resource is missing (the arrow then draws nothing).
    vorn::aResHold<vorn::Sprite> backSprite;
    vorn::aResHold<vorn::Sprite> dirSprite;
    float rotation = 0.0f;
    vorn::aVector2 position;
    float time = 0.0f;
    bool back = false;
    Track scale;
    Track bounce;
    Track alpha;
};

// The chapter's hint search: the records of "Items.ini" moved on by the
// player's progress, the cheapest open target found over the room graph of
// "Map.ini", and arrows that point the way there. One per chapter, reached by
// the inventory, rooms and dialogs through GetInstance. Script class "CHintSystem".
class CHintSystem : public qe::CLuaScriptable, public vorn::aSingleton<CHintSystem>
{
public:
    enum Result : int32_t
    {
        RESULT_NONE = 0,
        RESULT_ARROW = 2,
        RESULT_IN_ROOM = 3,
    };
    // True when the room has a visible logic item of that name; rect: its rectangle.
    using VisibleItemLookup = std::function<bool(const std::string& item, vorn::RectF& rect)>;

    CHintSystem();
    // A chapter clone copies the system; the copy becomes the instance.
    CHintSystem(const CHintSystem& other);
    CHintSystem& operator=(const CHintSystem&) = delete;
    ~CHintSystem() override;

    // Reads "_rooms.list" of the chapter folder, then "Map.ini", "Items.ini" and
    // "Arrows.ini" of its "Hints" folder. Missing files leave their part empty.
    void Load(const vorn::aFileSystem::aPath& chapterFolder);
    bool LoadArrowData(const vorn::aFileSystem::aPath& hintsFolder);
    // Once a load of the hint files: one line per "Arrows.ini" entry of the room
    // that names an item the room has not (its arrow is never placed).
    void ReportArrowPorts(const std::string& room, const qe::CLogicItemManager& items);

    // Arrows live four seconds.
    void UpdateArrows(float dt);
    // offset: the current room's position (direction arrows lie in the room).
    void RenderArrows(const vorn::aVector2& offset);
    void ClearArrows() { m_arrows.clear(); }

    // The hint request in the room: RESULT_NONE, RESULT_ARROW (an arrow shows
    // the way) or RESULT_IN_ROOM (name: the logic item to highlight).
    int32_t ShowHint(qe::CRoomBase* room, std::string& name);
    // The same for the room of that name whose items visible answers for.
    int32_t ShowHint(const std::string& room, const VisibleItemLookup& visible, std::string& name);

    // A direction arrow onto the item of the room at rect (room coordinates),
    // turned as "Arrows.ini" says for that item when it names it.
    void PointAtItem(const std::string& room, const std::string& item, const vorn::RectF& rect);

    // Progress events.
    void MarkItemTaken(const std::string& item, const std::string& room);
    void OnClickItem(const std::string& item, const std::string& room);
    void OnUseItem(const std::string& used, const std::string& target, const std::string& room);
    // text: the chapter-store key, ':' and the new value.
    void OnStoreEvent(const std::string& text);
    // The record, its depends and theirs become done; each record once.
    void Cheat(const std::string& name);

    // The record states by name, in a child unit of unit.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit);

    const HintRoomList& GetRoomList() const { return m_rooms; }
    const CHintMap& GetHintMap() const { return m_map; }
    CHintItems& GetHintItems() { return m_items; }
    const CHintItems& GetHintItems() const { return m_items; }
    const CHintArrowData& GetArrowData() const { return m_arrowData; }
    const std::vector<HintArrow>& GetArrows() const { return m_arrows; }

    void GetMetaTable(lua_State* L) override;
    static void RegisterLuaClass(lua_State* L);

    // Writes the line the first time since Load only: a hint that cannot show
    // says why once, however often the button is pressed.
    void LogOnce(const std::string& line);

private:
    void AddArrow(const vorn::aVector2& target, const vorn::aVector2& start, bool back,
                  const std::string& room, const std::string& port);
    int32_t SelectLowRangeItem(const std::string& here, const VisibleItemLookup& visible, std::string& name);
    // Where the hint shows the item by that path from here: in this room, or an
    // arrow to the way out it takes; none when that way is hidden now.
    int32_t PPointAt(const std::string& here, const HintItem& item, const CHintMap::Path& path,
                     const VisibleItemLookup& visible, std::string& name);
    // The open record of that name located in the room, then the open records
    // whose layer is that name, located in the room, in name order.
    std::vector<HintItem*> PRoomTargets(const std::string& name, const std::string& room);
    static void PSerializeState(vorn::aSerialize::aSerializeUnit& unit, int32_t& state);
    // visit(name, state) for each kept state, in the save's order.
    template <class Visit>
    void PForEachKept(Visit&& visit) const;

    CHintArrowData m_arrowData;
    HintRoomList m_rooms;
    CHintMap m_map;
    CHintItems m_items;
    std::vector<HintArrow> m_arrows;
    // Saved states whose records the memory account refused at the last
    // restore: written back by every save until a chapter's load, so that the
    // player's progress on them is not lost for good. Packed (name size, name,
    // state) to hold no more than the save's own bytes for them.
    std::string m_keptStates;
    // Lines said once. They carry names from the chapter's files: keyed by a
    // hash those cannot aim at.
    std::unordered_set<std::string, vorn::SeededHash> m_logged;
};
