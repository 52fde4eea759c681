/*
 * Dialog helpers. CDialogWidgets gathers the names of widgets its Find calls miss and Log writes
 * them as a single line, so a dialog's Init reports all gaps at once. Free functions play an
 * interface sound, set a widget's text, shorten a line to fit with an ellipsis, show the
 * "DialogOk" notice, and test key presses that carry no Alt or Ctrl.
 */
#include "game/ui/DialogWidgets.h"

#include "engine/core/ILog.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/Widget.h"
#include "engine/media/sound/aSound.h"
#include "platform/input/KeyCodes.h"
#include "quest/script/CDialogBase.h"
#include "quest/script/CDialogManager.h"

#include <algorithm>
#include <utility>
#include <vector>

CDialogWidgets::CDialogWidgets(std::string function, std::string dialog)
    : m_function(std::move(function)), m_dialog(std::move(dialog))
{
}

vorn::GUI::Widget* CDialogWidgets::Find(vorn::GUI::Widget* parent, const std::string& name, const bool deep,
                                        const std::string& entry)
{
    vorn::GUI::Widget* const found = parent != nullptr ? parent->FindChild(name, deep) : nullptr;
    if (found == nullptr)
        PAppend(m_missing, entry.empty() ? name : entry);
    return found;
}

void CDialogWidgets::Log(const std::string& kind) const
{
    if (m_missing.empty() && m_wrongKind.empty())
        return;
    // E.g. function "CVideoPlayer::Init", dialog "VideoPlayer" and two misses log:
    // CVideoPlayer::Init(). Dialog "VideoPlayer" lacks VideoSkip, VideoFader.
    std::string line = m_function + "(). Dialog \"" + m_dialog + "\"";
    if (!m_missing.empty())
        line += " lacks " + m_missing + (m_wrongKind.empty() ? "" : ";");
    if (!m_wrongKind.empty())
        line += " not " + kind + ": " + m_wrongKind;
    vorn::LogLine(line + ".");
}

void CDialogWidgets::PAppend(std::string& list, const std::string& entry)
{
    list += (list.empty() ? "" : ", ") + entry;
}

void PlayInterfaceSound(const std::string& name)
{
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    // Missing manager or sound plays nothing, with no log.
    if (vorn::aSound* const sound = resources != nullptr ? resources->GetSound(name, "", false) : nullptr)
        sound->Play(false, false);
}

void SetWidgetText(vorn::GUI::Widget* widget, const std::wstring& text)
{
    if (widget == nullptr)
        return;
    widget->SetText(text);
    widget->UpdateSelf(0.0f);
}

std::wstring FitWidgetLine(const vorn::GUI::Widget& widget, const std::wstring& text)
{
    const vorn::aFont* const font = widget.GetFont(false);
    if (font == nullptr)
        return text;
    // A font size that is not positive counts as 1, leaving the measured width unscaled.
    const float scale = widget.GetFontSize(false) > 0.0f ? widget.GetFontSize(false) : 1.0f;
    const float room = static_cast<float>(widget.GetArea().w);
    const auto fits = [&](const std::wstring& line) { return scale * font->GetTextSize(line).x <= room; };
    if (fits(text))
        return text;
    // The longest first part that fits with the ellipsis; halving keeps a long
    // name from costing a measure per letter.
    const std::wstring kEllipsis(1, wchar_t(0x2026));
    size_t low = 0;
    size_t high = text.size();
    while (low < high)
    {
        // Rounding mid up lets low advance and ends the loop: for a 9-letter name where 5 letters
        // plus ellipsis fit but 6 do not, mids 5, 7, 6 leave low at 5.
        const size_t mid = low + (high - low + 1) / 2;
        if (fits(text.substr(0, mid) + kEllipsis))
            low = mid;
        else
            high = mid - 1;
    }
    // No blank just before the ellipsis, and never half of a letter beyond 16 bits.
    while (low > 0 && (text[low - 1] == L' ' || (text[low - 1] >= 0xD800 && text[low - 1] <= 0xDBFF)))
        --low;
    // When no letter fits, the result is the ellipsis alone.
    return text.substr(0, low) + kEllipsis;
}

GameNotice ShowGameNotice(qe::CDialogManager& ui, const std::wstring& text)
{
    qe::CDialogBase* const notice = ui.GetDialog("DialogOk");
    vorn::GUI::Widget* const window = notice != nullptr ? notice->GetWindow() : nullptr;
    vorn::GUI::Widget* const caption = window != nullptr ? window->FindChild("Caption", true) : nullptr;
    if (caption == nullptr)
        return GameNotice::None;
    // A notice already open keeps its text; the caller learns it from Busy.
    if (notice->IsShown())
        return GameNotice::Busy;
    caption->SetText(text);
    notice->Show();
    window->MoveToFront();
    return GameNotice::Shown;
}

bool PlainKeyPressed(const vorn::aInputServer& input, std::initializer_list<uint8_t> keys)
{
    const std::vector<uint8_t>& presses = input.GetKeyPresses();
    const std::vector<bool>& alts = input.GetKeyPressAlts();
    const std::vector<bool>& ctrls = input.GetKeyPressCtrls();
    for (size_t i = 0; i < presses.size(); ++i)
    {
        if (std::find(keys.begin(), keys.end(), presses[i]) == keys.end())
            continue;
        // The modifier lists pair with presses by index; a shorter list counts as no modifier.
        // Shift is not checked.
        if ((i < alts.size() && alts[i]) || (i < ctrls.size() && ctrls[i]))
            continue;
        return true;
    }
    return false;
}

bool ClickOrKeyMovesOn(const vorn::aInputServer& input)
{
    // A released button 0 counts before any key is looked at.
    if (input.GetMouseButtonState(0) == vorn::KEY_RELEASED)
        return true;
    namespace Key = vorn::platform::Key;
    return PlainKeyPressed(input, {Key::Space, Key::Return, Key::NumpadEnter, Key::Escape});
}
