/*
 * Software mixer: a sound is either decoded whole into floats charged to a shared byte budget or
 * streamed through a small window from its decoder. A fixed array of voices plays sounds; Channel
 * objects reach a voice through a handle of generation and slot, resolved under the system mutex
 * on every call. Channel groups form a tree whose volume and pitch multiply, and whose pause and
 * mute combine, down to each voice. The output calls Mix on its own thread under the same mutex,
 * mixing each active voice with 32.32 fixed-point positions and linear interpolation. Init must
 * succeed before PlaySound; Close stops every voice first.
 */
#include "platform/audio/Mixer.h"

#include "platform/audio/NullAudioOutput.h"
#include "platform/clock/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn::platform::audio
{

namespace
{

// One source frame in the 32.32 positions: position >> 32 is the frame, the low 32 bits its
// fraction.
constexpr uint64_t kOne = uint64_t{1} << 32;
// Frames a stream's window holds per refill.
constexpr uint32_t kWindowFrames = 4096;
// Frames asked of the decoder per read when decoding whole.
constexpr uint32_t kDecodeChunk = 16384;
// 128 MiB over 4-byte floats: 33554432 floats per sound decoded whole.
constexpr uint64_t kMaxSampleFloats = kMaxDecodedSoundBytes / sizeof(float);
static_assert(kMaxDecodedSoundBytes == uint64_t{128} << 20, "ResultText(kOutOfMemory) names this limit");
static_assert(kDecodedSoundsBudgetBytes == uint64_t{256} << 20, "ResultText(kOutOfMemory) names this budget");
// A handle's low 5 bits pick the voice slot; the bits above hold the slot's generation.
constexpr uint32_t kVoiceBits = 5;
constexpr uint32_t kVoiceMask = (1u << kVoiceBits) - 1;

bool PIsFinite(const float value)
{
    return std::isfinite(value);
}

// One failed seek or read is not the end of a sound: the decoder is placed at
// frame again and read once more. ended (when asked): nothing read twice from
// where the decoder was placed, the real end.
uint32_t PReadAgain(IDecoder& decoder, const uint64_t frame, float* const out, const uint32_t frames,
                    bool* const ended)
{
    const bool placed = decoder.Seek(frame);
    const uint32_t got = placed ? decoder.Read(out, frames) : 0;
    if (ended != nullptr)
        *ended = placed && got == 0;
    return got;
}

uint64_t PFramesToMs(const uint64_t frames, const uint32_t rate)
{
    // Example: 66150 frames at 44100 give 1500 ms; a rate of 0 gives 0 rather than dividing by it.
    return rate == 0 ? 0 : frames * 1000 / rate;
}

// Mixes count output frames of a run of source frames (from frame first on;
// available frames after it) into out, advancing position. Stops early when the
// next frame lies outside the run. next0 is the frame after the run's last
// one when the run ends the sound.
template <int C>
uint32_t PMixRun(float* out, const uint32_t count, const float* const src, const uint64_t first,
                 const uint64_t available, const bool endsSound, const float* const after, uint64_t& position,
                 const uint64_t step, const float left, const float right)
{
    uint32_t done = 0;
    // Exact frame and a step of one frame: each output frame takes one source frame as it is.
    if (step == kOne && (position & (kOne - 1)) == 0)
    {
        // The rates match: no interpolation.
        const uint64_t offset = (position >> 32) - first;
        // Example: count 512, available 300, offset 100 mixes 200 frames and returns, leaving the
        // caller to fetch the next run.
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, available - offset));
        const float* s = src + offset * C;
        for (uint32_t i = 0; i < n; ++i, s += C, out += 2)
        {
            out[0] += s[0] * left;
            // s[C - 1] is the only sample for mono, so both sides hear it; for stereo it is the
            // right channel.
            out[1] += s[C - 1] * right;
        }
        position += static_cast<uint64_t>(n) << 32;
        return n;
    }
    while (done < count)
    {
        const uint64_t offset = (position >> 32) - first;
        if (offset >= available)
            break;
        const float* const a = src + offset * C;
        const float* b = a + C;
        // Interpolation needs the next frame: past the run it comes from after only when the run
        // ends the sound, otherwise mixing stops so the caller can refill.
        if (offset + 1 >= available)
        {
            if (!endsSound)
                break;
            b = after;
        }
        // Example: 22050 into 44100 gives a step of 2^31, so the fraction alternates 0 and 0.5.
        const float t = static_cast<float>(position & (kOne - 1)) * (1.0f / 4294967296.0f);
        out[0] += (a[0] + (b[0] - a[0]) * t) * left;
        out[1] += (a[C - 1] + (b[C - 1] - a[C - 1]) * t) * right;
        out += 2;
        position += step;
        ++done;
    }
    return done;
}

} // namespace

