/*
 * Turns a block of 32-bit ARGB pixels into a 24-bit BMP in memory and writes it to a file through
 * the platform file calls. EncodeBmp24 fills the 14-byte file header and the 40-byte info header
 * with little-endian fields, then copies the rows bottom-up into rows padded to 4 bytes. SaveBmp24
 * encodes first, then opens, writes and closes the file, and deletes it when any of those steps
 * fails.
 */
#include "platform/gfx/BmpWriter.h"

#include "platform/fs/Files.h"

namespace vorn::platform::gfx
{

namespace
{

void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

// Low half first, so 0x00012345 is stored as the bytes 45 23 01 00.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    PutU16(out, at, v & 0xFFFF);
    PutU16(out, at + 2, v >> 16);
}

constexpr uint32_t kFileHeader = 14;
constexpr uint32_t kInfoHeader = 40;

} // namespace

std::vector<uint8_t> EncodeBmp24(const uint32_t* argb, uint32_t width, uint32_t height, uint32_t pitch)
{
    if (argb == nullptr || width == 0 || height == 0)
        return {};
    if (pitch == 0)
        pitch = width;
    // Rows are padded to whole 4-byte words.
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * height;
    std::vector<uint8_t> out(kFileHeader + kInfoHeader + imageBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutU32(out, 2, uint32_t(out.size()));
    PutU32(out, 10, kFileHeader + kInfoHeader);
    PutU32(out, 14, kInfoHeader);
    PutU32(out, 18, width);
    PutU32(out, 22, height); // positive: the last row comes first
    PutU16(out, 26, 1);      // planes
    PutU16(out, 28, 24);     // bits per pixel
    PutU32(out, 34, imageBytes);
    PutU32(out, 38, 2835); // 72 dpi
    PutU32(out, 42, 2835);
    // Output row 0 takes the last source row, which matches the positive height in the header;
    // pitch lets source rows be longer than width.
    for (uint32_t row = 0; row < height; ++row)
    {
        const uint32_t* source = argb + size_t(height - 1 - row) * pitch;
        uint8_t* target = out.data() + kFileHeader + kInfoHeader + size_t(row) * rowBytes;
        for (uint32_t x = 0; x < width; ++x)
        {
            // Bytes are stored blue, green, red; the top byte, alpha, is never read.
            target[x * 3] = uint8_t(source[x]);
            target[x * 3 + 1] = uint8_t(source[x] >> 8);
            target[x * 3 + 2] = uint8_t(source[x] >> 16);
        }
    }
    return out;
}

Result SaveBmp24(const std::wstring& path, const uint32_t* argb, uint32_t width, uint32_t height, uint32_t pitch)
{
    const std::vector<uint8_t> bytes = EncodeBmp24(argb, width, height, pitch);
    if (bytes.empty())
        return Result::InvalidCall;
    FileOpenRequest request;
    request.mode = FileOpen::CreateAlways;
    request.read = false;
    request.write = true;
    const int file = OpenFile(path, request);
    if (file < 0)
        return Result::Fail;
    uint32_t moved = 0;
    const bool written = WriteAt(file, bytes.data(), uint32_t(bytes.size()), 0, moved) && moved == bytes.size();
    const bool closed = CloseFile(file);
    // The file is closed before the outcome is judged, and a partly written file is removed so no
    // truncated picture is left at the path.
    if (!written || !closed)
    {
        RemoveFile(path);
        return Result::Fail;
    }
    return Result::Ok;
}

} // namespace vorn::platform::gfx
