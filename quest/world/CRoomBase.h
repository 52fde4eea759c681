#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aObjFactory.h"
#include "engine/core/fs/aPath.h"
#include "engine/core/serialize/aSerializeEntity.h"

#include <cstdint>
#include <string>

namespace vorn::aFileSystem
{
class aOptionsFile;
}

namespace qe
{

class CGameDataStore;
class CInventory;

// One location of a chapter: a full-screen scene or a close-up. The class is
// chosen by name from the room's "room.ini"; the room manager creates the room,
// has it queue its resources, starts it and saves and restores its state in a
// section named after its class and name.
class CRoomBase : public vorn::Templates::aObjFactory<CRoomBase>, public vorn::aSerialize::aSerializeEntity
{
    VORN_FACTORY_ROOT_REGISTERED(CRoomBase, "RoomBase")

public:
    enum RoomState : int32_t
    {
        ROOM_Created = 0,
        ROOM_ResourcesQueued = 1,
        ROOM_Loaded = 2,
        ROOM_Entered = 3,
        ROOM_Released = 4,
    };

    CRoomBase();
    ~CRoomBase() override;

    // Only in state 0: takes the name (and with it the section "<Type: name>",
    // kept across later writes) and the chapter's values; then state 1. False
    // in any other state.
    virtual bool AddResourcesToLoadTask(const std::string& name, const vorn::aFileSystem::aPath& roomDir,
                                        const vorn::aFileSystem::aPath& chapterDir, CGameDataStore* globalStore,
                                        CGameDataStore* chapterStore, CInventory* inventory);
    // Only in state 1, once the resources are in: takes the scene rect; then state 2.
    virtual void Init(const vorn::aFileSystem::aOptionsFile& roomIni, const vorn::Rect& sceneRect);
    // The room's saved state, both directions; the state comes first.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;

    const std::string& GetName() const { return m_name; }
    int32_t GetState() const { return m_state; }
    const vorn::Rect& GetSceneRect() const { return m_sceneRect; }
    CGameDataStore* GetGlobalStore() const { return m_globalStore; }
    CGameDataStore* GetChapterStore() const { return m_chapterStore; }
    CInventory* GetInventory() const { return m_inventory; }

protected:
    CRoomBase(const CRoomBase&) = default;

private:
    std::string m_name;
    int32_t m_state = ROOM_Created;
    CGameDataStore* m_globalStore = nullptr;
    CGameDataStore* m_chapterStore = nullptr;
    CInventory* m_inventory = nullptr;
    vorn::Rect m_sceneRect;
};

} // namespace qe
