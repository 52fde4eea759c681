#include "tools/demodata/DemoProfiles.h"

#include "tools/fontbuild/PngFile.h"


namespace vorn::tools
{
namespace
{

namespace fs = std::filesystem;

// The options screen, its hint, the message box and the profile dialogs. Each
// window is a coloured panel (a shape) with its widgets on it; slider thumbs
// are small light squares, so are the checkboxes' marks; the list's rows
// follow the template's Tag step.
const char* const kProfilesGui =
    "window DialogOptions\n{\n  AreaRect 212 134 600 500\n  Visible 0\n  Modal 1\n"
    "  shape auto_options_bg\n  {\n    AreaRect 0 0 600 500\n    FillColor FF2C4A6E\n  }\n"
    "  statictext Caption\n  {\n    AreaRect 20 10 560 30\n    Font Main\n    TextNormalColor FFF0E0B0\n"
    "    Text OPTIONS_CAPTION\n  }\n"
    "  slider sld_sound\n  {\n    AreaRect 40 80 320 24\n"
    "    shape sld_sound_auto_thumb\n    {\n      AreaRect 0 0 24 24\n      FillColor FFE0C060\n    }\n  }\n"
    "  slider sld_music\n  {\n    AreaRect 40 130 320 24\n"
    "    shape sld_music_auto_thumb\n    {\n      AreaRect 0 0 24 24\n      FillColor FFE0C060\n    }\n  }\n"
    "  slider sld_ambients\n  {\n    AreaRect 40 180 320 24\n"
    "    shape sld_ambients_auto_thumb\n    {\n      AreaRect 0 0 24 24\n      FillColor FFE0C060\n    }\n  }\n"
    "  checkbox chk_fullscreen\n  {\n    AreaRect 40 240 24 24\n"
    "    shape chk_fullscreen_auto_check\n    {\n      AreaRect 4 4 16 16\n      FillColor FFE0C060\n    }\n  }\n"
    "  checkbox chk_cursor\n  {\n    AreaRect 40 280 24 24\n"
    "    shape chk_cursor_auto_check\n    {\n      AreaRect 4 4 16 16\n      FillColor FFE0C060\n    }\n  }\n"
    "  checkbox chk_vsync\n  {\n    AreaRect 40 320 24 24\n"
    "    shape chk_vsync_auto_check\n    {\n      AreaRect 4 4 16 16\n      FillColor FFE0C060\n    }\n  }\n"
    "  checkbox chk_wide\n  {\n    AreaRect 40 360 24 24\n"
    "    shape chk_wide_auto_check\n    {\n      AreaRect 4 4 16 16\n      FillColor FFE0C060\n    }\n  }\n"
    "  shape opt_ok\n  {\n    AreaRect 80 430 160 40\n    FillColor FF4A7A3A\n"
    "    statictext opt_ok_caption\n    {\n      AreaRect 0 0 160 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_OK\n    }\n  }\n"
    "  shape opt_cancel\n  {\n    AreaRect 360 430 160 40\n    FillColor FF7A3A3A\n"
    "    statictext opt_cancel_caption\n    {\n      AreaRect 0 0 160 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_CANCEL\n    }\n  }\n}\n"
    "window PopUpHint\n{\n  AreaRect 0 0 300 40\n  Visible 0\n  AlwaysOnTop 1\n"
    "  shape auto_hint_bg\n  {\n    AreaRect 0 0 300 40\n    FillColor FFF0E6C8\n  }\n"
    "  statictext info_text\n  {\n    AreaRect 8 4 284 32\n    Font Main\n    TextNormalColor FF202020\n"
    "    WordWrap 1\n  }\n}\n"
    "window DialogOk\n{\n  AreaRect 312 300 400 160\n  Visible 0\n  Modal 1\n  AlwaysOnTop 1\n"
    "  shape auto_ok_bg\n  {\n    AreaRect 0 0 400 160\n    FillColor FF6E2C2C\n  }\n"
    "  statictext Caption\n  {\n    AreaRect 20 20 360 60\n    Font Main\n    TextNormalColor FFFFFFFF\n"
    "    WordWrap 1\n  }\n"
    "  shape DialogOkButton\n  {\n    AreaRect 140 100 120 40\n    FillColor FF4A7A3A\n"
    "    statictext DialogOkButton_caption\n    {\n      AreaRect 0 0 120 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_OK\n    }\n  }\n}\n"
    "window DialogProfiles\n{\n  AreaRect 312 84 400 600\n  Visible 0\n  Modal 1\n"
    "  shape auto_profiles_bg\n  {\n    AreaRect 0 0 400 600\n    FillColor FF3A2A4A\n  }\n"
    "  widget ProfilesView\n  {\n    AreaRect 20 60 360 400\n"
    "    statictext ProfileCopyTemplate\n    {\n      AreaRect 0 0 300 30\n      Tag 36\n      Visible 0\n"
    "      Font Main\n      TextNormalColor FFD8D0C0\n    }\n  }\n"
    "  shape new_profile\n  {\n    AreaRect 20 530 110 40\n    FillColor FF4A7A3A\n"
    "    statictext new_profile_caption\n    {\n      AreaRect 0 0 110 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_NEW_PROFILE\n    }\n  }\n"
    "  shape del_profile\n  {\n    AreaRect 145 530 110 40\n    FillColor FF7A3A3A\n"
    "    statictext del_profile_caption\n    {\n      AreaRect 0 0 110 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_DELETE\n    }\n  }\n"
    "  shape close\n  {\n    AreaRect 270 530 110 40\n    FillColor FF3A5A7A\n"
    "    statictext close_caption\n    {\n      AreaRect 0 0 110 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_CLOSE\n    }\n  }\n}\n"
    "window DialogProfileNew\n{\n  AreaRect 262 234 500 260\n  Visible 0\n  Modal 1\n  Tag 262\n"
    "  shape auto_new_bg\n  {\n    AreaRect 0 0 500 260\n    FillColor FF2A4A3A\n  }\n"
    "  statictext profile_name_prompt\n  {\n    AreaRect 40 20 420 40\n    Font Main\n"
    "    TextNormalColor FFF0E0B0\n    Text PROFILE_NAME_PROMPT\n  }\n"
    "  editbox profile_edit_name\n  {\n    AreaRect 40 70 420 40\n    Font Main\n  }\n"
    "  statictext profile_exist_msg\n  {\n    AreaRect 40 120 420 30\n    Font Main\n"
    "    TextNormalColor FFFF8060\n    Text PROFILE_NAME_TAKEN\n    Visible 0\n  }\n"
    "  shape dlg_new_prof_ok\n  {\n    AreaRect 60 190 160 40\n    FillColor FF4A7A3A\n"
    "    statictext dlg_new_prof_ok_caption\n    {\n      AreaRect 0 0 160 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_OK\n    }\n  }\n"
    "  shape dlg_new_prof_cancel\n  {\n    AreaRect 280 190 160 40\n    FillColor FF7A3A3A\n"
    "    statictext dlg_new_prof_cancel_caption\n    {\n      AreaRect 0 0 160 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_CANCEL\n    }\n  }\n}\n"
    "window DialogProfileDel\n{\n  AreaRect 262 234 500 260\n  Visible 0\n  Modal 1\n"
    "  shape auto_del_bg\n  {\n    AreaRect 0 0 500 260\n    FillColor FF4A2A2A\n  }\n"
    "  statictext profile_del_name\n  {\n    AreaRect 40 70 420 40\n    Font Main\n  }\n"
    "  shape dlg_del_prof_ok\n  {\n    AreaRect 60 190 160 40\n    FillColor FF4A7A3A\n"
    "    statictext dlg_del_prof_ok_caption\n    {\n      AreaRect 0 0 160 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_DELETE\n    }\n  }\n"
    "  shape dlg_del_prof_cancel\n  {\n    AreaRect 280 190 160 40\n    FillColor FF7A3A3A\n"
    "    statictext dlg_del_prof_cancel_caption\n    {\n      AreaRect 0 0 160 40\n      Font Main\n      HorzFormatting center\n      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_CANCEL\n    }\n  }\n}\n"
    // The game mode of a new profile: two plates, each with its name and what it changes; the
    // chosen one is drawn disabled, its texts in the light colour.
    "window GameMode\n{\n  AreaRect 212 164 600 440\n  Visible 0\n  Modal 1\n"
    "  shape auto_gmode_bg\n  {\n    AreaRect 0 0 600 440\n    FillColor FF2C3E4A\n  }\n"
    "  statictext gmode_caption\n  {\n    AreaRect 20 16 560 36\n    Font Main\n    HorzFormatting center\n"
    "    TextNormalColor FFF0E0B0\n    Text GMODE_CAPTION\n  }\n"
    "  imagebutton btn_gmode0\n  {\n    AreaRect 40 70 520 120\n    NormalImage menu_button\n"
    "    statictext cap\n    {\n      AreaRect 16 8 488 32\n      Font Main\n      Static 1\n"
    "      TextNormalColor FFB0A080\n      TextDisabledColor FFFFE070\n      Text GMODE_0\n    }\n"
    "    statictext desc\n    {\n      AreaRect 16 44 488 68\n      Font Main\n      Static 1\n      WordWrap 1\n"
    "      TextNormalColor FFA09880\n      TextDisabledColor FFF0E8D0\n      Text GMODE_0_DESC\n    }\n  }\n"
    "  imagebutton btn_gmode1\n  {\n    AreaRect 40 210 520 120\n    NormalImage menu_button\n"
    "    statictext cap\n    {\n      AreaRect 16 8 488 32\n      Font Main\n      Static 1\n"
    "      TextNormalColor FFB0A080\n      TextDisabledColor FFFFE070\n      Text GMODE_1\n    }\n"
    "    statictext desc\n    {\n      AreaRect 16 44 488 68\n      Font Main\n      Static 1\n      WordWrap 1\n"
    "      TextNormalColor FFA09880\n      TextDisabledColor FFF0E8D0\n      Text GMODE_1_DESC\n    }\n  }\n"
    "  shape gmode_ok\n  {\n    AreaRect 220 370 160 40\n    FillColor FF4A7A3A\n"
    "    statictext gmode_ok_caption\n    {\n      AreaRect 0 0 160 40\n      Font Main\n      HorzFormatting center\n"
    "      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text BTN_OK\n    }\n  }\n}\n";

// The messages of the profile dialogs and the options ("_Common").
const char* const kCommonStrings = "\xEF\xBB\xBF"
                                   "; Messages of the options and profile dialogs.\n"
                                   "bad_newprofile = \"That name cannot be a profile. Please choose another.\"\n"
                                   "bad_currentprofile = \"That profile cannot be loaded.\"\n"
                                   "options_isportreitmode = \"Full screen is not available on a portrait "
                                   "screen.\"\n"
                                   "options_onlyfullscreen = \"Full screen is not available here.\"\n";

// The fixed texts of the windows and the captions of their buttons, beside the menus' own.
const char* const kMenuStrings = "\xEF\xBB\xBF"
                                 "; Texts of the options and profile windows.\n"
                                 "OPTIONS_CAPTION = \"Options\"\n"
                                 "PROFILE_NAME_TAKEN = \"The name is taken.\"\n"
                                 "PROFILE_NAME_PROMPT = \"Type your name:\"\n"
                                 "BTN_OK = \"OK\"\n"
                                 "BTN_CANCEL = \"Cancel\"\n"
                                 "BTN_CLOSE = \"Close\"\n"
                                 "BTN_DELETE = \"Delete\"\n"
                                 "BTN_NEW_PROFILE = \"New\"\n"
                                 "BTN_NEXT = \"Next\"\n"
                                 "BTN_SKIP = \"Skip\"\n"
                                 "BTN_YES = \"Yes\"\n"
                                 "BTN_NO = \"No\"\n"
                                 "BTN_RESUME = \"Resume\"\n"
                                 "BTN_OPTIONS = \"Options\"\n"
                                 "BTN_QUIT = \"Quit\"\n"
                                 "BTN_GAME_MODE = \"Game mode\"\n"
                                 "GMODE_CAPTION = \"How do you want to play?\"\n"
                                 "GMODE_0 = \"Casual\"\n"
                                 "GMODE_0_DESC = \"The hint recharges in half a minute; a puzzle can be skipped after a "
                                 "minute.\"\n"
                                 "GMODE_1 = \"Expert\"\n"
                                 "GMODE_1_DESC = \"The hint recharges in a minute and a half; puzzles cannot be "
                                 "skipped.\"\n";

// The pop-up hints of the options screen ("Options").
const char* const kOptionStrings = "\xEF\xBB\xBF"
                                   "; Pop-up hints of the options screen.\n"
                                   "hint.sld_sound = \"Loudness of the sound effects\"\n"
                                   "hint.sld_music = \"Loudness of the music\"\n"
                                   "hint.sld_ambients = \"Loudness of the surroundings\"\n"
                                   "hint.chk_fullscreen = \"Play on the whole screen\"\n"
                                   "hint.chk_vsync = \"Wait for the screen between frames\"\n";

} // namespace

bool MakeProfilesData(const fs::path& folder, std::string& error)
{
    return WriteText(folder / "GUI" / "profiles.gui", kProfilesGui, error) &&
           WriteText(folder / "GUI" / "Menu" / "profiles.strings", kMenuStrings, error) &&
           WriteText(folder / "Strings" / "_Common" / "profiles.strings", kCommonStrings, error) &&
           WriteText(folder / "Strings" / "Options" / "hints.strings", kOptionStrings, error);
}

} // namespace vorn::tools
