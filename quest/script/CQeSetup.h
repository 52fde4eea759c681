#pragma once

#include "engine/core/aSingleton.h"
#include "engine/core/fs/aOptionsFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vorn
{
class aFont;
class aSound;
} // namespace vorn

namespace qe
{

// Starts the sound when there is one; false for null.
bool PlayOptionalSound(vorn::aSound* sound, bool looped);

// The quest layer's fixed configuration, "gamedata:qe_setup.ini", kept open in
// memory: its font and interface sounds once the resources are in, the keys
// other parts read (each accessor reads the file at its call), and the debug
// mode that a typed code word switches on.
class CQeSetup : public vorn::aFileSystem::aOptionsFile, public vorn::aSingleton<CQeSetup>
{
public:
    enum SoundSlot : int32_t
    {
        SOUND_ItemBadClick,
        SOUND_ItemPickISpy,
        SOUND_ItemPickToInventory,
        SOUND_ItemSetOnCursor,
        SOUND_ItemWrongApply,
        SOUND_CloseupZoomIn,
        SOUND_CloseupZoomOut,
        SOUND_Count,
    };

    CQeSetup();
    ~CQeSetup() override;

    bool Load();
    // The font and the sounds, from the loaded resources; nothing when skipped.
    void LoadSettings();

    // Called once per frame: feeds the first key pressed in this frame to the code word.
    void CheckCodeWord();
    // One typed character (0: none).
    void AddTypedChar(char typed);
    bool IsDebugMode() const { return m_debugMode; }

    vorn::aFont* GetSystemFont() const { return m_systemFont.get(); }
    vorn::aSound* GetSound(SoundSlot slot) const;

    std::string GetRoomShowEffect() const;
    std::string GetCloseupShowEffect() const;
    uint32_t GetCloseupBackColor(uint32_t defaultColor) const;
    // -1 when missing; callers compare it unsigned.
    int32_t GetMaxMemoryRooms() const;
    bool GetRestoreOnlyCurrentRooms() const;
    std::string GetPickISpyEffect() const;
    std::string GetPickToInventoryEffect() const;
    std::string GetInventoryClass() const;
    bool GetInventoryAutoRemoveEmptyCells() const;
    std::string GetDefaultItemClass() const;
    int32_t GetDefaultTaskCount() const;

private:
    // The key's text when the file has it; missing keys are not logged.
    bool PGetOptional(const char* section, const char* key, std::string& value) const;
    // The key's text, "" when missing.
    std::string PGetText(const char* section, const char* key) const;
    std::shared_ptr<vorn::aSound> PLoadSound(const char* key) const;

    bool m_skip = false;
    bool m_debugMode = false;
    std::string m_typed;
    // Shared: a script may delete group "" while the setup and the debug
    // windows still use them.
    std::shared_ptr<vorn::aFont> m_systemFont;
    std::shared_ptr<vorn::aSound> m_sounds[SOUND_Count];
};

} // namespace qe
