#include "tools/demodata/DemoProfiles.h"

#include "tools/fontbuild/PngFile.h"


namespace vorn::tools
{
namespace
{

namespace fs = std::filesystem;

// The windows besides the options. The new profile's window, over the title
// when the first start asks for a name, covers the title's whole menu. Its name
// box takes no wider a name than a profiles row (centred on the page, a little
// in from its edges) shows, nor than the title's greeting shows after its
// "Welcome, ".
const char* const kOtherWindows =
    "window PopUpHint\n{\n  AreaRect 0 0 300 40\n  Visible 0\n  AlwaysOnTop 1\n"
    "  shape auto_hint_bg\n  {\n    AreaRect 0 0 300 40\n    FillColor FFF0E6C8\n  }\n"
    "  statictext info_text\n  {\n    AreaRect 8 4 284 32\n    Font Main\n    TextNormalColor FF202020\n"
    "    WordWrap 1\n  }\n}\n"
    "window DialogOk\n{\n  AreaRect 312 300 400 160\n  Visible 0\n  Modal 1\n  AlwaysOnTop 1\n"
    "  shape auto_ok_bg\n  {\n    AreaRect 0 0 400 160\n    FillColor FF6E2C2C\n  }\n"
    "  statictext Caption\n  {\n    AreaRect 20 20 360 60\n    Font Main\n    TextNormalColor FFFFFFFF\n"
    "    WordWrap 1\n  }\n"
    // Escape closes the notice as its OK does: a box with one way on takes the
    // key a player leaves a box with.
    "  shape DialogOkButton\n  {\n    AreaRect 140 100 120 40\n    FillColor FF4A7A3A\n    Hotkey enter, esc\n"
    "    statictext DialogOkButton_caption\n    {\n      AreaRect 0 0 120 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_OK\n    }\n  }\n"
    "}\n"
    "window DialogProfiles\n{\n  AreaRect 312 84 400 600\n  Visible 0\n  Modal 1\n"
    "  shape auto_profiles_bg\n  {\n    AreaRect 0 0 400 600\n    FillColor FF3A2A4A\n  }\n"
    "  statictext profiles_caption\n  {\n    AreaRect 20 12 360 36\n    Font Main\n    HorzFormatting center\n"
    "    TextNormalColor FFF0E0B0\n    Text PROFILES_CAPTION\n  }\n"
    "  statictext profiles_help\n  {\n    AreaRect 20 470 360 50\n    Font Main\n    WordWrap 1\n"
    "    TextNormalColor FFB8B0A0\n    Text PROFILES_HELP\n  }\n"
    // The names on a light page: the chosen one's red reads there.
    "  shape profiles_page\n  {\n    AreaRect 20 60 360 400\n    FillColor FFE8DCC0\n    Static 1\n  }\n"
    "  widget ProfilesView\n  {\n    AreaRect 20 60 360 400\n"
    "    statictext ProfileCopyTemplate\n    {\n      AreaRect 0 0 344 30\n      Tag 36\n      Visible 0\n"
    "      Font Main\n      VertFormatting center\n      TextNormalColor FF3A2A1C\n    }\n  }\n"
    "  shape new_profile\n  {\n    AreaRect 20 530 110 40\n    FillColor FF4A7A3A\n"
    "    statictext new_profile_caption\n    {\n      AreaRect 0 0 110 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_NEW_PROFILE\n    }\n  }\n"
    "  shape del_profile\n  {\n    AreaRect 145 530 110 40\n    FillColor FF7A3A3A\n"
    "    statictext del_profile_caption\n    {\n      AreaRect 0 0 110 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_DELETE\n    }\n  }\n"
    // Escape leaves the players as Close does, the one way out.
    "  shape close\n  {\n    AreaRect 270 530 110 40\n    FillColor FF3A5A7A\n    Hotkey enter, esc\n"
    "    statictext close_caption\n    {\n      AreaRect 0 0 110 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_CLOSE\n    }\n  }\n}\n"
    "window DialogProfileNew\n{\n  AreaRect 262 290 500 260\n  Visible 0\n  Modal 1\n  Tag 262\n"
    "  shape auto_new_bg\n  {\n    AreaRect 0 0 500 260\n    FillColor FF2A4A3A\n  }\n"
    "  statictext profile_name_prompt\n  {\n    AreaRect 40 20 420 40\n    Font Main\n"
    "    TextNormalColor FFF0E0B0\n    Text PROFILE_NAME_PROMPT\n  }\n"
    "  statictext profile_name_help\n  {\n    AreaRect 40 150 420 30\n    Font Main\n"
    "    TextNormalColor FFB8B0A0\n    Text PROFILE_NAME_HELP\n  }\n"
    "  shape profile_edit_frame\n  {\n    AreaRect 38 68 424 44\n    FillColor FFD0C090\n    Static 1\n  }\n"
    "  shape profile_edit_inside\n  {\n    AreaRect 40 70 420 40\n    FillColor FF101C2C\n    Static 1\n  }\n"
    "  editbox profile_edit_name\n  {\n    AreaRect 48 70 344 40\n    Font Main\n    NormalTextColor FFF0E0B0\n    AllowCopyPaste 1\n  }\n"
    "  statictext profile_exist_msg\n  {\n    AreaRect 40 120 420 30\n    Font Main\n"
    "    TextNormalColor FFFF8060\n    Text PROFILE_NAME_TAKEN\n    Visible 0\n  }\n"
    "  shape dlg_new_prof_ok\n  {\n    AreaRect 60 190 160 40\n    FillColor FF4A7A3A\n    Hotkey enter\n"
    "    statictext dlg_new_prof_ok_caption\n    {\n      AreaRect 0 0 160 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_OK\n    }\n  }\n"
    "  shape dlg_new_prof_cancel\n  {\n    AreaRect 280 190 160 40\n    FillColor FF3A5A7A\n    Hotkey esc\n"
    "    statictext dlg_new_prof_cancel_caption\n    {\n      AreaRect 0 0 160 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_CANCEL\n    }\n  }\n}\n"
    "window DialogProfileDel\n{\n  AreaRect 262 234 500 260\n  Visible 0\n  Modal 1\n"
    "  shape auto_del_bg\n  {\n    AreaRect 0 0 500 260\n    FillColor FF4A2A2A\n  }\n"
    "  statictext profile_del_prompt\n  {\n    AreaRect 40 20 420 50\n    Font Main\n    WordWrap 1\n"
    "    TextNormalColor FFF0E0B0\n    Text PROFILE_DELETE_PROMPT\n  }\n"
    "  statictext profile_del_name\n  {\n    AreaRect 40 80 420 40\n    Font Main\n  }\n"
    "  statictext profile_del_warning\n  {\n    AreaRect 40 120 420 60\n    Font Main\n    WordWrap 1\n"
    "    TextNormalColor FFFFB090\n    Text PROFILE_DELETE_WARNING\n  }\n"
    "  shape dlg_del_prof_ok\n  {\n    AreaRect 60 190 160 40\n    FillColor FF7A3A3A\n"
    "    statictext dlg_del_prof_ok_caption\n    {\n      AreaRect 0 0 160 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_DELETE\n    }\n  }\n"
    "  shape dlg_del_prof_cancel\n  {\n    AreaRect 280 190 160 40\n    FillColor FF3A5A7A\n"
    "    statictext dlg_del_prof_cancel_caption\n    {\n      AreaRect 0 0 160 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_CANCEL\n    }\n  }\n}\n"
    // The game mode of a new profile: two plates, each with its name and what it changes; the
    // chosen one is drawn disabled, its texts in the light colour, and says "Chosen" at its
    // top right (drawn only in the disabled colour, so on no other plate).
    "window GameMode\n{\n  AreaRect 212 164 600 440\n  Visible 0\n  Modal 1\n"
    "  shape auto_gmode_bg\n  {\n    AreaRect 0 0 600 440\n    FillColor FF2C3E4A\n  }\n"
    "  statictext gmode_caption\n  {\n    AreaRect 20 16 560 36\n    Font Main\n    HorzFormatting center\n"
    "    TextNormalColor FFF0E0B0\n    Text GMODE_CAPTION\n  }\n"
    "  imagebutton btn_gmode0\n  {\n    AreaRect 40 70 520 120\n    NormalImage menu_button\n"
    "    statictext cap\n    {\n      AreaRect 16 8 320 32\n      Font Main\n      Static 1\n"
    "      TextNormalColor FFB0A080\n      TextDisabledColor FFFFE070\n      Text GMODE_0\n    }\n"
    "    statictext chosen\n    {\n      AreaRect 344 8 160 32\n      Font Main\n      Static 1\n"
    "      HorzFormatting right\n      TextNormalColor 00000000\n      TextDisabledColor FFFFE070\n"
    "      Text GMODE_CHOSEN\n    }\n"
    "    statictext desc\n    {\n      AreaRect 16 44 488 68\n      Font Main\n      Static 1\n      WordWrap 1\n"
    "      TextNormalColor FFA09880\n      TextDisabledColor FFF0E8D0\n      Text GMODE_0_DESC\n    }\n  }\n"
    "  imagebutton btn_gmode1\n  {\n    AreaRect 40 210 520 120\n    NormalImage menu_button\n"
    "    statictext cap\n    {\n      AreaRect 16 8 320 32\n      Font Main\n      Static 1\n"
    "      TextNormalColor FFB0A080\n      TextDisabledColor FFFFE070\n      Text GMODE_1\n    }\n"
    "    statictext chosen\n    {\n      AreaRect 344 8 160 32\n      Font Main\n      Static 1\n"
    "      HorzFormatting right\n      TextNormalColor 00000000\n      TextDisabledColor FFFFE070\n"
    "      Text GMODE_CHOSEN\n    }\n"
    "    statictext desc\n    {\n      AreaRect 16 44 488 68\n      Font Main\n      Static 1\n      WordWrap 1\n"
    "      TextNormalColor FFA09880\n      TextDisabledColor FFF0E8D0\n      Text GMODE_1_DESC\n    }\n  }\n"
    "  shape gmode_ok\n  {\n    AreaRect 220 370 160 40\n    FillColor FF4A7A3A\n    Hotkey enter\n"
    "    statictext gmode_ok_caption\n    {\n      AreaRect 0 0 160 40\n      Font Main\n      HorzFormatting center\n"
    "      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_OK\n    }\n  }\n}\n";

// One row of the options: its label, then the control.
std::string POptionLabel(const char* name, int y, const char* text, int width = 200)
{
    return std::string("  statictext ") + name + "_label\n  {\n    AreaRect 40 " + std::to_string(y) + " " +
           std::to_string(width) + " 24\n    Font Main\n    VertFormatting center\n    TextNormalColor FFF0E0B0\n    Text " + text +
           "\n  }\n";
}

// A step button of a slider, outside its track: the slider finds it by name.
std::string POptionStep(const std::string& name, int x, const char* text)
{
    return "    shape " + name + "\n    {\n      AreaRect " + std::to_string(x) +
           " 0 24 24\n      FillColor FF4A6A8E\n      ClipByParent 0\n"
           "      statictext " + name + "_caption\n      {\n        AreaRect 0 0 24 24\n        Font Main\n"
           "        HorzFormatting center\n        VertFormatting center\n        TextNormalColor FFFFFFFF\n"
           "        Static 1\n        Text " + text + "\n      }\n    }\n";
}

// A volume slider: a dark track under it, a light thumb on it, a step down
// before it and a step up after it.
std::string POptionSlider(const char* name, int y, const char* text)
{
    const std::string n = name;
    return POptionLabel(name, y, text, 160) + "  shape " + n + "_track\n  {\n    AreaRect 248 " + std::to_string(y + 9) +
           " 304 6\n    FillColor FF101C2C\n    Static 1\n  }\n" + "  slider " + n + "\n  {\n    AreaRect 240 " +
           std::to_string(y) + " 320 24\n" + "    shape " + n +
           "_auto_thumb\n    {\n      AreaRect 0 2 16 20\n      FillColor FFE0C060\n    }\n" +
           POptionStep(n + "_auto_decbtn", -32, "BTN_LESS") + POptionStep(n + "_auto_incbtn", 328, "BTN_MORE") +
           "  }\n";
}

// A check box: a light frame with a dark inside, drawn whether it is checked or
// not, the mark over it; frame and mark let the mouse through to the box.
std::string POptionCheck(const char* name, int y, const char* text)
{
    const std::string n = name;
    return POptionLabel(name, y, text) + "  checkbox " + n + "\n  {\n    AreaRect 240 " + std::to_string(y) +
           " 24 24\n    shape " + n + "_frame\n    {\n      AreaRect 0 0 24 24\n      FillColor FFD0C090\n" +
           "      Static 1\n    }\n    shape " + n + "_inside\n    {\n      AreaRect 2 2 20 20\n" +
           "      FillColor FF101C2C\n      Static 1\n    }\n    shape " + n +
           "_auto_check\n    {\n      AreaRect 5 5 14 14\n      FillColor FFE0C060\n      Static 1\n    }\n  }\n";
}

// The options screen, its hint, the message box and the profile dialogs. Each
// window is a coloured panel (a shape) with its widgets on it; every option has
// its label on the left; the list's rows follow the template's Tag step.
// The options' rows lie 66 apart: a control's pop-up hint opens on its own
// row, after it (a slider's beside the window, in more lines if need be)
// and so stays clear of the rows above and below. Buttons: green goes on, red destroys, blue-grey leaves as it was.
std::string PProfilesGui()
{
    return std::string(
               "window DialogOptions\n{\n  AreaRect 212 89 600 590\n  Visible 0\n  Modal 1\n"
               "  shape auto_options_bg\n  {\n    AreaRect 0 0 600 590\n    FillColor FF2C4A6E\n  }\n"
               "  statictext Caption\n  {\n    AreaRect 20 10 560 30\n    Font Main\n    HorzFormatting center\n"
               "    TextNormalColor FFF0E0B0\n    Text OPTIONS_CAPTION\n  }\n") +
           POptionSlider("sld_sound", 84, "OPT_SOUND") + POptionSlider("sld_music", 150, "OPT_MUSIC") +
           POptionSlider("sld_ambients", 216, "OPT_AMBIENTS") + POptionCheck("chk_fullscreen", 282, "OPT_FULLSCREEN") +
           POptionCheck("chk_cursor", 348, "OPT_CURSOR") + POptionCheck("chk_vsync", 414, "OPT_VSYNC") +
           POptionCheck("chk_wide", 480, "OPT_WIDE") +
           "  shape opt_ok\n  {\n    AreaRect 80 530 160 40\n    FillColor FF4A7A3A\n    Hotkey enter\n"
           "    statictext opt_ok_caption\n    {\n      AreaRect 0 0 160 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_OK\n    }\n  }\n"
           // Escape leaves the options as Cancel does.
           "  shape opt_cancel\n  {\n    AreaRect 360 530 160 40\n    FillColor FF3A5A7A\n    Hotkey esc\n"
           "    statictext opt_cancel_caption\n    {\n      AreaRect 0 0 160 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_CANCEL\n    }\n  }\n}\n" +
           kOtherWindows;
}

// The messages of the profile dialogs and the options ("_Common").
const char* const kCommonStrings = "\xEF\xBB\xBF"
                                   "; Messages of the options and profile dialogs.\n"
                                   "bad_newprofile = \"That name cannot be a profile. Please choose another.\"\n"
                                   "bad_currentprofile = \"That profile cannot be loaded.\"\n"
                                   "profile_settings_reset = \"That player's settings could not be read and are back "
                                   "to their defaults. The saved game is kept.\"\n"
                                   "options_isportreitmode = \"Full screen is not available on a portrait "
                                   "screen.\"\n"
                                   "options_onlyfullscreen = \"A window would not fit this screen: the game plays full screen.\"\n"
                                   "profile_choose_first = \"Choose a player in the list, or make one with New.\"\n"
                                   "profile_name_empty = \"Type a name first.\"\n"
                                   "profile_name_full = \"The name is as long as it can be.\"\n"
                                   "profile_name_bad = \"No / \\ : or \"..\" in a name, nor a \".\" first.\"\n";

// The fixed texts of the windows and the captions of their buttons, beside the menus' own.
const char* const kMenuStrings = "\xEF\xBB\xBF"
                                 "; Texts of the options and profile windows.\n"
                                 "OPTIONS_CAPTION = \"Options\"\n"
                                 "PROFILES_CAPTION = \"Players\"\n"
                                 "PROFILES_HELP = \"Click your name, then Close. New makes a player.\"\n"
                                 "PROFILE_DELETE_PROMPT = \"Delete this player?\"\n"
                                 "PROFILE_DELETE_WARNING = \"The player's settings and saved game are deleted "
                                 "for good.\"\n"
                                 "PROFILE_NAME_HELP = \"OK takes the name once it is typed.\"\n"
                                 "MENU_CAPTION = \"Menu\"\n"
                                 "MENU_QUIT_NOTE = \"Quit to title saves your game first: Play goes on from here.\"\n"
                                 "PAUSE = \"Pause\"\n"
                                 "PAUSE_GO_ON = \"Click to go on\"\n"
                                 "OPT_SOUND = \"Sound effects\"\n"
                                 "OPT_MUSIC = \"Music\"\n"
                                 "OPT_AMBIENTS = \"Surroundings\"\n"
                                 "OPT_FULLSCREEN = \"Full screen\"\n"
                                 "OPT_CURSOR = \"Game cursors\"\n"
                                 "OPT_VSYNC = \"No screen tearing\"\n"
                                 "OPT_WIDE = \"Wide screen mode\"\n"
                                 "PROFILE_NAME_TAKEN = \"The name is taken.\"\n"
                                 "PROFILE_NAME_PROMPT = \"Type your name:\"\n"
                                 "BTN_OK = \"OK\"\n"
                                 "BTN_CANCEL = \"Cancel\"\n"
                                 "BTN_CLOSE = \"Close\"\n"
                                 "BTN_DELETE = \"Delete\"\n"
                                 "BTN_NEW_PROFILE = \"New\"\n"
                                 "BTN_NEXT = \"Next\"\n"
                                 "BTN_TAKE = \"Take\"\n"
                                 "BTN_LESS = \"-\"\n"
                                 "BTN_MORE = \"+\"\n"
                                 "BTN_SKIP = \"Skip\"\n"
                                 "BTN_YES = \"Yes\"\n"
                                 "BTN_NO = \"No\"\n"
                                 "BTN_NEW_GAME = \"New game\"\n"
                                 "BTN_KEEP_FINISHED = \"Keep it\"\n"
                                 "BTN_RESUME = \"Resume\"\n"
                                 "BTN_OPTIONS = \"Options\"\n"
                                 "BTN_QUIT = \"Quit to title\"\n"
                                 "BTN_GAME_MODE = \"Change game mode\"\n"
                                 "GMODE_CAPTION = \"How do you want to play?\"\n"
                                 "GMODE_0 = \"Casual\"\n"
                                 "GMODE_0_DESC = \"The hint recharges in half a minute; a puzzle can be skipped after a "
                                 "minute.\"\n"
                                 "GMODE_1 = \"Expert\"\n"
                                 "GMODE_CHOSEN = \"Chosen\"\n"
                                 "GMODE_1_DESC = \"The hint recharges in a minute and a half; puzzles cannot be "
                                 "skipped.\"\n";

// The pop-up hints of the options screen ("Options").
const char* const kOptionStrings = "\xEF\xBB\xBF"
                                   "; Pop-up hints of the options screen.\n"
                                   "hint.sld_sound = \"Loudness of the sound effects\"\n"
                                   "hint.sld_music = \"Loudness of the music\"\n"
                                   "hint.sld_ambients = \"Loudness of the surroundings\"\n"
                                   "hint.chk_fullscreen = \"Play on the whole screen\"\n"
                                   "hint.chk_cursor = \"The game's own pointers\"\n"
                                   "hint.chk_vsync = \"Keeps moving pictures from looking torn\"\n"
                                   "hint.chk_wide = \"Use a wide screen's full width\"\n";

} // namespace

bool MakeProfilesData(const fs::path& folder, std::string& error)
{
    return WriteText(folder / "GUI" / "profiles.gui", PProfilesGui(), error) &&
           WriteText(folder / "GUI" / "Menu" / "profiles.strings", kMenuStrings, error) &&
           WriteText(folder / "Strings" / "_Common" / "profiles.strings", kCommonStrings, error) &&
           WriteText(folder / "Strings" / "Options" / "hints.strings", kOptionStrings, error);
}

} // namespace vorn::tools
