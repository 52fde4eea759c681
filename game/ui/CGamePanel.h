#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "engine/core/aEventReceiver.h"
#include "engine/core/aVector2.h"
#include "engine/media/effects/aInterpolator.h"
#include "game/ui/CRoomTaskPanel.h"
#include "quest/script/CDialogBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class CGameChapter;
class CInventoryStrip;
struct GamePanelSettings;
struct HintEffectSettings;

namespace vorn
{
class aFont;
class aParticleSystem;
class aResManager;
class aTheoraVideo;
} // namespace vorn

namespace qe
{
class CInventory;
class CItemPickAnimBase;
class CRoomBase;
class CTaskManager;
} // namespace qe

// The game's bottom panel: the menu and journal buttons on the left, the
// inventory strip or the room's task list in the middle (which may slide down
// out of sight), the hint button and the clasps on the right, and the button
// that closes a close-up.
class CGamePanel : public qe::CDialogBase, public vorn::Utils::aEventReceiver
{
    VORN_FACTORY_CLASS(CGamePanel, qe::CDialogBase, "GamePanel")

public:
    enum CentralMode : int32_t
    {
        CM_Inventory = 1,
        CM_Tasks = 2,
    };
    enum BookMode : int32_t
    {
        BM_Open = 3,
        BM_Opening = 4,
        BM_Closed = 5,
        BM_Closing = 6,
    };
    enum ClaspMode : int32_t
    {
        CL_Open = 7,   // the central area stays
        CL_Closed = 8, // the central area may hide itself
    };
    enum SlideState : int32_t
    {
        SL_None = 0,
        SL_Shown = 9,
        SL_SlidingIn = 10,
        SL_Hidden = 11,
        SL_SlidingOut = 12,
    };
    enum HintState : int32_t
    {
        HS_Restart = 13,
        HS_Recharging = 14,
        HS_Ready = 15,
        HS_Used = 16,
        HS_UsedDone = 17,
    };
    enum ClickCode : int32_t
    {
        CC_Menu = 0,
        CC_Hint = 1,
        CC_BookOpen = 2,
        CC_BookClose = 3,
        CC_ClaspOpen = 4,
        CC_ClaspClose = 5,
        CC_Central = 6,
        CC_ArrowL = 7,
        CC_ArrowR = 8,
        CC_CloseCloseup = 9,
    };
    enum PanelVideo : int32_t
    {
        PV_Web = 0,
        PV_WebSet = 1,
        PV_BookOpen = 2,
        PV_BookClose = 3,
        PV_Count = 4,
    };

    CGamePanel();
    CGamePanel(const CGamePanel& other);
    ~CGamePanel() override;

    void Init(Widget* window) override;
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void OnGameRestored() override;
    void GetMetaTable(lua_State* L) override;
    void Update(float dt) override;
    void Close() override;
    void SetUserAction(int32_t code) override;

    // The chapter and its inventory (none for either when the chapter goes).
    void SetChapter(CGameChapter* chapter, qe::CInventory* inventory);
    void SetRoom(const std::shared_ptr<qe::CRoomBase>& room);
    void SetPanelModes(int32_t central, int32_t book, int32_t clasp);
    void ShowCentralPanel();
    void ShowCentralPanelAtOnce();
    void SetCentralPanelAutoHide(bool allowed) { m_autoHide = allowed; }
    void ShowCloseupCloseButton(bool show);
    vorn::aVector2 GetBookButtonCenter() const;
    float GetBookIconScale(float width, float height) const;
    void SetHintReady();
    void FillTaskList();
    bool IsChapterWorking() const;
    bool IsMouseEnteringCentralPanel(int32_t x, int32_t y) const;
    void UpdateCentralPanel(float dt);

    // Script members.
    void ShowInventory();
    void ShowTask();
    void SetBookClose();
    void SetBookOpen();
    void OnChangeGameMode();

    // The strip's operations.
    void UpdateInventoryArrows();
    float GetItemIconScale(float width, float height) const;
    vorn::aVector2 GetInventoryCellPos(const std::string& name) const;
    void ScrollInventoryToItem(const std::string& name);
    // Points the hint at the inventory item of that name; false when the inventory lacks it.
    bool SetHintItem(const std::string& name);
    // A picked item landed in its inventory cell.
    void OnItemFly2Inv(const std::shared_ptr<qe::CItemPickAnimBase>& anim);
    // The caption of the inventory item under the mouse.
    void DrawItemCaption();

