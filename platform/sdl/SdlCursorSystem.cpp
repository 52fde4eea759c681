/*
 * Gives out SDL cursors of two kinds. Colour cursors are made from RGBA pixels and counted until
 * FreeCursor. System cursors are cached one per kind and freed only when this object is destroyed.
 * While any of them exists, the object holds one reference on SDL's video subsystem. PHoldVideo
 * takes that reference at most once, and PReleaseVideoWhenUnused drops it once no colour cursor is
 * counted and no system cursor is cached.
 */
#include "platform/sdl/SdlCursorSystem.h"

#include <SDL.h>

namespace vorn::platform
{

namespace
{

SDL_SystemCursor PToSdl(SystemCursor kind)
{
    switch (kind)
    {
    case SystemCursor::Arrow:
        return SDL_SYSTEM_CURSOR_ARROW;
    case SystemCursor::IBeam:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case SystemCursor::Wait:
        return SDL_SYSTEM_CURSOR_WAIT;
    case SystemCursor::Crosshair:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case SystemCursor::WaitArrow:
        return SDL_SYSTEM_CURSOR_WAITARROW;
    case SystemCursor::SizeNWSE:
        return SDL_SYSTEM_CURSOR_SIZENWSE;
    case SystemCursor::SizeNESW:
        return SDL_SYSTEM_CURSOR_SIZENESW;
    case SystemCursor::SizeWE:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case SystemCursor::SizeNS:
        return SDL_SYSTEM_CURSOR_SIZENS;
    case SystemCursor::SizeAll:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case SystemCursor::No:
        return SDL_SYSTEM_CURSOR_NO;
    case SystemCursor::Hand:
        return SDL_SYSTEM_CURSOR_HAND;
    }
    // This covers a kind outside the listed values.
    return SDL_SYSTEM_CURSOR_ARROW;
}

} // namespace

SdlCursorSystem::~SdlCursorSystem()
{
    for (CursorHandle& cursor : m_system)
    {
        if (cursor != nullptr)
            SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor));
        cursor = nullptr;
    }
    // Zeroing the count lets the call below drop the video reference.
    m_colourCursors = 0;
    PReleaseVideoWhenUnused();
}

bool SdlCursorSystem::PHoldVideo()
{
    // Only one reference is taken however many cursors there are, so one SDL_QuitSubSystem matches
    // it.
    if (m_holdsVideo)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    m_holdsVideo = true;
    return true;
}

void SdlCursorSystem::PReleaseVideoWhenUnused()
{
    if (!m_holdsVideo || m_colourCursors != 0)
        return;
    for (const CursorHandle cursor : m_system)
    {
        if (cursor != nullptr)
            return;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_holdsVideo = false;
}

CursorHandle SdlCursorSystem::CreateColorCursor(const uint8_t* rgba, int32_t width, int32_t height,
                                                int32_t hotX, int32_t hotY)
{
    // The hotspot must lie inside the image; for a 32 by 32 cursor, hotX and hotY must each be 0
    // to 31.
    if (rgba == nullptr || width <= 0 || height <= 0 || hotX < 0 || hotY < 0 || hotX >= width ||
        hotY >= height || !PHoldVideo())
        return nullptr;
    // SDL only reads the pixels while it makes the cursor.
    SDL_Surface* const surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height,
                                                                    32, width * 4, SDL_PIXELFORMAT_RGBA32);
    // The pitch given above is 4 bytes per RGBA pixel with rows packed, so a 32-pixel-wide image
    // has 128-byte rows.
    SDL_Cursor* cursor = nullptr;
    if (surface != nullptr)
    {
        cursor = SDL_CreateColorCursor(surface, hotX, hotY);
        SDL_FreeSurface(surface);
    }
    if (cursor == nullptr)
    {
        // If this failed attempt was the only reason video was started, the reference is dropped
        // again.
        PReleaseVideoWhenUnused();
        return nullptr;
    }
    // Counted only on success; FreeCursor subtracts it again.
    ++m_colourCursors;
    return cursor;
}

CursorHandle SdlCursorSystem::GetSystemCursor(SystemCursor kind)
{
    // The enum value indexes the cache, so kinds at or past SYSTEM_CURSOR_COUNT give null.
    const auto index = static_cast<size_t>(kind);
    if (index >= m_system.size())
        return nullptr;
    if (m_system[index] == nullptr && PHoldVideo())
    {
        m_system[index] = SDL_CreateSystemCursor(PToSdl(kind));
        // If SDL could not make the cursor, the slot stays null and the reference may be dropped.
        // A cached cursor keeps the reference.
        PReleaseVideoWhenUnused();
    }
    return m_system[index];
}

void SdlCursorSystem::SetCursor(CursorHandle cursor)
{
    // Without the video reference there is no cursor of ours to show.
    if (cursor == nullptr || !m_holdsVideo)
        return;
    SDL_SetCursor(static_cast<SDL_Cursor*>(cursor));
}

void SdlCursorSystem::FreeCursor(CursorHandle cursor)
{
    // With no colour cursor counted, nothing is freed, so the count never goes below zero.
    if (cursor == nullptr || m_colourCursors == 0)
        return;
    SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor));
    --m_colourCursors;
    PReleaseVideoWhenUnused();
}

} // namespace vorn::platform
