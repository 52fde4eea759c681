#pragma once

#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioResult.h"
#include "platform/audio/Decoder.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Our own mixer: 32 voices, a tree of channel groups, sounds decoded whole
// (samples) or while they play (streams), linear resampling to the output rate.
//
// One mutex guards everything the output's thread mixes from: every call below
// takes it, so sounds may be created on loader threads while another thread
// plays and the output's thread mixes. Sound creation decodes outside the lock.
namespace vorn::platform::audio
{

// A sound decoded whole (a sample) may take as much memory as the largest
// sound file the engine loads whole: 128 MiB, over six minutes of stereo at
// 44.1 kHz. Longer sounds are streamed; a larger one gives kOutOfMemory.
constexpr uint64_t kMaxDecodedSoundBytes = uint64_t{128} << 20;
// All samples of one system together, the frames of those still decoding
// included: a handful of small files must not fill the memory. A sample that
// does not fit gives kOutOfMemory.
constexpr uint64_t kDecodedSoundsBudgetBytes = uint64_t{256} << 20;

constexpr uint32_t kMixerVersion = 0x44405;
constexpr int32_t kVoiceCount = 32;
constexpr uint32_t kPreferredRate = 48000;

// Output types.
constexpr int32_t kOutputAuto = 0;
constexpr int32_t kOutputNoSound = 4; // no device: time goes on, nothing is heard

// Sound and channel modes.
constexpr uint32_t kModeLoopOff = 0x1;
constexpr uint32_t kModeLoopNormal = 0x2;
constexpr uint32_t kModeCreateStream = 0x80;
constexpr uint32_t kModeCreateSample = 0x100;
constexpr uint32_t kModeOpenMemory = 0x800;
constexpr uint32_t kModeAccurateTime = 0x4000;

// Which voice PlaySound takes.
constexpr int32_t kChannelFree = -1;  // a new voice; the least important one is stolen when all are busy
constexpr int32_t kChannelReuse = -2; // the voice of the channel passed in, when it is still ours

constexpr int32_t kDefaultPriority = 128; // 0 is the most important, 256 the least

class AudioSystem;
class ChannelGroup;

// A sound made by the system. Streams read from the caller's bytes while they
// play and play on one channel at a time; samples hold their frames.
class Sound
{
public:
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    Result GetLength(uint32_t* milliseconds) const;
    bool IsStream() const { return m_decoder != nullptr; }
    // The memory its decoded frames hold (none for a stream).
    uint64_t GetDecodedBytes() const { return m_chargedBytes; }
    // What a stream holds to read as it plays: its decoder's state and its
    // window of decoded frames (none for a sample).
    uint64_t GetStreamStateBytes() const
    {
        return m_decoder != nullptr ? m_decoder->GetStateBytes() + m_window.size() * sizeof(float) : 0;
    }
    // Stops every channel that plays it and deletes it.
    Result Release();

private:
    friend class AudioSystem;
    friend class Channel;
    friend struct std::default_delete<Sound>;
    Sound() = default;
    // Gives its frames' share of the budget back.
    ~Sound();

    std::shared_ptr<AudioSystem> m_system;
    uint32_t m_rate = 0;
    uint32_t m_channels = 0;
    // Frames. A stream's is what its header claims until the mixer finds
    // where its decoding really ends; read by GetLength on other threads.
    std::atomic<uint64_t> m_length{0};
    std::vector<float> m_frames;
    uint64_t m_chargedBytes = 0; // what m_frames holds of the system's budget
    // Streams: the decoder and a window of decoded frames.
    std::unique_ptr<IDecoder> m_decoder;
    std::vector<float> m_window;
    uint64_t m_windowStart = UINT64_MAX; // none yet
    uint32_t m_windowFrames = 0;
    uint64_t m_decoderAt = UINT64_MAX; // the frame the decoder reads next; none when unknown
    int32_t m_streamVoice = -1;
};

// A playing sound, by handle: a voice and its generation. A channel whose sound
// ended or was stopped answers kInvalidHandle, one whose voice went to another
// sound kChannelStolen; neither touches another sound.
class Channel
{
public:
    Channel() = default;
    bool IsNull() const { return m_handle == 0; }
    uint32_t GetHandle() const { return m_handle; }

    Result Stop();
    Result IsPlaying(bool* playing) const;
    Result SetPaused(bool paused);
    Result GetPaused(bool* paused) const;
    Result SetMute(bool mute);
    Result GetMute(bool* mute) const;
    Result SetVolume(float volume);
    Result GetVolume(float* volume) const;
    // -1 left .. 1 right.
    Result SetPan(float pan);
    Result SetPriority(int32_t priority);
    Result GetPriority(int32_t* priority) const;
    // kModeLoopOff or kModeLoopNormal; may change while the sound plays.
    Result SetMode(uint32_t mode);
    Result GetMode(uint32_t* mode) const;
    Result SetPosition(uint32_t milliseconds);
    // Where the listener is, smooth between two pulls of a real-time output.
    Result GetPosition(uint32_t* milliseconds) const;
    Result SetChannelGroup(ChannelGroup* group);
    Result GetChannelGroup(ChannelGroup** group) const;

private:
    friend class AudioSystem;
    std::shared_ptr<AudioSystem> m_system;
    uint32_t m_handle = 0;
};

// A node of the group tree. Volumes and pitches multiply down the tree; pause
// and mute are ORed, never written into the channels.
class ChannelGroup
{
public:
    ChannelGroup(const ChannelGroup&) = delete;
    ChannelGroup& operator=(const ChannelGroup&) = delete;

