/*
 * Loads an animation from an options file and plays it as a list of entries over named frame
 * blocks. LoadFromOptions reads the "_General_" section into the animation's settings and the
 * "_Play_" section into play entries, one per key, each naming a block with optional Fps, Reverse,
 * PingPong and NLoops. Every other section becomes an aAdvAnimBlock of that name, and the bytes
 * these take are charged to a memory account. Update hands elapsed time to the current entry's
 * block and moves to the next entry when that block stops; at the end of the list it loops, turns
 * for ping-pong or stops, while m_frameNumber counts frames across the whole list. OnAddToTask
 * queues the texture images that Load later looks up in the same group.
 */
#include "engine/graphics/pictures/aAdvAnim.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aDefinitionParser.h"
#include "engine/graphics/resources/aResManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace vorn
{

namespace
{

using advAnim::aAdvAnimBlock;
using advAnim::PlayEntry;
using aFileSystem::aOptionsFile;

// Frame numbers count on past 2^31 in endless animations: they wrap.
int32_t PStep(const int32_t number, const bool backwards)
{
    // Adding UINT32_MAX subtracts 1 modulo 2^32: 0 backwards gives -1, and INT32_MAX forwards
    // gives INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(number) + (backwards ? UINT32_MAX : 1u));
}

// A rate of 0 or less (or no number) would never step the animation on: it
// takes the default, a rate beyond the top the top; either with a line naming
// the file and its line.
uint32_t PReadFps(const std::string& value, const std::string& where)
{
    char* end = nullptr;
    // strtoll saturates on overflow, so a huge number lands in the MAX_FPS branch; "abc" leaves
    // end at the start and takes the default.
    const long long read = std::strtoll(value.c_str(), &end, 10);
    const uint32_t fallback = PlayEntry().fps;
    if (end == value.c_str() || read < static_cast<long long>(aAdvAnim::MIN_FPS))
    {
        LogLine("Fps=" + value + " at " + where + " is no rate above 0: the default " +
                std::to_string(fallback) + " is used.");
        return fallback;
    }
    if (read > static_cast<long long>(aAdvAnim::MAX_FPS))
    {
        LogLine("Fps=" + value + " at " + where +
                " is beyond the top rate: " + std::to_string(aAdvAnim::MAX_FPS) + " is used.");
        return aAdvAnim::MAX_FPS;
    }
    return static_cast<uint32_t>(read);
}

} // namespace

// Members start default-built and are filled by operator=, which also points the copied blocks at
// this object.
aAdvAnim::aAdvAnim(const aAdvAnim& other) : aResource(other)
{
    *this = other;
}

aAdvAnim& aAdvAnim::operator=(const aAdvAnim& other)
{
    if (this == &other)
        return *this;
    aResource::operator=(other);
    m_text = other.m_text;
    m_speed = other.m_speed;
    m_loops = other.m_loops;
    m_reverse = other.m_reverse;
    m_pingPong = other.m_pingPong;
    m_pixelIndent = other.m_pixelIndent;
    m_width = other.m_width;
    m_height = other.m_height;
    m_playing = other.m_playing;
    m_paused = other.m_paused;
    m_showStopped = other.m_showStopped;
    m_totalFrames = other.m_totalFrames;
    m_frameNumber = other.m_frameNumber;
    m_entryIndex = other.m_entryIndex;
    m_loopCounter = other.m_loopCounter;
    m_backwards = other.m_backwards;
    m_file = other.m_file;
    // Blocks and play list are emptied before the charge grows, so a refused charge leaves an
    // empty, stopped animation.
    m_blocks.clear();
    m_playList.clear();
    m_charge.Clear();
    if (!m_charge.Grow(other.m_charge.GetBytes(), m_file, L"a copy of an animation's blocks and frames",
                       L"vorn::aAdvAnim::operator=()."))
    {
        m_playing = false;
        m_totalFrames = 0;
        m_frameNumber = 0;
        m_entryIndex = 0;
        m_loopCounter = 0;
        return *this;
    }
    m_blocks = other.m_blocks;
    // Copied blocks still name other as their owner; each is pointed at this one.
    for (auto& [name, block] : m_blocks)
        block.SetOwner(this);
    m_playList = other.m_playList;
    return *this;
}

uint64_t aAdvAnim::GetHeldBytes() const
{
    return m_charge.GetBytes();
}

const wchar_t* aAdvAnim::GetExtensions() const
{
    return L"anim";
}

uint32_t aAdvAnim::GetAvgCreationSpeed(const std::wstring& extension) const
{
    if (extension == L"anim")
        return 4000;
    return aResource::GetAvgCreationSpeed(extension);
}

bool aAdvAnim::OnAddToTask(const aFileSystem::aPath& file, const aFileSystem::aPath*,
                           const std::string& group, bool* sequential)
{
    aOptionsFile options;
    // An unreadable file queues nothing and fails the task.
    if (!options.Load(file))
        return false;
    if (sequential != nullptr)
        *sequential = true;

    // A set, so a texture named by several sections or frames is queued once.
    std::set<std::string> textures;
    for (const aOptionsFile::Section& section : options.GetSections())
    {
        for (const aOptionsFile::Key& key : section.GetKeys())
        {
            if (key.name == "Texture")
                textures.insert(key.value);
        }
    }
    aResManager* const manager = aResManager::GetInstance();
    // Without a manager the task still goes on; Load then finds no images.
    if (manager == nullptr)
        return true;
    const aFileSystem::aPath folder(file.GetFolder());
    for (const std::string& name : textures)
    {
        // Images already in the group are not queued again.
        if (manager->GetImage(name, group, false) == nullptr)
            manager->AddImageToTask(folder, StringToWString(name), group, nullptr, nullptr, false, true);
    }
    return true;
}

bool aAdvAnim::Load(const aFileSystem::aPath& file, const std::string& group, const ResourceProperties*,
                    void*)
{
    aOptionsFile options;
    options.Load(file);
    aResManager* const manager = aResManager::GetInstance();
    LoadFromOptions(options,
                    [manager, &group](const std::string& name)
                    {
                        // A name not found in the group gives a Texture with a null image and its
                        // default sides.
                        advAnim::Texture texture;
                        // Shared under the manager's lock: the main thread may delete the group meanwhile.
                        const std::shared_ptr<aImage> image =
                            manager != nullptr ? manager->GetTypedShared<aImage>(name, group, true) : nullptr;
                        texture.image = image.get();
                        if (texture.image != nullptr)
                        {
                            texture.width = texture.image->GetWidth();
                            texture.height = texture.image->GetHeight();
                        }
                        return texture;
                    });
    return true;
}

void aAdvAnim::LoadFromOptions(const aOptionsFile& file, const advAnim::TextureLookup& lookup)
{
    // Width, Height and the General flags are set only by a "_General_" section; without one they
    // keep their earlier values.
    m_speed = 1.0f;
    m_loops = 1;
    m_playing = false;
    m_paused = false;
    m_totalFrames = 0;
    m_frameNumber = 0;
    m_loopCounter = 0;
    m_text.clear();
    m_blocks.clear();
    m_playList.clear();
    m_file = StringToWString(file.GetFileName());

    bool autoStart = false;
    // A few bytes of a section make a block of up to MAX_FRAMES frames: held
    // against the account as they are made, and past it the animation is left
    // empty, as a missing file leaves it.
    aMemoryCharge charge;
    // Running estimate of the bytes made so far, compared with what the charge covers.
    uint64_t held = 0;
    for (const aOptionsFile::Section& section : file.GetSections())
    {
        const std::string& name = section.GetName();
        if (name == "_General_")
        {
            PReadGeneral(section, autoStart);
        }
        else if (name == "_Play_")
        {
            const size_t before = m_playList.size();
            PReadPlayList(section, file.GetFileName());
            held += (m_playList.size() - before) * kPlayEntryBytes;
        }
        else
        {
            // One block per name: a section name seen twice loads into the same block. kBlockBytes
            // is counted only when the block is first made, plus the frames each load adds.
            const auto [found, made] = m_blocks.try_emplace(name, this);
            aAdvAnimBlock& block = found->second;
            const size_t before = block.GetFrames().size();
            block.SetOwner(this);
            block.Load(section, lookup, file.GetFileName());
            held += (made ? kBlockBytes : 0) + (block.GetFrames().size() - before) * sizeof(advAnim::AnimFrame);
        }
        // The account is asked only when the estimate passes what it already covers.
        if (held > charge.GetBytes() &&
            !charge.Cover(held, m_file, L"an animation's blocks and frames",
                          L"vorn::aAdvAnim::LoadFromOptions()."))
        {
            // On refusal everything read so far is dropped and the remaining sections are not
            // read.
            m_blocks.clear();
            m_playList.clear();
            autoStart = false;
            // An empty animation holds nothing.
            charge.Clear();
            break;
        }
    }
    // Covered a megabyte at a time while made: what is left over goes back.
    if (charge.GetBytes() > held)
        charge.Shrink(charge.GetBytes() - held);
    m_charge = std::move(charge);

    for (const PlayEntry& entry : m_playList)
    {
        // Gives every play entry a block, an empty one when no section named it, so such entries
        // add 0 frames and PCurrentBlock still finds them.
        aAdvAnimBlock& block = m_blocks.try_emplace(entry.block, this).first->second;
        m_totalFrames += block.GetEntryFrames(entry);
    }

    // Play rewinds to the start for m_reverse and starts the first block; AutoStart then decides
    // whether it runs.
    Play();
    m_playing = autoStart;
    m_paused = false;
}

void aAdvAnim::PReadGeneral(const aOptionsFile::Section& section, bool& autoStart)
{
    const auto value = [&section](const char* key) -> const std::string*
    {
        const aOptionsFile::Key* const found = section.Find(key);
        return found != nullptr ? &found->value : nullptr;
    };
    const auto flag = [&value](const char* key, const bool fallback)
    {
        const std::string* const text = value(key);
        return text != nullptr ? StrToInt(*text) != 0 : fallback;
    };

    const std::string* const width = value("Width");
    // A missing or non-numeric width reads as 0 (likewise height).
    m_width = width != nullptr ? StrToInt(*width) : 0;
    const std::string* const height = value("Height");
    m_height = height != nullptr ? StrToInt(*height) : 0;

    m_speed = 1.0f;
    if (const std::string* const speed = value("Speed"))
    {
        // Zero, negative and NaN speeds keep the default: none of them plays.
        const float read = StrToFloat(*speed);
        // NaN fails this test; speeds above MAX_SPEED are cut to it.
        if (read > 0.0f)
            m_speed = std::min(read, MAX_SPEED);
    }

    m_reverse = flag("Reverse", false);
    m_pingPong = flag("PingPong", false);
    m_pixelIndent = flag("PixelIndent", false);
    autoStart = flag("AutoStart", false);
    m_showStopped = flag("ShowStoped", true);
    const std::string* const loops = value("NLoops");
    // 0 means endless in Update; a negative count wraps through the cast to a very large one; a
    // missing key gives 1.
    m_loops = loops != nullptr ? static_cast<uint32_t>(StrToInt(*loops)) : 1;
}

void aAdvAnim::PReadPlayList(const aOptionsFile::Section& section, const std::string& fileName)
{
    aDefinitionParser parser("(", ")", "=");
    for (const aOptionsFile::Key& key : section.GetKeys())
    {
        PlayEntry entry;
        entry.block = key.name;
        parser.Parse(key.value, StringToWString(fileName));
        // A single plain value keeps every default. Otherwise each named item sets its field,
        // while plain items and other names are ignored.
        if (!parser.IsSingleValue())
        {
            for (const aDefinitionParser::Item& item : parser.GetItems())
            {
                if (item.plain)
                    continue;
                const std::string name = parser.GetKeyOf(item.text);
                const std::string value = parser.GetValueOf(item.text);
                if (name == "Fps")
                    entry.fps = PReadFps(value, QuoteString(fileName) + " line " + std::to_string(key.line));
                else if (name == "Reverse")
                    entry.reverse = StrToInt(value) != 0;
                else if (name == "PingPong")
                    entry.pingPong = StrToInt(value) != 0;
                else if (name == "NLoops")
                    entry.loops = static_cast<uint32_t>(StrToInt(value));
            }
        }
        // Every key gives an entry, in section order, whether or not a section defines its block.
        m_playList.push_back(entry);
    }
}

aAdvAnimBlock* aAdvAnim::PCurrentBlock()
{
    // Null when the index is past the list or the entry's block was never made.
    if (m_entryIndex >= m_playList.size())
        return nullptr;
    const auto found = m_blocks.find(m_playList[m_entryIndex].block);
    return found != m_blocks.end() ? &found->second : nullptr;
}

const aAdvAnimBlock* aAdvAnim::GetCurrentBlock() const
{
    // Only reads through the pointer; the cast shares the lookup.
    return const_cast<aAdvAnim*>(this)->PCurrentBlock();
}

bool aAdvAnim::PCanStep() const
{
    // True when some entry's block has at least one frame.
    return std::any_of(m_playList.begin(), m_playList.end(),
                       [this](const PlayEntry& entry)
                       {
                           const auto found = m_blocks.find(entry.block);
                           return found != m_blocks.end() && !found->second.GetFrames().empty();
                       });
}

void aAdvAnim::Play()
{
    // An empty list leaves position and state as they were.
    if (m_playList.empty())
        return;
    m_backwards = m_reverse;
    // Going backwards starts at the last entry and the last frame number.
    m_entryIndex = m_backwards ? static_cast<uint32_t>(m_playList.size() - 1) : 0;
    m_frameNumber = m_backwards ? static_cast<int32_t>(m_totalFrames - 1) : 0;
    m_loopCounter = 0;
    // m_playing is set only when the first entry's block exists.
    if (aAdvAnimBlock* const block = PCurrentBlock())
    {
        block->Start(m_playList[m_entryIndex], m_speed, m_backwards);
        m_playing = true;
        m_paused = false;
    }
}

bool aAdvAnim::PStartEntry()
{
    aAdvAnimBlock* const block = PCurrentBlock();
    if (block == nullptr)
    {
        m_playing = false;
        return false;
    }
    block->Start(m_playList[m_entryIndex], m_speed, m_backwards);
    OnBlockChanged();
    return true;
}

void aAdvAnim::Update(float dt)
{
    // Zero and non-finite time, such as NaN or infinity, never reaches the blocks.
    if (!m_playing || m_paused || dt == 0.0f || !std::isfinite(dt))
        return;

    // A pass in which no block stepped, over a list without frames, would be
    // repeated for ever by endless passes.
    bool stepped = false;
    // Steps that left the time as it was: one happens after a turn of direction;
    // more mean the frame time is lost in the rounding of dt.
    int stalls = 0;
    while (dt != 0.0f)
    {
        aAdvAnimBlock* const block = PCurrentBlock();
        if (block == nullptr)
        {
            m_playing = false;
            return;
        }

        const uint32_t before = block->GetFrameNumber();
        const bool played = block->IsPlaying();
        // The block spends what it can of dt and returns the time left over.
        float left = block->Update(dt);
        if (played)
        {
            stepped = true;
            // Example: a dt of 0.05 returned as 0.05 twice in a row counts two stalls, and the
            // second one drops the rest of dt, which ends the loop.
            stalls = left < dt ? 0 : stalls + 1;
            if (stalls > 1)
                left = 0.0f;
        }
        dt = left;
        if (block->GetFrameNumber() != before)
        {
            // Each frame change inside a block also moves the whole-list count one step in the
            // current direction.
            m_frameNumber = PStep(m_frameNumber, m_backwards);
            OnFrameChanged();
        }
        // A block still playing gets any time left on the next pass of the loop.
        if (block->IsPlaying())
            continue;

        // The next block starts at once, even when no time is left for it: the
        // next call steps its first frame rather than finding it never started.
        const bool nextEntry = m_backwards ? m_entryIndex > 0 : m_entryIndex + 1 < m_playList.size();
        if (nextEntry)
        {
            // Moving to the next entry also counts as one frame step.
            m_frameNumber = PStep(m_frameNumber, m_backwards);
            OnFrameChanged();
            if (m_backwards)
                --m_entryIndex;
            else
                ++m_entryIndex;
            if (!PStartEntry())
                return;
            continue;
        }

        OnEnd();
        // With m_loops 3 the counter stops at 2, after three passes; with 0 only the second test
        // stops. That test ends a pass in which no block played, when no entry has frames.
        if ((m_loops != 0 && m_loopCounter + 1 >= m_loops) || (!stepped && !PCanStep()))
        {
            m_playing = false;
            return;
        }
        ++m_loopCounter;
        // Ping-pong turns the direction at each end, and the next pass starts from that
        // direction's end of the list.
        if (m_pingPong)
            m_backwards = !m_backwards;
        m_frameNumber = m_backwards ? static_cast<int32_t>(m_totalFrames - 1) : 0;
        m_entryIndex = m_backwards ? static_cast<uint32_t>(m_playList.size() - 1) : 0;
        // Cleared so the stop test judges only the new pass.
        stepped = false;
        if (!PStartEntry())
            return;
    }
}

bool aAdvAnim::SetFrame(const uint32_t n)
{
    // Fails for n at or past the total, or while not playing.
    if (n >= m_totalFrames || !m_playing)
        return false;
    uint64_t sum = 0;
    for (size_t i = 0; i < m_playList.size(); ++i)
    {
        const PlayEntry& entry = m_playList[i];
        const auto found = m_blocks.find(entry.block);
        if (found == m_blocks.end())
            continue;
        // An entry that loops for ever leaves no reachable frames after it, so the count stops
        // here.
        if (entry.loops == 0)
            return false;
        aAdvAnimBlock& block = found->second;
        // Example: A with 2 loops of 3 frames covers 0 to 5; for n = 7, B with 4 frames starts at
        // 6 and its block is set to frame 1.
        const uint64_t frames = static_cast<uint64_t>(entry.loops) * block.GetFrames().size();
        if (n < sum + frames)
        {
            m_frameNumber = static_cast<int32_t>(n);
            m_entryIndex = static_cast<uint32_t>(i);
            block.Start(entry, m_speed, m_backwards);
            return block.SetFrame(static_cast<uint32_t>(n - sum));
        }
        sum += frames;
    }
    return false;
}

void aAdvAnim::SetReverse(const bool reverse)
{
    // Stored as the setting Play uses and as the current direction; a running block turns at once.
    m_reverse = reverse;
    m_backwards = reverse;
    if (!m_playing)
        return;
    if (aAdvAnimBlock* const block = PCurrentBlock())
        block->SetReverse(reverse);
}

void aAdvAnim::Draw(const float x, const float y, const uint32_t colour, const aVector2* const scale,
                    const float angle, const aVector2* const centre, const uint8_t flip) const
{
    // A stopped animation is drawn only when ShowStoped allowed it.
    if (!m_playing && !m_showStopped)
        return;
    if (const aAdvAnimBlock* const block = GetCurrentBlock())
        block->Draw(x, y, colour, scale, angle, centre, flip);
}

uint32_t aAdvAnim::HitTest(const int32_t x, const int32_t y, const uint8_t flip) const
{
    const aAdvAnimBlock* const block = GetCurrentBlock();
    // 0 when there is no current block.
    return block != nullptr ? block->HitTest(x, y, flip) : 0;
}

bool aAdvAnim::GetFrameRect(Rect& out, const uint8_t flip) const
{
    const aAdvAnimBlock* const block = GetCurrentBlock();
    // False when there is no current block.
    return block != nullptr && block->GetFrameRect(out, flip);
}

} // namespace vorn
