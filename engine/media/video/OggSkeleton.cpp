/*
 * Reads Ogg Skeleton packet or page bodies into an aSkeletonInfo that can be passed in for body
 * after body, so values found earlier stay unless a later body overwrites them. ReadSkeletonBody
 * tells a fishead from a fisbone packet by its first eight bytes and takes their fixed-offset
 * fields. It then searches the whole body for an index record, which PReadIndex decodes into
 * delta-coded keypoints read with PReadVarint. Each field is read only after a size check against
 * the body's end.
 */
#include "engine/media/video/OggSkeleton.h"

#include "engine/core/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vorn
{

namespace
{

// The compared bytes include the terminating zero, so a match needs a zero byte right after the
// name.
const uint8_t kFishead[8] = {'f', 'i', 's', 'h', 'e', 'a', 'd', 0};
const uint8_t kFisbone[8] = {'f', 'i', 's', 'b', 'o', 'n', 'e', 0};
const uint8_t kIndex[6] = {'i', 'n', 'd', 'e', 'x', 0};

constexpr size_t kFisheadV4Size = 80;
constexpr size_t kFisboneRateEnd = 28;
constexpr size_t kIndexHeaderSize = 42;

int64_t PReadSigned64(const uint8_t* p)
{
    return static_cast<int64_t>(ReadLE64(p));
}

// A number in 7-bit groups, least significant first, its last byte marked by
// the high bit. False when the body ends first or it needs more than 64 bits.
bool PReadVarint(const uint8_t*& p, const uint8_t* end, uint64_t& value)
{
    value = 0;
    // The high bit ends the number, for example bytes 0x2C then 0x82 give 44 + (2 << 7) = 300.
    for (unsigned shift = 0; p < end; shift += 7)
    {
        const uint8_t byte = *p++;
        // At shift 63 only bit 0 of the tenth byte still fits in 64 bits, so any of bits 1 to 6
        // set there, or an eleventh byte, fails.
        if (shift >= 64 || (shift == 63 && (byte & 0x7E) != 0))
            return false;
        value |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) != 0)
            return true;
    }
    return false;
}

void PReadIndex(const uint8_t* record, const uint8_t* end, aSkeletonInfo& info)
{
    if (static_cast<size_t>(end - record) < kIndexHeaderSize)
        return;
    // The count is read as 64 bits and only its low 32 are kept.
    const uint32_t count = static_cast<uint32_t>(ReadLE64(record + 10));
    const int64_t denominator = PReadSigned64(record + 18);
    if (denominator == 0)
        return;
    const uint8_t* p = record + kIndexHeaderSize;
    // Each keypoint takes at least two bytes: a count beyond that is a lie.
    if (count > static_cast<size_t>(end - p) / 2)
        return;

    std::vector<aSkeletonInfo::Keypoint> keypoints;
    keypoints.reserve(count);
    uint64_t offset = 0, time = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint64_t offsetDelta = 0, timeDelta = 0;
        if (!PReadVarint(p, end, offsetDelta) || !PReadVarint(p, end, timeDelta))
            return;
        // Sums wrap rather than overflow; a sane file never gets near.
        offset += offsetDelta;
        time += timeDelta;
        keypoints.push_back({static_cast<int64_t>(offset), static_cast<int64_t>(time)});
    }
    // Nothing in info changes until every keypoint has decoded, so a record cut short leaves
    // earlier values in place.
    info.firstSampleTime = static_cast<float>(static_cast<double>(PReadSigned64(record + 26)) / denominator);
    info.lastSampleEndTime = static_cast<float>(static_cast<double>(PReadSigned64(record + 34)) / denominator);
    info.keypoints = std::move(keypoints);
}

} // namespace

void ReadSkeletonBody(const uint8_t* body, size_t size, aSkeletonInfo& info)
{
    if (body == nullptr || size < 8)
        return;
    const uint8_t* const end = body + size;
    if (std::memcmp(body, kFishead, sizeof kFishead) == 0)
    {
        if (size < 12)
            return;
        info.versionMajor = ReadLE16(body + 8);
        info.versionMinor = ReadLE16(body + 10);
        // A version 4 head shorter than 80 bytes sets only the version numbers.
        if (info.versionMajor == 4 && size >= kFisheadV4Size)
        {
            info.segmentLength = PReadSigned64(body + 64);
            info.contentByteOffset = PReadSigned64(body + 72);
        }
    }
    else if (std::memcmp(body, kFisbone, sizeof kFisbone) == 0)
    {
        if (size >= kFisboneRateEnd)
            info.granuleRateNumerator = static_cast<float>(ReadLE64(body + 20));
    }

    // Only the first match is read, and its six compared bytes include the trailing zero.
    const uint8_t* const found = std::search(body, end, kIndex, kIndex + sizeof kIndex);
    if (found != end)
        PReadIndex(found, end, info);
}

} // namespace vorn
