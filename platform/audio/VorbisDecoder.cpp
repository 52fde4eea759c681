#include "platform/audio/Decoder.h"
#include "platform/audio/MemorySource.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace vorn::platform::audio
{

namespace
{

// libvorbis builds each codebook into decoding tables at the first read, in
// one call: its code list on the stack (8 bytes a code), a sort of it, and
// about 10 bytes a code kept. A setup header states a book of 8 million codes
// in a dozen bytes, so the books are counted before the library sees them.
// The largest books its own encoder writes hold a few thousand codes.
constexpr uint32_t kMaxBookEntries = 1u << 16;
// Codes (and a lookup book's values) of every book of every link of a file.
constexpr uint64_t kMaxFileBookEntries = uint64_t{1} << 20;
// Logical streams a file may begin (the links of a chain, and any streams
// beside them): libvorbisfile walks the links recursively at the open and
// keeps every link's setup, about 14 KB and 0.25 ms each.
constexpr uint32_t kMaxFileStreams = 256;

// What an open file holds, for the memory account (measured with the
// library's own encoder's files and with files of the largest books allowed):
// each code or unpacked value built into tables, each link's setup, the
// comments copied out of the file, and the blocks of the link being decoded
// (a few copies of the long block, a channel each; a file may claim 255).
constexpr uint64_t kStateBytesPerBookEntry = 10;
constexpr uint64_t kStateBytesPerStream = 16 * 1024;
constexpr uint64_t kStateBytesPerBlockSample = 4 * sizeof(float);
constexpr uint64_t kStateBaseBytes = 64 * 1024;
// Each comment is kept as a block of its own (at least 32 bytes with the C
// library's header) with its pointer and its length: an empty one is four
// bytes of the file.
constexpr uint64_t kStateBytesPerComment = 48;

// What the decoder keeps of a comment header: its bytes, and each comment's
// block, pointer and length, counted as the decoder reads them.
uint64_t PCommentBytes(const uint8_t* const packet, const size_t size)
{
    size_t at = 7;
    const auto read = [&](uint32_t& value) {
        if (size < at || size - at < 4)
            return false;
        value = uint32_t{packet[at]} | uint32_t{packet[at + 1]} << 8 | uint32_t{packet[at + 2]} << 16 |
                uint32_t{packet[at + 3]} << 24;
        at += 4;
        return true;
    };
    uint64_t held = size;
    uint32_t length = 0;
    uint32_t count = 0;
    if (!read(length) || length > size - at)
        return held;
    at += length;
    if (!read(count))
        return held;
    for (uint32_t i = 0; i < count && read(length) && length <= size - at; ++i)
    {
        at += length;
        held += kStateBytesPerComment;
    }
    return held;
}

// Reads a setup packet's bits as libvorbis does: least significant first.
class PBits
{
public:
    PBits(const uint8_t* const data, const size_t size) : m_data(data), m_bits(uint64_t{size} * 8) {}

    bool Read(const int count, uint32_t& value)
    {
        value = 0;
        if (count < 0 || count > 32 || m_bits - m_at < static_cast<uint64_t>(count))
            return false;
        for (int i = 0; i < count; ++i, ++m_at)
            value |= static_cast<uint32_t>((m_data[m_at >> 3] >> (m_at & 7)) & 1u) << i;
        return true;
    }
    bool Skip(const uint64_t count)
    {
        if (m_bits - m_at < count)
            return false;
        m_at += count;
        return true;
    }

private:
    const uint8_t* const m_data;
    const uint64_t m_bits;
    uint64_t m_at = 0;
};

int PBitCount(uint32_t value)
{
    int bits = 0;
    for (; value != 0; value >>= 1)
        ++bits;
    return bits;
}

// The greatest v with v^dim <= entries (a lookup book of type 1).
uint64_t PQuantValues(const uint32_t entries, const uint32_t dim)
{
    uint64_t values = 1;
    for (;;)
    {
        const uint64_t next = values + 1;
        uint64_t power = 1;
        for (uint32_t i = 0; i < dim && power <= entries; ++i)
            power *= next;
        if (power > entries)
            return values;
        values = next;
    }
}

// Adds a setup packet's codebooks to total; false when the packet is not one
// the bounds allow (or not a whole one: the library refuses those too).
bool PCountBooks(const uint8_t* const packet, const size_t size, uint64_t& total)
{
    if (size < 7 || packet[0] != 5 || std::memcmp(packet + 1, "vorbis", 6) != 0)
        return false;
    PBits bits(packet + 7, size - 7);
    uint32_t books = 0;
    if (!bits.Read(8, books))
        return false;
    for (uint32_t b = 0; b <= books; ++b)
    {
        uint32_t sync = 0, dim = 0, entries = 0, ordered = 0;
        if (!bits.Read(24, sync) || sync != 0x564342 || !bits.Read(16, dim) || !bits.Read(24, entries) ||
            entries > kMaxBookEntries || !bits.Read(1, ordered))
            return false;
        if (ordered == 0)
        {
            uint32_t sparse = 0;
            if (!bits.Read(1, sparse))
                return false;
            for (uint32_t i = 0; i < entries; ++i)
            {
                uint32_t used = 1, length = 0;
                if ((sparse != 0 && !bits.Read(1, used)) || (used != 0 && !bits.Read(5, length)))
                    return false;
            }
        }
        else
        {
            uint32_t length = 0;
            if (!bits.Read(5, length))
                return false;
            for (uint32_t i = 0, run = 0; i < entries; i += run)
            {
                if (++length > 32 || !bits.Read(PBitCount(entries - i), run) || run > entries - i)
                    return false;
            }
        }
        uint32_t lookup = 0;
        if (!bits.Read(4, lookup))
            return false;
        total += entries;
        if (lookup == 1 || lookup == 2)
        {
            uint32_t valueBits = 0;
            if (dim == 0 || !bits.Skip(64) || !bits.Read(4, valueBits) || !bits.Skip(1))
                return false;
            const uint64_t values = lookup == 1 ? PQuantValues(entries, dim) : uint64_t{entries} * dim;
            if (!bits.Skip(values * (valueBits + 1)))
                return false;
            // Unpacked, every code holds dim values.
            total += uint64_t{entries} * dim;
        }
        else if (lookup != 0)
            return false;
        if (total > kMaxFileBookEntries)
            return false;
    }
    return true;
}

// Every logical stream of the file (each link of a chain among them) whose
// first packet names Vorbis has its setup packet's books counted; the streams
// themselves are counted too. stateBytes: what the open file will hold.
bool PBooksWithinBounds(const uint8_t* const data, const size_t size, uint64_t& stateBytes)
{
    struct Stream
    {
        ogg_stream_state state{};
        int packets = 0;
        bool done = false;
    };
    std::map<int, Stream> streams;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    uint64_t total = 0;
    uint32_t begun = 0;
    bool within = true;
    uint64_t comments = 0;
    uint64_t largestBlocks = 0;
    constexpr size_t kChunk = 65536;
    for (size_t at = 0; within && at < size;)
    {
        const size_t count = std::min(kChunk, size - at);
        char* const buffer = ogg_sync_buffer(&sync, static_cast<long>(count));
        if (buffer == nullptr)
            break;
        std::memcpy(buffer, data + at, count);
        ogg_sync_wrote(&sync, static_cast<long>(count));
        at += count;
        ogg_page page;
        // -1 says bytes that are no page were skipped: the library skips them
        // too and reads the pages behind, so the walk goes on.
        for (int got = 0; within && (got = ogg_sync_pageout(&sync, &page)) != 0;)
        {
            if (got < 0)
                continue;
            const int serial = ogg_page_serialno(&page);
            if (ogg_page_bos(&page) != 0)
            {
                if (++begun > kMaxFileStreams)
                {
                    within = false;
                    break;
                }
                // A later link may take an earlier one's number.
                auto found = streams.find(serial);
                if (found != streams.end())
                {
                    ogg_stream_clear(&found->second.state);
                    streams.erase(found);
                }
                Stream& added = streams[serial];
                ogg_stream_init(&added.state, serial);
            }
            const auto found = streams.find(serial);
            if (found == streams.end() || found->second.done)
                continue;
            Stream& stream = found->second;
            ogg_stream_pagein(&stream.state, &page);
            ogg_packet packet;
            for (int got = 0; !stream.done && (got = ogg_stream_packetout(&stream.state, &packet)) != 0;)
            {
                // A gap in the stream's pages: the packets behind it are read still.
                if (got < 0)
                    continue;
                const int index = stream.packets++;
                if (index == 0)
                {
                    stream.done = packet.bytes < 7 || packet.packet[0] != 1 ||
                                  std::memcmp(packet.packet + 1, "vorbis", 6) != 0;
                    // Channels at byte 11, the long block's size as a power of two in byte 28's high half.
                    if (!stream.done && packet.bytes >= 29)
                        largestBlocks = std::max(largestBlocks, uint64_t{packet.packet[11]}
                                                                    << ((packet.packet[28] >> 4) & 0x0f));
                }
                else if (index == 1)
                    comments += PCommentBytes(packet.packet, static_cast<size_t>(packet.bytes));
                else if (index == 2)
                {
                    within = PCountBooks(packet.packet, static_cast<size_t>(packet.bytes), total);
                    stream.done = true;
                }
            }
            if (stream.done)
                ogg_stream_reset(&stream.state);
        }
    }
    for (auto& entry : streams)
        ogg_stream_clear(&entry.second.state);
    ogg_sync_clear(&sync);
    stateBytes = kStateBaseBytes + total * kStateBytesPerBookEntry + uint64_t{begun} * kStateBytesPerStream +
                 comments + largestBlocks * kStateBytesPerBlockSample;
    return within;
}

size_t PVorbisRead(void* const out, const size_t size, const size_t count, void* const source)
{
    if (size == 0)
        return 0;
    auto* const memory = static_cast<MemorySource*>(source);
    const size_t items = std::min(count, (memory->size - memory->position) / size);
    return memory->Read(out, items * size) / size;
}

int PVorbisSeek(void* const source, const ogg_int64_t offset, const int whence)
{
    return static_cast<MemorySource*>(source)->Seek(offset, whence) ? 0 : -1;
}

long PTell(void* const source)
{
    return static_cast<long>(static_cast<MemorySource*>(source)->position);
}

class PVorbisDecoder : public IDecoder
{
public:
    PVorbisDecoder(const uint8_t* const data, const size_t size)
    {
        m_memory.data = data;
        m_memory.size = size;
    }

    ~PVorbisDecoder() override
    {
        if (m_open)
            ov_clear(&m_file);
    }

    bool Open()
    {
        if (!PBooksWithinBounds(m_memory.data, m_memory.size, m_stateBytes))
            return false;
        const ov_callbacks callbacks = {&PVorbisRead, &PVorbisSeek, nullptr, &PTell};
        if (ov_open_callbacks(&m_memory, &m_file, nullptr, 0, callbacks) != 0)
            return false;
        m_open = true;
        const vorbis_info* const info = ov_info(&m_file, -1);
        const ogg_int64_t total = ov_pcm_total(&m_file, -1);
        if (info == nullptr || info->channels < 1 || info->rate < 1 || total < 0)
            return false;
        m_rate = static_cast<uint32_t>(info->rate);
        m_channels = std::min(info->channels, 2);
        m_length = static_cast<uint64_t>(total);
        return true;
    }

    uint32_t Read(float* const out, const uint32_t frames) override
    {
        uint32_t done = 0;
        while (done < frames)
        {
            float** pcm = nullptr;
            int link = 0;
            const long got = ov_read_float(&m_file, &pcm, static_cast<int>(std::min<uint32_t>(frames - done, 4096)), &link);
            if (got == OV_HOLE)
                continue;
            if (got <= 0)
                break;
            // A chained file may change its layout from one link to the next.
            const vorbis_info* const info = ov_info(&m_file, link);
            const int channels = info != nullptr ? info->channels : 0;
            if (channels < 1)
                break;
            for (uint32_t c = 0; c < m_channels; ++c)
            {
                const float* const source = pcm[std::min<int>(static_cast<int>(c), channels - 1)];
                float* const target = out + static_cast<size_t>(done) * m_channels + c;
                for (long i = 0; i < got; ++i)
                    target[i * m_channels] = source[i];
            }
            done += static_cast<uint32_t>(got);
        }
        return done;
    }

    bool Seek(const uint64_t frame) override
    {
        return ov_pcm_seek(&m_file, static_cast<ogg_int64_t>(frame)) == 0;
    }

    uint64_t GetStateBytes() const override { return m_stateBytes; }

private:
    MemorySource m_memory;
    uint64_t m_stateBytes = 0;
    OggVorbis_File m_file{};
    bool m_open = false;
};

} // namespace

std::unique_ptr<IDecoder> OpenVorbisDecoder(const uint8_t* const data, const size_t size)
{
    auto decoder = std::make_unique<PVorbisDecoder>(data, size);
    if (!decoder->Open())
        return nullptr;
    return decoder;
}

} // namespace vorn::platform::audio