// Sound.

Result Sound::GetLength(uint32_t* const milliseconds) const
{
    if (milliseconds == nullptr)
        return kInvalidParam;
    *milliseconds = static_cast<uint32_t>(std::min<uint64_t>(PFramesToMs(m_length, m_rate), UINT32_MAX));
    return kOk;
}

Sound::~Sound()
{
    // Gives this sound's bytes back to the shared count that PChargeFrames checks.
    if (m_chargedBytes != 0)
        m_system->m_sampleBytes.fetch_sub(m_chargedBytes);
}

Result Sound::Release()
{
    // The local reference keeps the system, and so its mutex, alive through delete this even when
    // this sound held the last reference.
    const std::shared_ptr<AudioSystem> system = m_system;
    {
        std::lock_guard<std::mutex> lock(system->m_mutex);
        // Every voice still playing this sound stops before it is deleted.
        for (AudioSystem::PVoice& voice : system->m_voices)
            if (voice.active && voice.sound == this)
                system->PStopVoice(voice);
    }
    delete this;
    return kOk;
}

// Channel.

#define VORN_CHANNEL_VOICE(voice)                                   \
    if (!m_system)                                                  \
        return kInvalidHandle;                                      \
    std::lock_guard<std::mutex> lock(m_system->m_mutex);            \
    AudioSystem::PVoice* voice = nullptr;                           \
    if (const Result found = m_system->PResolve(m_handle, &voice))  \
        return found;

Result Channel::Stop()
{
    // Each Channel call expands VORN_CHANNEL_VOICE: an unbound channel answers kInvalidHandle,
    // otherwise the system mutex is held for the rest of the call and a stale handle returns
    // PResolve's code.
    VORN_CHANNEL_VOICE(voice)
    m_system->PStopVoice(*voice);
    return kOk;
}

Result Channel::IsPlaying(bool* const playing) const
{
    if (playing == nullptr)
        return kInvalidParam;
    *playing = false;
    // playing was set false first, so a stale or stolen handle reads as not playing alongside its
    // error.
    VORN_CHANNEL_VOICE(voice)
    *playing = true;
    return kOk;
}

Result Channel::SetPaused(const bool paused)
{
    VORN_CHANNEL_VOICE(voice)
    voice->paused = paused;
    // Until the next pull mixes it, GetPosition reports the exact position instead of moving with
    // the clock.
    voice->interpolate = false;
    voice->blockStart = voice->position;
    return kOk;
}

Result Channel::GetPaused(bool* const paused) const
{
    if (paused == nullptr)
        return kInvalidParam;
    VORN_CHANNEL_VOICE(voice)
    *paused = voice->paused;
    return kOk;
}

Result Channel::SetMute(const bool mute)
{
    VORN_CHANNEL_VOICE(voice)
    voice->muted = mute;
    return kOk;
}

Result Channel::GetMute(bool* const mute) const
{
    if (mute == nullptr)
        return kInvalidParam;
    VORN_CHANNEL_VOICE(voice)
    *mute = voice->muted;
    return kOk;
}

Result Channel::SetVolume(const float volume)
{
    if (!PIsFinite(volume))
        return kInvalidParam;
    VORN_CHANNEL_VOICE(voice)
    voice->volume = std::clamp(volume, 0.0f, 1.0f);
    return kOk;
}

Result Channel::GetVolume(float* const volume) const
{
    if (volume == nullptr)
        return kInvalidParam;
    VORN_CHANNEL_VOICE(voice)
    *volume = voice->volume;
    return kOk;
}

Result Channel::SetPan(const float pan)
{
    if (!PIsFinite(pan))
        return kInvalidParam;
    VORN_CHANNEL_VOICE(voice)
    voice->pan = std::clamp(pan, -1.0f, 1.0f);
    return kOk;
}

Result Channel::SetPriority(const int32_t priority)
{
    // 0 to 256; a lower number is more important when PlaySound steals a voice.
    if (priority < 0 || priority > 256)
        return kInvalidParam;
    VORN_CHANNEL_VOICE(voice)
    voice->priority = priority;
    return kOk;
}

Result Channel::GetPriority(int32_t* const priority) const
{
    if (priority == nullptr)
        return kInvalidParam;
    VORN_CHANNEL_VOICE(voice)
    *priority = voice->priority;
    return kOk;
}

