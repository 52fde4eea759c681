#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vorn::tools
{

// The flat colours of the demo's dialogue panel, minigame hint and pause menu.
constexpr uint32_t kSpeakPanelColor = 0xFF2A1E14u;
constexpr uint32_t kSpeakNameColor = 0xFFE8C070u;
constexpr uint32_t kSpeakTextColor = 0xFFF0F0E8u;
constexpr uint32_t kSpeakNextColor = 0xFF3C8C3Cu;
constexpr uint32_t kSpeakCloseColor = 0xFF8C3C3Cu;
constexpr uint32_t kHintPanelColor = 0xFF1E2A3Cu;
constexpr uint32_t kHintOkColor = 0xFF3C6C8Cu;
constexpr uint32_t kMenuPanelColor = 0xFF30243Cu;
constexpr uint32_t kMenuButtonColor = 0xFF705A88u;

// The demo quest's dialogue panel, minigame hint and pause menu, below folder
// (the tree "gamedata:" stands for): "GUI/speak.gui" (flat shapes, texts in the
// font "Main"), the speakers' names in "GUI/PersSpeakTop/Locale", a
// conversation at the gate in the chapter "Arrival"'s strings and the well's
// description in its room strings. False with a reason on the first failure.
bool MakeSpeakData(const std::filesystem::path& folder, std::string& error);

} // namespace vorn::tools