    Result Stop();
    Result SetPaused(bool paused);
    Result GetPaused(bool* paused) const;
    Result SetMute(bool mute);
    Result GetMute(bool* mute) const;
    Result SetVolume(float volume);
    Result GetVolume(float* volume) const;
    Result SetPitch(float pitch);
    Result GetPitch(float* pitch) const;
    // Makes child a child of this group.
    Result AddGroup(ChannelGroup* child);
    // At most size bytes, the terminating zero included.
    Result GetName(char* out, int32_t size) const;
    // Its channels and child groups move to the master group; the master group
    // itself cannot be released.
    Result Release();

private:
    friend class AudioSystem;
    ChannelGroup() = default;
    ~ChannelGroup() = default;

    AudioSystem* m_system = nullptr;
    std::string m_name;
    ChannelGroup* m_parent = nullptr;
    float m_volume = 1.0f;
    float m_pitch = 1.0f;
    bool m_paused = false;
    bool m_muted = false;
};

class AudioSystem : public std::enable_shared_from_this<AudioSystem>
{
public:
    static Result Create(std::shared_ptr<AudioSystem>* out);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    Result GetVersion(uint32_t* version) const;
    // Before Init: kOutputAuto (the installed output) or kOutputNoSound.
    Result SetOutput(int32_t type);
    // Opens the output; kOutputInitFailed when it does not open.
    Result Init(int32_t maxChannels, uint32_t flags, void* extra);
    Result Update();
    // Stops every channel and closes the output. Sounds and groups stay valid.
    Result Close();

    Result SetMasterVolume(float volume);
    Result GetMasterVolume(float* volume) const;
    Result GetMasterChannelGroup(ChannelGroup** group);
    Result CreateChannelGroup(const char* name, ChannelGroup** group);
    // data must outlive a stream. kModeCreateStream or kModeCreateSample, with
    // kModeOpenMemory.
    Result CreateSound(const uint8_t* data, size_t size, uint32_t mode, Sound** sound);
    // The same from a decoder already open.
    Result CreateSound(std::unique_ptr<IDecoder> decoder, uint32_t mode, Sound** sound);
    // index kChannelFree or kChannelReuse; priority is what the new channel
    // competes with when every voice is busy.
    Result PlaySound(int32_t index, Sound* sound, bool paused, Channel* channel,
                     int32_t priority = kDefaultPriority);

    uint32_t GetOutputRate() const;
    // The memory all samples may hold together (kDecodedSoundsBudgetBytes at
    // first) and what they hold now. A lower budget refuses only new samples.
    void SetSampleBudget(uint64_t bytes);
    uint64_t GetSampleBytes() const;
    // The output's callback: frames stereo frames into out.
    void Mix(float* out, uint32_t frames);

private:
    friend class Channel;
    friend class ChannelGroup;
    friend class Sound;

    struct PVoice
    {
        uint32_t generation = 0;
        bool active = false;
        Sound* sound = nullptr;
        ChannelGroup* group = nullptr;
        bool paused = false;
        bool muted = false;
        float volume = 1.0f;
        float pan = 0.0f;
        int32_t priority = kDefaultPriority;
        uint32_t mode = kModeLoopOff;
        uint64_t position = 0;   // frames, 32.32 fixed point
        uint64_t blockStart = 0; // the position before the last pull
        bool interpolate = false;
        uint64_t order = 0;
    };
    struct PGroupState
    {
        float gain = 1.0f;
        float pitch = 1.0f;
        bool paused = false;
        bool muted = false;
    };

    AudioSystem() = default;

    // The lock is held by the callers of the P functions.
    Result PResolve(uint32_t handle, PVoice** voice);
    void PStopVoice(PVoice& voice);
    PGroupState PGroupOf(const ChannelGroup* group) const;
    bool PIsInside(const ChannelGroup* group, const ChannelGroup* ancestor) const;
    void PMixVoice(int32_t index, float* out, uint32_t frames);
    // The frames of a stream from frame on: a pointer into its window and the
    // count; ended when its decoding really stops within the claimed length.
    uint32_t PStreamFrames(Sound& sound, uint64_t frame, const float** frames, bool* ended);
    // Brings the sound's charge to what its frames' capacity holds; false, and
    // nothing charged, when a growth does not fit the budget. Lock-free.
    bool PChargeFrames(Sound& sound, uint64_t floats, bool force);

    mutable std::mutex m_mutex;
    std::atomic<uint64_t> m_sampleBytes{0};
    std::atomic<uint64_t> m_sampleBudget{kDecodedSoundsBudgetBytes};
    bool m_initialised = false;
    int32_t m_outputType = kOutputAuto;
    IAudioOutput* m_output = nullptr;
    std::unique_ptr<IAudioOutput> m_nullOutput;
    uint32_t m_rate = kPreferredRate;
    bool m_realTime = false;
    float m_masterVolume = 1.0f;
    ChannelGroup* m_master = nullptr;
    std::list<ChannelGroup*> m_groups; // owned, the master group first
    PVoice m_voices[kVoiceCount];
    uint64_t m_playCount = 0;
    double m_lastPullMs = 0.0;
    double m_lastPullDurationMs = 0.0;
};

} // namespace vorn::platform::audio
