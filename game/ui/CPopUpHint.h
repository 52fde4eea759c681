#pragma once

#include "quest/script/CDialogBase.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorn::GUI
{
class StaticText;
}

// The tooltip of the options screen: while the options are open and the mouse
// rests 0.3 seconds over a widget that has a string "hint." + its name (group
// "Options"), a small window with that text fades in above the widget. It
// opens once per widget until the mouse moves off and back.
class CPopUpHint : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CPopUpHint, qe::CDialogBase, "PopUpHint")

public:
    CPopUpHint() = default;
    CPopUpHint(const CPopUpHint&) = default;
    ~CPopUpHint() override = default;

    // Finds "info_text" (a static text); without one it is logged once and
    // the hint never opens.
    void Init(Widget* window) override;
    void Update(float dt) override;
    // The base Close; the rest time starts again.
    void Close() override;

    // The hover tracking that opens the hint (only while it is hidden).
    // speaksFor names the widget whose hint a hovered one shows (a box's
    // label shows the box's); without it, or when it gives none, its own.
    void Track(float dt, const std::function<const Widget*(const Widget&)>& speaksFor = nullptr);
    // Places the window above (or below) the anchor and fades it in.
    void Open(int32_t x, int32_t y, int32_t width, const std::wstring& text);
    // Opens on the owner's own row: after it, or before it where the screen
    // ends; above or below it only when neither side has room.
    void OpenBeside(const vorn::Rect& owner, int32_t width, const std::wstring& text);

    int32_t GetOpenX() const { return m_openX; }
    int32_t GetOpenY() const { return m_openY; }
    float GetRestTime() const { return m_restTime; }
    float GetFade() const { return m_fade; }
    const Widget* GetOwner() const { return m_owner; }

private:
    // The rest time from the mouse position; true when the mouse did not move.
    void PUpdateRest(float dt);
    static bool PLeftButtonDown();
    // Sizes the window to the text; false without a window.
    bool PFit(int32_t width, const std::wstring& text);
    // Shows the window at (left, top), from transparent.
    void PShowAt(int64_t left, int64_t top);

    vorn::GUI::StaticText* m_text = nullptr;
    // The window's backings (children that fill it as the data lays it out):
    // they follow its size, else the lines past the data's height lie bare.
    std::vector<Widget*> m_backings;
    int32_t m_openX = -1;
    int32_t m_openY = -1;
    int32_t m_lastX = -1;
    int32_t m_lastY = -1;
    float m_restTime = 0.0f;
    Widget* m_owner = nullptr;
    float m_fade = 0.0f;
};
