/*
 * Encodes float samples into an Ogg Vorbis file held in a byte vector. EncodeVorbis sets up the
 * libvorbis VBR encoder and an Ogg stream, writes the three headers, then feeds the samples in
 * chunks of kChunk frames. PDrainBlocks pulls each finished block through analysis and bitrate
 * management into packets, and PAppendPages copies the pages onto the output. The mono entry point
 * only adds one channel and the fixed serial. Any encoder failure gives an empty vector.
 */
#include "tools/demodata/VorbisWriter.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace vorn::tools
{
namespace
{

// Our own Vorbis streams all carry this serial number: the bytes depend on nothing else.
constexpr int kVorbisSerial = 0x564F5242;
// Samples handed to the encoder at a time.
constexpr size_t kChunk = 1024;

// Flush takes even a part-filled page, while pageout takes only full ones, so data packets share
// pages until they fill.
void PAppendPages(ogg_stream_state& stream, std::vector<uint8_t>& out, const bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) != 0 : ogg_stream_pageout(&stream, &page) != 0)
    {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

// Takes the encoder's finished blocks into pages; false on an encoder error.
bool PDrainBlocks(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream,
                  std::vector<uint8_t>& out)
{
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1)
    {
        // Each block is analysed and handed to bitrate management, which may then release any
        // number of packets.
        if (vorbis_analysis(&block, nullptr) != 0 || vorbis_bitrate_addblock(&block) != 0)
            return false;
        while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
        {
            ogg_stream_packetin(&stream, &packet);
            PAppendPages(stream, out, false);
        }
    }
    return true;
}

} // namespace

std::vector<uint8_t> EncodeVorbisMono(const uint32_t rate, const std::vector<float>& samples,
                                      const float quality)
{
    return EncodeVorbis(rate, 1, samples, quality, kVorbisSerial);
}

std::vector<uint8_t> EncodeVorbis(const uint32_t rate, const uint32_t channels,
                                  const std::vector<float>& interleaved, const float quality,
                                  const int serial)
{
    // Interleaved input must hold whole frames: 5 values for 2 channels is refused.
    if (channels == 0 || interleaved.size() % channels != 0)
        return {};
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, long(channels), long(rate), quality) != 0)
    {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    std::vector<uint8_t> out;
    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
    // The identification header alone on the first page, the other two on the next.
    ogg_stream_packetin(&stream, &identification);
    PAppendPages(stream, out, true);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    PAppendPages(stream, out, true);

    bool encoded = true;
    // Frames count samples per channel: 2000 interleaved stereo values give 1000 frames.
    const size_t frames = interleaved.size() / channels;
    for (size_t start = 0; start < frames && encoded; start += kChunk)
    {
        // The last chunk is the remainder: 2500 frames go in as 1024, 1024 and 452.
        const size_t count = std::min(kChunk, frames - start);
        float** const buffer = vorbis_analysis_buffer(&dsp, int(count));
        for (size_t i = 0; i < count; ++i)
            for (uint32_t c = 0; c < channels; ++c)
                buffer[c][i] = std::clamp(interleaved[(start + i) * channels + c], -1.0f, 1.0f);
        vorbis_analysis_wrote(&dsp, int(count));
        encoded = PDrainBlocks(dsp, block, stream, out);
    }
    // No more samples: the last blocks and the end of the stream.
    vorbis_analysis_wrote(&dsp, 0);
    // After a failure the drain is skipped and the result stays empty.
    encoded = encoded && PDrainBlocks(dsp, block, stream, out);
    PAppendPages(stream, out, true);

    // Teardown runs in the reverse order of setup.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return encoded ? out : std::vector<uint8_t>();
}

} // namespace vorn::tools
