// The pictures of the game in README.md are taken by the OpenGL playthrough,
// which compares what it shows with the committed pictures;
// VORN_WRITE_README_PICTURES=1 writes them anew into docs/pictures instead.
#include "tests/game/app/ReadmePictures.h"

#include "engine/graphics/pictures/ImageDecode.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::test
{
namespace
{

// The game's own size: the pictures are taken whole.
constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;
// The mean difference per channel a renewed picture may show (drivers round differently).
constexpr double kMeanTolerance = 6.0;
// A small part that changed (a puzzle piece, a caption) hardly moves the mean:
// at most this share of the pixels may differ by more than kPixelTolerance.
constexpr int kPixelTolerance = 40;
constexpr double kChangedShare = 0.002;

// Folder of the committed pictures, ending in a slash so that Compare and CheckReadmePictures can
// append "name.png"; VORN_SOURCE_DIR is a compile-time definition.
std::string PicturesFolder() { return std::string(VORN_SOURCE_DIR) + "/docs/pictures/"; }

// Appends one PNG chunk: the data's length as four big-endian bytes, then the type and the data,
// then a CRC-32 over the type and data but not the length. Only the first four characters of type
// are read.
void PutChunk(std::string& png, const char* type, const std::string& data)
{
    const auto put32 = [&png](uint32_t v)
    {
        // Most significant byte first, so a length of 13 is pushed as 00 00 00 0D.
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(char((v >> shift) & 0xFF));
    };
    put32(uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    put32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// Picks whichever of left a, above b and upper-left c lies nearest p = a + b - c, with ties going
// to a, then b. For a=10, b=20, c=15: p=15, pa=5, pb=5, pc=0, so c wins.
uint8_t Paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// An 8-bit RGB PNG. Each row takes the filter whose bytes sum smallest as
// signed values, which keeps a whole frame's file small.
std::string EncodePng(const DecodedPicture& picture)
{
    // Three bytes per pixel, because the alpha byte of each ARGB value is dropped. At 1024 wide a
    // row is 3072 bytes, and raw holds 3073 per row with the filter byte.
    const size_t stride = size_t(picture.width) * 3;
    std::string raw;
    raw.reserve((stride + 1) * picture.height);
    // above starts as zeros, which is what PNG assumes before the first row. best and trial swap
    // buffers, so the winning filter's bytes are kept without a copy.
    std::vector<uint8_t> row(stride), above(stride, 0), best(stride), trial(stride);
    for (uint32_t y = 0; y < picture.height; ++y)
    {
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            const uint32_t p = picture.argb[size_t(y) * picture.width + x];
            row[size_t(x) * 3] = uint8_t((p >> 16) & 0xFF);
            row[size_t(x) * 3 + 1] = uint8_t((p >> 8) & 0xFF);
            row[size_t(x) * 3 + 2] = uint8_t(p & 0xFF);
        }
        uint64_t bestSum = UINT64_MAX;
        uint8_t bestFilter = 0;
        // Filters 0 to 4 are none, left, above, average and Paeth. The strict < below keeps the
        // lowest-numbered filter on a tie.
        for (uint8_t filter = 0; filter < 5; ++filter)
        {
            uint64_t sum = 0;
            for (size_t i = 0; i < stride; ++i)
            {
                // Bytes left of the first pixel, and above the first row, count as zero.
                const int a = i >= 3 ? row[i - 3] : 0, b = above[i], c = i >= 3 ? above[i - 3] : 0;
                const int predicted = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2
                                                  : filter == 4 ? Paeth(a, b, c) : 0;
                trial[i] = uint8_t(row[i] - predicted);
                // The residue is read as signed, so 0xFF scores 1 rather than 255 and small
                // differences in either direction score low.
                sum += uint64_t(std::abs(int(int8_t(trial[i]))));
            }
            if (sum < bestSum)
            {
                bestSum = sum;
                bestFilter = filter;
                // After the swap, trial holds the previous best, which the next filter overwrites.
                best.swap(trial);
            }
        }
        raw.push_back(char(bestFilter));
        raw.append(reinterpret_cast<const char*>(best.data()), best.size());
        // The unfiltered row becomes the next row's above; row's old contents are overwritten on
        // the next pass.
        above.swap(row);
    }
    // compressBound gives the largest possible output. compress2 puts the bytes actually written
    // into size, and packed is cut to that; level 9 is zlib's strongest.
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
              uLong(raw.size()), 9);
    packed.resize(size);
    std::string header;
    // Width, then height, each as four big-endian bytes, followed by the remaining header bytes.
    for (const uint32_t v : {picture.width, picture.height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(char((v >> shift) & 0xFF));
    header += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", "");
    return png;
}

// Empty when the committed picture is near enough to the one taken, else why not.
std::string Compare(const std::string& name, const DecodedPicture& taken)
{
    // A missing file reads as no bytes and fails like an undecodable one, in which case reason may
    // be empty.
    std::ifstream file(PicturesFolder() + name + ".png", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    DecodedPicture committed;
    std::string reason;
    if (bytes.empty() ||
        !DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), committed, reason))
        return name + ".png is missing or unreadable " + reason;
    // The sizes must match before the loop, because it indexes committed at taken's positions.
    if (committed.width != taken.width || committed.height != taken.height)
        return name + ".png has another size";
    double difference = 0.0;
    size_t changed = 0;
    for (size_t i = 0; i < taken.argb.size(); ++i)
    {
        int largest = 0;
        // Shifts 0, 8 and 16 cover blue, green and red; alpha is not compared.
        for (int c = 0; c < 3; ++c)
        {
            const int d = std::abs(int((taken.argb[i] >> (c * 8)) & 0xFF) - int((committed.argb[i] >> (c * 8)) & 0xFF));
            difference += d;
            largest = std::max(largest, d);
        }
        changed += largest > kPixelTolerance ? 1 : 0;
    }
    // The mean per channel over all pixels, compared with kMeanTolerance.
    difference /= double(taken.argb.size() * 3);
    if (difference > kMeanTolerance)
        return name + ".png differs by " + std::to_string(difference) + " on average";
    // At 1024 x 768 this allows 1572 changed pixels (0.002 × 786432 = 1572.9); 1573 or more fail.
    if (double(changed) > kChangedShare * double(taken.argb.size()))
        return name + ".png differs in " + std::to_string(changed) + " pixels";
    return "";
}

} // namespace

std::vector<PlayStep> WithReadmePictures(std::vector<PlayStep> steps, ReadmePictures& taken)
{
    // Takes at most one picture per name. A later step for a name already in taken returns success
    // without a screenshot, so the first moment wins.
    const auto take = [&taken](Playthrough& played, const std::string& name)
    {
        DecodedPicture frame;
        std::string reason;
        if (taken.count(name) != 0)
            return std::string();
        if (!played.Shot(frame, reason))
            return "no screenshot: " + reason;
        taken[name] = frame;
        return std::string();
    };
    // The title without a dialog over it, the courtyard as the player left it
    // half way, and the cabinet's puzzle as it opens.
    for (PlayStep& step : steps)
    {
        // The new action holds copies of the inner action and the name. take holds taken by
        // reference, so taken must outlive the returned steps.
        const PlayAction inner = step.action;
        const std::string stepName = step.name;
        step.action = [inner, stepName, take](Playthrough& played)
        {
            // A step without an action counts as passed.
            std::string result = inner ? inner(played) : std::string();
            // A picture is taken only once its step has passed, so it shows the state the step
            // checked.
            if (result.empty() && stepName == "the second start's title is Anna's")
                result = take(played, "title");
            if (result.empty() && stepName == "the same game in the courtyard")
                result = take(played, "room");
            // This is checked after every step, not matched by name: the first passing step in
            // HutCabinet takes the puzzle picture, and take skips later ones.
            if (result.empty() && play::InRoom("HutCabinet")(played))
                result = take(played, "puzzle");
            return result;
        };
    }
    return steps;
}

std::string CheckReadmePictures(const ReadmePictures& taken)
{
    // Any value, even 0 or empty, selects writing; only an unset variable leads to comparing.
    const bool write = std::getenv("VORN_WRITE_README_PICTURES") != nullptr;
    std::ostringstream failures;
    for (const char* name : {"title", "room", "puzzle"})
    {
        const auto found = taken.find(name);
        if (found == taken.end())
        {
            failures << "no " << name << " picture taken; ";
            continue;
        }
        // The size is checked before writing as well, so a picture of another size is neither
        // written nor compared.
        if (found->second.width != kWidth || found->second.height != kHeight)
        {
            failures << name << " is taken at " << found->second.width << "x" << found->second.height
                     << ", not the game's " << kWidth << "x" << kHeight << "; ";
            continue;
        }
        if (write)
        {
            // Writing replaces the committed file and skips the comparison, so such a run reports
            // only missing or wrongly sized pictures.
            std::ofstream(PicturesFolder() + name + ".png", std::ios::binary) << EncodePng(found->second);
            continue;
        }
        const std::string differs = Compare(name, found->second);
        if (!differs.empty())
            failures << differs << " (VORN_WRITE_README_PICTURES=1 renews it); ";
    }
    // Each failure ends in "; ", and an empty result means all three pictures passed.
    return failures.str();
}

} // namespace vorn::test