Result Channel::SetMode(const uint32_t mode)
{
    // With both bits set looping wins; with neither the mode stays as it was.
    VORN_CHANNEL_VOICE(voice)
    if ((mode & kModeLoopNormal) != 0)
        voice->mode = kModeLoopNormal;
    else if ((mode & kModeLoopOff) != 0)
        voice->mode = kModeLoopOff;
    return kOk;
}

Result Channel::GetMode(uint32_t* const mode) const
{
    if (mode == nullptr)
        return kInvalidParam;
    VORN_CHANNEL_VOICE(voice)
    *mode = voice->mode | (voice->sound->IsStream() ? kModeCreateStream : kModeCreateSample);
    return kOk;
}

Result Channel::SetPosition(const uint32_t milliseconds)
{
    VORN_CHANNEL_VOICE(voice)
    const uint64_t frame = static_cast<uint64_t>(milliseconds) * voice->sound->m_rate / 1000;
    if (frame >= voice->sound->m_length)
        return kInvalidParam;
    voice->position = frame << 32;
    voice->blockStart = voice->position;
    voice->interpolate = false;
    return kOk;
}

Result Channel::GetPosition(uint32_t* const milliseconds) const
{
    if (milliseconds == nullptr)
        return kInvalidParam;
    VORN_CHANNEL_VOICE(voice)
    uint64_t frame = voice->position >> 32;
    const uint64_t before = voice->blockStart >> 32;
    // Only while the voice was mixed in the last pull, on a real-time output, and moved during it.
    if (voice->interpolate && m_system->m_realTime && before < frame && m_system->m_lastPullDurationMs > 0.0)
    {
        // The last pull is being heard now: move through it with the clock.
        const double part = std::min(
            1.0, (MonotonicMilliseconds() - m_system->m_lastPullMs) / m_system->m_lastPullDurationMs);
        // Example: a pull of 1024 frames at 44100 lasts about 23.2 ms; 11.6 ms after it the
        // position reads before + 512.
        frame = before + static_cast<uint64_t>(static_cast<double>(frame - before) * part);
    }
    *milliseconds = static_cast<uint32_t>(std::min<uint64_t>(PFramesToMs(frame, voice->sound->m_rate), UINT32_MAX));
    return kOk;
}

Result Channel::SetChannelGroup(ChannelGroup* const group)
{
    VORN_CHANNEL_VOICE(voice)
    voice->group = group != nullptr ? group : m_system->m_master;
    return kOk;
}

Result Channel::GetChannelGroup(ChannelGroup** const group) const
{
    if (group == nullptr)
        return kInvalidParam;
    VORN_CHANNEL_VOICE(voice)
    *group = voice->group;
    return kOk;
}

#undef VORN_CHANNEL_VOICE

// ChannelGroup.

Result ChannelGroup::Stop()
{
    std::lock_guard<std::mutex> lock(m_system->m_mutex);
    // Stops voices in this group or any group below it.
    for (AudioSystem::PVoice& voice : m_system->m_voices)
        if (voice.active && m_system->PIsInside(voice.group, this))
            m_system->PStopVoice(voice);
    return kOk;
}

Result ChannelGroup::SetPaused(const bool paused)
{
    std::lock_guard<std::mutex> lock(m_system->m_mutex);
    // Takes effect at the next pull through PGroupOf; each voice keeps its own paused flag.
    m_paused = paused;
    return kOk;
}

Result ChannelGroup::GetPaused(bool* const paused) const
{
    if (paused == nullptr)
        return kInvalidParam;
    std::lock_guard<std::mutex> lock(m_system->m_mutex);
    *paused = m_paused;
    return kOk;
}

Result ChannelGroup::SetMute(const bool mute)
{
    std::lock_guard<std::mutex> lock(m_system->m_mutex);
    m_muted = mute;
    return kOk;
}

Result ChannelGroup::GetMute(bool* const mute) const
{
    if (mute == nullptr)
        return kInvalidParam;
    std::lock_guard<std::mutex> lock(m_system->m_mutex);
    *mute = m_muted;
    return kOk;
}

Result ChannelGroup::SetVolume(const float volume)
{
    if (!PIsFinite(volume))
        return kInvalidParam;
    std::lock_guard<std::mutex> lock(m_system->m_mutex);
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    return kOk;
}

Result ChannelGroup::GetVolume(float* const volume) const
{
    if (volume == nullptr)
        return kInvalidParam;
    std::lock_guard<std::mutex> lock(m_system->m_mutex);
    *volume = m_volume;
    return kOk;
}

