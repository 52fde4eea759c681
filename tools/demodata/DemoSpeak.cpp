#include "tools/demodata/DemoSpeak.h"

#include "tools/fontbuild/PngFile.h"

#include <cstdio>

namespace vorn::tools
{
namespace
{

namespace fs = std::filesystem;

std::string PHex(uint32_t argb)
{
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", argb);
    return hex;
}

std::string PShape(const std::string& indent, const char* name, const char* area, uint32_t fill,
                   const std::string& children = std::string())
{
    return indent + "shape " + name + "\n" + indent + "{\n" + indent + "  AreaRect " + area + "\n" + indent +
           "  FillColor " + PHex(fill) + "\n" + children + indent + "}\n";
}

std::string PText(const std::string& indent, const char* name, const char* area, uint32_t colour)
{
    return indent + "statictext " + name + "\n" + indent + "{\n" + indent + "  AreaRect " + area + "\n" + indent +
           "  Font Main\n" + indent + "  TextNormalColor " + PHex(colour) + "\n" + indent + "}\n";
}

// The dialogue panel across the top, the hint and the menu in the middle.
std::string PSpeakGui()
{
    const std::string speakPanel = PText("      ", "persName", "24 20 180 30", kSpeakNameColor) +
                                   PText("      ", "persMsg", "220 20 760 100", kSpeakTextColor);
    const std::string info = PShape("    ", "PS_SpeakPanel", "0 0 1024 130", kSpeakPanelColor, speakPanel) +
                             PShape("    ", "PS_NextExt", "0 130 880 40", 0x60000000u) +
                             PShape("    ", "PS_BtnNext", "880 130 70 40", kSpeakNextColor) +
                             PShape("    ", "PS_BtnClose", "950 130 74 40", kSpeakCloseColor);
    return "window PersSpeakTop\n{\n  AreaRect 0 0 1024 170\n  Visible 0\n"
           "  widget PS_InfoPanel\n  {\n    AreaRect 0 0 1024 170\n" +
           info + "  }\n}\n" +
           "window HintMG\n{\n  AreaRect 262 234 500 300\n  Visible 0\n" +
           PShape("  ", "Back", "0 0 500 300", kHintPanelColor) +
           PText("  ", "HintInfo", "30 30 440 180", kSpeakTextColor) +
           "  widget Buttons\n  {\n    AreaRect 0 230 500 60\n" +
           PShape("    ", "HintOK", "190 0 120 50", kHintOkColor) + "  }\n}\n" +
           "window InGameMenu\n{\n  AreaRect 312 184 400 400\n  Visible 0\n  Modal 1\n" +
           PShape("  ", "Back", "0 0 400 400", kMenuPanelColor) + PShape("  ", "Resume", "100 80 200 50", kMenuButtonColor) +
           PShape("  ", "Options", "100 160 200 50", kMenuButtonColor) +
           PShape("  ", "Quit", "100 240 200 50", kMenuButtonColor) + "}\n";
}

const char* const kSpeakerNames = "\xEF\xBB\xBF"
                                  "; The speakers' names.\n"
                                  "Anna = \"Anna\"\n"
                                  "Keeper = \"The gate keeper\"\n";

// A conversation at the gate: the part, the line number, the speaker.
const char* const kArrivalLines = "\xEF\xBB\xBF"
                                  "; The conversation at the gate.\n"
                                  "Arrival_01_Keeper = \"The gate closes when the moon sets.\"\n"
                                  "Arrival_02_Anna = \"Then I will be through before it does.\"\n"
                                  "Arrival_03_Keeper = \"Find the key first, and a light.\"\n";

const char* const kWellStrings = "\xEF\xBB\xBF"
                                 "; The well's own texts.\n"
                                 "MG_Description = \"Lower the bucket until it touches the water.\"\n";

} // namespace

bool MakeSpeakData(const fs::path& folder, std::string& error)
{
    return WriteText(folder / "GUI" / "speak.gui", PSpeakGui(), error) &&
           WriteText(folder / "GUI" / "PersSpeakTop" / "Locale" / "names.strings", kSpeakerNames, error) &&
           WriteText(folder / "_Chapters" / "Arrival" / "Locale" / "speak.strings", kArrivalLines, error) &&
           WriteText(folder / "_Locations" / "Village" / "Well" / "Locale" / "room.strings", kWellStrings, error);
}

} // namespace vorn::tools
