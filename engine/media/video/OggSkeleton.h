#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn
{

// The timing data of an Ogg Skeleton stream, gathered from its packets.
struct aSkeletonInfo
{
    struct Keypoint
    {
        int64_t offset = 0; // bytes
        int64_t time = 0;   // in the index's time units
    };

    uint16_t versionMajor = 0;
    uint16_t versionMinor = 0;
    int64_t segmentLength = 0;     // version 4 only
    int64_t contentByteOffset = 0; // version 4 only
    float granuleRateNumerator = 0.0f;
    float firstSampleTime = 0.0f;     // seconds
    float lastSampleEndTime = 0.0f;   // seconds
    std::vector<Keypoint> keypoints;  // kept; nothing seeks with them yet
};

// Reads what it knows from one packet or page body: a "fishead" or "fisbone"
// packet at its start, and the first "index" record anywhere in it (the record
// can sit in any page, so a chance match inside other data is expected). Every
// read stays inside the body; a short or malformed record changes nothing.
// Bodies under 8 bytes are ignored.
void ReadSkeletonBody(const uint8_t* body, size_t size, aSkeletonInfo& info);

} // namespace vorn