Result ChannelGroup::SetPitch(const float pitch)
{
    // 0 to 64; 0 gives a step of 0, which holds voices in place silently.
    if (!PIsFinite(pitch) || pitch < 0.0f || pitch > 64.0f)
        return kInvalidParam;
    std::lock_guard<std::mutex> lock(m_system->m_mutex);
    m_pitch = pitch;
    return kOk;
}

Result ChannelGroup::GetPitch(float* const pitch) const
{
    if (pitch == nullptr)
        return kInvalidParam;
    std::lock_guard<std::mutex> lock(m_system->m_mutex);
    *pitch = m_pitch;
    return kOk;
}

Result ChannelGroup::AddGroup(ChannelGroup* const child)
{
    // The master never gets a parent.
    if (child == nullptr || child == m_system->m_master)
        return kInvalidParam;
    std::lock_guard<std::mutex> lock(m_system->m_mutex);
    // A group cannot go below itself.
    if (m_system->PIsInside(this, child))
        return kInvalidParam;
    child->m_parent = this;
    return kOk;
}

Result ChannelGroup::GetName(char* const out, const int32_t size) const
{
    if (out == nullptr || size <= 0)
        return kInvalidParam;
    // Cut to size - 1 and always terminated: size 4 with "master" gives "mas".
    const size_t count = std::min(m_name.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, m_name.data(), count);
    out[count] = '\0';
    return kOk;
}

Result ChannelGroup::Release()
{
    AudioSystem* const system = m_system;
    {
        std::lock_guard<std::mutex> lock(system->m_mutex);
        // The master cannot be released.
        if (this == system->m_master)
            return kInvalidParam;
        // Voices and subgroups move to the master first, so none keeps pointing at the group
        // deleted below.
        for (AudioSystem::PVoice& voice : system->m_voices)
            if (voice.group == this)
                voice.group = system->m_master;
        for (ChannelGroup* const group : system->m_groups)
            if (group->m_parent == this)
                group->m_parent = system->m_master;
        system->m_groups.remove(this);
    }
    delete this;
    return kOk;
}

// AudioSystem.

Result AudioSystem::Create(std::shared_ptr<AudioSystem>* const out)
{
    if (out == nullptr)
        return kInvalidParam;
    // Held by shared_ptr because each Sound and bound Channel keeps the system through
    // shared_from_this.
    std::shared_ptr<AudioSystem> system(new AudioSystem());
    system->m_master = new ChannelGroup();
    system->m_master->m_system = system.get();
    system->m_master->m_name = "master";
    // Registered like any group, so the destructor deletes it too.
    system->m_groups.push_back(system->m_master);
    *out = std::move(system);
    return kOk;
}

AudioSystem::~AudioSystem()
{
    Close();
    // Every group still registered, the master included, is deleted here.
    for (ChannelGroup* const group : m_groups)
        delete group;
}

Result AudioSystem::GetVersion(uint32_t* const version) const
{
    if (version == nullptr)
        return kInvalidParam;
    *version = kMixerVersion;
    return kOk;
}

Result AudioSystem::SetOutput(const int32_t type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The output kind is fixed before Init; only auto and no-sound are accepted.
    if (m_initialised || (type != kOutputAuto && type != kOutputNoSound))
        return kInvalidParam;
    m_outputType = type;
    return kOk;
}

Result AudioSystem::Init(const int32_t maxChannels, uint32_t /*flags*/, void* /*extra*/)
{
    // At most kVoiceCount; the value only checks the range, every voice slot stays usable.
    if (maxChannels < 1 || maxChannels > kVoiceCount)
        return kInvalidParam;
    IAudioOutput* output = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_initialised)
            return kInvalidParam;
        if (m_outputType == kOutputNoSound)
        {
            // Made once and kept for later Inits.
            if (!m_nullOutput)
                m_nullOutput = std::make_unique<NullAudioOutput>();
            output = m_nullOutput.get();
        }
        else
            output = &AudioOutput();
        m_realTime = output->IsRealTime();
        m_lastPullDurationMs = 0.0;
    }
    // Opened without the lock: the output may pull at once.
    uint32_t rate = 0;
    const bool opened = output->Open(
        kPreferredRate,
        [this](float* const out, const uint32_t frames) { Mix(out, frames); }, &rate);
    // A rate of 0 counts as failure because Mix divides by m_rate; an output that did open is
    // closed again.
    if (!opened || rate == 0)
    {
        if (opened)
            output->Close();
        return kOutputInitFailed;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_output = output;
    m_rate = rate;
    m_initialised = true;
    return kOk;
}

