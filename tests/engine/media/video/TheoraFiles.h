#pragma once

#include "engine/core/ByteOrder.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Ogg Theora files made in memory with libtheoraenc, with an optional Ogg
// Skeleton stream written by hand. No gtest here: benchmarks and the fuzz seed
// maker use it too.
namespace vorn::test::theora
{

inline void AppendLE64(std::vector<uint8_t>& out, uint64_t value)
{
    AppendLE32(out, uint32_t(value));
    AppendLE32(out, uint32_t(value >> 32));
}

inline std::string ToString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The Skeleton beginning packet: 80 bytes (versions 3 and 4 alike here).
inline std::string Fishead(uint16_t major, uint16_t minor, int64_t segmentLength = 0, int64_t contentOffset = 0)
{
    std::vector<uint8_t> out{'f', 'i', 's', 'h', 'e', 'a', 'd', 0};
    AppendLE16(out, major);
    AppendLE16(out, minor);
    AppendLE64(out, 0); // presentation time
    AppendLE64(out, 1000);
    AppendLE64(out, 0); // base time
    AppendLE64(out, 1000);
    out.resize(out.size() + 20, 0); // UTC
    AppendLE64(out, uint64_t(segmentLength));
    AppendLE64(out, uint64_t(contentOffset));
    return ToString(out);
}

inline std::string Fisbone(uint32_t serial, uint64_t granuleNumerator, uint64_t granuleDenominator)
{
    std::vector<uint8_t> out{'f', 'i', 's', 'b', 'o', 'n', 'e', 0};
    AppendLE32(out, 44); // offset to the message headers
    AppendLE32(out, serial);
    AppendLE32(out, 3); // header packets
    AppendLE64(out, granuleNumerator);
    AppendLE64(out, granuleDenominator);
    AppendLE64(out, 0); // start granule
    AppendLE32(out, 0); // preroll
    out.push_back(6);   // granule shift
    out.resize(out.size() + 3, 0);
    const std::string headers = "Content-Type: video/theora\r\n";
    out.insert(out.end(), headers.begin(), headers.end());
    return ToString(out);
}

// A number in 7-bit groups, least significant first, the last byte marked.
inline void AppendVarint(std::vector<uint8_t>& out, uint64_t value)
{
    while (value >= 0x80)
    {
        out.push_back(uint8_t(value & 0x7F));
        value >>= 7;
    }
    out.push_back(uint8_t(value | 0x80));
}

struct Keypoint
{
    int64_t offset;
    int64_t time;
};

// The Skeleton 4 index packet; count overrides the number of keypoints written
// into the header (for damaged records).
inline std::string SkeletonIndex(uint32_t serial, const std::vector<Keypoint>& keypoints, int64_t denominator,
                                 int64_t firstSample, int64_t lastSampleEnd, int64_t count = -1)
{
    std::vector<uint8_t> out{'i', 'n', 'd', 'e', 'x', 0};
    AppendLE32(out, serial);
    AppendLE64(out, uint64_t(count >= 0 ? count : int64_t(keypoints.size())));
    AppendLE64(out, uint64_t(denominator));
    AppendLE64(out, uint64_t(firstSample));
    AppendLE64(out, uint64_t(lastSampleEnd));
    int64_t offset = 0, time = 0;
    for (const Keypoint& k : keypoints)
    {
        AppendVarint(out, uint64_t(k.offset - offset));
        AppendVarint(out, uint64_t(k.time - time));
        offset = k.offset;
        time = k.time;
    }
    return ToString(out);
}

// plane 0 Y, 1 Cb, 2 Cr; x and y in that plane's samples of the whole frame.
using SampleFn = std::function<uint8_t(int plane, int frame, uint32_t x, uint32_t y)>;

// Gradients with noise that changes every frame: every table entry is used.
inline uint8_t NoiseSample(int plane, int frame, uint32_t x, uint32_t y)
{
    uint32_t h = (x * 73856093u) ^ (y * 19349663u) ^ (uint32_t(frame) * 83492791u) ^ (uint32_t(plane) * 2654435761u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return uint8_t((x * 4 + y * 3 + uint32_t(frame) * 9 + (h & 63)) & 0xFF);
}

struct VideoParams
{
    uint32_t width = 32; // the picture
    uint32_t height = 32;
    uint32_t picX = 0; // where the picture lies in the coded frame
    uint32_t picY = 0;
    int frames = 10;
    uint32_t fpsNumerator = 25;
    uint32_t fpsDenominator = 1;
    int quality = 48;
    // Packets of a Skeleton stream, the first one its beginning packet; none without.
    std::vector<std::string> skeleton;
    // A beginning page of a stream that is not Theora before everything else.
    bool foreignStreamFirst = false;
    // The comment header's type byte replaced: a packet libtheora refuses.
    bool damagedCommentHeader = false;
    SampleFn sample = NoiseSample;
    // Further copies of the first frame's packet (a keyframe), each a frame of its own.
    int copies = 0;
};

constexpr int kTheoraSerial = 0x7E0A;
constexpr int kSkeletonSerial = 0x5E1E;

inline void FlushPages(ogg_stream_state& stream, std::string& out, bool all)
{
    ogg_page page;
    while (all ? ogg_stream_flush(&stream, &page) != 0 : ogg_stream_pageout(&stream, &page) != 0)
    {
        out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
    }
}

inline void AddPacket(ogg_stream_state& stream, const std::string& bytes, bool bos, bool eos, int64_t number)
{
    ogg_packet packet{};
    packet.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    packet.bytes = long(bytes.size());
    packet.b_o_s = bos ? 1 : 0;
    packet.e_o_s = eos ? 1 : 0;
    packet.granulepos = 0;
    packet.packetno = number;
    ogg_stream_packetin(&stream, &packet);
}

inline std::string MakeOgg(const VideoParams& params)
{
    th_info info;
    th_info_init(&info);
    info.frame_width = (params.picX + params.width + 15) & ~15u;
    info.frame_height = (params.picY + params.height + 15) & ~15u;
    info.pic_width = params.width;
    info.pic_height = params.height;
    info.pic_x = params.picX;
    info.pic_y = params.picY;
    info.fps_numerator = params.fpsNumerator;
    info.fps_denominator = params.fpsDenominator;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.quality = params.quality;
    info.target_bitrate = 0;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* const encoder = th_encode_alloc(&info);
    if (encoder == nullptr)
        std::abort();
    th_comment comment;
    th_comment_init(&comment);

    std::string out;
    ogg_stream_state video, skeleton;
    ogg_stream_init(&video, kTheoraSerial);
    ogg_stream_init(&skeleton, kSkeletonSerial);
    if (params.foreignStreamFirst)
    {
        ogg_stream_state foreign;
        ogg_stream_init(&foreign, 0x0F0F);
        AddPacket(foreign, "\x01" "foreign stream head", true, false, 0);
        FlushPages(foreign, out, true);
        ogg_stream_clear(&foreign);
    }
    if (!params.skeleton.empty())
    {
        AddPacket(skeleton, params.skeleton[0], true, false, 0);
        FlushPages(skeleton, out, true);
    }

    ogg_packet packet;
    std::vector<std::string> headerBytes;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0)
        headerBytes.emplace_back(reinterpret_cast<const char*>(packet.packet), size_t(packet.bytes));
    AddPacket(video, headerBytes.at(0), true, false, 0);
    FlushPages(video, out, true);
    for (size_t i = 1; i < params.skeleton.size(); ++i)
    {
        AddPacket(skeleton, params.skeleton[i], false, false, int64_t(i));
        FlushPages(skeleton, out, true);
    }
    if (!params.skeleton.empty())
    {
        AddPacket(skeleton, std::string(), false, true, int64_t(params.skeleton.size()));
        FlushPages(skeleton, out, true);
    }
    if (params.damagedCommentHeader)
        headerBytes.at(1)[0] = 0x7F;
    for (size_t i = 1; i < headerBytes.size(); ++i)
        AddPacket(video, headerBytes[i], false, false, int64_t(i));
    FlushPages(video, out, true);

    std::vector<uint8_t> planes[3];
    th_ycbcr_buffer buffer;
    for (int p = 0; p < 3; ++p)
    {
        buffer[p].width = int(p == 0 ? info.frame_width : info.frame_width / 2);
        buffer[p].height = int(p == 0 ? info.frame_height : info.frame_height / 2);
        buffer[p].stride = buffer[p].width;
        planes[p].resize(size_t(buffer[p].width) * size_t(buffer[p].height));
        buffer[p].data = planes[p].data();
    }
    for (int frame = 0; frame < params.frames; ++frame)
    {
        for (int p = 0; p < 3; ++p)
            for (uint32_t y = 0; y < uint32_t(buffer[p].height); ++y)
                for (uint32_t x = 0; x < uint32_t(buffer[p].width); ++x)
                    planes[p][size_t(y) * uint32_t(buffer[p].stride) + x] = params.sample(p, frame, x, y);
        if (th_encode_ycbcr_in(encoder, buffer) != 0)
            std::abort();
        const bool last = frame + 1 == params.frames && params.copies == 0;
        while (th_encode_packetout(encoder, last ? 1 : 0, &packet) > 0)
        {
            const std::string first(reinterpret_cast<const char*>(packet.packet), size_t(packet.bytes));
            ogg_stream_packetin(&video, &packet);
            FlushPages(video, out, false);
            for (int copy = 1; frame == 0 && copy <= params.copies; ++copy)
            {
                ogg_packet again{};
                again.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(first.data()));
                again.bytes = long(first.size());
                again.e_o_s = copy == params.copies ? 1 : 0;
                // Keyframe number copy, where the granule shift of 6 puts it.
                again.granulepos = int64_t(copy) << 6;
                again.packetno = packet.packetno + copy;
                ogg_stream_packetin(&video, &again);
                FlushPages(video, out, false);
            }
        }
    }
    FlushPages(video, out, true);

    ogg_stream_clear(&video);
    ogg_stream_clear(&skeleton);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    th_info_clear(&info);
    return out;
}

} // namespace vorn::test::theora
