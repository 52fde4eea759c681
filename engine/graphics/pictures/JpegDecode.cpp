#include "engine/graphics/pictures/JpegDecode.h"

#include "engine/core/aMemoryAccount.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace vorn
{

namespace
{

// libjpeg's own error manager ends the process; this one returns to the decoder.
struct PJpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void PErrorExit(j_common_ptr info)
{
    PJpegError* const error = reinterpret_cast<PJpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

void PNoOutput(j_common_ptr) {}

void PLimitScans(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans)
    {
        PJpegError* const error = reinterpret_cast<PJpegError*>(info->err);
        std::snprintf(error->message, sizeof(error->message), "too many scans");
        std::longjmp(error->jump, 1);
    }
}

// Copies the size refusal (if any) into a buffer: no string object may live in
// the decoder's frame across libjpeg's jumps.
bool PSizeRefusal(uint32_t width, uint32_t height, char* text, size_t capacity)
{
    const std::string refusal = PictureSizeRefusal(width, height);
    if (refusal.empty())
        return false;
    std::snprintf(text, capacity, "JPEG: %s", refusal.c_str());
    return true;
}

} // namespace

uint64_t JpegWorkingBound(const uint32_t width, const uint32_t height)
{
    // Twice the picture's own pixels: a progressive 4:4:4 picture keeps 6 bytes
    // of coefficients a pixel, plus rows padded to whole blocks and libjpeg's
    // own buffers.
    return uint64_t{width} * height * 8 + kJpegWorkingSlack;
}

// Only trivially destructible objects live in this frame across the jumps.
bool JpegStatedSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height)
{
    jpeg_decompress_struct info{};
    PJpegError error{};
    width = 0;
    height = 0;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = PErrorExit;
    error.manager.output_message = PNoOutput;
    if (setjmp(error.jump) != 0)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = long(kJpegWorkingSlack);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    const bool read = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK &&
                      uint64_t(info.image_width) * info.image_height <= uint64_t(size) * kMaxJpegPixelsPerByte &&
                      (info.jpeg_color_space == JCS_GRAYSCALE || info.jpeg_color_space == JCS_YCbCr ||
                       info.jpeg_color_space == JCS_RGB);
    if (read)
    {
        width = info.image_width;
        height = info.image_height;
    }
    jpeg_destroy_decompress(&info);
    return read;
}

// Only trivially destructible objects live in this frame across the jumps.
bool DecodeJpeg(const uint8_t* data, size_t size, IPictureTarget& target, std::string& reason)
{
    jpeg_decompress_struct info{};
    PJpegError error{};
    jpeg_progress_mgr progress{};
    const char* refusal = nullptr;
    char sizeRefusal[160] = {};
    // Reserved against the memory account while the decoder works; released on
    // every way out, as no destructor runs across the jumps.
    volatile uint64_t working = 0;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = PErrorExit;
    error.manager.output_message = PNoOutput;

    if (setjmp(error.jump) != 0)
    {
        const int code = error.manager.msg_code;
        const long limit = info.mem != nullptr ? info.mem->max_memory_to_use : 0;
        jpeg_destroy_decompress(&info);
        aMemoryAccount::Release(working);
        if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY)
            reason = "JPEG: working memory over the limit of twice the picture's pixels (" +
                     std::to_string(limit) + " bytes)";
        else
            reason = std::string("JPEG: ") + error.message;
        return false;
    }
    jpeg_create_decompress(&info);
    // Until the header tells the size, the header's own tables are all it holds.
    info.mem->max_memory_to_use = long(kJpegWorkingSlack);
    progress.progress_monitor = PLimitScans;
    info.progress = &progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        refusal = "JPEG: no picture";
    else if (PSizeRefusal(info.image_width, info.image_height, sizeRefusal, sizeof(sizeRefusal)))
        refusal = sizeRefusal;
    else if (uint64_t(info.image_width) * info.image_height > uint64_t(size) * kMaxJpegPixelsPerByte)
        refusal = "JPEG: size larger than the data can hold";
    else if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr &&
             info.jpeg_color_space != JCS_RGB)
        refusal = "JPEG: colour space not read";
    if (refusal == nullptr)
    {
        // Progressive pictures keep all their coefficients; over the bound,
        // libjpeg refuses them instead of spending it.
        const uint64_t bound = JpegWorkingBound(info.image_width, info.image_height);
        info.mem->max_memory_to_use = long(bound);
        // Only a progressive picture keeps the whole picture's worth at once.
        if (info.progressive_mode && !aMemoryAccount::TryReserve(bound))
            refusal = "JPEG: its working memory does not fit the game's memory for data";
        else if (info.progressive_mode)
            working = bound;
    }
    if (refusal == nullptr)
    {
        // BGRA bytes are ARGB words on a little-endian machine; alpha is 0xFF.
        info.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&info);
        if (info.output_components != 4 || info.output_width != info.image_width ||
            info.output_height != info.image_height)
            refusal = "JPEG: unexpected output layout";
    }
    uint32_t* pixels = nullptr;
    uint32_t pitch = 0;
    if (refusal == nullptr)
    {
        pixels = target.Reserve(info.output_width, info.output_height, pitch);
        if (pixels == nullptr)
            refusal = "JPEG: out of memory";
    }
    if (refusal == nullptr)
    {
        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels + size_t(info.output_scanline) * pitch);
            if (jpeg_read_scanlines(&info, &row, 1) != 1)
            {
                refusal = "JPEG: scanline not read";
                break;
            }
        }
    }
    if (refusal != nullptr)
    {
        jpeg_destroy_decompress(&info);
        aMemoryAccount::Release(working);
        reason = refusal;
        return false;
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    aMemoryAccount::Release(working);
    return true;
}

} // namespace vorn
