/*
 * Makes sound files in memory for tests. SineFrames gives the shared samples. MakeWav writes the
 * RIFF header and then each sample at the width asked for. MakeVorbis and MakeMp3 pass the sine to
 * the external encoders and abort on failure. MakeVorbisOfLargeBooks packs one Vorbis stream by
 * hand for each link it is asked for.
 */
#include "tests/support/SoundFiles.h"

#include "engine/core/ByteOrder.h"
#include "tools/demodata/VorbisWriter.h"

#include <lame/lame.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vorn::test
{

std::vector<float> SineFrames(const uint32_t rate, const uint32_t channels, const uint32_t frames,
                              const float frequency)
{
    // Samples are interleaved, frames times channels in all, and every channel of a frame holds
    // the same value; the phase is 2π·frequency·i/rate, so 440 Hz at 44100 Hz repeats about every
    // 100 frames.
    std::vector<float> out(static_cast<size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c)
            out[i * channels + c] = 0.5f * std::sin(6.2831853f * frequency * static_cast<float>(i) / rate);
    return out;
}

std::vector<uint8_t> MakeWav(const uint32_t rate, const uint32_t channels, const uint32_t bits,
                             const bool isFloat, const std::vector<float>& frames)
{
    const uint32_t bytes = bits / 8;
    // frames holds interleaved samples rather than frames, so its size times the sample width is
    // the data chunk's length.
    const uint32_t dataSize = static_cast<uint32_t>(frames.size()) * bytes;
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after its own eight bytes: 36 bytes of WAVE tag, fmt chunk
    // and data chunk header, plus the samples.
    AppendLE32(out, 36 + dataSize);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    AppendLE32(out, 16);
    AppendLE16(out, isFloat ? 3 : 1);
    AppendLE16(out, static_cast<uint16_t>(channels));
    AppendLE32(out, rate);
    // For example, 44100 Hz stereo at 16 bits gives 176400 bytes a second and a block of 4 bytes.
    AppendLE32(out, rate * channels * bytes);
    AppendLE16(out, static_cast<uint16_t>(channels * bytes));
    AppendLE16(out, static_cast<uint16_t>(bits));
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    AppendLE32(out, dataSize);
    for (const float value : frames)
    {
        if (isFloat && bits == 32)
        {
            uint32_t raw;
            std::memcpy(&raw, &value, 4);
            AppendLE32(out, raw);
        }
        else if (isFloat)
        {
            const double wide = value;
            uint64_t raw;
            std::memcpy(&raw, &wide, 8);
            AppendLE32(out, static_cast<uint32_t>(raw));
            AppendLE32(out, static_cast<uint32_t>(raw >> 32));
        }
        else if (bits == 8)
            out.push_back(static_cast<uint8_t>(std::lround(value * 127.0f) + 128));
        else if (bits == 16)
            AppendLE16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(value * 32767.0f))));
        else if (bits == 24)
        {
            const int32_t v = static_cast<int32_t>(std::lround(value * 8388607.0f));
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
            out.push_back(static_cast<uint8_t>(v >> 16));
        }
        else
            AppendLE32(out, static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * 2147483000.0))));
    }
    return out;
}

std::vector<uint8_t> MakeSineWav(const uint32_t rate, const uint32_t channels, const uint32_t frames)
{
    return MakeWav(rate, channels, 16, false, SineFrames(rate, channels, frames));
}

std::vector<uint8_t> MakeVorbis(const uint32_t rate, const uint32_t channels, const uint32_t frames, const float quality)
{
    std::vector<uint8_t> out =
        tools::EncodeVorbis(rate, channels, SineFrames(rate, channels, frames), quality, 1);
    // An empty result means encoding failed; the process stops here instead of handing a test an
    // empty file.
    if (out.empty())
        std::abort();
    return out;
}