Result AudioSystem::Update()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Mixing happens on the output's pull, so Update only reports readiness.
    return m_initialised ? kOk : kNotReady;
}

Result AudioSystem::Close()
{
    IAudioOutput* output = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Voices stop under the lock; the output closes after it is released, because Close waits
        // for Mix, which takes the same mutex.
        for (PVoice& voice : m_voices)
            if (voice.active)
                PStopVoice(voice);
        output = m_output;
        m_output = nullptr;
        m_initialised = false;
    }
    if (output != nullptr)
        output->Close();
    return kOk;
}

Result AudioSystem::SetMasterVolume(const float volume)
{
    if (!PIsFinite(volume))
        return kInvalidParam;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_masterVolume = std::clamp(volume, 0.0f, 1.0f);
    return kOk;
}

Result AudioSystem::GetMasterVolume(float* const volume) const
{
    if (volume == nullptr)
        return kInvalidParam;
    std::lock_guard<std::mutex> lock(m_mutex);
    *volume = m_masterVolume;
    return kOk;
}

Result AudioSystem::GetMasterChannelGroup(ChannelGroup** const group)
{
    if (group == nullptr)
        return kInvalidParam;
    *group = m_master;
    return kOk;
}

Result AudioSystem::CreateChannelGroup(const char* const name, ChannelGroup** const group)
{
    if (group == nullptr)
        return kInvalidParam;
    // Built outside the lock; every new group starts under the master.
    auto* const created = new ChannelGroup();
    created->m_system = this;
    created->m_name = name != nullptr ? name : "";
    std::lock_guard<std::mutex> lock(m_mutex);
    created->m_parent = m_master;
    m_groups.push_back(created);
    *group = created;
    return kOk;
}

Result AudioSystem::CreateSound(const uint8_t* const data, const size_t size, const uint32_t mode,
                                Sound** const sound)
{
    if (sound == nullptr)
        return kInvalidParam;
    *sound = nullptr;
    // Only sounds from memory are accepted.
    if (data == nullptr || (mode & kModeOpenMemory) == 0)
        return kInvalidParam;
    std::unique_ptr<IDecoder> decoder;
    // Any nonzero result from OpenDecoder is returned as it is.
    if (const Result opened = OpenDecoder(data, size, &decoder))
        return opened;
    return CreateSound(std::move(decoder), mode, sound);
}

Result AudioSystem::CreateSound(std::unique_ptr<IDecoder> decoder, const uint32_t mode, Sound** const sound)
{
    if (sound == nullptr)
        return kInvalidParam;
    *sound = nullptr;
    if (decoder == nullptr)
        return kInvalidParam;

    std::unique_ptr<Sound> made(new Sound());
    made->m_system = shared_from_this();
    made->m_rate = decoder->GetRate();
    made->m_channels = decoder->GetChannels();
    if ((mode & kModeCreateStream) != 0)
    {
        // A stream keeps the header's length and a window of kWindowFrames frames per channel.
        made->m_length = decoder->GetLength();
        made->m_window.resize(static_cast<size_t>(kWindowFrames) * made->m_channels);
        made->m_decoder = std::move(decoder);
    }
    else
    {
        // Decoded whole, outside the lock; the length is what decoded. Every
        // growth is charged to the budget before it is made.
        const uint32_t channels = made->m_channels;
        std::vector<float>& frames = made->m_frames;
        // Room for the last read past the claimed end, so a true length never regrows.
        const uint64_t first =
            std::min<uint64_t>((std::min<uint64_t>(decoder->GetLength(), 1u << 22) + kDecodeChunk) * channels,
                               kMaxSampleFloats);
        // Refused before any memory is taken.
        if (!PChargeFrames(*made, first, false))
            return kOutOfMemory;
        frames.reserve(static_cast<size_t>(first));
        // The vector may reserve more than asked; forced, the charge follows the real capacity.
        PChargeFrames(*made, frames.capacity(), true);
        // No further than the header states: the load was charged by that,
        // and pages past a last position that says less are a lie.
        const uint64_t stated = decoder->GetLength();
        uint64_t count = 0;
        while (count < stated)
        {
            // Never asks past the stated length.
            const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(kDecodeChunk, stated - count));
            const uint64_t needed = (count + want) * channels;
            if (needed > kMaxSampleFloats)
                return kOutOfMemory;
            // Grows by doubling, but never past the cap.
            if (needed > frames.capacity())
            {
                // Example: capacity 34768 needing 34770 grows to 69536, the cap permitting.
                const uint64_t grown =
                    std::min<uint64_t>(std::max<uint64_t>(needed, uint64_t{frames.capacity()} * 2), kMaxSampleFloats);
                // The old frames stay until the new ones hold them: both count.
                if (!PChargeFrames(*made, grown + frames.capacity(), false))
                    return kOutOfMemory;
                frames.reserve(static_cast<size_t>(grown));
                PChargeFrames(*made, frames.capacity(), true);
            }
            frames.resize(static_cast<size_t>(needed));
            float* const into = frames.data() + count * channels;
            // A zero read gets one retry placed at count.
            uint32_t got = decoder->Read(into, want);
            if (got == 0)
                got = PReadAgain(*decoder, count, into, want, nullptr);
            count += got;
            // Zero after the retry ends decoding; the length becomes what was read.
            if (got == 0)
                break;
        }
        frames.resize(static_cast<size_t>(count * channels));
        // Shrinking and recharging to the final capacity gives back the surplus.
        frames.shrink_to_fit();
        PChargeFrames(*made, frames.capacity(), true);
        made->m_length = count;
    }
    *sound = made.release();
    return kOk;
}

