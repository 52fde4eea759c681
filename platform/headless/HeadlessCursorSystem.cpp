/*
 * Stands in for a display's cursor system and records everything it is asked to do. Colour cursors
 * are copied into records kept in a deque, and a cursor's handle is its record's address. System
 * cursors are addresses into a fixed token array. SetCursor and FreeCursor only note and count
 * what they are given. One mutex guards the records and counters, and the query methods let a test
 * read back what the program did.
 */
#include "platform/headless/HeadlessCursorSystem.h"

namespace vorn::platform
{

void HeadlessCursorSystem::SetRefuseColourCursors(bool refuse)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_refuseColour = refuse;
}

// A linear search by address; the caller must hold the lock. System tokens never match, because
// they point into m_systemTokens rather than at a record.
HeadlessCursorSystem::ColourCursor* HeadlessCursorSystem::PFind(CursorHandle cursor)
{
    for (ColourCursor& record : m_colour)
    {
        if (&record == cursor)
            return &record;
    }
    return nullptr;
}

const HeadlessCursorSystem::ColourCursor* HeadlessCursorSystem::Find(CursorHandle cursor) const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // Const is cast away only to share PFind's search; nothing is changed.
    return const_cast<HeadlessCursorSystem*>(this)->PFind(cursor);
}

int HeadlessCursorSystem::ColourCursorsMade() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_colour.size());
}

// A record freed twice still counts once as not alive.
int HeadlessCursorSystem::ColourCursorsAlive() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    int alive = 0;
    for (const ColourCursor& record : m_colour)
    {
        if (record.freed == 0)
            ++alive;
    }
    return alive;
}

int HeadlessCursorSystem::ForeignFrees() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_foreignFrees;
}

// Each kind gets a distinct, non-null and unchanging pointer, and out-of-range kinds give null. No
// lock is taken, because the array is never written.
CursorHandle HeadlessCursorSystem::SystemHandle(SystemCursor kind) const
{
    const auto index = static_cast<size_t>(kind);
    if (index >= m_systemTokens.size())
        return nullptr;
    return const_cast<char*>(&m_systemTokens[index]);
}

CursorHandle HeadlessCursorSystem::Current() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_current;
}

int HeadlessCursorSystem::SetCount() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_sets;
}

CursorHandle HeadlessCursorSystem::CreateColorCursor(const uint8_t* rgba, int32_t width, int32_t height,
                                                     int32_t hotX, int32_t hotY)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // Rejects empty sizes and hot spots outside the image.
    if (m_refuseColour || rgba == nullptr || width <= 0 || height <= 0 || hotX < 0 || hotY < 0 ||
        hotX >= width || hotY >= height)
        return nullptr;
    ColourCursor record;
    record.width = width;
    record.height = height;
    record.hotX = hotX;
    record.hotY = hotY;
    // The size is computed in size_t, so 40000x40000x4 does not overflow int. Records are never
    // removed, so ColourCursorsMade counts every success.
    record.rgba.assign(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    m_colour.push_back(std::move(record));
    return &m_colour.back();
}

CursorHandle HeadlessCursorSystem::GetSystemCursor(SystemCursor kind)
{
    return SystemHandle(kind);
}

void HeadlessCursorSystem::SetCursor(CursorHandle cursor)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // A null cursor is ignored and not counted.
    if (cursor == nullptr)
        return;
    m_current = cursor;
    ++m_sets;
}

void HeadlessCursorSystem::FreeCursor(CursorHandle cursor)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (cursor == nullptr)
        return;
    // A freed record is marked but kept, so a second free shows up in freed instead of being
    // counted as foreign.
    ColourCursor* const record = PFind(cursor);
    if (record == nullptr)
        ++m_foreignFrees;
    else
        ++record->freed;
}

} // namespace vorn::platform
