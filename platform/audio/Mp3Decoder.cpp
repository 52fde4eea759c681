/*
 * Decodes an MP3 held in memory with mpg123, which reads through callbacks over a MemorySource
 * owned by the decoder object. OpenMp3Decoder keeps a decoder only when Open succeeds, so Read,
 * Seek and the destructor always work on an opened handle. Open limits the output to signed 16-bit
 * mono or stereo and scans the whole stream for its exact length. Read turns those samples into
 * interleaved floats.
 */
#include "platform/audio/Decoder.h"
#include "platform/audio/MemorySource.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <sys/types.h>

namespace vorn::platform::audio
{

namespace
{

ssize_t PMp3Read(void* const source, void* const out, const size_t count)
{
    // Returns the number of bytes copied; a zero tells mpg123 the data has ended.
    return static_cast<ssize_t>(static_cast<MemorySource*>(source)->Read(out, count));
}

off_t PMp3Seek(void* const source, const off_t offset, const int whence)
{
    auto* const memory = static_cast<MemorySource*>(source);
    // Works like lseek: it returns the new absolute position, or -1 on failure.
    return memory->Seek(offset, whence) ? static_cast<off_t>(memory->position) : -1;
}

class PMp3Decoder : public IDecoder
{
public:
    PMp3Decoder(const uint8_t* const data, const size_t size)
    {
        m_memory.data = data;
        m_memory.size = size;
    }

    ~PMp3Decoder() override
    {
        if (m_handle != nullptr)
        {
            mpg123_close(m_handle);
            mpg123_delete(m_handle);
        }
    }

    bool Open()
    {
        // call_once runs the library's global setup a single time, even when decoders open on
        // several threads at once.
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        m_handle = mpg123_new(nullptr, nullptr);
        if (m_handle == nullptr)
            return false;
        mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Every format is cleared, then signed 16-bit is allowed at each supported rate, so
        // getformat can report only that encoding. The check below still rejects anything else.
        mpg123_format_none(m_handle);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(m_handle, &PMp3Read, &PMp3Seek, nullptr) != MPG123_OK ||
            mpg123_open_handle(m_handle, &m_memory) != MPG123_OK)
            return false;
        // The exact length needs every frame counted.
        if (mpg123_scan(m_handle) != MPG123_OK)
            return false;
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        // From here on channels is 1 or 2, so Read may divide by m_channels.
        if (mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1 ||
            channels > 2 || encoding != MPG123_ENC_SIGNED_16)
            return false;
        // After the scan this is the exact count of samples per channel, that is, of frames. A
        // negative value is an error.
        const off_t length = mpg123_length(m_handle);
        if (length < 0)
            return false;
        m_rate = static_cast<uint32_t>(rate);
        m_channels = static_cast<uint32_t>(channels);
        m_length = static_cast<uint64_t>(length);
        return true;
    }

    uint32_t Read(float* const out, const uint32_t frames) override
    {
        uint32_t done = 0;
        int16_t buffer[4096];
        while (done < frames)
        {
            // Asks for whole frames up to the 4096-sample buffer, counted in bytes. With 1000
            // stereo frames left, it wants min(2000, 4096) * 2 = 4000 bytes.
            const size_t want = std::min<size_t>((frames - done) * m_channels, 4096) * sizeof(int16_t);
            size_t got = 0;
            const int result = mpg123_read(m_handle, buffer, want, &got);
            const uint32_t samples = static_cast<uint32_t>(got / sizeof(int16_t));
            for (uint32_t i = 0; i < samples; ++i)
                out[done * m_channels + i] = buffer[i] / 32768.0f;
            done += samples / m_channels;
            // A layout that changes in mid-file ends the sound there.
            if (result != MPG123_OK || got == 0)
                break;
        }
        return done;
    }

    bool Seek(const uint64_t frame) override
    {
        // mpg123_seek returns the new offset, or a negative error code.
        return mpg123_seek(m_handle, static_cast<off_t>(frame), SEEK_SET) >= 0;
    }

    // The handle's buffers and frame index (measured), and what it copies of
    // a leading ID3v2 tag (its text, converted, beside the raw frames).
    uint64_t GetStateBytes() const override
    {
        constexpr uint64_t kHandleBytes = 96 * 1024;
        uint64_t tag = 0;
        const uint8_t* const d = m_memory.data;
        // The tag size is syncsafe: the low seven bits of bytes 6 to 9, high byte first. So 00 00
        // 02 01 gives 2 << 7 | 1 = 257 bytes.
        if (m_memory.size >= 10 && d[0] == 'I' && d[1] == 'D' && d[2] == '3')
            tag = (uint64_t{d[6] & 0x7fu} << 21) | (uint64_t{d[7] & 0x7fu} << 14) | (uint64_t{d[8] & 0x7fu} << 7) |
                  uint64_t{d[9] & 0x7fu};
        // The cap at the file's size means a size field that claims more than the file holds
        // cannot inflate the count.
        return kHandleBytes + 2 * std::min<uint64_t>(tag, m_memory.size);
    }

private:
    MemorySource m_memory;
    mpg123_handle* m_handle = nullptr;
};

} // namespace

std::unique_ptr<IDecoder> OpenMp3Decoder(const uint8_t* const data, const size_t size)
{
    auto decoder = std::make_unique<PMp3Decoder>(data, size);
    if (!decoder->Open())
        return nullptr;
    return decoder;
}

} // namespace vorn::platform::audio
