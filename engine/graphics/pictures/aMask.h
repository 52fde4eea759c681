#pragma once

#include "engine/graphics/resources/aResource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn
{

class aMemoryCharge;

// A one-bit-per-pixel hit area read from a 1-bit greyscale PNG ("mask"): a set
// bit is a white pixel, a point "inside". Copies share the bits; a reload gives
// the reloaded copy new bits and leaves the others their old ones.
class aMask : public aResource
{
    VORN_FACTORY_CLASS(aMask, aResource, "Mask")

public:
    // Bit x + y * width, 64 to a word, lowest bit first.
    using BitSet = std::vector<uint64_t>;

    // Masks larger than this on a side are refused.
    static constexpr uint32_t MAX_SIDE = 16384;

    aMask() = default;
    aMask(const aMask& other) = default;
    aMask& operator=(const aMask& other) = default;
    ~aMask() override = default;

    const wchar_t* GetExtensions() const override;
    uint64_t GetHeldBytes() const override;
    // The bytes of the 1-bit rows the mask decodes, by the sides its header states.
    uint64_t GetDecodedBytes(const aFileSystem::aPath& file, const ResourceProperties* properties) const override;
    uint32_t GetAvgCreationSpeed(const std::wstring& extension) const override;
    // False, silently, for a missing file and for bytes that are not a 1-bit
    // greyscale PNG; the mask is then empty (0 x 0) unless the file could not be opened.
    bool Load(const aFileSystem::aPath& file, const std::string& group, const ResourceProperties* properties,
              void* context) override;

    // The pixel (x, y); false outside the mask and for a mask without bits.
    bool IsSet(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= m_width || static_cast<uint32_t>(y) >= m_height)
            return false;
        const uint64_t bit = static_cast<uint64_t>(x) + static_cast<uint64_t>(y) * m_width;
        return ((*m_bits)[bit >> 6] >> (bit & 63)) & 1u;
    }

    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }

    // The smallest rectangle holding every set pixel (right and bottom inclusive).
    struct Bounds
    {
        uint32_t left = 0;
        uint32_t top = 0;
        uint32_t right = 0;
        uint32_t bottom = 0;
    };
    // False when no pixel is set. In step with the words and rows, not the pixels.
    bool GetSetBounds(Bounds& bounds) const
    {
        return m_bits != nullptr && SetBounds(*m_bits, m_width, m_height, bounds);
    }
    static bool SetBounds(const BitSet& bits, uint32_t width, uint32_t height, Bounds& bounds);

    // Decodes a mask file held in memory. False when the bytes are not a whole
    // 1-bit greyscale PNG of at most MAX_SIDE pixels a side; bits, width and
    // height are then untouched. Safe on any thread.
    static bool Decode(const uint8_t* data, size_t size, BitSet& bits, uint32_t& width, uint32_t& height);

private:
    // Decode, the rows and bits held in charge (when given) before they are
    // made; a refusal is logged naming file.
    static bool PDecode(const uint8_t* data, size_t size, BitSet& bits, uint32_t& width, uint32_t& height,
                        aMemoryCharge* charge, const std::wstring* file);

    std::shared_ptr<const BitSet> m_bits;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

} // namespace vorn
