/*
 * Keeps a texture's pixels in memory in their stored format and guards every access to them with
 * one mutex. Lock and Unlock hand out raw rows, the fill methods and ReadArgb convert through
 * PackPixel and UnpackPixel, and TakeChanges hands the whole buffer on. Every write path sets
 * m_changed and m_written, and TakeChanges clears only m_changed, so a texture once written stays
 * worth sending after each later change.
 */
#include "platform/gfx/TextureBase.h"

#include "platform/gfx/PixelFormat.h"

#include <atomic>
#include <cstring>

namespace vorn::platform::gfx
{

namespace
{

// One counter shared by the textures of every device keeps their ids apart; the first id is 1.
std::atomic<uint32_t> g_nextTextureId{1};

} // namespace

TextureBase::TextureBase(uint64_t owner, const TextureDesc& desc, bool keepTargetPixels)
    : m_owner(owner), m_width(desc.width), m_height(desc.height), m_format(desc.format), m_usage(desc.usage),
      m_id(g_nextTextureId.fetch_add(1)), m_bytesPerPixel(BytesPerPixel(desc.format))
{
    // keep is false for any other usage, and a zero byte size blocks the buffer even when keep is
    // true; with no buffer HasPixels is false, Lock fails and the fill and read methods do
    // nothing.
    const bool keep = desc.usage == TextureUsage::None || (desc.usage == TextureUsage::RenderTarget && keepTargetPixels);
    if (keep && m_bytesPerPixel != 0)
        m_pixels.assign(size_t(m_width) * m_height * m_bytesPerPixel, 0);
}

bool TextureBase::Holds(const LockArea& area) const
{
    // Compares against the room that remains instead of adding, so x + width cannot overflow: on a
    // 64-wide texture, x 60 with width 4 passes and width 5 fails.
    return area.width != 0 && area.height != 0 && area.x < m_width && area.y < m_height &&
           area.width <= m_width - area.x && area.height <= m_height - area.y;
}

Result TextureBase::Lock(const LockArea* area, bool readOnly, LockedRect& out)
{
    const LockArea whole{0, 0, m_width, m_height};
    const LockArea& part = area != nullptr ? *area : whole;
    // Only TextureUsage::None textures can be locked; usage and size are const, so these checks
    // need no mutex.
    if (m_usage != TextureUsage::None || !Holds(part))
        return Result::InvalidCall;
    const std::lock_guard<std::mutex> guard(m_lock);
    // Only one lock can be open at a time, so a second Lock before Unlock fails.
    if (m_locked || m_pixels.empty())
        return Result::InvalidCall;
    m_locked = true;
    m_lockedForWrite = !readOnly;
    const uint32_t pitch = m_width * m_bytesPerPixel;
    // bits points at the area's first pixel, but pitch is the full texture row, so callers step
    // down rows by pitch.
    out.bits = m_pixels.data() + size_t(part.y) * pitch + size_t(part.x) * m_bytesPerPixel;
    out.pitch = int32_t(pitch);
    return Result::Ok;
}

Result TextureBase::Unlock()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!m_locked)
        return Result::InvalidCall;
    m_locked = false;
    // A read-only lock leaves both flags alone, so nothing is sent again.
    if (m_lockedForWrite)
        m_changed = m_written = true;
    return Result::Ok;
}

void TextureBase::FillFromArgb(const uint32_t* argb, uint32_t pitch)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_pixels.empty() || argb == nullptr)
        return;
    // A pitch of 0 means the source rows follow each other with no gap, one width apart.
    if (pitch == 0)
        pitch = m_width;
    // The 32-bit formats keep the ARGB word as it is, X8R8G8B8 its unused byte too.
    if (m_format == Format::A8R8G8B8 || m_format == Format::X8R8G8B8)
    {
        const size_t rowBytes = size_t(m_width) * 4;
        for (uint32_t y = 0; y < m_height; ++y)
            std::memcpy(m_pixels.data() + size_t(y) * rowBytes, argb + size_t(y) * pitch, rowBytes);
        m_changed = m_written = true;
        return;
    }
    for (uint32_t y = 0; y < m_height; ++y)
    {
        uint8_t* row = m_pixels.data() + size_t(y) * m_width * m_bytesPerPixel;
        for (uint32_t x = 0; x < m_width; ++x)
            PackPixel(m_format, argb[size_t(y) * pitch + x], row + size_t(x) * m_bytesPerPixel);
    }
    m_changed = m_written = true;
}

void TextureBase::FillArea(const LockArea& area, uint32_t argb)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_pixels.empty() || !Holds(area))
        return;
    // A clear fills the whole target every frame: pack the colour once, then copy rows.
    uint8_t packed[4] = {};
    // Four bytes fit the widest format. The first row is filled pixel by pixel, then copied down
    // to the remaining rows.
    PackPixel(m_format, argb, packed);
    const size_t pitch = size_t(m_width) * m_bytesPerPixel;
    const size_t rowBytes = size_t(area.width) * m_bytesPerPixel;
    uint8_t* const first = m_pixels.data() + size_t(area.y) * pitch + size_t(area.x) * m_bytesPerPixel;
    for (size_t offset = 0; offset < rowBytes; offset += m_bytesPerPixel)
        std::memcpy(first + offset, packed, m_bytesPerPixel);
    for (uint32_t y = 1; y < area.height; ++y)
        std::memcpy(first + size_t(y) * pitch, first, rowBytes);
    m_changed = m_written = true;
}

void TextureBase::ReadArgb(const LockArea& area, std::vector<uint32_t>& out) const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    out.clear();
    if (m_pixels.empty() || !Holds(area))
        return;
    // Holds has already bounded area.y + area.height and area.x + area.width by the texture size,
    // so the loop ends cannot wrap.
    out.reserve(size_t(area.width) * area.height);
    for (uint32_t y = area.y; y < area.y + area.height; ++y)
    {
        const uint8_t* row = m_pixels.data() + size_t(y) * m_width * m_bytesPerPixel;
        for (uint32_t x = area.x; x < area.x + area.width; ++x)
            out.push_back(UnpackPixel(m_format, row + size_t(x) * m_bytesPerPixel));
    }
}

} // namespace vorn::platform::gfx
