#pragma once

#include "platform/cursor/CursorSystem.h"

#include <array>

namespace vorn::platform
{

// Cursors on SDL2. While it holds cursors it keeps its own reference on SDL's
// video subsystem, so that closing the window (which stops video) does not free
// them behind its back.
class SdlCursorSystem : public ICursorSystem
{
public:
    SdlCursorSystem() = default;
    ~SdlCursorSystem() override;
    SdlCursorSystem(const SdlCursorSystem&) = delete;
    SdlCursorSystem& operator=(const SdlCursorSystem&) = delete;

    CursorHandle CreateColorCursor(const uint8_t* rgba, int32_t width, int32_t height, int32_t hotX,
                                   int32_t hotY) override;
    CursorHandle GetSystemCursor(SystemCursor kind) override;
    void SetCursor(CursorHandle cursor) override;
    void FreeCursor(CursorHandle cursor) override;

private:
    bool PHoldVideo();
    void PReleaseVideoWhenUnused();

    bool m_holdsVideo = false;
    int m_colourCursors = 0;
    std::array<CursorHandle, SYSTEM_CURSOR_COUNT> m_system{};
};

} // namespace vorn::platform
