/*
 * Encodes frames drawn by a caller's sample function into an Ogg Theora file held in a string. The
 * Theora encoder turns headers and pictures into packets, an Ogg stream packs those into pages,
 * and PAppendPages copies each finished page onto the output. Headers go out first on pages of
 * their own, then each frame is filled plane by plane and its packets are paged. A last flush
 * writes the tail. The result is empty when the encoder cannot be made or refuses a frame.
 */
#include "tools/demodata/TheoraWriter.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <vector>

namespace vorn::tools
{
namespace
{

// Flush forces out every pending packet, even on a part-filled page; otherwise only full pages are
// taken, and the rest wait for more packets.
void PAppendPages(ogg_stream_state& stream, std::string& out, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) != 0 : ogg_stream_pageout(&stream, &page) != 0)
    {
        out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
    }
}

} // namespace

std::string EncodeTheora(uint32_t width, uint32_t height, int frames, uint32_t fps, const TheoraSample& sample)
{
    th_info info;
    th_info_init(&info);
    info.frame_width = info.pic_width = width;
    info.frame_height = info.pic_height = height;
    info.fps_numerator = fps;
    info.fps_denominator = 1;
    info.aspect_numerator = info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.quality = 40;
    // A granule shift of 6 allows up to 64 frames between keyframes.
    info.keyframe_granule_shift = 6;
    th_enc_ctx* const encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    if (encoder == nullptr)
        return {};

    std::string out;
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5B1A);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    // The first header goes alone on the first page, as players expect.
    bool first = true;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0)
    {
        ogg_stream_packetin(&stream, &packet);
        if (first)
            PAppendPages(stream, out, true);
        first = false;
    }
    // The remaining header packets are flushed together, so frame data starts on a fresh page.
    PAppendPages(stream, out, true);

    std::vector<uint8_t> planes[3];
    th_ycbcr_buffer buffer;
    for (int p = 0; p < 3; ++p)
    {
        // Chroma planes are half size each way: a 320 x 240 picture gives 160 x 120.
        buffer[p].width = int(p == 0 ? width : width / 2);
        buffer[p].height = int(p == 0 ? height : height / 2);
        buffer[p].stride = buffer[p].width;
        planes[p].resize(size_t(buffer[p].width) * size_t(buffer[p].height));
        buffer[p].data = planes[p].data();
    }
    bool encoded = true;
    for (int frame = 0; frame < frames && encoded; ++frame)
    {
        for (int p = 0; p < 3; ++p)
            for (uint32_t y = 0; y < uint32_t(buffer[p].height); ++y)
                for (uint32_t x = 0; x < uint32_t(buffer[p].width); ++x)
                    planes[p][size_t(y) * uint32_t(buffer[p].stride) + x] = sample(p, frame, x, y);
        // On a refused frame the loop stops and the empty string is returned at the end.
        encoded = th_encode_ycbcr_in(encoder, buffer) == 0;
        // The last frame passes 1 so the encoder marks its packets as the end of the stream.
        while (encoded && th_encode_packetout(encoder, frame + 1 == frames ? 1 : 0, &packet) > 0)
        {
            ogg_stream_packetin(&stream, &packet);
            PAppendPages(stream, out, false);
        }
    }
    PAppendPages(stream, out, true);

    ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    return encoded ? out : std::string();
}

} // namespace vorn::tools