std::vector<uint8_t> MakeMp3(const uint32_t rate, const uint32_t channels, const uint32_t frames)
{
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, static_cast<int>(rate));
    lame_set_out_samplerate(lame, static_cast<int>(rate));
    lame_set_num_channels(lame, static_cast<int>(channels));
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_bWriteVbrTag(lame, 1);
    lame_set_quality(lame, 7);
    if (lame_init_params(lame) < 0)
        std::abort();
    const std::vector<float> pcm = SineFrames(rate, channels, frames);
    std::vector<short> left(frames), right(frames);
    for (uint32_t i = 0; i < frames; ++i)
    {
        // With one channel both indexes land on the same sample, so left and right are equal; with
        // more channels, right takes the last one.
        left[i] = static_cast<short>(pcm[i * channels] * 32767.0f);
        right[i] = static_cast<short>(pcm[i * channels + channels - 1] * 32767.0f);
    }
    // Leaves room for the encoded frames plus what the final flush adds after them.
    std::vector<uint8_t> out(frames * 5 / 4 + 7200 + 16384);
    int size = lame_encode_buffer(lame, left.data(), right.data(), static_cast<int>(frames), out.data(),
                                  static_cast<int>(out.size()));
    size += lame_encode_flush(lame, out.data() + size, static_cast<int>(out.size()) - size);
    out.resize(static_cast<size_t>(size));
    // The encoder tag (with the delay and padding) goes into the first frame.
    std::vector<uint8_t> tag(4096);
    const size_t tagSize = lame_get_lametag_frame(lame, tag.data(), tag.size());
    // The tag overwrites the start of the output only when it fits; otherwise the encoder's own
    // first frame stays.
    if (tagSize > 0 && tagSize <= out.size())
        std::memcpy(out.data(), tag.data(), tagSize);
    lame_close(lame);
    return out;
}

