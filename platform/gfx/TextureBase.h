#pragma once

#include "platform/gfx/Device.h"

#include <memory>
#include <mutex>
#include <vector>

namespace vorn::platform::gfx
{

// A texture's pixels on the processor side, in the texture's own format, shared
// by the backends. Every texture of a colour format keeps them; render targets
// keep them only when the backend asks (the recording device does), depth
// textures never. Thread-safe: a loader thread may fill a texture while the
// drawing thread draws others.
class TextureBase : public ITexture, public std::enable_shared_from_this<TextureBase>
{
public:
    // owner: the serial number of the device that made it.
    TextureBase(uint64_t owner, const TextureDesc& desc, bool keepTargetPixels);

    uint32_t GetWidth() const override { return m_width; }
    uint32_t GetHeight() const override { return m_height; }
    Format GetFormat() const override { return m_format; }
    TextureUsage GetUsage() const override { return m_usage; }
    uint32_t GetId() const override { return m_id; }
    Result Lock(const LockArea* area, bool readOnly, LockedRect& out) override;
    Result Unlock() override;

    uint64_t Owner() const { return m_owner; }
    bool HasPixels() const { return !m_pixels.empty(); }
    // Whether the area lies inside the texture and is not empty.
    bool Holds(const LockArea& area) const;

    // Packs ARGB pixels (pitch in pixels) into the whole texture.
    void FillFromArgb(const uint32_t* argb, uint32_t pitch);
    // Sets every pixel of the area to one colour (a kept render target being cleared).
    void FillArea(const LockArea& area, uint32_t argb);
    // The pixels of the area as ARGB, top row first.
    void ReadArgb(const LockArea& area, std::vector<uint32_t>& out) const;

    // Whether TakeChanges would send pixels that were written (a texture just
    // made is blank until its maker writes it, so sending it would be wasted).
    bool HasChangesToSend() const
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        return PHasUnsent() && m_written;
    }
    // Runs send(pixels, pitchBytes) with the pixels when they changed since the
    // last time and no lock is open; true when it ran.
    template <typename F> bool TakeChanges(F&& send)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (!PHasUnsent())
            return false;
        send(m_pixels.data(), m_width * m_bytesPerPixel);
        m_changed = false;
        return true;
    }

private:
    // Pixels changed since last sent and free to read; under m_lock.
    bool PHasUnsent() const { return m_changed && !m_locked && !m_pixels.empty(); }

    const uint64_t m_owner;
    const uint32_t m_width;
    const uint32_t m_height;
    const Format m_format;
    const TextureUsage m_usage;
    const uint32_t m_id;
    const uint32_t m_bytesPerPixel;

    mutable std::mutex m_lock;
    std::vector<uint8_t> m_pixels;
    bool m_locked = false;
    bool m_lockedForWrite = false;
    bool m_changed = true;
    bool m_written = false; // by a lock for writing or a fill
};

} // namespace vorn::platform::gfx
