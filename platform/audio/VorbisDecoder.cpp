#include "platform/audio/Decoder.h"
#include "platform/audio/MemorySource.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>

namespace vorn::platform::audio
{

namespace
{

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

private:
    MemorySource m_memory;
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
