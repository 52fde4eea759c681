#include "tools/demodata/DemoSpeak.h"

#include "tools/fontbuild/PngFile.h"

#include <cstdio>

namespace vorn::tools
{
namespace
{

namespace fs = std::filesystem;

std::string PSpeakHex(uint32_t argb)
{
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", argb);
    return hex;
}

std::string PShape(const std::string& indent, const char* name, const char* area, uint32_t fill,
                   const std::string& children = std::string())
{
    return indent + "shape " + name + "\n" + indent + "{\n" + indent + "  AreaRect " + area + "\n" + indent +
           "  FillColor " + PSpeakHex(fill) + "\n" + children + indent + "}\n";
}

// A text; a formatting given is its vertical one.
std::string PText(const std::string& indent, const char* name, const char* area, uint32_t colour,
                  const char* vertical = nullptr)
{
    const std::string formatting =
        vertical != nullptr ? indent + "  VertFormatting " + vertical + "\n" : std::string();
    return indent + "statictext " + name + "\n" + indent + "{\n" + indent + "  AreaRect " + area + "\n" + indent +
           "  Font Main\n" + indent + "  TextNormalColor " + PSpeakHex(colour) + "\n" + formatting + indent + "}\n";
}

// A button's caption over the whole shape; it takes no clicks, the shape does.
std::string PCaption(const std::string& indent, const std::string& button, const char* size, const char* text)
{
    return indent + "statictext " + button + "_caption\n" + indent + "{\n" + indent + "  AreaRect 0 0 " + size +
           "\n" + indent + "  Font Main\n" + indent + "  HorzFormatting center\n" + indent +
           "  VertFormatting center\n" + indent + "  TextNormalColor FFFFFFFF\n" + indent + "  Static 1\n" +
           indent + "  Text " + text + "\n" + indent + "}\n";
}

// The dialogue panel across the top, the hint and the menu in the middle.
// Escape opens the menu (the panel's menu button) and Escape closes it again
// (its Resume, which the modal menu reaches first).
// The panel is one box as tall as the longest line's three rows, its button
// inside it at the right; a click on the text goes on as Next does (the
// extra area lies over it, clear).
std::string PSpeakGui()
{
    const std::string speakPanel = PText("      ", "persName", "24 20 180 30", kSpeakNameColor) +
                                   PText("      ", "persMsg", "220 20 640 84", kSpeakTextColor);
    const std::string info = PShape("    ", "PS_SpeakPanel", "0 0 1024 120", kSpeakPanelColor, speakPanel) +
                             PShape("    ", "PS_NextExt", "0 0 880 120", 0x00000000u) +
                             // Close takes Next's place on the last line: the click (or Space)
                             // that went on through the talk ends it.
                             PShape("    ", "PS_BtnNext", "884 40 120 40", kSpeakNextColor,
                                    "      Hotkey space\n" + PCaption("      ", "PS_BtnNext", "120 40", "BTN_NEXT")) +
                             PShape("    ", "PS_BtnClose", "884 40 120 40", kSpeakCloseColor,
                                    "      Hotkey space\n" +
                                        PCaption("      ", "PS_BtnClose", "120 40", "BTN_CLOSE"));
    return "window PersSpeakTop\n{\n  AreaRect 0 0 1024 120\n  Visible 0\n"
           "  widget PS_InfoPanel\n  {\n    AreaRect 0 0 1024 120\n" +
           info + "  }\n}\n" +
           // Modal as every other top box: shown, it comes to the front, and the
           // panel's keys and clicks beneath it wait.
           "window HintMG\n{\n  AreaRect 262 234 500 300\n  Visible 0\n  Modal 1\n" +
           PShape("  ", "Back", "0 0 500 300", kHintPanelColor) +
           PText("  ", "HintInfo", "30 30 440 180", kSpeakTextColor) +
           "  widget Buttons\n  {\n    AreaRect 0 230 500 60\n" +
           PShape("    ", "HintOK", "190 0 120 50", kHintOkColor,
                  // Escape closes the box as it closes a notice.
                  "      Hotkey enter, esc\n" + PCaption("      ", "HintOK", "120 50", "BTN_OK")) + "  }\n}\n" +
           "window InGameMenu\n{\n  AreaRect 312 184 400 450\n  Visible 0\n  Modal 1\n" +
           PShape("  ", "Back", "0 0 400 450", kMenuPanelColor) +
           "  statictext MenuCaption\n  {\n    AreaRect 20 16 360 40\n    Font Main\n    HorzFormatting center\n"
           "    VertFormatting center\n    TextNormalColor FFF0E0B0\n    Static 1\n    Text MENU_CAPTION\n  }\n" +
           PShape("  ", "Resume", "100 80 200 50", kMenuButtonColor,
                  "    Hotkey esc\n" + PCaption("    ", "Resume", "200 50", "BTN_RESUME")) +
           PShape("  ", "Options", "100 160 200 50", kMenuButtonColor, PCaption("    ", "Options", "200 50", "BTN_OPTIONS")) +
           PShape("  ", "Quit", "100 240 200 50", kMenuButtonColor, PCaption("    ", "Quit", "200 50", "BTN_QUIT")) +
           PShape("  ", "Mode", "100 320 200 50", kMenuButtonColor, PCaption("    ", "Mode", "200 50", "BTN_GAME_MODE")) +
           // Quit saves first (the menu's script): the player is told so.
           "  statictext QuitNote\n  {\n    AreaRect 20 382 360 56\n    Font Main\n    HorzFormatting center\n"
           "    WordWrap 1\n    TextNormalColor FFF0E0B0\n    Static 1\n    Text MENU_QUIT_NOTE\n  }\n"
           "}\n";
}

// The remarks over the room and the skip button of the puzzle rooms, made once
// the panel's pictures are in. The remarks' window takes the height of its text
// (at least the text's own 40) and cuts its children at its edge: the window is
// the box itself, so the box grows upwards from its bottom edge with a remark of
// more lines, and the text fills it from the top. It rests low over the room,
// its bottom at 616: below every room's title and aim, above the panel (640).
std::string PChapterGui()
{
    return PShape("", "PersComment", "212 576 600 40", kSpeakPanelColor,
                  "  Visible 0\n" + PText("  ", "PlayerText", "20 0 560 40", kSpeakTextColor, "center")) +
           "imagebutton Solve\n{\n  AreaRect 956 16 56 48\n  Image panel_skip\n  Visible 0\n}\n";
}

// What the player says when a thing does not go where it was used.
const char* const kRemarks = "\xEF\xBB\xBF"
                             "; The player's remarks on a wrong use, and on a hint with nothing to show.\n"
                             "AII_TEXT00_Player = \"That does not fit there.\"\n"
                             "AII_TEXT01_Player = \"No, not like that.\"\n"
                             // Said when the hint button has nothing to show: its charge is kept.
                             "HINT_NOTHING = \"Nothing more to look for here just now.\"\n"
                             // Said when the hint button is pressed before it has charged again.
                             "HINT_RECHARGING = \"The hint is recharging: wait until its button lights up again.\"\n"
                             // Said when a way leads to a room the game cannot open (a fault of the data).
                             "WAY_UNOPENABLE = \"This way cannot be opened.\"\n";

const char* const kSpeakerNames = "\xEF\xBB\xBF"
                                  "; The speakers' names.\n"
                                  "Anna = \"Anna\"\n"
                                  "Keeper = \"The gate keeper\"\n";

// The conversation in the gatehouse: the part, the line number, the speaker.
const char* const kArrivalLines = "\xEF\xBB\xBF"
                                  "; The conversation in the gatehouse.\n"
                                  "Arrival_01_Keeper = \"Nobody has come through that gate in a hundred years.\"\n"
                                  "Arrival_02_Anna = \"The key was in the well. What does this cabinet keep?\"\n"
                                  "Arrival_03_Keeper = \"It opens only when the tower's old tank runs dry. Go by the "
                                  "field to the village square: the chapel is the first door.\"\n"
                                  // Said again when the keeper is clicked after the talk.
                                  "Arrival_04_Keeper = \"By the field to the village square, the chapel first. "
                                  "The cabinet opens when the old tank runs dry.\"\n";

const char* const kWellStrings = "\xEF\xBB\xBF"
                                 "; The well's own texts.\n"
                                 "MG_Description = \"Lower the bucket until it touches the water.\"\n"
                                 "key = \"Rusty key\"\n";

} // namespace

bool MakeSpeakData(const fs::path& folder, std::string& error)
{
    return WriteText(folder / "GUI" / "speak.gui", PSpeakGui(), error) &&
           WriteText(folder / "GUI" / "chapter.gui", PChapterGui(), error) &&
           WriteText(folder / "GUI" / "PersComment" / "Locale" / "remarks.strings", kRemarks, error) &&
           WriteText(folder / "GUI" / "PersSpeakTop" / "Locale" / "names.strings", kSpeakerNames, error) &&
           WriteText(folder / "_Chapters" / "Arrival" / "Locale" / "speak.strings", kArrivalLines, error) &&
           WriteText(folder / "_Locations" / "Village" / "Well" / "Locale" / "room.strings", kWellStrings, error);
}

} // namespace vorn::tools
