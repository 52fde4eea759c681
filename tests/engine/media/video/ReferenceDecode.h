/*
 * Decodes a Theora test file directly through libogg and libtheora, and computes the pixels a
 * video stream is expected to write. DecodeAll turns every data packet of one serial into a
 * DecodedFrame holding whole Y, Cb and Cr planes plus the picture rectangle. Sampler maps a
 * picture position to its luma and chroma samples, and ReferenceRgb converts one sample triple.
 * ReferencePixels walks the picture over a copy of the earlier pixels, taking alpha from the
 * second half of a side-by-side or stacked layout.
 */
#pragma once

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// An independent decode of a test file through libtheora's own interface, and
// the BGRA pixels its planes give by the BT.601 video-range formula.
namespace vorn::test::theora
{

struct DecodedFrame
{
    uint32_t picX = 0, picY = 0, picWidth = 0, picHeight = 0;
    uint32_t frameWidth = 0, frameHeight = 0;
    std::vector<uint8_t> y, u, v; // whole planes, frameWidth and frameWidth / 2 wide
};

// The whole file goes into the sync buffer in one write, so pages come out in file order, and
// pages of other serials are skipped. Packets go to th_decode_headerin until it stops reporting a
// header, and the packet that ended the headers is then decoded as the first frame. From then on,
// each packet pushes exactly one frame.
inline std::vector<DecodedFrame> DecodeAll(const std::string& file, int serial)
{
    std::vector<DecodedFrame> frames;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* const buffer = ogg_sync_buffer(&sync, long(file.size()));
    std::memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, long(file.size()));
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    th_info info;
    th_info_init(&info);
    th_comment comment;
    th_comment_init(&comment);
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    ogg_page page;
    ogg_packet packet;
    while (ogg_sync_pageout(&sync, &page) > 0)
    {
        if (ogg_page_serialno(&page) != serial)
            continue;
        ogg_stream_pagein(&stream, &page);
        while (ogg_stream_packetout(&stream, &packet) > 0)
        {
            if (decoder == nullptr)
            {
                // A positive return means the packet was a header and has been taken, so it is not
                // decoded as a picture.
                if (th_decode_headerin(&info, &comment, &setup, &packet) > 0)
                    continue;
                decoder = th_decode_alloc(&info, setup);
            }
            th_decode_packetin(decoder, &packet, nullptr);
            th_ycbcr_buffer planes;
            th_decode_ycbcr_out(decoder, planes);
            DecodedFrame frame;
            frame.picX = info.pic_x;
            frame.picY = info.pic_y;
            frame.picWidth = info.pic_width;
            frame.picHeight = info.pic_height;
            frame.frameWidth = info.frame_width;
            frame.frameHeight = info.frame_height;
            std::vector<uint8_t>* const out[3] = {&frame.y, &frame.u, &frame.v};
            // Rows are copied width bytes at a time, dropping any stride padding, so each plane
            // comes out packed at width by height.
            for (int p = 0; p < 3; ++p)
                for (int row = 0; row < planes[p].height; ++row)
                    out[p]->insert(out[p]->end(), planes[p].data + ptrdiff_t(row) * planes[p].stride,
                                   planes[p].data + ptrdiff_t(row) * planes[p].stride + planes[p].width);
            frames.push_back(std::move(frame));
        }
    }
    // A decoder is only allocated once the headers are complete, so a file with no data packet
    // never has one.
    if (decoder != nullptr)
        th_decode_free(decoder);
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return frames;
}

struct Rgb
{
    int r, g, b;
};

// The colour of luma sample yv with chroma u, v.
inline Rgb ReferenceRgb(int yv, int u, int v)
{
    // The coefficients are scaled by 256, and the +128 rounds each chroma term before the shift.
    // For example, yv 16 with u and v at 128 gives l 0 and zero chroma terms, which is black; yv
    // 235 gives l = (298*219)>>8 = 254.
    const auto clamp = [](int x) { return std::min(255, std::max(0, x)); };
    const int l = (298 * (yv - 16)) >> 8;
    const int du = u - 128, dv = v - 128;
    return Rgb{clamp(l + ((409 * dv + 128) >> 8)), clamp(l - ((100 * du + 128) >> 8) - ((208 * dv + 128) >> 8)),
               clamp(l + ((516 * du + 128) >> 8))};
}

// The picture's sample positions: x and y made even, luma rows one lower for
// an odd y except in the side-by-side layout.
struct Sampler
{
    const DecodedFrame& f;
    bool shiftLuma;

    // The picture origin is rounded down to even (picX 3 gives 2), so one chroma sample covers the
    // matching two-by-two luma block.
    uint32_t x0() const { return f.picX & ~1u; }
    uint32_t y0() const { return f.picY & ~1u; }
    int Luma(uint32_t x, uint32_t y) const
    {
        // For picY 5, y0 is 4, so shifted luma rows start at row 5 while chroma rows start at
        // (4+y)/2, which is 2.
        const uint32_t row = y0() + y + (shiftLuma ? (f.picY & 1u) : 0u);
        return f.y[size_t(row) * f.frameWidth + x0() + x];
    }
    int U(uint32_t x, uint32_t y) const { return f.u[size_t((y0() + y) / 2) * (f.frameWidth / 2) + (x0() + x) / 2]; }
    int V(uint32_t x, uint32_t y) const { return f.v[size_t((y0() + y) / 2) * (f.frameWidth / 2) + (x0() + x) / 2]; }
    Rgb At(uint32_t x, uint32_t y) const { return ReferenceRgb(Luma(x, y), U(x, y), V(x, y)); }
};

// What the stream writes over `before` for layout 0 none, 1 side by side, 2 one above the other.
inline std::vector<uint32_t> ReferencePixels(const DecodedFrame& f, int layout, const std::vector<uint32_t>& before,
                                             uint32_t& width, uint32_t& height)
{
    // Side by side halves the width and stacked halves the height; the other half of the picture
    // carries the alpha.
    width = layout == 1 ? f.picWidth / 2 : f.picWidth;
    height = layout == 2 ? f.picHeight / 2 : f.picHeight;
    // Luma rows are shifted for odd picY in every layout except side by side.
    const Sampler s{f, layout != 1};
    std::vector<uint32_t> out = before;
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            uint32_t& pixel = out[size_t(y) * width + x];
            const Rgb c = s.At(x, y);
            const uint32_t rgb = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
            if (layout == 0)
            {
                // With no alpha layout, the earlier alpha byte stays and only the colour is
                // replaced.
                pixel = (pixel & 0xFF000000u) | rgb;
                continue;
            }
            const uint32_t ax = layout == 1 ? x + width : x;
            const uint32_t ay = layout == 2 ? y + height : y;
            // Alpha is the red value of the matching sample in the other half, with neutral Cb, so
            // only luma and Cr affect it.
            const uint32_t alpha = uint32_t(ReferenceRgb(s.Luma(ax, ay), 128, s.V(ax, ay)).r);
            // A zero alpha clears the alpha byte and keeps the earlier colour; any other alpha
            // writes both alpha and colour.
            pixel = alpha == 0 ? (pixel & 0x00FFFFFFu) : (alpha << 24 | rgb);
        }
    }
    return out;
}

} // namespace vorn::test::theora
