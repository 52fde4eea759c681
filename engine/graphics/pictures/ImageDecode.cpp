/*
 * Routes picture bytes by their leading signature: PNG, JPEG and DDS go to their own decoders, and
 * anything else goes to stb_image, built here for BMP and TGA only. A JNG is first converted to
 * TGA bytes. Every decoder checks sides against PictureSizeRefusal, then asks an IPictureTarget
 * for row memory once the size is known and writes ARGB words into it. StatedImageSize reads only
 * the sides a header claims, so a load can be paid for before any decoding. DecodedBytesByHeader
 * applies a sizer to a file's first bytes and reads the whole file only when the header lies
 * further on.
 */
#include "engine/graphics/pictures/ImageDecode.h"

#include "engine/core/fs/WholeFileCap.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/pictures/DdsDecode.h"
#include "engine/graphics/pictures/JpegDecode.h"
#include "engine/graphics/pictures/PngDecode.h"
#include "engine/graphics/pictures/aJng2Tga.h"

#include <algorithm>
#include <cstring>
#include <new>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// This stays defined until the end of the file so the static_assert below can compare it with
// kMaxPictureSide.
#define STBI_MAX_DIMENSIONS 16384
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#pragma clang diagnostic ignored "-Wsign-compare"
#pragma clang diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb/stb_image.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
// Kept from the files compiled after this one in a unity batch.
#undef STB_IMAGE_STATIC
#undef STB_IMAGE_IMPLEMENTATION
#undef STBI_ONLY_BMP
#undef STBI_ONLY_TGA
#undef STBI_NO_STDIO
#undef STBI_NO_LINEAR
#undef STBI_NO_HDR

// The decoders store B, G, R, A bytes into uint32_t slots, which read as 0xAARRGGBB only on a
// little-endian machine.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the decoders write BGRA bytes as ARGB words");

namespace vorn
{

namespace
{

// stb's own cap and the engine's limit must agree, so both refuse the same sides.
static_assert(STBI_MAX_DIMENSIONS == kMaxPictureSide, "one size limit for every format");

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The densest encodings of their formats: a 1-bit BMP row and an 8-bit TGA run
// of 128 pixels in two bytes. A header that claims more pixels than that is
// refused before anything is allocated.
constexpr uint64_t kBmpPixelsPerByte = 8;
// Two bytes for 128 pixels is 64 a byte: a 100-byte TGA may claim at most 6400 pixels.
constexpr uint64_t kTgaPixelsPerByte = 64;

bool PStarts(const uint8_t* data, size_t size, const void* prefix, size_t length)
{
    // The length test comes first, so data shorter than the prefix is never read past its end.
    return size >= length && std::memcmp(data, prefix, length) == 0;
}

// stb gives RGBA bytes.
bool PDecodeBmpTga(const uint8_t* data, size_t size, IPictureTarget& target, std::string& reason)
{
    // stb takes the length as an int, so larger buffers cannot be passed to it.
    if (size > size_t(INT32_MAX))
    {
        reason = "file too large";
        return false;
    }
    // Any data that does not start with "BM" is held to the TGA density.
    const bool bmp = PStarts(data, size, "BM", 2);
    const int length = int(size);
    int width = 0, height = 0, channels = 0;
    if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0)
    {
        reason = "not a picture";
        return false;
    }
    if (width <= 0 || height <= 0)
    {
        reason = "size out of range";
        return false;
    }
    // On success this leaves reason empty.
    reason = PictureSizeRefusal(uint64_t(width), uint64_t(height));
    if (!reason.empty())
        return false;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    // For example, a 10-byte BMP claiming 100 x 100 pixels exceeds 10 * 8 = 80 and is refused
    // without decoding.
    if (pixels > uint64_t(size) * (bmp ? kBmpPixelsPerByte : kTgaPixelsPerByte))
    {
        reason = "size larger than the data can hold";
        return false;
    }
    // Asking for 4 channels gives RGBA for every pixel, whatever the file stores.
    stbi_uc* const rgba = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (rgba == nullptr)
    {
        reason = stbi_failure_reason() != nullptr ? stbi_failure_reason() : "not a picture";
        return false;
    }
    uint32_t pitch = 0;
    // Reserve comes after stb has decoded, so stb's buffer must be freed on both paths.
    uint32_t* const out = target.Reserve(uint32_t(width), uint32_t(height), pitch);
    if (out == nullptr)
    {
        stbi_image_free(rgba);
        reason = "out of memory";
        return false;
    }
    const stbi_uc* in = rgba;
    for (int y = 0; y < height; ++y)
    {
        // Rows are addressed by pitch, which may exceed width.
        uint32_t* row = out + size_t(y) * pitch;
        for (int x = 0; x < width; ++x, in += 4)
            row[x] = uint32_t(in[3]) << 24 | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | uint32_t(in[2]);
    }
    stbi_image_free(rgba);
    return true;
}


} // namespace

