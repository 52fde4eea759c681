#include "quest/world/CChapterBase.h"

#include "engine/core/ILog.h"
#include "quest/objects/CTaskManager.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomShowAnimBase.h"

namespace qe
{

void CChapterBase::PDeleter::operator()(CInventory* /*inventory*/) const {} // TODO(merge): inventory branch
void CChapterBase::PDeleter::operator()(CTaskManager* tasks) const { delete tasks; }
void CChapterBase::PDeleter::operator()(CDebugItemInfo* /*info*/) const {}       // TODO(merge): debugui branch
void CChapterBase::PDeleter::operator()(CDebugUIManager* /*windows*/) const {}   // TODO(merge): debugui branch

CChapterBase* CChapterBase::CreateInstance() { return new CChapterBase(); }

CChapterBase* CChapterBase::CloneInstance(const CChapterBase* /*source*/) { return nullptr; }

bool CChapterBase::RegisterInFactory()
{
    return GetRegistry().emplace(ClassTypeName(), FactoryEntry{&CreateInstance, &CloneInstance}).second;
}

CChapterBase::CChapterBase() { m_states.push_back(CS_Created); }

CChapterBase::~CChapterBase() { Release(); }

bool CChapterBase::OneTimeInit(const std::string& /*name*/, const vorn::aFileSystem::aPath& /*folder*/,
                               CGameDataStore* /*globalStore*/)
{
    return false;
}

void CChapterBase::OnStart() {}
void CChapterBase::SerializeRooms(vorn::aSerialize::aSerializeUnit& /*unit*/) {}
void CChapterBase::Serialize(vorn::aSerialize::aSerializeUnit& /*unit*/, uint8_t /*version*/) {}
void CChapterBase::OnGameRestored() {}
void CChapterBase::SetScriptGlobals(CLuaScript& /*script*/) {}
void CChapterBase::GetMetaTable(lua_State* L) { RegisterLuaClass(L); }
void CChapterBase::Update(float /*dt*/) {}
void CChapterBase::Render() {}
bool CChapterBase::IsInCloseup() const { return !m_backRooms.empty(); }
void CChapterBase::SetScenePause(bool paused) { m_scenePaused = paused; }
bool CChapterBase::JumpRoom(const std::string& /*name*/) { return false; }
bool CChapterBase::ExitRoom() { return false; }
bool CChapterBase::JumpCloseup(const std::string& /*name*/) { return false; }
bool CChapterBase::ExitCloseup() { return false; }
void CChapterBase::ClearBackRooms() {}
int CChapterBase::OnRoomEvent(CRoomBase* /*room*/, int32_t /*code*/, void* /*data*/) { return 0; }
int CChapterBase::OnDialogEvent(CDialogBase* /*dialog*/, int32_t /*code*/, void* /*data*/) { return 0; }
int CChapterBase::OnDialogManagerEvent(CDialogManager* /*manager*/, int32_t /*code*/, void* /*data*/) { return 0; }
int CChapterBase::OnUseItemOnInvItem(CInventory* /*inventory*/, int32_t /*code*/, void* /*data*/) { return 0; }
int CChapterBase::OnChapterStoreEvent(CGameDataStore* /*store*/, int32_t /*code*/, void* /*data*/) { return 0; }
bool CChapterBase::IsInputBlocked() const { return false; }
void CChapterBase::DispatchMouse() {}
void CChapterBase::DebugUpdate(float /*dt*/) {}
void CChapterBase::UpdateRooms(float /*dt*/) {}
void CChapterBase::RenderRooms() {}
void CChapterBase::RenderDebugWindows() {}
void CChapterBase::SetCurrentRoom(const RoomPtr& room, bool /*exitOld*/) { m_currentRoom = room; }
void CChapterBase::StartHideCurrentRoom() {}
void CChapterBase::StartShowRoom(const RoomPtr& /*room*/) {}
void CChapterBase::StartShowCloseup(const RoomPtr& /*room*/) {}
void CChapterBase::ClearCurrentRoom() {}
void CChapterBase::OnReturnFromCloseup() {}
bool CChapterBase::PCreateShowRoomEffect(const std::string& /*className*/) { return false; }
bool CChapterBase::PCreatePickItemAnim(const std::string& /*className*/, const std::shared_ptr<CVizObject>& /*vizObject*/,
                                       int32_t /*layer*/, const std::shared_ptr<CInventoryItem>& /*invItem*/,
                                       const RoomPtr& /*room*/, const std::string& /*itemName*/)
{
    return false;
}
void CChapterBase::CompletePickAnimations() {}
void CChapterBase::OnEndLoadRooms() {}
void CChapterBase::OnEndPickedItemAnim(const PickAnimPtr& /*anim*/) {}

void CChapterBase::PushState(int32_t state)
{
    if (m_states.empty() || m_states.back() != state)
        m_states.push_back(state);
}

void CChapterBase::PopState()
{
    if (!m_states.empty())
        m_states.pop_back();
}

bool CChapterBase::MarkChapterCompleted() { return false; }
bool CChapterBase::IsChapterCompleted() const { return GetTopState() == CS_Completed; }
void CChapterBase::StartLoadingRooms() {}
void CChapterBase::Release() {}
bool CChapterBase::CheckAvailableRoom(const std::string& /*name*/, bool /*log*/) const { return false; }
bool CChapterBase::AddRoomToLoadTask(const std::string& /*name*/) { return false; }
CChapterBase::RoomPtr CChapterBase::GetRoom(const std::string& name, bool log) const
{
    return m_roomManager.GetRoom(name, log);
}

int32_t CChapterBase::GetTopState() const { return m_states.empty() ? int32_t(CS_Released) : m_states.back(); }

void CChapterBase::RegisterLuaClass(lua_State* /*L*/) {}

void CChapterBase::PLog(const char* /*operation*/, const std::string& /*text*/) const {}
void CChapterBase::PUpdateState(float /*dt*/) {}
void CChapterBase::PSerializeNameSets(vorn::aSerialize::aSerializeUnit& /*unit*/, NameSetMap& /*map*/) {}
void CChapterBase::PSerializeShowEffect(vorn::aSerialize::aSerializeUnit& /*unit*/) {}
void CChapterBase::PSerializePickAnims(vorn::aSerialize::aSerializeUnit& /*unit*/) {}
void CChapterBase::PDebugFollowRoom() {}

} // namespace qe
