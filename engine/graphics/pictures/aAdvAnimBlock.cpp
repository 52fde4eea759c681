/*
 * Reads a block's frames from its ini section and plays them. A Texture key picks the picture for
 * the Frame and AutoFrames keys after it, and a FramesSequence is applied only once every key is
 * read. Start takes an entry's rate, loops, direction and ping-pong. Update then moves at most one
 * frame a call and hands back the unused seconds, so the owner can call again or move on. The
 * owner gives the box size and pixel spacing that AutoFrames, GetFrameRect, Draw and HitTest use.
 */
#include "engine/graphics/pictures/aAdvAnimBlock.h"

#include "engine/core/ClampTo.h"
#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aDefinitionParser.h"
#include "engine/graphics/pictures/aAdvAnim.h"

#include <algorithm>
#include <cstdlib>

namespace vorn::advAnim
{

void aAdvAnimBlock::Load(const aFileSystem::aOptionsFile::Section& section, const TextureLookup& lookup,
                         const std::string& fileName)
{
    // Empty until a Texture key comes, so frames before it get a null image; with no lookup, or a
    // name it does not know, the same happens.
    Texture texture;
    // Only the last FramesSequence counts. It is applied after the loop, so its indexes see every
    // frame the section makes, whatever the key order.
    const std::string* sequence = nullptr;
    for (const aFileSystem::aOptionsFile::Key& key : section.GetKeys())
    {
        if (key.name == "Texture")
            texture = lookup ? lookup(key.value) : Texture{};
        else if (key.name == "AutoFrames")
        {
            // Read wide: a count outside the frames a block holds is held to them, with a line;
            // a word for it ("four") makes none, also with a line. Frames stop where the
            // picture ends, so a typo of a huge count gets the picture's frames, not a run of hours.
            const char* const text = key.value.c_str();
            char* end = nullptr;
            // Anything after the digits is ignored: "12x" gives 12 with no line.
            const long long count = std::strtoll(text, &end, 10);
            const std::string where = " at " + QuoteString(fileName) + " line " + std::to_string(key.line);
            if (end == text)
            {
                LogLine("AutoFrames=" + key.value + where + " is no number: no frames are made.");
                continue;
            }
            // Example: "-3" and "70000" both ask for MAX_FRAMES, which the picture's height then
            // cuts down.
            const bool held = count < 0 || count > static_cast<long long>(MAX_FRAMES);
            const size_t before = m_frames.size();
            AutoFrames(held ? MAX_FRAMES : static_cast<uint32_t>(count), texture);
            if (held)
                LogLine("AutoFrames=" + key.value + where + " is no count of 0 to " + std::to_string(MAX_FRAMES) +
                        " frames: the frames its picture holds are made (" +
                        std::to_string(m_frames.size() - before) + ").");
        }
        else if (key.name == "Frame")
            PAddFrame(key.value, texture, fileName);
        else if (key.name == "FramesSequence")
            sequence = &key.value;
    }
    if (sequence != nullptr)
        PApplySequence(*sequence);
}

void aAdvAnimBlock::AutoFrames(const uint32_t count, const Texture& texture)
{
    const int64_t width = m_owner != nullptr ? m_owner->GetWidth() : 0;
    const int64_t height = m_owner != nullptr ? m_owner->GetHeight() : 0;
    // A box without area would place every frame at the same spot for ever.
    if (count == 0 || width <= 0 || height <= 0)
        return;
    // The picture must hold at least one whole box, else no frame is made.
    if (texture.width < width || texture.height < height)
        return;

    const int64_t indent = m_owner->GetPixelIndent() ? 1 : 0;
    int64_t x = 0;
    int64_t y = 0;
    // The MAX_FRAMES cap also counts frames the block already held from earlier keys.
    for (uint32_t i = 0; i < count && m_frames.size() < MAX_FRAMES; ++i)
    {
        AnimFrame frame;
        frame.image = texture.image;
        frame.src = Rect(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(width),
                         static_cast<uint16_t>(height));
        m_frames.push_back(frame);

        // A frame may reach past the picture's right edge; the next row starts
        // only once a frame has.
        if (x + width + indent < texture.width)
        {
            // Example: picture 100 wide, box 30, no indent: frames start at x 0, 30, 60 and 90,
            // the last reaching to 120. Then 90 + 30 is not below 100, so the row ends.
            x += width + indent;
            continue;
        }
        x = 0;
        // Example: picture 60 high, box 30: rows at y 0 and 30, then y 60 ends the walk, so eight
        // frames at most with four a row.
        y += height + indent;
        if (y >= texture.height)
            break;
    }
}

void aAdvAnimBlock::PAddFrame(const std::string& definition, const Texture& texture, const std::string& fileName)
{
    aDefinitionParser parser("(", ")", "=");
    parser.Parse(definition, StringToWString(fileName));
    if (parser.IsSingleValue())
        return;

    AnimFrame frame;
    frame.image = texture.image;
    for (const aDefinitionParser::Item& item : parser.GetItems())
    {
        if (item.plain)
            continue;
        const std::string key = parser.GetKeyOf(item.text);
        const std::string value = parser.GetValueOf(item.text);
        if (key == "Rect")
        {
            std::vector<std::string> numbers;
            // Rect holds x y w h apart by spaces. Missing numbers stay 0 and any past four are
            // dropped, so "4 8 16" gives a rectangle at (4, 8), 16 wide and 0 high.
            SplitString(value, numbers, " ");
            int32_t parts[4] = {0, 0, 0, 0};
            for (size_t i = 0; i < numbers.size() && i < 4; ++i)
                parts[i] = StrToInt(numbers[i]);
            frame.src = Rect(static_cast<int16_t>(parts[0]), static_cast<int16_t>(parts[1]),
                             static_cast<uint16_t>(parts[2]), static_cast<uint16_t>(parts[3]));
        }
        else if (key == "Disp")
        {
            Point disp;
            disp.FromString(value);
            frame.dispX = disp.x;
            frame.dispY = disp.y;
        }
    }
    m_frames.push_back(frame);
}

void aAdvAnimBlock::PApplySequence(const std::string& list)
{
    std::vector<std::string> numbers;
    SplitString(list, numbers, ", ");
    // A new list, so each index names a frame as it was before the sequence: "0, 2, 2, 9" over
    // three frames gives frames 0, 2, 2 and drops 9.
    std::vector<AnimFrame> frames;
    frames.reserve(numbers.size());
    for (const std::string& number : numbers)
    {
        const int32_t index = StrToInt(number);
        if (index >= 0 && static_cast<size_t>(index) < m_frames.size())
            frames.push_back(m_frames[static_cast<size_t>(index)]);
    }
    m_frames = std::move(frames);
}

bool aAdvAnimBlock::PDirection(const uint32_t loopIndex) const
{
    // True when the entry runs backwards in that loop: its reverse flag, flipped on odd loops
    // under ping-pong. Example: not reversed with ping-pong, loop 0 runs forwards and loop 1
    // backwards.
    return m_entryReverse != (m_entryPingPong && (loopIndex & 1u) != 0);
}

void aAdvAnimBlock::PRestart()
{
    // Backwards, the time counts down from a full frame to 0, so the last frame shows as long as
    // any other.
    if (m_stepBack)
    {
        m_frameIndex = static_cast<uint32_t>(m_frames.size() - 1);
        m_time = m_frameTime;
    }
    else
    {
        m_frameIndex = 0;
        m_time = 0.0f;
    }
}

void aAdvAnimBlock::Start(const PlayEntry& entry, const float speed, const bool reverse)
{
    m_fps = entry.fps;
    m_loops = entry.loops;
    m_entryReverse = entry.reverse;
    m_entryPingPong = entry.pingPong;
    m_speed = speed;
    m_reverse = reverse;
    // Example: 25 fps gives 0.04 s a frame, which Update stretches or shrinks by the speed.
    m_frameTime = 1.0f / static_cast<float>(m_fps);
    if (m_frames.empty())
    {
        m_playing = false;
        return;
    }
    m_playing = true;
    // A reversed animation runs the loops from last to first and in each steps against the entry's
    // own direction, so a reversed entry in a reversed animation steps forwards.
    m_loopIndex = reverse ? m_loops - 1 : 0;
    m_stepBack = reverse != PDirection(m_loopIndex);
    PRestart();
}

float aAdvAnimBlock::Update(const float dt)
{
    if (!m_playing)
        return dt;

    float left = 0.0f;
    if (!m_stepBack)
    {
        // Time runs scaled by speed, but the seconds handed back are unscaled. Example: frame time
        // 0.1, speed 2, m_time 0.05 and dt 0.05 give m_time 0.15 and 0.025 s left.
        m_time += dt * m_speed;
        if (m_time < m_frameTime)
            return 0.0f;
        left = (m_time - m_frameTime) / m_speed;
        if (m_frameIndex + 1 < m_frames.size())
        {
            ++m_frameIndex;
            m_time = 0.0f;
            return left;
        }
    }
    else
    {
        m_time -= dt * m_speed;
        if (m_time > 0.0f)
            return 0.0f;
        left = -m_time / m_speed;
        if (m_frameIndex > 0)
        {
            --m_frameIndex;
            m_time = m_frameTime;
            return left;
        }
    }

    // The loop is complete.
    if (m_loops != 0)
    {
        // The last loop is index 0 when reversed and loops - 1 otherwise. The block then stops on
        // its final frame.
        if (m_reverse ? m_loopIndex == 0 : m_loopIndex + 1 >= m_loops)
        {
            m_playing = false;
            return left;
        }
        if (m_reverse)
            --m_loopIndex;
        else
            ++m_loopIndex;
    }
    // With ping-pong the stepping turns, and PRestart begins at the frame that just ended, so that
    // frame shows for two frame times at each turn.
    if (m_entryPingPong)
        m_stepBack = !m_stepBack;
    PRestart();
    return left;
}

bool aAdvAnimBlock::SetFrame(const uint32_t m)
{
    const uint64_t count = m_frames.size();
    // m counts frames over all loops in play order. An endless entry has no such count.
    if (!m_playing || m_loops == 0 || m >= static_cast<uint64_t>(m_loops) * count)
        return false;
    // Example: 4 frames, 2 loops, no reverse: m 5 lands in loop 1 at frame 1. With ping-pong, loop
    // 1 runs backwards, so the same m lands at frame 2 and steps back from there.
    uint32_t loopIndex = static_cast<uint32_t>(m / count);
    if (m_reverse)
        loopIndex = m_loops - 1 - loopIndex;
    m_loopIndex = loopIndex;
    const bool direction = PDirection(loopIndex);
    m_stepBack = m_reverse != direction;
    uint32_t index = static_cast<uint32_t>(m % count);
    if (direction)
        index = static_cast<uint32_t>(count - 1 - index);
    m_frameIndex = index;
    m_time = m_stepBack ? m_frameTime : 0.0f;
    return true;
}

void aAdvAnimBlock::SetReverse(const bool reverse)
{
    if (m_playing && reverse != m_reverse)
        m_stepBack = !m_stepBack;
    m_reverse = reverse;
}

uint32_t aAdvAnimBlock::GetFrameNumber() const
{
    const auto count = static_cast<uint32_t>(m_frames.size());
    // Example: 4 frames, loop 1, stepping back at frame index 3 gives 4 + (4 - 1 - 3) = 4.
    return count * m_loopIndex + (m_stepBack ? count - 1 - m_frameIndex : m_frameIndex);
}

uint32_t aAdvAnimBlock::GetEntryFrames(const PlayEntry& entry) const
{
    if (entry.loops == 0)
        return UINT32_MAX;
    return entry.loops * static_cast<uint32_t>(m_frames.size());
}

bool aAdvAnimBlock::GetFrameRect(Rect& out, const uint8_t flip) const
{
    if (m_frameIndex >= m_frames.size())
        return false;
    const AnimFrame& frame = m_frames[m_frameIndex];
    // The box is placed in 16 bits; offsets from the file may be any 32-bit
    // number, so the placement is worked out wide and held to 16 bits.
    const int64_t boxWidth = m_owner != nullptr ? static_cast<uint16_t>(m_owner->GetWidth()) : 0;
    const int64_t boxHeight = m_owner != nullptr ? static_cast<uint16_t>(m_owner->GetHeight()) : 0;
    out.w = frame.src.w;
    out.h = frame.src.h;
    // A horizontal flip mirrors the frame inside the box: box 64 wide, offset 10 and frame 20 wide
    // give x 34.
    out.x = ClampTo<int16_t>((flip & FLIP_HORZ) != 0 ? boxWidth - frame.dispX - frame.src.w : frame.dispX);
    out.y = ClampTo<int16_t>((flip & FLIP_VERT) != 0 ? boxHeight - frame.dispY - frame.src.h : frame.dispY);
    return true;
}

void aAdvAnimBlock::Draw(const float x, const float y, const uint32_t colour, const aVector2* const scale,
                         const float angle, const aVector2* const centre, const uint8_t flip) const
{
    Rect place;
    if (!GetFrameRect(place, flip))
        return;
    const AnimFrame& frame = m_frames[m_frameIndex];
    if (frame.image == nullptr)
        return;

    float offsetX = place.x;
    float offsetY = place.y;
    if (scale != nullptr)
    {
        offsetX *= scale->x;
        offsetY *= scale->y;
    }
    if (angle == 0.0f)
    {
        frame.image->Draw(x + offsetX, y + offsetY, &frame.src, colour, scale, angle, centre, flip);
        return;
    }
    // The whole box turns about the centre, not each frame about its own.
    aVector2 pivot;
    // The pivot is the given centre or the box middle in whole pixels, then moved into the frame's
    // own coordinates: box 64 x 48 with the frame at (10, 4) gives (22, 20).
    if (centre != nullptr)
        pivot = *centre;
    else if (m_owner != nullptr)
        pivot = aVector2(static_cast<float>(static_cast<uint16_t>(m_owner->GetWidth()) / 2),
                         static_cast<float>(static_cast<uint16_t>(m_owner->GetHeight()) / 2));
    pivot.x -= place.x;
    pivot.y -= place.y;
    frame.image->Draw(x + offsetX, y + offsetY, &frame.src, colour, scale, angle, &pivot, flip);
}

uint32_t aAdvAnimBlock::HitTest(const int32_t x, const int32_t y, const uint8_t flip) const
{
    Rect place;
    if (!GetFrameRect(place, flip))
        return 0;
    if (x < place.x || x >= place.x + place.w || y < place.y || y >= place.y + place.h)
        return 0;
    const AnimFrame& frame = m_frames[m_frameIndex];
    if (frame.image == nullptr)
        return 0;
    int32_t localX = x - place.x;
    int32_t localY = y - place.y;
    // The flip is undone here, so the pixel is read from the unflipped source: a frame 20 wide
    // flipped at local x 3 reads column 16.
    if ((flip & FLIP_HORZ) != 0)
        localX = place.w - 1 - localX;
    if ((flip & FLIP_VERT) != 0)
        localY = place.h - 1 - localY;
    return frame.image->GetPixel(frame.src.x + localX, frame.src.y + localY, FLIP_NONE);
}

} // namespace vorn::advAnim
