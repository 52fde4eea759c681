/*
 * Open stores the mixer callback and reports the constructor's rate, whatever rate was asked for;
 * Pull runs the callback under m_mutex, so Close cannot drop it mid-mix.
 */
#include "platform/headless/ManualAudioOutput.h"

namespace vorn::platform::audio
{

ManualAudioOutput::ManualAudioOutput(const uint32_t rate) : m_rate(rate) {}

bool ManualAudioOutput::Open(uint32_t /*rate*/, MixCallback mix, uint32_t* const actualRate)
{
    if (m_openFails)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mix = std::move(mix);
    *actualRate = m_rate;
    ++m_opens;
    return true;
}

void ManualAudioOutput::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mix = nullptr;
}

std::vector<float> ManualAudioOutput::Pull(const uint32_t frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_mix)
        return {};
    // Two floats per frame: 100 frames give 200; the size_t cast keeps frames * 2 from wrapping in
    // 32 bits.
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    m_mix(out.data(), frames);
    return out;
}

bool ManualAudioOutput::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<bool>(m_mix);
}

} // namespace vorn::platform::audio