std::string PictureSizeRefusal(uint64_t width, uint64_t height)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Sides are checked first, so the product below stays small: at most 16384 * 16384 * 4. A 4096
    // x 4096 picture is exactly 64 MiB and passes; 4097 x 4096 is refused.
    if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide)
        return "picture size " + size + " out of range (sides 1 to " + std::to_string(kMaxPictureSide) + ")";
    if (width * height * 4 > kMaxPictureBytes)
        return "picture " + size + " over the limit of " + std::to_string(kMaxPictureBytes >> 20) +
               " MiB per picture";
    return std::string();
}

bool DecodePicture(const uint8_t* data, size_t size, IPictureTarget& target, std::string& reason)
{
    reason.clear();
    // Null or empty input fails here, before any signature is compared.
    if (data == nullptr || size == 0)
    {
        reason = "empty file";
        return false;
    }
    const uint8_t jpegStart[3] = {0xFF, 0xD8, 0xFF};
    if (PStarts(data, size, kPngSignature, sizeof(kPngSignature)))
        return DecodePng(data, size, target, reason);
    if (PStarts(data, size, jpegStart, sizeof(jpegStart)))
        return DecodeJpeg(data, size, target, reason);
    if (PStarts(data, size, "DDS ", 4))
        return DecodeDds(data, size, target, reason);
    // Bytes that are not BMP or TGA fail inside stbi_info_from_memory with "not a picture".
    return PDecodeBmpTga(data, size, target, reason);
}

bool DecodePicture(const uint8_t* data, size_t size, DecodedPicture& out, std::string& reason)
{
    // The picture is emptied again on failure, because Reserve may already have resized it before
    // a later step failed.
    out = DecodedPicture();
    DecodedPictureTarget target(out);
    if (DecodePicture(data, size, target, reason))
        return true;
    out = DecodedPicture();
    return false;
}

bool DecodeImageFile(const uint8_t* data, size_t size, IPictureTarget& target, std::string& reason)
{
    // Null data is passed on so that DecodePicture reports "empty file".
    if (data == nullptr || !aJng2Tga::IsJng(data, size))
        return DecodePicture(data, size, target, reason);
    reason.clear();
    // The JNG header's size is checked here, where the caller logs the reason
    // with the file's name, before the converter takes any memory.
    if (size >= 24)
    {
        // These are big-endian sides at offsets 16 and 20. Shorter input skips this check and goes
        // straight to the converter.
        const auto be32 = [data](size_t at)
        { return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3]; };
        reason = PictureSizeRefusal(be32(16), be32(20));
        if (!reason.empty())
        {
            reason = "JNG " + reason;
            return false;
        }
    }
    aJng2Tga converter;
    size_t tgaSize = 0;
    const uint8_t* const tga = converter.Processing(data, size, tgaSize);
    // A null from the converter returns false with the reason left empty.
    return tga != nullptr && DecodePicture(tga, tgaSize, target, reason);
}

bool DecodeImageFile(const uint8_t* data, size_t size, DecodedPicture& out, std::string& reason)
{
    out = DecodedPicture();
    DecodedPictureTarget target(out);
    if (DecodeImageFile(data, size, target, reason))
        return true;
    out = DecodedPicture();
    return false;
}