namespace
{

// The number of bits needed to write value: 0 gives 0, 4 and 5 give 3, 8 gives 4.
int PBitsFor(uint32_t value)
{
    int bits = 0;
    for (; value != 0; value >>= 1)
        ++bits;
    return bits;
}

void PWriteText(oggpack_buffer& bits, const char* text)
{
    for (; *text != 0; ++text)
        oggpack_write(&bits, static_cast<unsigned char>(*text), 8);
}

// One Vorbis stream of MakeVorbisOfLargeBooks, appended to file.
void PAppendVorbisLink(std::vector<uint8_t>& file, const uint32_t books, const uint32_t entries, const int serial,
                       const uint32_t comments)
{
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    // Forcing out every pending page after each packet gives each packet pages of its own.
    const auto flush = [&] {
        ogg_page page;
        while (ogg_stream_flush(&stream, &page) != 0)
        {
            file.insert(file.end(), page.header, page.header + page.header_len);
            file.insert(file.end(), page.body, page.body + page.body_len);
        }
    };
    // Packet 0 is marked as the stream's beginning; the bit buffer is cleared once the stream has
    // taken the packet in.
    const auto packet = [&](oggpack_buffer& bits, const long number) {
        ogg_packet made{};
        made.packet = oggpack_get_buffer(&bits);
        made.bytes = oggpack_bytes(&bits);
        made.b_o_s = number == 0;
        made.packetno = number;
        ogg_stream_packetin(&stream, &made);
        oggpack_writeclear(&bits);
        flush();
    };
    oggpack_buffer bits;
    // Identification: one channel at 44.1 kHz, blocks of 256 and 2048.
    oggpack_writeinit(&bits);
    oggpack_write(&bits, 1, 8);
    PWriteText(bits, "vorbis");
    oggpack_write(&bits, 0, 32);
    oggpack_write(&bits, 1, 8);
    oggpack_write(&bits, 44100, 32);
    for (int i = 0; i < 3; ++i)
        oggpack_write(&bits, 0, 32);
    oggpack_write(&bits, 8, 4);
    oggpack_write(&bits, 11, 4);
    oggpack_write(&bits, 1, 1);
    packet(bits, 0);
    // Comments: as many empty ones as asked.
    oggpack_writeinit(&bits);
    oggpack_write(&bits, 3, 8);
    PWriteText(bits, "vorbis");
    // The vendor string is empty, and each comment is written as a zero length.
    oggpack_write(&bits, 0, 32);
    oggpack_write(&bits, comments, 32);
    for (uint32_t c = 0; c < comments; ++c)
        oggpack_write(&bits, 0, 32);
    oggpack_write(&bits, 1, 1);
    packet(bits, 1);
    // Setup: the books in their ordered form (a run of lengths), then the least
    // floor, residue, mapping and mode that make a whole header.
    oggpack_writeinit(&bits);
    oggpack_write(&bits, 5, 8);
    PWriteText(bits, "vorbis");
    oggpack_write(&bits, books - 1, 8);
    // For a complete code, longest is the bits needed for entries - 1, and shorter counts the
    // codes one bit shorter. Entries 5 gives longest 3 and shorter 3: three 2-bit and two 3-bit
    // codes fill the tree (3/4 + 2/8). Entries 8 gives shorter 0, with all lengths 3.
    const int longest = PBitsFor(entries - 1);
    const uint32_t shorter = (1u << longest) - entries; // codes one bit shorter, for a complete code
    for (uint32_t b = 0; b < books; ++b)
    {
        oggpack_write(&bits, 0x564342, 24);
        oggpack_write(&bits, 1, 16);
        oggpack_write(&bits, entries, 24);
        oggpack_write(&bits, 1, 1);
        // The first length goes out less one. Then come the run counts, each in as many bits as
        // the entries still left need: for 5 entries, 3 in 3 bits and then 2 in 2 bits.
        oggpack_write(&bits, static_cast<unsigned long>((shorter != 0 ? longest - 1 : longest) - 1), 5);
        if (shorter != 0)
            oggpack_write(&bits, shorter, PBitsFor(entries));
        oggpack_write(&bits, entries - shorter, PBitsFor(entries - shorter));
        oggpack_write(&bits, 0, 4);
    }
    // Each pair is a value and its width in bits, written in order; the last one is the setup
    // header's framing bit.
    const int fields[][2] = {{0, 6}, {0, 16},                                           // time
                             {0, 6}, {1, 16}, {0, 5}, {0, 2}, {4, 4},                   // floor
                             {0, 6}, {0, 16}, {0, 24}, {0, 24}, {0, 24}, {0, 6}, {0, 8}, // residue
                             {0, 3}, {0, 1},
                             {0, 6}, {0, 16}, {0, 1}, {0, 1}, {0, 2}, {0, 8}, {0, 8}, {0, 8}, // mapping
                             {0, 6}, {0, 1}, {0, 16}, {0, 16}, {0, 8},                 // mode
                             {1, 1}};
    for (const auto& field : fields)
        oggpack_write(&bits, static_cast<unsigned long>(field[0]), field[1]);
    packet(bits, 2);
    // Two audio packets on pages of their own, the last at a second: a length
    // a sample's load decodes.
    for (long number = 3; number <= 4; ++number)
    {
        oggpack_writeinit(&bits);
        oggpack_write(&bits, 0, 1);
        ogg_packet made{};
        made.packet = oggpack_get_buffer(&bits);
        made.bytes = oggpack_bytes(&bits);
        made.e_o_s = number == 4;
        made.packetno = number;
        // Granule position 44100 on the last packet ends the stream at one second of the 44100 Hz
        // rate given in the identification header.
        made.granulepos = number == 4 ? 44100 : 0;
        ogg_stream_packetin(&stream, &made);
        oggpack_writeclear(&bits);
        flush();
    }
    ogg_stream_clear(&stream);
}

} // namespace

std::vector<uint8_t> MakeVorbisOfLargeBooks(const uint32_t books, const uint32_t entries, const uint32_t links,
                                            const uint32_t comments)
{
    std::vector<uint8_t> file;
    for (uint32_t link = 0; link < links; ++link)
        PAppendVorbisLink(file, books, entries, static_cast<int>(link) + 1, comments);
    return file;
}

} // namespace vorn::test