void AudioSystem::SetSampleBudget(const uint64_t bytes)
{
    m_sampleBudget = bytes;
}

uint64_t AudioSystem::GetSampleBytes() const
{
    return m_sampleBytes;
}

bool AudioSystem::PChargeFrames(Sound& sound, const uint64_t floats, const bool force)
{
    const uint64_t bytes = floats * sizeof(float);
    // Asking less than is charged always succeeds and returns the difference.
    if (bytes <= sound.m_chargedBytes)
    {
        m_sampleBytes.fetch_sub(sound.m_chargedBytes - bytes);
        sound.m_chargedBytes = bytes;
        return true;
    }
    const uint64_t more = bytes - sound.m_chargedBytes;
    const uint64_t budget = m_sampleBudget;
    uint64_t used = m_sampleBytes.load();
    do
    {
        // Compared without overflow: budget 100, used 90, more 20 gives 90 > 80, refused; forced
        // charges skip the check.
        if (!force && (more > budget || used > budget - more))
            return false;
    } while (!m_sampleBytes.compare_exchange_weak(used, used + more));
    sound.m_chargedBytes = bytes;
    return true;
}

Result AudioSystem::PlaySound(const int32_t index, Sound* const sound, const bool paused, Channel* const channel,
                              const int32_t priority)
{
    if (sound == nullptr || channel == nullptr || (index != kChannelFree && index != kChannelReuse) ||
        priority < 0 || priority > 256)
        return kInvalidParam;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_initialised)
        return kNotReady;

    int32_t slot = -1;
    // A current handle keeps its slot and generation, so the caller's handle stays valid for the
    // new sound.
    if (index == kChannelReuse && channel->m_system.get() == this && channel->m_handle != 0)
    {
        const uint32_t reused = channel->m_handle & kVoiceMask;
        if (m_voices[reused].generation == channel->m_handle >> kVoiceBits)
            slot = static_cast<int32_t>(reused);
    }
    if (slot < 0)
    {
        // The first inactive slot, else a victim below.
        for (int32_t i = 0; i < kVoiceCount && slot < 0; ++i)
            if (!m_voices[i].active)
                slot = i;
        if (slot < 0)
        {
            // Steal the least important voice, the oldest among equals.
            int32_t victim = 0;
            for (int32_t i = 1; i < kVoiceCount; ++i)
            {
                const PVoice& v = m_voices[i];
                const PVoice& w = m_voices[victim];
                // A higher priority number is less important; ties go to the lower order, the
                // older play.
                if (v.priority > w.priority || (v.priority == w.priority && v.order < w.order))
                    victim = i;
            }
            // Example: every voice at 128 and a new sound at 200 is refused; at 128 the oldest is
            // stolen.
            if (m_voices[victim].priority < priority)
                return kNoFreeChannel;
            slot = victim;
        }
        // A new owner: every older handle of this voice now answers "stolen".
        ++m_voices[slot].generation;
        // Wraps to 1, not 0, so a handle is never 0, which PResolve treats as none.
        if (m_voices[slot].generation > (UINT32_MAX >> kVoiceBits))
            m_voices[slot].generation = 1;
    }

    PVoice& voice = m_voices[slot];
    if (voice.active)
        PStopVoice(voice);
    // A stream plays on one channel at a time.
    if (sound->IsStream() && sound->m_streamVoice >= 0 && sound->m_streamVoice != slot)
        PStopVoice(m_voices[sound->m_streamVoice]);

    voice.active = true;
    voice.sound = sound;
    voice.group = m_master;
    voice.paused = paused;
    voice.muted = false;
    voice.volume = 1.0f;
    voice.pan = 0.0f;
    voice.priority = priority;
    voice.mode = kModeLoopOff;
    voice.position = 0;
    voice.blockStart = 0;
    voice.interpolate = false;
    // Each play gets a larger order for the oldest-first steal.
    voice.order = ++m_playCount;
    if (sound->IsStream())
    {
        sound->m_streamVoice = slot;
        // No window: the first pull seeks to the start.
        sound->m_windowStart = UINT64_MAX;
        sound->m_windowFrames = 0;
    }
    channel->m_system = shared_from_this();
    // Example: slot 3 at generation 2 gives (2 << 5) | 3 = 67.
    channel->m_handle = (voice.generation << kVoiceBits) | static_cast<uint32_t>(slot);
    return kOk;
}