namespace
{

// Learns the sides and refuses the pixels: the decoder stops there.
class PSizeProbe : public IPictureTarget
{
public:
    // Returning null stops the decoder at its allocation, after the sides are recorded.
    uint32_t* Reserve(const uint32_t width, const uint32_t height, uint32_t&) override
    {
        m_width = width;
        m_height = height;
        return nullptr;
    }
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

} // namespace

bool StatedImageSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height, const uint64_t fileBytes)
{
    width = 0;
    height = 0;
    if (data == nullptr)
        return false;
    if (aJng2Tga::IsJng(data, size))
    {
        if (size < 24)
            return false;
        const auto be32 = [data](size_t at)
        { return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3]; };
        width = be32(16);
        height = be32(20);
    }
    else if (PStarts(data, size, "\xFF\xD8\xFF", 3))
    {
        // The decoder's own header reader: it stops before the first scan, where
        // a progressive picture's decoding would take in all its scans.
        if (!JpegStatedSize(data, size, width, height))
            return false;
    }
    else if (PStarts(data, size, kPngSignature, sizeof(kPngSignature)))
    {
        PngHeader header;
        if (!ReadPngHeader(data, size, header) ||
            !PngFitsItsBytes(header.width, header.height, std::max<uint64_t>(fileBytes, size)))
            return false;
        width = header.width;
        height = header.height;
    }
    else if (!PStarts(data, size, "DDS ", 4))
    {
        // Read whole before the pixels are asked for: the header alone here.
        int w = 0, h = 0, channels = 0;
        // This reads the header only; stb is not asked for pixels.
        if (size > size_t(INT32_MAX) || stbi_info_from_memory(data, int(size), &w, &h, &channels) == 0 || w <= 0 ||
            h <= 0)
            return false;
        width = uint32_t(w);
        height = uint32_t(h);
    }
    else
    {
        PSizeProbe probe;
        std::string reason;
        // The result is ignored because the probe always refuses. If the DDS decoder fails before
        // Reserve, the sides stay 0 and are refused below.
        DecodePicture(data, size, probe, reason);
        width = probe.m_width;
        height = probe.m_height;
    }
    // This also rejects zero sides left by a branch that never reached the header.
    if (!PictureSizeRefusal(width, height).empty())
    {
        width = 0;
        height = 0;
        return false;
    }
    return true;
}

uint32_t* DecodedPictureTarget::Reserve(const uint32_t width, const uint32_t height, uint32_t& pitch)
{
    try
    {
        // resize may throw; a null return makes the decoder report "out of memory". The fields
        // below change only after the resize succeeds.
        m_out.argb.resize(size_t(width) * height);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    m_out.width = width;
    m_out.height = height;
    // Rows are packed tightly, as DecodedPicture's layout expects.
    pitch = width;
    return m_out.argb.data();
}

namespace
{

// Enough for every header but a JPEG's behind large metadata.
constexpr uint32_t kHeaderBytes = 64 * 1024;

} // namespace

uint64_t DecodedBytesByHeader(const aFileSystem::aPath& file, const wchar_t* caller, const HeaderSizer sized)
{
    // Sized already in this frame: the bytes read then are kept for the load.
    uint64_t decoded = 0;
    if (aFileSystem::FindKeptNote(file, decoded))
        return decoded;
    aFileSystem::FileHandle* handle = nullptr;
    if (!aFileSystem::OpenFileRead(file, handle, aFileSystem::FILE_OPEN_EXISTING, aFileSystem::FILE_ACCESS_READ))
        return 0;
    uint32_t fileBytes = 0;
    // A 64 KiB buffer on the stack.
    uint8_t head[kHeaderBytes];
    uint32_t read = 0;
    // An empty file, or a failed size or read, gives 0.
    bool ok = aFileSystem::GetFileSize(handle, fileBytes) && fileBytes > 0 &&
              aFileSystem::ReadFile(handle, head, std::min(fileBytes, kHeaderBytes), read);
    // The handle is closed even when the read failed.
    ok = aFileSystem::CloseFile(handle) && ok;
    if (!ok || read == 0)
        return 0;
    decoded = sized(head, read, fileBytes);
    // When the head already held the whole file, reading it again cannot change the answer.
    if (decoded > 0 || read >= fileBytes)
        return decoded;
    aFileSystem::WholeFileBuffer bytes;
    uint32_t size = 0;
    if (!aFileSystem::LoadWholeFile(file, bytes, size, caller) || !bytes)
        return 0;
    // These bytes are the whole file, so their size is also passed as fileBytes.
    decoded = sized(bytes.get(), size, size);
    // The bytes are kept only when sizing succeeded, so the coming load does not read them again.
    if (decoded > 0)
        aFileSystem::KeepReadFile(file, std::move(bytes), size, decoded);
    return decoded;
}

} // namespace vorn

#undef STBI_MAX_DIMENSIONS
