#include "engine/graphics/pictures/aJng2Tga.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/ILog.h"
#include "engine/graphics/pictures/JpegDecode.h"

#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace vorn
{

namespace
{

const uint8_t kJngSignature[8] = {0x8B, 0x4A, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

constexpr size_t TGA_HEADER_SIZE = 18;
constexpr size_t CHUNK_OVERHEAD = 12; // length, type and CRC
constexpr size_t WIDTH_OFFSET = 16;
constexpr size_t HEIGHT_OFFSET = 20;
constexpr size_t COLOUR_CHUNK_OFFSET = 36;

const char* const kIdatError = "vorn::aJng2Tga::Processing(). Error decode IDAT chunk!";
const char* const kJpegError = "vorn::aJng2Tga::Processing(). Error decode JPEG chunk!";

struct PSpan
{
    const uint8_t* data = nullptr;
    size_t size = 0;
};

struct PLayout
{
    uint32_t width = 0;
    uint32_t height = 0;
    // The JPEG stream with the 4 CRC bytes behind it.
    PSpan jpeg;
    std::vector<PSpan> idat;
};

// One colour chunk right after JHDR, then a run of IDAT chunks ended by the
// header of another chunk (normally IEND). Every chunk must lie inside the
// file, and a file cut before that last header is refused as truncated.
bool PReadLayout(const uint8_t* data, size_t size, PLayout& layout)
{
    if (size < COLOUR_CHUNK_OFFSET + 8)
        return false;
    layout.width = ReadBE32(data + WIDTH_OFFSET);
    layout.height = ReadBE32(data + HEIGHT_OFFSET);
    const size_t colourLength = ReadBE32(data + COLOUR_CHUNK_OFFSET);
    if (colourLength + CHUNK_OVERHEAD > size - COLOUR_CHUNK_OFFSET)
        return false;
    layout.jpeg.data = data + COLOUR_CHUNK_OFFSET + 8;
    layout.jpeg.size = colourLength + 4;

    size_t pos = COLOUR_CHUNK_OFFSET + CHUNK_OVERHEAD + colourLength;
    for (;;)
    {
        if (size - pos < 8)
            return false;
        if (std::memcmp(data + pos + 4, "IDAT", 4) != 0)
            return true;
        const size_t length = ReadBE32(data + pos);
        if (length + CHUNK_OVERHEAD > size - pos)
            return false;
        layout.idat.push_back({data + pos + 8, length});
        pos += CHUNK_OVERHEAD + length;
    }
}

// Inflates the IDAT chunks as one zlib stream into the alpha rows. Once the
// rows are full the rest of the stream is not needed and is not read.
bool PInflateAlpha(const std::vector<PSpan>& chunks, uint8_t* alpha, size_t alphaSize)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    if (inflateInit_(&stream, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK)
        return false;
    stream.next_out = alpha;
    // zlib counts in 32 bits: large chunks and outputs go in slices.
    constexpr size_t SLICE = 0x40000000;
    size_t outLeft = alphaSize;
    bool ok = true;
    for (size_t i = 0; ok && outLeft > 0 && i < chunks.size(); ++i)
    {
        stream.next_in = const_cast<Bytef*>(chunks[i].data);
        size_t inLeft = chunks[i].size;
        // An empty chunk adds nothing; inflate would answer it with a buffer error.
        while (inLeft > 0 && outLeft > 0)
        {
            const uInt inSlice = static_cast<uInt>(std::min(inLeft, SLICE));
            const uInt outSlice = static_cast<uInt>(std::min(outLeft, SLICE));
            stream.avail_in = inSlice;
            stream.avail_out = outSlice;
            const int result = inflate(&stream, Z_FULL_FLUSH);
            inLeft -= inSlice - stream.avail_in;
            outLeft -= outSlice - stream.avail_out;
            if (result == Z_STREAM_END)
                break;
            if (result != Z_OK)
            {
                ok = false;
                break;
            }
        }
    }
    inflateEnd(&stream);
    return ok;
}

// libjpeg's own error handler ends the process; this one jumps back into the
// decoding function that set the jump point. Plain C data only: nothing with a
// destructor may live between the setjmp and a longjmp into it.
struct PJpegDecoder
{
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    jpeg_progress_mgr progress;
    jmp_buf jump;
};

[[noreturn]] void PJpegErrorExit(j_common_ptr info)
{
    PJpegDecoder* decoder = reinterpret_cast<PJpegDecoder*>(info->client_data);
    longjmp(decoder->jump, 1);
}

// Warnings (such as data ending early, which is filled in) are not printed.
void PJpegOutputMessage(j_common_ptr) {}

// Too many scans end the decode as an error does.
void PJpegLimitScans(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans)
        PJpegErrorExit(info);
}

// Reads the header and checks it against the JNG header: the right size and
// three colour components.
bool PJpegStart(PJpegDecoder& decoder, const PSpan& jpeg, uint32_t width, uint32_t height)
{
    if (setjmp(decoder.jump) != 0)
        return false;
    jpeg_mem_src(&decoder.info, jpeg.data, static_cast<unsigned long>(jpeg.size));
    if (jpeg_read_header(&decoder.info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (decoder.info.image_width != width || decoder.info.image_height != height ||
        decoder.info.num_components != 3)
        return false;
    // A small file cannot make the picture's memory and rows be spent on it.
    if (uint64_t{width} * height > uint64_t{jpeg.size} * kMaxJpegPixelsPerByte)
        return false;
    decoder.info.out_color_space = JCS_EXT_BGRA;
    return true;
}

// Decodes the scanlines straight into the TGA rows, the top scanline into the
// last row, and puts the alpha bytes into each pixel.
bool PJpegDecode(PJpegDecoder& decoder, uint8_t* pixels, const uint8_t* alpha, uint32_t width,
                 uint32_t height)
{
    if (setjmp(decoder.jump) != 0)
        return false;
    if (!jpeg_start_decompress(&decoder.info))
        return false;
    if (decoder.info.output_width != width || decoder.info.output_height != height ||
        decoder.info.output_components != 4)
        return false;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t alphaStride = static_cast<size_t>(width) + 1;
    while (decoder.info.output_scanline < height)
    {
        const size_t y = decoder.info.output_scanline;
        JSAMPROW row = pixels + (height - 1 - y) * rowBytes;
        if (jpeg_read_scanlines(&decoder.info, &row, 1) != 1)
            return false;
        const uint8_t* const rowAlpha = alpha + y * alphaStride + 1;
        for (size_t x = 0; x < width; ++x)
            row[x * 4 + 3] = rowAlpha[x];
    }
    jpeg_finish_decompress(&decoder.info);
    return true;
}

// Owns the decompressor; made on the heap, it is large for a loader thread's stack.
class PJpegReader
{
public:
    PJpegReader()
    {
        decoder.info.err = jpeg_std_error(&decoder.error);
        decoder.error.error_exit = PJpegErrorExit;
        decoder.error.output_message = PJpegOutputMessage;
        decoder.info.client_data = &decoder;
        jpeg_create_decompress(&decoder.info);
        decoder.info.mem->max_memory_to_use = long(kMaxPictureBytes);
        // Set after the create, which clears everything but the error manager.
        decoder.progress.progress_monitor = PJpegLimitScans;
        decoder.info.progress = &decoder.progress;
    }
    ~PJpegReader() { jpeg_destroy_decompress(&decoder.info); }
    PJpegReader(const PJpegReader&) = delete;
    PJpegReader& operator=(const PJpegReader&) = delete;

    PJpegDecoder decoder{};
};

} // namespace

bool aJng2Tga::IsJng(const uint8_t* data, size_t size)
{
    return data != nullptr && size >= sizeof(kJngSignature) &&
           std::memcmp(data, kJngSignature, sizeof(kJngSignature)) == 0;
}

void aJng2Tga::Clear()
{
    m_output.reset();
}

const uint8_t* aJng2Tga::Processing(const uint8_t* data, size_t size, size_t& outSize)
{
    outSize = 0;
    Clear();
    if (!IsJng(data, size))
        return nullptr;

    PLayout layout;
    if (!PReadLayout(data, size, layout))
    {
        LogLine("vorn::aJng2Tga::Processing(). Error, JNG chunk outside the file!");
        return nullptr;
    }
    const uint32_t width = layout.width;
    const uint32_t height = layout.height;
    // The TGA header would keep 16 bits per side, but nothing downstream takes
    // more than the engine's picture limits, so they are checked first.
    const std::string refusal = PictureSizeRefusal(width, height);
    if (!refusal.empty())
    {
        LogLine("vorn::aJng2Tga::Processing(). Error, " + refusal + "!");
        return nullptr;
    }

    // The JPEG header is checked before the picture's memory is taken, so a
    // size that only the JNG header claims costs nothing.
    std::unique_ptr<PJpegReader> jpeg(new (std::nothrow) PJpegReader());
    if (!jpeg || !PJpegStart(jpeg->decoder, layout.jpeg, width, height))
    {
        LogLine(kJpegError);
        return nullptr;
    }

    const uint64_t pixelBytes = uint64_t{width} * height * 4;
    const size_t stride = static_cast<size_t>(width) + 1;
    const uint64_t alphaBytes = uint64_t{stride} * height;
    std::unique_ptr<uint8_t[]> output(new (std::nothrow) uint8_t[TGA_HEADER_SIZE + pixelBytes]);
    // Zeroed: rows the stream leaves out are filter None, alpha 0.
    std::unique_ptr<uint8_t[]> alpha(new (std::nothrow) uint8_t[alphaBytes]());
    if (!output || !alpha)
    {
        LogLine("vorn::aJng2Tga::Processing(). Error, not enough memory for " + std::to_string(width) + "x" +
                std::to_string(height) + " picture!");
        return nullptr;
    }

    uint8_t* const header = output.get();
    std::memset(header, 0, TGA_HEADER_SIZE);
    header[2] = 2;
    WriteLE16(header + 12, static_cast<uint16_t>(width));
    WriteLE16(header + 14, static_cast<uint16_t>(height));
    header[16] = 0x20;
    header[17] = 0x08;

    if (layout.idat.empty())
    {
        // No alpha chunks: an opaque picture.
        for (size_t y = 0; y < height; ++y)
            std::memset(alpha.get() + y * stride + 1, 0xFF, width);
    }
    else if (!PInflateAlpha(layout.idat, alpha.get(), alphaBytes))
    {
        LogLine(kIdatError);
        return nullptr;
    }

    const uint8_t* previous = nullptr;
    for (size_t y = 0; y < height; ++y)
    {
        uint8_t* const row = alpha.get() + y * stride;
        Processing_PNG_Filters(row[0], row + 1, previous, width);
        previous = row + 1;
    }

    if (!PJpegDecode(jpeg->decoder, output.get() + TGA_HEADER_SIZE, alpha.get(), width, height))
    {
        LogLine(kJpegError);
        return nullptr;
    }

    m_output = std::move(output);
    outSize = static_cast<size_t>(TGA_HEADER_SIZE + pixelBytes);
    return m_output.get();
}

void aJng2Tga::Processing_PNG_Filters(uint8_t filterType, uint8_t* row, const uint8_t* previousRow,
                                      size_t length)
{
    switch (filterType)
    {
    case 0:
        break;
    case 1:
        for (size_t x = 1; x < length; ++x)
            row[x] = static_cast<uint8_t>(row[x] + row[x - 1]);
        break;
    case 2:
        if (previousRow == nullptr)
            break;
        for (size_t x = 0; x < length; ++x)
            row[x] = static_cast<uint8_t>(row[x] + previousRow[x]);
        break;
    case 3:
        for (size_t x = 0; x < length; ++x)
        {
            const int a = x > 0 ? row[x - 1] : 0;
            const int b = previousRow != nullptr ? previousRow[x] : 0;
            row[x] = static_cast<uint8_t>(row[x] + (a + b) / 2);
        }
        break;
    case 4:
        for (size_t x = 0; x < length; ++x)
        {
            const int a = x > 0 ? row[x - 1] : 0;
            const int b = previousRow != nullptr ? previousRow[x] : 0;
            const int c = x > 0 && previousRow != nullptr ? previousRow[x - 1] : 0;
            const int p = a + b - c;
            const int pa = std::abs(p - a);
            const int pb = std::abs(p - b);
            const int pc = std::abs(p - c);
            const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            row[x] = static_cast<uint8_t>(row[x] + predictor);
        }
        break;
    default:
        LogLine("vorn::aJng2Tga::Processing_PNG_Filters(). Unknow filter type!");
        break;
    }
}

} // namespace vorn
