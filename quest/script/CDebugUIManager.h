#pragma once

#include "engine/core/aEventReceiver.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace qe
{

class CDebugWindow;

// The debug windows of a chapter: each with its hot key (a DirectInput key
// code, 0 for none), drawn in the order they were shown, the last on top. A
// tap of the hot key toggles the window; holding it longer than 0.4 s shows the
// window only while the key is down. Main thread only.
class CDebugUIManager : public vorn::Utils::aEventReceiver
{
public:
    // Holding a hot key at least this long makes the window close on release.
    static constexpr float kHoldSeconds = 0.4f;

    struct DebugWindowEntry
    {
        std::string name;
        std::shared_ptr<CDebugWindow> window;
        int32_t hotKey = 0;
        // Seconds since the hot key last opened the window.
        float shownTime = 0.0f;
    };

    CDebugUIManager();
    ~CDebugUIManager() override;
    CDebugUIManager(const CDebugUIManager&) = delete;
    CDebugUIManager& operator=(const CDebugUIManager&) = delete;

    // Takes the window; names may repeat. A null window is refused.
    void AddWindow(std::unique_ptr<CDebugWindow> window, const std::string& name, int32_t hotKey);
    // The first window of exactly that name, else null.
    CDebugWindow* GetWindow(const std::string& name) const;
    // Whether the mouse lay over a shown window at the last Update.
    bool IsMouseOverWindow() const { return m_mouseOver; }

    // Hot keys (the last registered first), the shown windows' updates, raising
    // a window under a left-button release, the mouse-over flag.
    void Update(float dt);
    // The shown windows, the topmost last.
    void Render();

    // Moves the entry's window to the top of the draw order.
    void BringToFront(DebugWindowEntry* entry);
    int OnWindowEvent(CDebugWindow* window, int32_t code, void* data);

    const std::list<DebugWindowEntry>& GetEntries() const { return m_entries; }
    const std::list<DebugWindowEntry*>& GetDrawOrder() const { return m_drawOrder; }

private:
    DebugWindowEntry* PFindEntry(const CDebugWindow* window);

    std::list<DebugWindowEntry> m_entries;
    std::list<DebugWindowEntry*> m_drawOrder;
    bool m_mouseOver = false;
};

} // namespace qe