uint32_t AudioSystem::GetOutputRate() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rate;
}

void AudioSystem::Mix(float* const out, const uint32_t frames)
{
    // Zeroed before locking, so the output gets silence even when not initialised.
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_initialised || frames == 0)
        return;
    for (int32_t i = 0; i < kVoiceCount; ++i)
        if (m_voices[i].active)
            PMixVoice(i, out, frames);
    // Start and length of this pull, for GetPosition's interpolation.
    m_lastPullMs = MonotonicMilliseconds();
    m_lastPullDurationMs = frames * 1000.0 / m_rate;
}

Result AudioSystem::PResolve(const uint32_t handle, PVoice** const voice)
{
    if (handle == 0)
        return kInvalidHandle;
    PVoice& found = m_voices[handle & kVoiceMask];
    // A changed generation is reported as stolen before checking whether the voice still plays.
    if (found.generation != handle >> kVoiceBits)
        return kChannelStolen;
    if (!found.active)
        return kInvalidHandle;
    *voice = &found;
    return kOk;
}

void AudioSystem::PStopVoice(PVoice& voice)
{
    // The voice's index is its distance into m_voices; only the stream's current voice frees it.
    if (voice.sound != nullptr && voice.sound->m_streamVoice == static_cast<int32_t>(&voice - m_voices))
        voice.sound->m_streamVoice = -1;
    voice.active = false;
    voice.sound = nullptr;
    voice.interpolate = false;
}

AudioSystem::PGroupState AudioSystem::PGroupOf(const ChannelGroup* group) const
{
    PGroupState state;
    for (; group != nullptr; group = group->m_parent)
    {
        // Example: a group at 0.5 under a master at 0.8 gives a gain of 0.4.
        state.gain *= group->m_volume;
        state.pitch *= group->m_pitch;
        state.paused = state.paused || group->m_paused;
        state.muted = state.muted || group->m_muted;
    }
    return state;
}

bool AudioSystem::PIsInside(const ChannelGroup* group, const ChannelGroup* const ancestor) const
{
    for (; group != nullptr; group = group->m_parent)
        if (group == ancestor)
            return true;
    return false;
}

uint32_t AudioSystem::PStreamFrames(Sound& sound, const uint64_t frame, const float** const frames,
                                    bool* const ended)
{
    *ended = false;
    const uint32_t channels = sound.m_channels;
    const uint64_t end = sound.m_windowStart + sound.m_windowFrames;
    const bool inside = frame >= sound.m_windowStart && frame < end;
    // Refills when frame lies outside the window or is its last frame, whose next frame
    // interpolation still needs.
    if (!inside || frame + 1 >= end)
    {
        uint32_t kept = 0;
        if (inside)
        {
            // Keep the frames from frame on; the decoder stands at the window's end.
            kept = static_cast<uint32_t>(end - frame);
            std::memmove(sound.m_window.data(), sound.m_window.data() + (frame - sound.m_windowStart) * channels,
                         static_cast<size_t>(kept) * channels * sizeof(float));
        }
        // A zero at the claimed end is the end as told; before it, one more try.
        float* const into = sound.m_window.data() + static_cast<size_t>(kept) * channels;
        const uint64_t next = frame + kept;
        // No seek when the decoder already stands at next.
        const bool placed = sound.m_decoderAt == next || sound.m_decoder->Seek(next);
        uint32_t got = placed ? sound.m_decoder->Read(into, kWindowFrames - kept) : 0;
        // Retried only before the claimed length; at it, a zero is the end.
        if (got == 0 && next < sound.m_length)
        {
            got = PReadAgain(*sound.m_decoder, next, into, kWindowFrames - kept, ended);
            // Nothing where it stood, and it cannot be placed there again: a
            // decoder that finds no data past its real end says so.
            *ended = *ended || (placed && got == 0);
        }
        // After a failure the decoder may stand anywhere: the next fill seeks.
        sound.m_decoderAt = got > 0 ? next + got : UINT64_MAX;
        sound.m_windowStart = frame;
        sound.m_windowFrames = kept + got;
        if (sound.m_windowFrames == 0)
            return 0;
    }
    *frames = sound.m_window.data() + (frame - sound.m_windowStart) * channels;
    // Frames left in the window from frame on.
    return static_cast<uint32_t>(sound.m_windowStart + sound.m_windowFrames - frame);
}

