#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aColor.h"
#include "engine/core/aEventSender.h"
#include "engine/core/aObjFactory.h"
#include "engine/core/aVector2.h"
#include "engine/core/serialize/aSerializeEntity.h"
#include "quest/objects/CVizObject.h"
#include "quest/script/LuaBind.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorn::aFileSystem
{
class aOptionsFile;
}

namespace qe
{

class CVizObjectManager;
class CItemEffectManager;

// The interactive thing of a room scene: draws through one visual object per
// state, follows the mouse, and passes its changes on to the slave items whose
// control mask selects them. The pictures belong to the room's visual object
// manager. The name lives in its own field: every item saves in an unnamed child.
class CLogicItem : public vorn::Templates::aObjFactory<CLogicItem>,
                   public vorn::aSerialize::aSerializeEntity,
                   public vorn::Utils::aEventSender<CLogicItem>,
                   public CLuaScriptable
{
    VORN_FACTORY_ROOT_REGISTERED(CLogicItem, "LogicItem")

public:
    enum State : int32_t
    {
        STATE_Normal = 0,
        STATE_Hover = 1,
        STATE_Pushed = 2,
        STATE_Disabled = 3,
        STATE_Cursor = 4,
        STATE_Icon = 5,
    };

    enum Control : int32_t
    {
        CONTROL_All = -1,
        CONTROL_Visible = 1,
        CONTROL_Enabled = 2,
        CONTROL_Position = 4,
        CONTROL_Zoom = 8,
        CONTROL_ZoomCenter = 16,
        CONTROL_Color = 32,
        CONTROL_RotAngle = 64,
        CONTROL_RotCenter = 128,
        CONTROL_FlipMode = 256,
        CONTROL_BlendMode = 512,
        CONTROL_Animations = 1024,
    };

    enum RenderEvent : int32_t
    {
        EVENT_BeforeRender = 0,
        EVENT_AfterRender = 1,
    };

    // The argument of the render events.
    struct RenderArgs
    {
        float alpha;
        const vorn::aVector2* offset;
        const vorn::aVector2* scale;
    };

    using VizObjectMap = std::map<int32_t, CVizObjectPtr>;
    using SlaveMap = std::map<CLogicItem*, int32_t>;

    using vorn::Templates::aObjFactory<CLogicItem>::Create;

    explicit CLogicItem(std::string name = std::string());
    // A copy with no owner and no slaves: the relations are the original's.
    CLogicItem(const CLogicItem& other);
    CLogicItem& operator=(const CLogicItem&) = delete;
    // Lets go of owner and slaves, so that no item keeps a pointer to this one.
    ~CLogicItem() override;

    // Sets up the item from the ini file's current section (the caller selects it).
    virtual void Load(const std::string& name, const std::string& roomName, const CVizObjectPtr& normal,
                      vorn::aFileSystem::aOptionsFile& ini, CVizObjectManager* vizManager);
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    // The script class "CItem".
    void GetMetaTable(lua_State* L) override;
    std::string GetLuaLabel() const override { return GetName(); }
    static void RegisterLuaClass(lua_State* L);
    // Turns this fresh item into a clone of source named newName.
    virtual void Create(const CLogicItem& source, const std::string& newName);
    virtual void Update(float dt);
    virtual void Render(float alpha, const vorn::aVector2* offset = nullptr,
                        const vorn::aVector2* scale = nullptr);
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnMouseMove(const vorn::Point& point, const vorn::Point& previous);
    virtual void OnMousePress(const vorn::Point& point, int32_t button);
    virtual void OnMouseRelease(const vorn::Point& point, int32_t button);
    virtual void OnClick(const vorn::Point& point, int32_t button);
    virtual void SetState(int32_t state);

    int32_t GetState() const { return m_state; }
    CVizObjectPtr GetVizObject(int32_t key) const;
    CVizObjectPtr GetCurrentVizObject() const;
    const VizObjectMap& GetVizObjects() const { return m_vizObjects; }
    const std::string& GetCurrentCursorName() const
    {
        return m_enabled ? m_cursorForNormal : m_cursorForDisabled;
    }
    bool HitTest(const vorn::Point& point) const;

    // The id of the text that names the item to the player: its hidden-object
    // group's first text when it has a group, else the text of the item it was
    // cloned from, else its own.
    std::string GetTaskTextId() const;
    bool IsShadowItem() const;

    const std::string& GetName() const { return m_name; }
    const std::string& GetSourceName() const { return m_sourceName; }
    bool IsISpyItem() const { return m_ISpyItem; }
    // For an item a script puts into the inventory whose data forgot to mark it.
    void SetISpyItem(const bool ispy) { m_ISpyItem = ispy; }
    std::string GetISpyGroup() const { return m_ISpyGroup; }
    uint8_t GetDiffLevel() const { return m_diffLevel; }
    const std::string& GetTag() const { return m_tag; }
    void SetTag(const std::string& tag) { m_tag = tag; }
    const std::string& GetCursorForNormal() const { return m_cursorForNormal; }
    void SetCursorForNormal(const std::string& name) { m_cursorForNormal = name; }
    const std::string& GetCursorForDisabled() const { return m_cursorForDisabled; }
    void SetCursorForDisabled(const std::string& name) { m_cursorForDisabled = name; }
    bool IsVisible() const { return m_visible; }
    bool IsEnabled() const { return m_enabled; }
    bool IsRenderEventsOn() const { return m_renderEvents; }
    // Game code turns the render events on for the items it draws around.
    void SetRenderEvents(bool on) { m_renderEvents = on; }
    CVizObjectManager* GetVizObjectManager() const { return m_vizManager; }
    // The item's running effects; null until Load or Create.
    CItemEffectManager* GetEffectManager() const { return m_effects.get(); }

    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    void SetEnabled(bool enabled);
    void Enable() { SetEnabled(true); }
    void Disable() { SetEnabled(false); }

    void SetPosition(const vorn::aVector2& position);
    void SetZoom(const vorn::aVector2& zoom);
    void SetColor(const vorn::aColor& color);
    void SetRotateAngle(float degrees);
    void SetRotCenter(const vorn::aVector2& centre);
    void SetFlipMode(int32_t mode);
    void SetBlendMode(int32_t mode);
    void SetClickable(bool clickable);
    void SetTextId(const std::string& id);
    // SetTextId right after GetTextIdWork(id).
    void SetCheckedTextId(const std::string& id);
    // CVizObject's two answers, over all the item's pictures.
    double GetTextIdCompare(const std::string& id) const;
    CVizObject::TextIdWork GetTextIdWork(const std::string& id) const;
    void PlayAnimation();
    void SetAnimPause(bool pause);

    vorn::aVector2 GetPosition() const;
    vorn::aVector2 GetZoom() const;
    vorn::aVector2 GetZoomCenter() const;
    vorn::aColor GetColor() const;
    float GetRotateAngle() const;
    vorn::aVector2 GetRotCenter() const;
    int32_t GetFlipMode() const;
    int32_t GetBlendMode() const;
    bool IsClickable() const;
    vorn::aVector2 GetNoZoomSize() const;
    float GetWidth() const;
    float GetHeight() const;
    vorn::RectF GetRect() const;
    bool IsAnimatedObject() const;
    bool IsAnimPlaying() const;
    bool IsAnimPaused() const;

    // False (with a log line) for the item itself or an item that already
    // controls this one at any depth: the loop would pass changes on forever.
    bool AddSlaveItem(CLogicItem* item, int32_t mask);
    bool DelSlaveItem(CLogicItem* item);
    void DelAllSlaves();
    void SetOwnerItem(CLogicItem* item);
    CLogicItem* GetOwnerItem() const { return m_owner; }
    int32_t GetSlaveCount() const { return static_cast<int32_t>(m_slaves.size()); }
    CLogicItem* GetSlaveByNum(int32_t index) const;
    int32_t GetSlaveOwnerControl(int32_t index) const;
    const SlaveMap& GetSlaves() const { return m_slaves; }
    void EnableSlavesControl(bool on) { m_slavesControl = on; }
    bool IsSlavesControlEnabled() const { return m_slavesControl; }
    // True when item is this one or among its slaves at any depth.
    bool ControlsItem(const CLogicItem* item) const;

    // An owner and the slaves it gets back from a save, with their masks.
    struct OwnerLinks
    {
        CLogicItem* owner;
        std::vector<std::pair<CLogicItem*, int32_t>> slaves;
    };
    // In order, each owner loses its slaves and takes those listed, as DelAllSlaves and
    // AddSlaveItem would, in time linear in the links; a link that would close a loop
    // is cut with AddSlaveItem's log line.
    static void RestoreSlaveLinks(const std::vector<OwnerLinks>& owners);

private:
    // A 0/1 key of the item's section; a value that is no whole number keeps
    // fallback, with a line naming the file and its line.
    bool PReadFlag(const vorn::aFileSystem::aOptionsFile& ini, const char* key, bool fallback) const;
    // "DiffLevel": a level past 0..255 is held to the bounds, and no number keeps
    // fallback, each with a line naming the file and its line.
    uint8_t PReadDiffLevel(const vorn::aFileSystem::aOptionsFile& ini, uint8_t fallback) const;
    // change (item, value) on this item, then on each slave whose mask has bit, depth
    // first; it answers false to stop at that item, and may change value for its slaves.
    template <class Value, class Change> void PChange(int32_t bit, Value value, Change change);
    // apply on every picture of this item and of the slaves reached as above.
    template <class Apply> void PChangePictures(int32_t bit, Apply apply);
    void PSetCursorType() const;
    const CVizObject* PNormal() const { return m_normal; }
    // Sets m_normal again after m_vizObjects changed.
    void PKeepNormal();
    // Every change of the owner field goes through here, so that an owner
    // knows who names it and can clear them when it dies.
    void PSetOwnerField(CLogicItem* owner);
    // AddSlaveItem without the loop check, for callers that know there is none.
    void PLinkSlave(CLogicItem* item, int32_t mask);
    friend class CLogicItemManager;

    std::string m_name;
    std::string m_sourceName;
    std::string m_tag;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_renderEvents = false;
    int32_t m_state = STATE_Normal;
    // The normal picture of m_vizObjects, kept beside the visible flag: the
    // mouse asks every item of a room for each point, and a tree node more to
    // visit per item was a good part of the cost.
    const CVizObject* m_normal = nullptr;
    VizObjectMap m_vizObjects;
    CLogicItem* m_owner = nullptr;
    // Items whose owner field is this one: slaves, and items a script pointed here.
    std::set<CLogicItem*> m_namedBy;
    SlaveMap m_slaves;
    bool m_slavesControl = true;
    bool m_ISpyItem = false;
    uint8_t m_diffLevel = 1;
    std::string m_ISpyGroup;
    std::string m_cursorForNormal = "arrow";
    std::string m_cursorForDisabled = "arrow";
    std::unique_ptr<CItemEffectManager> m_effects;
    CVizObjectManager* m_vizManager = nullptr;
};

// A new "CItem" value for item (nil for null); scripts never own the item.
void LuaPushCItem(lua_State* L, CLogicItem* item);
// True when the value at index is a "CItem" value (or one of a derived class).
bool LuaIsCItem(lua_State* L, int index);

} // namespace qe
