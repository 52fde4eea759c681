/*
 * Decodes icon and cursor directories and RIFF animated cursors into RGBA frames with hot spots,
 * plus timed steps that name a frame each. DecodeCur picks the directory entries closest to 32 by
 * 32, and PDecodeImage decodes each one as PNG or as an icon-style bitmap until one succeeds.
 * DecodeAni walks the RIFF chunks, builds the steps from the header, the rate and the sequence
 * chunks, and decodes each frame chunk with DecodeCur. Decode chooses between the two by the RIFF
 * id. StatedBytes gives an upper bound on the decoded size from the headers alone, so memory can
 * be charged before decoding.
 */
#include "engine/graphics/resources/aCursorDecoder.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/pictures/PngDecode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vorn
{

namespace
{

constexpr uint16_t DIR_TYPE_ICON = 1;
constexpr uint16_t DIR_TYPE_CURSOR = 2;
// The directory header is reserved, type and count (16 bits each), followed by one 16-byte record
// per image.
constexpr size_t DIR_HEADER_SIZE = 6;
constexpr size_t DIR_ENTRY_SIZE = 16;
constexpr size_t BITMAP_HEADER_MIN = 40;
// The anih header must reach at least the flags field read at offset 32.
constexpr size_t ANI_HEADER_SIZE = 36;
// The frames of an animated cursor hold icon or cursor files (not raw bitmaps).
constexpr uint32_t ANI_FLAG_ICON = 1;
// Windows draws cursors 32 pixels wide at the usual resolution.
constexpr int32_t STANDARD_SIDE = 32;
const uint8_t kCursorPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Compares exactly four bytes, so the caller must make sure four bytes remain at p.
bool PIsId(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

// Takes the picture only when a cursor may be that large.
class PCursorPicture : public IPictureTarget
{
public:
    uint32_t* Reserve(uint32_t width, uint32_t height, uint32_t& pitch) override
    {
        // A null return refuses the picture, so PNG frames can never exceed MAX_SIDE on either
        // side.
        if (width > uint32_t(aCursorDecoder::MAX_SIDE) || height > uint32_t(aCursorDecoder::MAX_SIDE))
            return nullptr;
        argb.assign(size_t(width) * height, 0);
        this->width = width;
        this->height = height;
        // The pitch is counted in pixels, since rows are packed without padding.
        pitch = width;
        return argb.data();
    }

    std::vector<uint32_t> argb;
    uint32_t width = 0;
    uint32_t height = 0;
};

bool PDecodePng(const uint8_t* data, size_t size, aCursorDecoder::Frame& out)
{
    PCursorPicture picture;
    std::string reason;
    if (!DecodePng(data, size, picture, reason))
        return false;
    // The hot spot is not set here; DecodeCur sets it from the directory entry.
    out.width = static_cast<int32_t>(picture.width);
    out.height = static_cast<int32_t>(picture.height);
    out.rgba.resize(picture.argb.size() * 4);
    for (size_t i = 0; i < picture.argb.size(); ++i)
    {
        const uint32_t pixel = picture.argb[i];
        // Each ARGB word becomes R, G, B, A bytes. Example: 0x80FF0000 gives FF, 00, 00, 80.
        out.rgba[i * 4] = static_cast<uint8_t>(pixel >> 16);
        out.rgba[i * 4 + 1] = static_cast<uint8_t>(pixel >> 8);
        out.rgba[i * 4 + 2] = static_cast<uint8_t>(pixel);
        out.rgba[i * 4 + 3] = static_cast<uint8_t>(pixel >> 24);
    }
    return true;
}

// A device-independent bitmap as icon files store it: the header, the palette
// (up to 8 bits per pixel), the colour rows and the 1-bit mask rows, both
// bottom-up, the header's height counting both.
bool PDecodeBitmap(const uint8_t* data, size_t size, aCursorDecoder::Frame& out)
{
    if (size < BITMAP_HEADER_MIN)
        return false;
    // The fields are header size at 0, width at 4, doubled height at 8, bits per pixel at 14,
    // compression at 16 and palette count at 32, all little-endian.
    const uint32_t headerSize = ReadLE32(data);
    const auto width = static_cast<int32_t>(ReadLE32(data + 4));
    const auto doubleHeight = static_cast<int32_t>(ReadLE32(data + 8));
    const uint16_t bitCount = ReadLE16(data + 14);
    const uint32_t compression = ReadLE32(data + 16);
    const uint32_t coloursUsed = ReadLE32(data + 32);
    // Only uncompressed bitmaps are read, and the header must fit in the data.
    if (headerSize < BITMAP_HEADER_MIN || headerSize > size || compression != 0)
        return false;
    // The stored height covers both the colour rows and the mask rows, so it must be even. Half of
    // it is the image height.
    if (width < 1 || width > aCursorDecoder::MAX_SIDE || doubleHeight < 2 ||
        doubleHeight > 2 * aCursorDecoder::MAX_SIDE || doubleHeight % 2 != 0)
        return false;
    const int32_t height = doubleHeight / 2;

    size_t colours = 0;
    switch (bitCount)
    {
    case 1:
    case 4:
    case 8:
        // A palette count of 0 means a full palette; a larger count than the bit depth allows is
        // refused. Example: 4 bits with a count of 0 gives 16 entries, which is 64 bytes.
        colours = coloursUsed == 0 ? (size_t{1} << bitCount) : coloursUsed;
        if (colours > (size_t{1} << bitCount))
            return false;
        break;
    case 24:
    case 32:
        break;
    default:
        return false;
    }

    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    // Rows are padded to 4-byte multiples. Example: width 32 at 24 bits gives (768 + 31) / 32 * 4
    // = 96 bytes, and its mask row gives 4 bytes. Width 5 at 1 bit still takes 4 bytes.
    const size_t colourStride = (w * bitCount + 31) / 32 * 4;
    const size_t maskStride = (w + 31) / 32 * 4;
    const size_t paletteOffset = headerSize;
    const size_t colourOffset = paletteOffset + colours * 4;
    const size_t maskOffset = colourOffset + colourStride * h;
    // A single bound covers the palette, the colour rows and the mask, so every read below stays
    // inside size.
    if (maskOffset + maskStride * h > size)
        return false;
    const uint8_t* const palette = data + paletteOffset;

    // A 32-bit image whose alpha bytes are all zero is an old-style one that
    // leaves transparency to the mask.
    bool ownAlpha = false;
    if (bitCount == 32)
    {
        for (size_t y = 0; y < h && !ownAlpha; ++y)
        {
            const uint8_t* const row = data + colourOffset + y * colourStride;
            for (size_t x = 0; x < w; ++x)
            {
                if (row[x * 4 + 3] != 0)
                {
                    ownAlpha = true;
                    break;
                }
            }
        }
    }

    out.width = width;
    out.height = height;
    out.rgba.assign(w * h * 4, 0);
    for (size_t y = 0; y < h; ++y)
    {
        // Rows are stored bottom-up, so output row y comes from source row h - 1 - y.
        const size_t sourceRow = h - 1 - y;
        const uint8_t* const colourRow = data + colourOffset + sourceRow * colourStride;
        const uint8_t* const maskRow = data + maskOffset + sourceRow * maskStride;
        uint8_t* target = out.rgba.data() + y * w * 4;
        for (size_t x = 0; x < w; ++x, target += 4)
        {
            uint8_t b = 0, g = 0, r = 0, a = 255;
            if (bitCount <= 8)
            {
                size_t index = 0;
                if (bitCount == 1)
                    index = (colourRow[x >> 3] >> (7 - (x & 7))) & 1;
                else if (bitCount == 4)
                    index = (colourRow[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 0x0F;
                else
                    index = colourRow[x];
                // An index past the palette leaves the pixel opaque black.
                if (index < colours)
                {
                    b = palette[index * 4];
                    g = palette[index * 4 + 1];
                    r = palette[index * 4 + 2];
                }
            }
            else
            {
                // Colours are stored as B, G, R, and 32-bit pixels take their fourth byte as alpha
                // only when the image has its own alpha.
                const size_t step = bitCount / 8;
                b = colourRow[x * step];
                g = colourRow[x * step + 1];
                r = colourRow[x * step + 2];
                if (ownAlpha)
                    a = colourRow[x * step + 3];
            }
            // The mask is used only when the image carries no alpha of its own.
            if (!ownAlpha && ((maskRow[x >> 3] >> (7 - (x & 7))) & 1) != 0)
            {
                // Masked: transparent over black; over another colour the screen
                // would be inverted, which a colour cursor cannot do, so such a
                // pixel is drawn black to stay visible.
                const bool inverts = (r | g | b) != 0;
                r = g = b = 0;
                a = inverts ? 255 : 0;
            }
            target[0] = r;
            target[1] = g;
            target[2] = b;
            target[3] = a;
        }
    }
    return true;
}

bool PDecodeImage(const uint8_t* data, size_t size, aCursorDecoder::Frame& out)
{
    // Data that begins with the eight-byte signature goes to the PNG decoder, and anything else is
    // treated as a bitmap.
    if (size >= sizeof(kCursorPngSignature) && std::memcmp(data, kCursorPngSignature, sizeof(kCursorPngSignature)) == 0)
        return PDecodePng(data, size, out);
    return PDecodeBitmap(data, size, out);
}

struct PDirEntry
{
    int32_t width = 0;
    int32_t height = 0;
    uint16_t hotX = 0;
    uint16_t hotY = 0;
    size_t offset = 0;
    size_t size = 0;
};

int32_t PClamp(int32_t value, int32_t high)
{
    // Brings value into the range 0 to high. With high below 0 the result is high.
    return std::min(std::max(value, 0), high);
}

} // namespace

bool aCursorDecoder::DecodeCur(const uint8_t* data, size_t size, Frame& out, std::string* reason)
{
    // Reset first, so a failure leaves an empty frame.
    out = Frame();
    if (data == nullptr || size < DIR_HEADER_SIZE)
        return false;
    const uint16_t reserved = ReadLE16(data);
    const uint16_t type = ReadLE16(data + 2);
    const size_t count = ReadLE16(data + 4);
    if (reserved != 0 || (type != DIR_TYPE_ICON && type != DIR_TYPE_CURSOR) || count == 0)
        return false;
    // Limits count to the records that fit after the header. Example: 38 bytes allow (38 - 6) / 16
    // = 2 records.
    if (count > (size - DIR_HEADER_SIZE) / DIR_ENTRY_SIZE)
        return false;

    std::vector<PDirEntry> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* const p = data + DIR_HEADER_SIZE + i * DIR_ENTRY_SIZE;
        PDirEntry entry;
        // A zero width or height byte stands for MAX_SIDE. These sizes only rank the entries; the
        // decoded image gives the real size.
        entry.width = p[0] == 0 ? MAX_SIDE : p[0];
        entry.height = p[1] == 0 ? MAX_SIDE : p[1];
        entry.hotX = ReadLE16(p + 4);
        entry.hotY = ReadLE16(p + 6);
        entry.size = ReadLE32(p + 8);
        entry.offset = ReadLE32(p + 12);
        // Records pointing outside the data are dropped. The check is written against size -
        // offset so the sum cannot overflow.
        if (entry.offset <= size && entry.size <= size - entry.offset)
            entries.push_back(entry);
    }
    // Entries are ranked by their distance from 32 by 32, and stable_sort keeps file order on
    // ties. Example: 24 by 24 (distance 16) comes before 48 by 48 and 16 by 16 (both 32), and
    // those two stay in file order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PDirEntry& a, const PDirEntry& b)
                     {
                         return std::abs(a.width - STANDARD_SIDE) + std::abs(a.height - STANDARD_SIDE) <
                                std::abs(b.width - STANDARD_SIDE) + std::abs(b.height - STANDARD_SIDE);
                     });

    // Many entries may point at one broken image: only the nearest few are tried.
    const size_t listed = entries.size();
    if (entries.size() > MAX_TRIED_IMAGES)
        entries.resize(MAX_TRIED_IMAGES);
    for (const PDirEntry& entry : entries)
    {
        Frame frame;
        if (!PDecodeImage(data + entry.offset, entry.size, frame))
            continue;
        // An icon's hot spot is its centre. One outside the image is moved to
        // its edge: the platform refuses such a cursor altogether.
        const bool icon = type == DIR_TYPE_ICON;
        // Example: a cursor entry with hotX 40 on a 32-wide image gets 31; an icon of 32 by 32
        // gets 16, 16.
        frame.hotX = PClamp(icon ? frame.width / 2 : entry.hotX, frame.width - 1);
        frame.hotY = PClamp(icon ? frame.height / 2 : entry.hotY, frame.height - 1);
        out = std::move(frame);
        return true;
    }
    // A reason is given only when entries were cut by the limit, since only then might an untried
    // entry have decoded.
    if (listed > MAX_TRIED_IMAGES && reason != nullptr)
        *reason = "none of the " + std::to_string(MAX_TRIED_IMAGES) + " nearest of " + std::to_string(listed) +
                  " images decodes, over the limit of " + std::to_string(MAX_TRIED_IMAGES) + " images tried";
    return false;
}

bool aCursorDecoder::DecodeAni(const uint8_t* data, size_t size, Cursor& out, std::string* reason)
{
    out = Cursor();
    // The file must start with RIFF, and the form type at 8 must be ACON.
    if (data == nullptr || size < 12 || !PIsId(data, "RIFF") || !PIsId(data + 8, "ACON"))
        return false;
    const size_t riffSize = ReadLE32(data + 4);
    // Bounds the RIFF size so that end never passes the data.
    if (riffSize < 4 || riffSize > size - 8)
        return false;
    const size_t end = 8 + riffSize;

    const uint8_t* header = nullptr;
    const uint8_t* rates = nullptr;
    size_t ratesSize = 0;
    const uint8_t* sequence = nullptr;
    size_t sequenceSize = 0;
    struct PChunk
    {
        const uint8_t* data;
        size_t size;
    };
    std::vector<PChunk> icons;

    size_t pos = 12;
    // Each chunk is an id and a 32-bit size (8 bytes) followed by a body that must fit before end.
    // Unknown chunks are skipped.
    while (end - pos >= 8)
    {
        const uint8_t* const id = data + pos;
        const size_t chunkSize = ReadLE32(data + pos + 4);
        pos += 8;
        if (chunkSize > end - pos)
            return false;
        const uint8_t* const body = data + pos;
        if (PIsId(id, "anih"))
        {
            if (chunkSize < ANI_HEADER_SIZE)
                return false;
            // A later anih chunk replaces an earlier one.
            header = body;
        }
        else if (PIsId(id, "rate"))
        {
            rates = body;
            ratesSize = chunkSize;
        }
        else if (PIsId(id, "seq "))
        {
            sequence = body;
            sequenceSize = chunkSize;
        }
        else if (PIsId(id, "LIST") && chunkSize >= 4 && PIsId(body, "fram"))
        {
            // Inside a fram list only icon chunks are collected, in file order; other chunks are
            // stepped over, with padding.
            size_t inner = 4;
            while (chunkSize - inner >= 8)
            {
                const size_t innerSize = ReadLE32(body + inner + 4);
                const bool isIcon = PIsId(body + inner, "icon");
                inner += 8;
                if (innerSize > chunkSize - inner)
                    return false;
                if (isIcon)
                    icons.push_back(PChunk{body + inner, innerSize});
                inner += innerSize;
                if ((innerSize & 1) != 0 && inner < chunkSize)
                    ++inner;
            }
        }
        pos += chunkSize;
        // Chunks are padded to even sizes; a file may end without the pad.
        if ((chunkSize & 1) != 0 && pos < end)
            ++pos;
    }

    if (header == nullptr)
        return false;
    // The header gives the frame count at 4, the step count at 8, the default rate at 28 and the
    // flags at 32.
    const size_t frameCount = ReadLE32(header + 4);
    const size_t stepCount = ReadLE32(header + 8);
    const uint32_t displayRate = ReadLE32(header + 28);
    const uint32_t flags = ReadLE32(header + 32);
    // Frames must be icon or cursor files, and there must be at least as many icon chunks as
    // frames; extra chunks are ignored.
    if ((flags & ANI_FLAG_ICON) == 0 || frameCount == 0 || frameCount > icons.size() || stepCount == 0)
        return false;
    // Without a sequence, step i shows frame i, so steps may not outnumber frames. A sequence or
    // rate chunk needs four bytes per step.
    if (sequence != nullptr ? stepCount > sequenceSize / 4 : stepCount > frameCount)
        return false;
    if (rates != nullptr && stepCount > ratesSize / 4)
        return false;
    if (frameCount > MAX_FRAMES)
    {
        if (reason != nullptr)
            *reason = std::to_string(frameCount) + " frames, over the limit of " + std::to_string(MAX_FRAMES);
        return false;
    }

    Cursor cursor;
    cursor.steps.resize(stepCount);
    for (size_t i = 0; i < stepCount; ++i)
    {
        Step& step = cursor.steps[i];
        // A sequence entry naming a frame beyond the count fails the whole file.
        step.frame = sequence != nullptr ? ReadLE32(sequence + i * 4) : static_cast<uint32_t>(i);
        if (step.frame >= frameCount)
            return false;
        // A step of no time would never let the animation move on.
        step.jiffies = std::max<uint32_t>(rates != nullptr ? ReadLE32(rates + i * 4) : displayRate, 1);
    }
    cursor.frames.resize(frameCount);
    uint64_t pixels = 0;
    for (size_t i = 0; i < frameCount; ++i)
    {
        // Any frame that fails to decode fails the whole file; no reason is passed down for it.
        if (!DecodeCur(icons[i].data, icons[i].size, cursor.frames[i]))
            return false;
        // The total area is summed in 64 bits and checked after each frame, so decoding stops at
        // the first frame over the limit.
        pixels += uint64_t(cursor.frames[i].width) * uint64_t(cursor.frames[i].height);
        if (pixels > MAX_TOTAL_PIXELS)
        {
            if (reason != nullptr)
                *reason = "frames over the limit of " + std::to_string(MAX_TOTAL_PIXELS) + " pixels in all";
            return false;
        }
    }
    out = std::move(cursor);
    return true;
}

// out is reset first. A RIFF file goes to the animated decoder; anything else becomes one frame
// with one default step.
bool aCursorDecoder::Decode(const uint8_t* data, size_t size, Cursor& out, std::string* reason)
{
    out = Cursor();
    if (data != nullptr && size >= 4 && PIsId(data, "RIFF"))
        return DecodeAni(data, size, out, reason);
    Frame frame;
    if (!DecodeCur(data, size, frame, reason))
        return false;
    out.frames.push_back(std::move(frame));
    out.steps.push_back(Step());
    return true;
}

// Gives an upper bound from headers alone, without decoding, and 0 when the header already shows
// the decode would fail.
uint64_t aCursorDecoder::StatedBytes(const uint8_t* data, size_t size)
{
    constexpr uint64_t kLargestFrame = uint64_t{MAX_SIDE} * MAX_SIDE * 4 + sizeof(Frame);
    if (data == nullptr || size < 4)
        return 0;
    if (!PIsId(data, "RIFF"))
        return size >= DIR_HEADER_SIZE && ReadLE16(data + 4) > 0 ? kLargestFrame + sizeof(Step) : 0;
    if (size < 12 || !PIsId(data + 8, "ACON"))
        return 0;
    const size_t end = 8 + std::min<size_t>(ReadLE32(data + 4), size - 8);
    // The top-level chunks only, as the decoder walks them: the last header counts.
    uint64_t frames = 0, steps = 0;
    // The end >= pos test stops the loop if padding carries pos past end.
    for (size_t pos = 12; end >= pos && end - pos >= 8;)
    {
        const size_t chunkSize = ReadLE32(data + pos + 4);
        // A chunk that overruns ends the walk, and the header seen so far is used.
        if (chunkSize > end - pos - 8)
            break;
        if (PIsId(data + pos, "anih") && chunkSize >= ANI_HEADER_SIZE)
        {
            frames = ReadLE32(data + pos + 12);
            steps = ReadLE32(data + pos + 16);
        }
        pos += 8 + chunkSize + (chunkSize & 1);
    }
    // Steps beyond size / 4 + frames would need more sequence or rate data than the file holds, or
    // more steps than frames, so the decode would fail.
    if (frames == 0 || frames > MAX_FRAMES || steps == 0 || steps > size / 4 + frames)
        return 0;
    // Example: with 2 frames the pixel part is the smaller of two largest frames and the total
    // pixel limit (4 bytes each) plus two frame records, and each step's record is added on top.
    return std::min(frames * kLargestFrame, MAX_TOTAL_PIXELS * 4 + frames * sizeof(Frame)) + steps * sizeof(Step);
}

} // namespace vorn