void AudioSystem::PMixVoice(const int32_t index, float* out, uint32_t frames)
{
    PVoice& voice = m_voices[index];
    Sound& sound = *voice.sound;
    const PGroupState group = PGroupOf(voice.group);
    // Set each pull, so GetPosition knows where this pull began.
    voice.blockStart = voice.position;
    if (voice.paused || group.paused)
    {
        voice.interpolate = false;
        return;
    }
    voice.interpolate = true;
    uint64_t length = sound.m_length;
    // Example: a 22050 Hz sound on 44100 Hz output at pitch 2 gives 1.0, a step of exactly kOne.
    const double rate = static_cast<double>(sound.m_rate) / m_rate * group.pitch;
    const uint64_t step = static_cast<uint64_t>(rate * static_cast<double>(kOne));
    // A step of 0 holds the voice silently; an empty sound stops it.
    if (length == 0 || step == 0)
    {
        if (length == 0)
            PStopVoice(voice);
        return;
    }
    const float gain = voice.muted || group.muted ? 0.0f : voice.volume * group.gain * m_masterVolume;
    // Example: pan 0.5 leaves the right side at full gain and the left at half.
    const float left = gain * (voice.pan > 0.0f ? 1.0f - voice.pan : 1.0f);
    const float right = gain * (voice.pan < 0.0f ? 1.0f + voice.pan : 1.0f);
    const uint32_t channels = sound.m_channels;

    while (frames > 0)
    {
        uint64_t frame = voice.position >> 32;
        if (frame >= length)
        {
            if (voice.mode != kModeLoopNormal)
            {
                PStopVoice(voice);
                return;
            }
            // Example: length 1000 at frame 1002 wraps to frame 2, keeping the fraction.
            voice.position %= length << 32;
            frame = voice.position >> 32;
        }
        const float* run = nullptr;
        uint64_t available = 0;
        if (sound.IsStream())
        {
            bool ended = false;
            available = PStreamFrames(sound, frame, &run, &ended);
            // A stream that stops decoding before the end its header claims
            // really ends there: that is its length from now on, so that a
            // loop starts over instead of stopping.
            if (ended)
            {
                const uint64_t realEnd = frame + available;
                // An end at frame 0 or nowhere leaves nothing to play or loop.
                if (realEnd == 0 || frame == 0)
                {
                    PStopVoice(voice);
                    return;
                }
                sound.m_length = realEnd;
                length = realEnd;
                // The loop goes round again, where the new length either wraps or stops the voice.
                if (available == 0)
                    continue;
            }
            else if (available == 0)
            {
                // Unreadable twice over: this play ends, the sound keeps its length.
                PStopVoice(voice);
                return;
            }
        }
        else
        {
            run = sound.m_frames.data() + frame * channels;
            available = length - frame;
        }
        // The run reaches the sound's last frame, so PMixRun may interpolate into after.
        const bool endsSound = frame + available >= length;
        // Past the last frame: the first one when looping, silence otherwise.
        static const float kSilence[2] = {0.0f, 0.0f};
        const float* after = kSilence;
        if (voice.mode == kModeLoopNormal && !sound.IsStream())
            after = sound.m_frames.data();
        const uint32_t done =
            channels == 1 ? PMixRun<1>(out, frames, run, frame, available, endsSound, after, voice.position, step, left, right)
                          : PMixRun<2>(out, frames, run, frame, available, endsSound, after, voice.position, step, left, right);
        out += static_cast<size_t>(done) * 2;
        frames -= done;
        // Ended in this pull: the channel is free at once, a loop starts over.
        if ((voice.position >> 32) >= length)
        {
            if (voice.mode != kModeLoopNormal)
            {
                PStopVoice(voice);
                return;
            }
            voice.position %= length << 32;
        }
    }
}

} // namespace vorn::platform::audio