    int32_t GetCentralMode() const { return m_centralMode; }
    int32_t GetBookMode() const { return m_bookMode; }
    int32_t GetClaspMode() const { return m_claspMode; }
    int32_t GetSlideState() const { return m_slideState; }
    int32_t GetPendingClaspMode() const { return m_pendingClasp; }
    int32_t GetSavedClaspMode() const { return m_savedClasp; }
    bool IsAutoHideAllowed() const { return m_autoHide; }
    const std::string& GetTaskRoomName() const { return m_taskRoomName; }
    float GetHintTimer() const { return m_hintTimer; }
    int32_t GetHintState() const { return m_hintState; }
    float GetSlideTimer() const { return m_slideTimer; }
    const std::shared_ptr<qe::CRoomBase>& GetRoom() const { return m_room; }
    CGameChapter* GetChapter() const { return m_chapter; }
    qe::CInventory* GetInventory() const { return m_inventory; }
    // The list as the next frame shows it.
    CRoomTaskPanel& GetTaskList();
    vorn::aTheoraVideo* GetVideo(int32_t which) const;
    const std::string& GetHintItem() const { return m_hintItem; }
    Widget* GetPanelWidget(const std::string& name) const;

    static void RegisterLuaClass(lua_State* L);

private:
    bool OnLeftEndRender(const EventArgs& args);
    bool OnCenterEndRender(const EventArgs& args);
    bool OnHintEndRender(const EventArgs& args);
    int OnInventoryEvent(qe::CInventory* sender, int32_t event, void* data);
    int OnTaskEvent(qe::CTaskManager* sender, int32_t event, void* data);
    // The row showing that task of the manager; null when none does.
    CTaskItem* PTaskRow(const qe::CGameTask* task) const;
    std::shared_ptr<CTaskItem> PNewTaskRow(const qe::CGameTask& task);
    // Puts the rows in the manager's order once after any number of changes of its list.
    void PSyncTaskRows();
    void PConnectTasks();
    void PDisconnectTasks();
    void PConnectInventory(qe::CInventory* inventory);
    void PRequestHint();
    float PHintTime() const;
    bool PIsInGameMenuVisible() const;
    void PPlaySound(const std::string& name) const;
    void PStartVideo(int32_t which);
    void PPlaceCentral(float t);
    void PResetStrip();
    void PVideoStep(int32_t which, float dt);
    bool PVideoDone(int32_t which) const;
    bool PDebugReadyKey() const;
    // The left button went down this frame on the hint button while it is not
    // ready (recharging, or its charge just spent) in a mode that charges it.
    bool PPressedOnRestingHint() const;
    bool PClickOnRoom(int32_t x, int32_t y) const;
    void PDrawVideo(int32_t which, const vorn::aVector2& at) const;

    // Widgets (non-owning, null when the window lacks them).
    Widget* m_panelLeft = nullptr;
    Widget* m_btnMenu = nullptr;
    Widget* m_btnBookOpen = nullptr;
    Widget* m_btnBookClose = nullptr;
    Widget* m_panelCenter = nullptr;
    Widget* m_clasp = nullptr;
    Widget* m_inventoryWidget = nullptr;
    Widget* m_arrowL = nullptr;
    Widget* m_arrowR = nullptr;
    Widget* m_itemsTask = nullptr;
    Widget* m_invCaption = nullptr;
    Widget* m_objCaption = nullptr;
    Widget* m_panelRight = nullptr;
    Widget* m_sClaspOpen = nullptr;
    Widget* m_btnClaspOpen = nullptr;
    Widget* m_btnClaspClose = nullptr;
    Widget* m_btnHint = nullptr;
    Widget* m_btnCloseCloseup = nullptr;

    int32_t m_centralMode = CM_Inventory;
    int32_t m_bookMode = BM_Closed;
    int32_t m_claspMode = CL_Closed;
    int32_t m_slideState = SL_None;
    int32_t m_pendingClasp = 0;
    int32_t m_savedClasp = 0;
    bool m_autoHide = true;
    std::string m_taskRoomName;
    float m_hintTimer = 0.0f;
    int32_t m_hintState = HS_Restart;
    std::shared_ptr<qe::CRoomBase> m_room;
    qe::CTaskManager* m_taskManager = nullptr;
    vorn::aResManager* m_resources = nullptr;
    int32_t m_lastMouseX = -1;
    int32_t m_lastMouseY = -1;
    const GamePanelSettings* m_settings = nullptr;
    const HintEffectSettings* m_hintSettings = nullptr;
    vorn::Math::aInterpolator<float> m_slide;
    float m_shownY = 0.0f;
    float m_hiddenY = 0.0f;
    CRoomTaskPanel m_taskList;
    // Each task's own row, kept while the task is in the manager's list, so that a
    // removal, a replacement or a shuffle costs no other row its state (a completion
    // effect under way included). Stale: the list does not yet show them in order.
    std::unordered_map<const qe::CGameTask*, std::shared_ptr<CTaskItem>> m_taskRows;
    bool m_taskRowsStale = false;
    CGameChapter* m_chapter = nullptr;
    float m_slideTimer = 0.0f;
    qe::CInventory* m_inventory = nullptr;
    vorn::aResHold<vorn::aFont> m_captionFont;
    std::wstring m_caption;
    std::array<std::unique_ptr<vorn::aTheoraVideo>, PV_Count> m_videos;
    vorn::aResHold<vorn::aParticleSystem> m_hintReady;
    std::string m_hintItem;
    // The strip of the central area; the panel talks to the strip registered for it.
    std::unique_ptr<CInventoryStrip> m_strip;
};
