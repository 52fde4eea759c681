/*
 * Implements the sound resource over the platform mixer: a process-wide engine started lazily
 * under the sound lock, a registry of named main channel groups each holding sub-groups per sound
 * group, and per-sound loading and playback. Load reads a file's bytes and chooses between a whole
 * decode, charged to the memory account, and a stream, falling back to streaming when a whole
 * decode is refused. The sizing helpers read a header ahead of a load and keep the bytes for it.
 * Play starts a channel paused, moves it into its sub-group, applies the stored settings and
 * unpauses; settings changed while silent wait for the next Play.
 */
#include "engine/media/sound/aSound.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/WholeFileCap.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/resources/aResManager.h"
#include "platform/audio/Decoder.h"

#include <algorithm>
#include <mutex>

namespace vorn
{

namespace audio = platform::audio;

namespace
{

constexpr uint32_t kRequiredVersion = 0x44405;
constexpr int32_t kChannelCount = 32;
constexpr size_t kMaxGroupName = 128;

using MainGroupMap = std::map<std::string, aSound::aFmodMainChannelsGroup>;

// Function-local static, so the registry is built on first use; GetEngine touches it before the
// engine exists so that it outlives the engine at exit.
MainGroupMap& PMainGroups()
{
    static MainGroupMap groups;
    return groups;
}

// What a sound decoded whole holds, as its decoder states from the headers: a
// whole decode goes no further than this.
uint64_t PStatedDecodedBytes(const audio::IDecoder& decoder)
{
    // Both steps are clamped, so the result never exceeds kMaxDecodedSoundBytes. For example,
    // 2,646,000 frames in stereo give 2,646,000 * 2 * 4 = 21,168,000 bytes when that is under the
    // cap.
    const uint64_t frames = std::min<uint64_t>(decoder.GetLength(), audio::kMaxDecodedSoundBytes);
    return std::min<uint64_t>(frames * decoder.GetChannels() * sizeof(float), audio::kMaxDecodedSoundBytes);
}

// Charges what a stream's decoder holds beside the file, or logs the refusal.
bool PChargeStreamState(const audio::Sound& sound, aMemoryCharge& charge, const std::wstring& file)
{
    // The grown charge stays in the caller's aMemoryCharge, which the caller moves into the sample
    // so the bytes are held as long as the stream lives.
    return charge.Grow(sound.GetStreamStateBytes(), file, L"a stream's decoder state", L"vorn::aSound::Load().");
}

} // namespace

void aSound::LogFailure(const std::string& function, const int32_t code)
{
    LogLine("aFModEngine: (" + function + ". Error code: " + IntToString(code) + " " + audio::ResultText(code));
}

// The engine.

aSound::aFModEngine& aSound::GetEngine()
{
    // The lock and the registry the engine's destructor uses are made first, so
    // that they are destroyed after it at exit.
    GetSoundLock();
    PMainGroups();
    static aFModEngine engine;
    return engine;
}

std::mutex& aSound::GetSoundLock()
{
    static std::mutex lock;
    return lock;
}

aSound::aFModEngine::~aFModEngine()
{
    Release();
}

void aSound::aFModEngine::Init()
{
    std::lock_guard<std::mutex> lock(GetSoundLock());
    PInit();
}

void aSound::aFModEngine::PInit()
{
    // A second start answers as the first did.
    if (m_initRan)
        return;
    m_initRan = true;
    static const std::string kFunction = "vorn::aSound::aFModEngine::Init";
    LogFileOnly("aFModEngine: Start create. Version: " + UIntToHexString(kRequiredVersion));
    std::shared_ptr<audio::AudioSystem> system;
    if (const int32_t created = audio::AudioSystem::Create(&system))
    {
        LogFailure(kFunction, created);
        return;
    }
    uint32_t version = 0;
    if (const int32_t asked = system->GetVersion(&version))
    {
        LogFailure(kFunction, asked);
        return;
    }
    LogFileOnly("aFModEngine: Created. Version of DLL: " + UIntToHexString(version));
    // An old library version is only logged; start-up goes on.
    if (version < kRequiredVersion)
        LogLine("aFModEngine: You have too old version of \"fmodex.dll\"! Please upgrade to version \"" +
                UIntToHexString(kRequiredVersion) + "\" or later!");
    // The system is kept before Init, so the no-sound retry below and Release both work on it even
    // when the first Init fails.
    m_system = system;
    const int32_t result = system->Init(kChannelCount, 0, nullptr);
    if (result == audio::kOk)
    {
        m_soundEnabled = true;
        return;
    }
    // Any failure to start takes the silent path.
    LogFailure(kFunction, result);
    LogLine("aFModEngine. Initialization failed, forcing no sound!");
    // Falls back to the no-sound output and initializes again; if that also fails it is only
    // logged, and sound stays disabled either way.
    system->SetOutput(audio::kOutputNoSound);
    if (const int32_t again = system->Init(kChannelCount, 0, nullptr))
        LogFailure(kFunction, again);
    m_soundEnabled = false;
}

// Clears the registry and takes the system under the lock, then closes the system after the lock
// is released; resetting m_initRan lets a later Init start again.
void aSound::aFModEngine::Release()
{
    std::shared_ptr<audio::AudioSystem> system;
    {
        std::lock_guard<std::mutex> lock(GetSoundLock());
        // The groups belong to the system: they go first.
        PMainGroups().clear();
        system.swap(m_system);
        m_soundEnabled = false;
        m_initRan = false;
    }
    if (system)
    {
        if (const int32_t closed = system->Close())
            LogFailure("vorn::aSound::aFModEngine::~aFModEngine", closed);
    }
}

void aSound::aFModEngine::Update()
{
    if (!m_system)
        return;
    if (const int32_t result = m_system->Update())
        LogFailure("vorn::aSound::aFModEngine::Update", result);
}

void aSound::aFModEngine::SetMasterVolume(const float volume)
{
    if (!m_system)
        return;
    if (const int32_t result = m_system->SetMasterVolume(volume))
        LogFailure("vorn::aSound::aFModEngine::SetMasterVolume", result);
}

float aSound::aFModEngine::GetMasterVolume()
{
    float volume = 0.0f;
    if (!m_system)
        return volume;
    // On failure this logs and reports 0, the same value as when no system exists.
    if (const int32_t result = m_system->GetMasterVolume(&volume))
    {
        LogFailure("vorn::aSound::aFModEngine::GetMasterVolume", result);
        return 0.0f;
    }
    return volume;
}

// Pauses through the master channel group, so every group beneath it is paused too; a failure at
// either step is logged once.
void aSound::aFModEngine::SetGlobalPause(const bool pause)
{
    if (!m_system)
        return;
    audio::ChannelGroup* master = nullptr;
    int32_t result = m_system->GetMasterChannelGroup(&master);
    if (result == audio::kOk)
        result = master->SetPaused(pause);
    if (result != audio::kOk)
        LogFailure("vorn::aSound::aFModEngine::SetGlobalPause", result);
}

bool aSound::aFModEngine::GetGlobalPause()
{
    if (!m_system)
        return false;
    audio::ChannelGroup* master = nullptr;
    bool paused = false;
    int32_t result = m_system->GetMasterChannelGroup(&master);
    if (result == audio::kOk)
        result = master->GetPaused(&paused);
    if (result != audio::kOk)
    {
        LogFailure("vorn::aSound::aFModEngine::GetGlobalPause", result);
        return false;
    }
    return paused;
}

void aSound::aFModEngine::Stop()
{
    if (!m_system)
        return;
    audio::ChannelGroup* master = nullptr;
    int32_t result = m_system->GetMasterChannelGroup(&master);
    if (result == audio::kOk)
        result = master->Stop();
    if (result != audio::kOk)
        LogFailure("vorn::aSound::aFModEngine::Stop", result);
}

// Channel groups.

aSound::aFmodChannelsGroup::~aFmodChannelsGroup()
{
    PReleaseGroup();
}

// The source gives up its group, so only one object ever releases it.
aSound::aFmodChannelsGroup::aFmodChannelsGroup(aFmodChannelsGroup&& other) noexcept : m_group(other.m_group)
{
    other.m_group = nullptr;
}

void aSound::aFmodChannelsGroup::PReleaseGroup()
{
    if (m_group != nullptr)
        m_group->Release();
    m_group = nullptr;
}

int32_t aSound::aFmodChannelsGroup::Stop()
{
    return m_group != nullptr ? m_group->Stop() : audio::kInvalidHandle;
}

int32_t aSound::aFmodChannelsGroup::SetPause(const bool pause)
{
    return m_group != nullptr ? m_group->SetPaused(pause) : audio::kInvalidHandle;
}

bool aSound::aFmodChannelsGroup::IsPaused()
{
    bool paused = false;
    // Reports false when there is no group or the query fails, the same as not paused; IsMuted
    // below behaves the same way.
    return m_group != nullptr && m_group->GetPaused(&paused) == audio::kOk && paused;
}

int32_t aSound::aFmodChannelsGroup::SetMute(const bool mute)
{
    return m_group != nullptr ? m_group->SetMute(mute) : audio::kInvalidHandle;
}

bool aSound::aFmodChannelsGroup::IsMuted()
{
    bool muted = false;
    return m_group != nullptr && m_group->GetMute(&muted) == audio::kOk && muted;
}

int32_t aSound::aFmodChannelsGroup::SetVolume(const float volume)
{
    return m_group != nullptr ? m_group->SetVolume(volume) : audio::kInvalidHandle;
}

float aSound::aFmodChannelsGroup::GetVolume()
{
    float volume = 0.0f;
    if (m_group == nullptr || m_group->GetVolume(&volume) != audio::kOk)
        return 0.0f;
    return volume;
}

int32_t aSound::aFmodChannelsGroup::SetPitch(const float pitch)
{
    return m_group != nullptr ? m_group->SetPitch(pitch) : audio::kInvalidHandle;
}

float aSound::aFmodChannelsGroup::GetPitch()
{
    float pitch = 1.0f;
    // A failed query reports the neutral pitch 1.0 rather than 0.
    if (m_group == nullptr || m_group->GetPitch(&pitch) != audio::kOk)
        return 1.0f;
    return pitch;
}

int32_t aSound::aFmodChannelsGroup::CreateGroup(const std::string& name, audio::ChannelGroup* const parent)
{
    // Calling it again once a group exists does nothing and reports success.
    if (m_group != nullptr)
        return audio::kOk;
    const std::shared_ptr<audio::AudioSystem>& system = GetEngine().GetSystem();
    if (!system)
        return audio::kNotReady;
    const int32_t created = system->CreateChannelGroup(name.c_str(), &m_group);
    // Without a parent, or when creation produced no group, the result is just the creation result
    // and nothing is added under a parent.
    if (parent == nullptr || m_group == nullptr)
        return created;
    const int32_t added = parent->AddGroup(m_group);
    if (added != audio::kOk)
        LogFailure("vorn::aSound::aFmodChannelsGroup::CreateGroup", added);
    return added;
}

aSound::aFmodMainChannelsGroup::~aFmodMainChannelsGroup()
{
    // Sub-groups are released before the group they were added under.
    m_subGroups.clear();
    PReleaseGroup();
}

void aSound::aFmodMainChannelsGroup::AssignChannel(audio::Channel& channel, const std::string& subGroup)
{
    // operator[] inserts an empty entry for an unknown name; creation is tried again whenever that
    // entry still has no group.
    aFmodChannelsGroup& sub = m_subGroups[subGroup];
    if (sub.GetGroup() == nullptr)
        sub.CreateGroup(subGroup, m_group);
    if (channel.IsNull())
        return;
    // Compared by group, not by name: a sub-group may share its name with a
    // group elsewhere in the tree.
    audio::ChannelGroup* current = nullptr;
    if (channel.GetChannelGroup(&current) != audio::kOk || current != sub.GetGroup())
        channel.SetChannelGroup(sub.GetGroup());
}

aSound::aFmodChannelsGroup* aSound::aFmodMainChannelsGroup::FindSubGroup(const std::string& name)
{
    const auto it = m_subGroups.find(name);
    // An entry whose creation failed counts as absent.
    return it == m_subGroups.end() || it->second.GetGroup() == nullptr ? nullptr : &it->second;
}

aSound::aFmodMainChannelsGroup* aSound::GetMainGroupInterface(const std::string& name, const bool create)
{
    // Loader threads may insert while the main thread looks up: both under the lock.
    std::lock_guard<std::mutex> lock(GetSoundLock());
    MainGroupMap& groups = PMainGroups();
    const auto it = groups.find(name);
    // An existing entry is returned even when create is false; std::map keeps element addresses
    // stable across later inserts, so the returned pointer stays valid until Release clears the
    // map.
    if (it != groups.end())
        return &it->second;
    const std::shared_ptr<audio::AudioSystem>& system = GetEngine().GetSystem();
    if (!create || !system)
        return nullptr;
    audio::ChannelGroup* master = nullptr;
    if (const int32_t result = system->GetMasterChannelGroup(&master))
    {
        LogFailure("vorn::aSound::GetMainGroupInterface", result);
        return nullptr;
    }
    // The entry is inserted before CreateGroup runs, so if creation fails it remains with no mixer
    // group and is returned again on later lookups.
    aFmodMainChannelsGroup& entry = groups[name];
    entry.CreateGroup(name, master);
    return &entry;
}

// Samples.

aSound::aFModSample::~aFModSample()
{
    // The only construction is from a sound the mixer created, so the pointer is released exactly
    // once, when the last shared holder drops it.
    if (const int32_t result = m_sound->Release())
        LogFailure("vorn::aSound::aFModSample::~aFModSample", result);
}

// The sound.

aSound::aSound()
{
    std::lock_guard<std::mutex> lock(GetSoundLock());
    // Starts the engine on first construction; once a start has been tried, PInit does nothing
    // until Release.
    if (!GetEngine().m_system)
        GetEngine().PInit();
}

aSound::aSound(const aSound& other) : aSoundBase(other), m_sample(other.m_sample), m_file(other.m_file)
{
    // A sample, or an unloaded sound, is simply shared through the copied pointer.
    if (!m_sample || !m_streamPlay)
        return;
    // A stream reads as it plays: the copy needs a reader of its own.
    m_sample.reset();
    const std::shared_ptr<audio::AudioSystem>& system = GetEngine().GetSystem();
    audio::Sound* sound = nullptr;
    const int32_t result =
        system ? system->CreateSound(m_file.GetData(), m_file.GetSize(),
                                     audio::kModeCreateStream | audio::kModeOpenMemory | audio::kModeAccurateTime,
                                     &sound)
               : audio::kNotReady;
    if (result != audio::kOk)
    {
        LogFailure("vorn::aSound::aSound", result);
        // If the new stream cannot be opened or charged, the copy is left unloaded, with m_sample
        // null.
        return;
    }
    aMemoryCharge state;
    if (!PChargeStreamState(*sound, state, m_file.GetPath().GetText()))
    {
        sound->Release();
        return;
    }
    m_sample = std::make_shared<aFModSample>(sound);
    m_sample->Charge() = std::move(state);
}

aSound& aSound::operator=(const aSound& other)
{
    if (this == &other)
        return *this;
    // Unlike the copy constructor, this shares a stream's sample and takes over the channel as
    // well.
    aSoundBase::operator=(other);
    m_sample = other.m_sample;
    m_file = other.m_file;
    m_channel = other.m_channel;
    return *this;
}

aSound::~aSound()
{
    // Only a channel that is still live is stopped; an ended or stolen channel is left alone.
    if (IsPlaying())
        m_channel.Stop();
}

const wchar_t* aSound::GetExtensions() const
{
    return L"ogg|mp3|wav";
}

uint32_t aSound::GetAvgCreationSpeed(const std::wstring& extension) const
{
    if (extension == L"ogg")
        return 3578;
    if (extension == L"mp3")
        return 216054;
    if (extension == L"wav")
        return 1011160;
    // Other extensions take the base resource's estimate.
    return aResource::GetAvgCreationSpeed(extension);
}

bool aSound::Load(const aFileSystem::aPath& file, const std::string& /*group*/, const ResourceProperties* properties,
                  void* const context)
{
    const std::shared_ptr<audio::AudioSystem> system = GetEngine().GetSystem();
    if (!system)
        return false;
    if (IsLoaded())
        Unload();
    // Takes the bytes read to size it, when that was in this frame.
    if (!m_file.Load(file))
        return false;
    if (!PWithinSizedFile(m_file.GetSize(), file))
    {
        m_file.Close();
        return false;
    }
    if (properties != nullptr)
    {
        // Properties override the base defaults one by one; an unknown key is logged and does not
        // fail the load.
        for (const ResourceProperty& property : *properties)
        {
            if (property.first == "Volume")
                m_volume = StrToFloat(property.second);
            else if (property.first == "StreamPlay")
                m_streamPlay = StrToInt(property.second) != 0;
            else if (property.first == "Priority")
                m_priority = static_cast<uint8_t>(StrToInt(property.second));
            else if (property.first == "SoundGroup")
                m_soundGroup = property.second;
            else
                LogLine("vorn::aSound::Load(). Unknown property: " + property.first);
        }
    }
    audio::Sound* sound = nullptr;
    // Chosen from m_streamPlay as the properties left it; the fallback below may still switch a
    // sample to a stream.
    const uint32_t mode = (m_streamPlay ? audio::kModeCreateStream : audio::kModeCreateSample) |
                          audio::kModeOpenMemory | audio::kModeAccurateTime;
    std::unique_ptr<audio::IDecoder> opened;
    int32_t result = audio::OpenDecoder(m_file.GetData(), m_file.GetSize(), &opened);
    // Decoded whole no further than it was sized at (a file written again since).
    if (result == audio::kOk && !m_streamPlay && PSized() && opened != nullptr &&
        !PWithinSized(PStatedDecodedBytes(*opened), file))
    {
        m_file.Close();
        return false;
    }
    if (result == audio::kOk)
        result = system->CreateSound(std::move(opened), mode, &sound);
    aMemoryCharge decoded;
    // A whole decode is charged to the memory account; a refused charge is turned into
    // kOutOfMemory so that it takes the same streaming fallback as a mixer out-of-memory result.
    if (result == audio::kOk && !m_streamPlay &&
        !decoded.Grow(sound->GetDecodedBytes(), file.GetText(), L"a sound decoded whole", L"vorn::aSound::Load()."))
    {
        sound->Release();
        sound = nullptr;
        result = audio::kOutOfMemory;
    }
    if (result == audio::kOutOfMemory && !m_streamPlay)
    {
        // Too long to decode whole, or the memory for decoded sounds is spent:
        // it still plays, read as it plays.
        LogLineW(L"vorn::aSound::Load(). " + file.GetText() +
                 L" does not fit the memory for sounds decoded whole; it is streamed");
        // The stream reopens from the file's bytes because the decoder was moved into the failed
        // create.
        m_streamPlay = true;
        result = system->CreateSound(m_file.GetData(), m_file.GetSize(),
                                     audio::kModeCreateStream | audio::kModeOpenMemory | audio::kModeAccurateTime,
                                     &sound);
    }
    // A sample holds its own frames; a stream keeps reading the file's bytes.
    if (!m_streamPlay)
        m_file.Close();
    if (result != audio::kOk)
    {
        LogFailure("vorn::aSound::Load", result);
        return false;
    }
    // A stream's decoder holds tables and blocks of its own, which a few
    // bytes of header may make large.
    if (m_streamPlay && !PChargeStreamState(*sound, decoded, file.GetText()))
    {
        sound->Release();
        m_file.Close();
        return false;
    }
    // The context names the main group Play will use; without one the main group name is the empty
    // string.
    m_mainGroup = context != nullptr ? static_cast<const char*>(context) : "";
    m_sample = std::make_shared<aFModSample>(sound);
    m_sample->Charge() = std::move(decoded);
    return true;
}

uint64_t aSound::GetHeldBytes() const
{
    // A sample's decoded frames, or a stream's file and what its decoder holds.
    return (m_sample != nullptr ? m_sample->Charge().GetBytes() : 0) + m_file.GetSize();
}

namespace
{

// As Load decides: streamed unless the folder's properties say otherwise.
bool PStreamed(const ResourceProperties* const properties)
{
    // Streaming is the default, and the last StreamPlay entry wins.
    bool streamed = true;
    if (properties != nullptr)
        for (const ResourceProperty& property : *properties)
            if (property.first == "StreamPlay")
                streamed = StrToInt(property.second) != 0;
    return streamed;
}

// 64 * 1024 = 65,536 bytes.
constexpr uint32_t kHeadBytes = 64 * 1024;

} // namespace

bool aSound::GetDecodedBytesFromHead(const aFileSystem::aPath& file, const ResourceProperties* properties,
                                     uint64_t& decoded) const
{
    decoded = 0;
    // Nothing is decoded whole for a stream, and a kept note from this frame already holds the
    // answer (FindKeptNote fills decoded); both count as sized.
    if (PStreamed(properties) || aFileSystem::FindKeptNote(file, decoded))
        return true;
    uint32_t fileBytes = 0;
    // A file whose size cannot be read is reported as sized at 0.
    if (!aFileSystem::GetFileSizeByPath(file, fileBytes))
        return true;
    // Past the head, the length stated at the file's end is not in the bytes read, so the caller
    // must size it otherwise.
    if (fileBytes > kHeadBytes)
        return false;
    decoded = GetDecodedBytes(file, properties);
    return true;
}

uint64_t aSound::GetDecodedBytes(const aFileSystem::aPath& file, const ResourceProperties* properties) const
{
    if (PStreamed(properties))
        return 0;
    // Sized already in this frame: the bytes read then are kept for the load.
    uint64_t decoded = 0;
    if (aFileSystem::FindKeptNote(file, decoded))
        return decoded;
    // The decoders learn the length from the header and the last page or the
    // frames' headers, never by decoding: work of the file's bytes.
    aFileSystem::WholeFileBuffer bytes;
    uint32_t size = 0;
    std::unique_ptr<platform::audio::IDecoder> decoder;
    // A read failure, an empty file or no decoder all yield 0.
    if (!aFileSystem::LoadWholeFile(file, bytes, size, L"vorn::aSound::GetDecodedBytes().") || size == 0 ||
        platform::audio::OpenDecoder(bytes.get(), size, &decoder) != platform::audio::kOk || decoder == nullptr)
        return 0;
    decoded = PStatedDecodedBytes(*decoder);
    decoder.reset();
    // The bytes read and the size found are kept, so a load of the same file in this frame takes
    // them instead of reading again.
    aFileSystem::KeepReadFile(file, std::move(bytes), size, decoded);
    return decoded;
}

void aSound::Unload()
{
    if (!IsLoaded())
        return;
    // The channel is stopped before the sample it plays is dropped.
    Stop();
    m_sample.reset();
    m_file.Close();
}

void aSound::Play(const bool looped, bool multiChannel)
{
    // Stored even when nothing is loaded, so IsLooped reports it until a channel exists.
    m_looped = looped;
    if (!IsLoaded())
        return;
    const std::shared_ptr<audio::AudioSystem>& system = GetEngine().GetSystem();
    if (!system)
        return;
    if (multiChannel && m_streamPlay)
    {
        LogLine("aSound::Play(). Warning, don't play stream sound in multi channel mode!");
        multiChannel = false;
    }
    int32_t result;
    if (multiChannel)
    {
        audio::Channel channel;
        // A free channel each time: earlier channels keep playing, but only the latest is tracked
        // in m_channel, so Stop and the setters reach just that one.
        result = system->PlaySound(audio::kChannelFree, m_sample->Get(), true, &channel, m_priority);
        if (result == audio::kOk)
            m_channel = channel;
    }
    else
    {
        // Single-channel play stops the previous channel first, then reuses m_channel.
        Stop();
        result = system->PlaySound(audio::kChannelReuse, m_sample->Get(), true, &m_channel, m_priority);
    }
    if (result != audio::kOk)
    {
        LogFailure("vorn::aSound::Play", result);
        return;
    }
    // Every setting is in place before the channel is heard.
    if (aFmodMainChannelsGroup* const main = GetMainGroupInterface(m_mainGroup, true))
        main->AssignChannel(m_channel, m_soundGroup);
    m_channel.SetPriority(m_priority);
    m_channel.SetVolume(m_volume);
    m_channel.SetMode(m_looped ? audio::kModeLoopNormal : audio::kModeLoopOff);
    m_channel.SetPan(m_pan);
    m_channel.SetPaused(false);
}

bool aSound::IsPlaying()
{
    if (!IsLoaded() || m_channel.IsNull())
        return false;
    bool playing = false;
    const int32_t result = m_channel.IsPlaying(&playing);
    if (result == audio::kOk)
        return playing;
    // An invalid or stolen handle means the channel ended or was taken for another sound; these
    // are not logged.
    if (result != audio::kInvalidHandle && result != audio::kChannelStolen)
        LogFailure("vorn::aSound::IsPlaying", result);
    return false;
}

void aSound::Stop()
{
    if (IsPlaying())
        m_channel.Stop();
    // The handle is always cleared, so later calls see no channel even when it had already ended.
    m_channel = audio::Channel();
}

void aSound::SetPause(const bool pause)
{
    if (IsPlaying())
        m_channel.SetPaused(pause);
}

bool aSound::IsPaused()
{
    bool paused = false;
    return IsPlaying() && m_channel.GetPaused(&paused) == audio::kOk && paused;
}

void aSound::SetMute(const bool mute)
{
    if (IsPlaying())
        m_channel.SetMute(mute);
}

bool aSound::IsMuted()
{
    bool muted = false;
    return IsPlaying() && m_channel.GetMute(&muted) == audio::kOk && muted;
}

void aSound::SetPan(const float pan)
{
    // Stored for the next Play and applied at once when a channel is live; SetVolume, SetPriority
    // and SetLooped follow the same rule.
    m_pan = pan;
    if (IsPlaying())
        m_channel.SetPan(pan);
}

void aSound::SetVolume(const float volume)
{
    m_volume = volume;
    if (IsPlaying())
        m_channel.SetVolume(volume);
}

void aSound::SetPriority(const uint8_t priority)
{
    m_priority = priority;
    if (IsPlaying())
        m_channel.SetPriority(priority);
}

void aSound::SetLooped(const bool looped)
{
    m_looped = looped;
    if (IsPlaying())
        m_channel.SetMode(looped ? audio::kModeLoopNormal : audio::kModeLoopOff);
}

bool aSound::IsLooped()
{
    uint32_t mode = 0;
    // A live channel's mode is the answer; otherwise the stored flag is.
    if (IsPlaying() && m_channel.GetMode(&mode) == audio::kOk)
        return (mode & audio::kModeLoopNormal) != 0;
    return m_looped;
}

uint32_t aSound::GetLength()
{
    uint32_t milliseconds = 0;
    // 0 when nothing is loaded or the mixer cannot report a length.
    if (!IsLoaded() || m_sample->Get()->GetLength(&milliseconds) != audio::kOk)
        return 0;
    return milliseconds;
}

void aSound::SetPosition(const uint32_t milliseconds)
{
    if (IsPlaying())
        m_channel.SetPosition(milliseconds);
}

uint32_t aSound::GetPosition()
{
    uint32_t milliseconds = 0;
    if (!IsPlaying() || m_channel.GetPosition(&milliseconds) != audio::kOk)
        return 0;
    return milliseconds;
}

void aSound::SetGroup(const std::string& name)
{
    // Names are cut to 128 characters before comparing, so two longer names that share those
    // characters count as the same group.
    const std::string cut = name.substr(0, kMaxGroupName);
    if (cut == m_soundGroup)
        return;
    m_soundGroup = cut;
    if (m_channel.IsNull())
        return;
    // A live channel moves at once; otherwise the new group takes effect at the next Play.
    if (aFmodMainChannelsGroup* const main = GetMainGroupInterface(m_mainGroup, true))
        main->AssignChannel(m_channel, m_soundGroup);
}

aChannelsGroup* aSound::GetChannelsGroup()
{
    // Looks up without creating, so this is null until a Play or SetGroup has made the groups.
    aFmodMainChannelsGroup* const main = GetMainGroupInterface(m_mainGroup, false);
    return main != nullptr ? main->FindSubGroup(m_soundGroup) : nullptr;
}

aSound* aResManager::GetSound(const std::string& name, const std::string& group, const bool log)
{
    // A typed lookup in the resource manager; log is passed through unchanged.
    return GetTyped<aSound>(name, group, log);
}

} // namespace vorn
