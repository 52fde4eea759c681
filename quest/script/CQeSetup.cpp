/*
 * Holds the quest layer's ini file. Load reads the file. LoadSettings then fetches the font and
 * the interface sounds from the resource manager and keeps them as shared pointers. Each accessor
 * reads its key on every call, and a missing key gives that accessor's default. CheckCodeWord runs
 * each frame and passes typed characters to AddTypedChar. AddTypedChar keeps a short window of
 * recent keys and turns on debug mode for good once the code word appears in it.
 */
#include "quest/script/CQeSetup.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/aPath.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/sound/aSound.h"

namespace qe
{

namespace
{

constexpr const char* kCodeWord = "MEDLY";
// The typed-key window is kept to this length, long enough to hold the code word plus a few stray
// keys.
constexpr size_t kTypedMax = 15;

// The [Sounds] keys, in slot order.
constexpr const char* kSoundKeys[CQeSetup::SOUND_Count] = {
    "ItemBadClick", "ItemPickISpy", "ItemPickToInventory", "ItemSetOnCursor",
    "ItemWrongApply", "CloseupZoomIn", "CloseupZoomOut",
};

} // namespace

bool PlayOptionalSound(vorn::aSound* const sound, const bool looped)
{
    // A slot whose key was missing holds null, so callers can pass any slot without checking it.
    if (sound == nullptr)
        return false;
    sound->Play(looped, false);
    return true;
}

CQeSetup::CQeSetup() = default;
CQeSetup::~CQeSetup() = default;

bool CQeSetup::Load()
{
    return aOptionsFile::Load(vorn::aFileSystem::aPath(L"gamedata:qe_setup.ini"));
}

void CQeSetup::LoadSettings()
{
    // When skipped, the font and the sounds keep whatever they held before.
    if (m_skip)
        return;
    const std::string font = GetSectionKey("General", "SystemFont");
    // The font changes only when the key is set and the lookup succeeds; otherwise the previous
    // font stays.
    if (!font.empty())
        if (vorn::aResManager* const manager = vorn::aResManager::GetInstance())
            if (std::shared_ptr<vorn::aFont> found = manager->GetTypedShared<vorn::aFont>(font, "", true))
                m_systemFont = std::move(found);
    // Every slot is overwritten, so a reload leaves null in any slot whose key is now missing; the
    // slot order must match kSoundKeys.
    for (int slot = 0; slot < SOUND_Count; ++slot)
        m_sounds[slot] = PLoadSound(kSoundKeys[slot]);
}

std::shared_ptr<vorn::aSound> CQeSetup::PLoadSound(const char* const key) const
{
    const std::string name = GetSectionKey("Sounds", key);
    if (name.empty())
        return nullptr;
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    return manager != nullptr ? manager->GetTypedShared<vorn::aSound>(name, "", true) : nullptr;
}

vorn::aSound* CQeSetup::GetSound(const SoundSlot slot) const
{
    // The enum type accepts any int32_t, so an index outside 0..SOUND_Count-1 returns null rather
    // than reading past the array.
    return slot >= 0 && slot < SOUND_Count ? m_sounds[slot].get() : nullptr;
}

void CQeSetup::CheckCodeWord()
{
    // Once debug mode is on, further keys are no longer collected.
    if (m_debugMode)
        return;
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    // Every key typed since the last frame counts, in order: a quick typist (or
    // a scripted press) lets go of a key before the next frame reads its state.
    if (input != nullptr)
        for (const char typed : input->GetTypedChars())
            AddTypedChar(typed);
}

void CQeSetup::AddTypedChar(const char typed)
{
    if (m_debugMode || typed == 0)
        return;
    m_typed += typed;
    // Example: a 16th character pushes the size to 16, so the oldest character is dropped and the
    // window stays at 15.
    if (m_typed.size() > kTypedMax)
        m_typed.erase(0, 1);
    // The word may sit anywhere in the window, so stray keys typed before it do not matter.
    if (m_typed.find(kCodeWord) == std::string::npos)
        return;
    m_debugMode = true;
    // Confirms the switch with the ISpy sound, or with the inventory sound when that slot is
    // empty; with neither sound set, nothing plays.
    if (!PlayOptionalSound(m_sounds[SOUND_ItemPickISpy].get(), false))
        PlayOptionalSound(m_sounds[SOUND_ItemPickToInventory].get(), false);
}

bool CQeSetup::PGetOptional(const char* const section, const char* const key, std::string& value) const
{
    // Checking for the key first separates a missing key from an empty one: a key present with an
    // empty value still goes through the caller's parse instead of its default.
    if (!HasSectionKey(section, key))
        return false;
    value = GetSectionKey(section, key);
    return true;
}

std::string CQeSetup::PGetText(const char* const section, const char* const key) const
{
    std::string value;
    PGetOptional(section, key, value);
    return value;
}

std::string CQeSetup::GetRoomShowEffect() const
{
    return PGetText("Room", "RoomShowEffect");
}

std::string CQeSetup::GetCloseupShowEffect() const
{
    return PGetText("Room", "CloseupShowEffect");
}

uint32_t CQeSetup::GetCloseupBackColor(const uint32_t defaultColor) const
{
    std::string value;
    // The default is used only when the key is absent.
    return PGetOptional("Chapter", "CloseupBackColor", value) ? vorn::HexStrToUInt(value) : defaultColor;
}

int32_t CQeSetup::GetMaxMemoryRooms() const
{
    std::string value;
    // -1 marks the value as absent.
    return PGetOptional("Chapter", "MaxMemoryRooms", value) ? vorn::StrToInt(value) : -1;
}

bool CQeSetup::GetRestoreOnlyCurrentRooms() const
{
    std::string value;
    // An absent key reads as false.
    return PGetOptional("Chapter", "RestoreOnlyCurrentRooms", value) && vorn::StrToBool(value);
}

std::string CQeSetup::GetPickISpyEffect() const
{
    return PGetText("Chapter", "PickISpyEffect");
}

std::string CQeSetup::GetPickToInventoryEffect() const
{
    return PGetText("Chapter", "PickToInventoryEffect");
}

std::string CQeSetup::GetInventoryClass() const
{
    return PGetText("Inventory", "Class");
}

bool CQeSetup::GetInventoryAutoRemoveEmptyCells() const
{
    std::string value;
    return PGetOptional("Inventory", "AutoRemoveEmptyCells", value) && vorn::StrToBool(value);
}

std::string CQeSetup::GetDefaultItemClass() const
{
    return PGetText("Item", "DefaultClass");
}

int32_t CQeSetup::GetDefaultTaskCount() const
{
    std::string value;
    // An absent key gives 0 tasks.
    return PGetOptional("ISpy", "DefaultTaskCount", value) ? vorn::StrToInt(value) : 0;
}

} // namespace qe
