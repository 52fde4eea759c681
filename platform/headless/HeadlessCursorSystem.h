#pragma once

#include "platform/cursor/CursorSystem.h"

#include <array>
#include <deque>
#include <mutex>
#include <vector>

namespace vorn::platform
{

// Cursors without a display: each colour cursor is a record of the pixels it was
// made from, each system cursor a fixed token, and every call is counted.
class HeadlessCursorSystem : public ICursorSystem
{
public:
    struct ColourCursor
    {
        int32_t width = 0;
        int32_t height = 0;
        int32_t hotX = 0;
        int32_t hotY = 0;
        std::vector<uint8_t> rgba;
        // FreeCursor calls that named this cursor (more than 1 is a double free).
        int freed = 0;
    };

    HeadlessCursorSystem() = default;
    HeadlessCursorSystem(const HeadlessCursorSystem&) = delete;
    HeadlessCursorSystem& operator=(const HeadlessCursorSystem&) = delete;

    // From now on CreateColorCursor answers null, as on a platform without cursors.
    void SetRefuseColourCursors(bool refuse);

    // What the program did.
    // The record of a handle made by CreateColorCursor; null for any other handle.
    const ColourCursor* Find(CursorHandle cursor) const;
    int ColourCursorsMade() const;
    // Colour cursors made and not freed.
    int ColourCursorsAlive() const;
    // FreeCursor calls with a handle this system never made (a system cursor, say).
    int ForeignFrees() const;
    // The token GetSystemCursor gives for kind (whether or not it was asked for).
    CursorHandle SystemHandle(SystemCursor kind) const;
    // The cursor last shown; null before the first SetCursor.
    CursorHandle Current() const;
    int SetCount() const;

    CursorHandle CreateColorCursor(const uint8_t* rgba, int32_t width, int32_t height, int32_t hotX,
                                   int32_t hotY) override;
    CursorHandle GetSystemCursor(SystemCursor kind) override;
    void SetCursor(CursorHandle cursor) override;
    void FreeCursor(CursorHandle cursor) override;

private:
    ColourCursor* PFind(CursorHandle cursor);

    mutable std::mutex m_lock;
    // A deque keeps the records, and so the handles, in place.
    std::deque<ColourCursor> m_colour;
    std::array<char, SYSTEM_CURSOR_COUNT> m_systemTokens{};
    bool m_refuseColour = false;
    int m_foreignFrees = 0;
    CursorHandle m_current = nullptr;
    int m_sets = 0;
};

} // namespace vorn::platform
