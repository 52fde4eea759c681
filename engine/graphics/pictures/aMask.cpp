/*
 * Turns a 1-bit greyscale PNG held in memory into a packed bit set, one bit per pixel. Load reads
 * the file, checks its size and the stated bit bytes, then calls PDecode. PDecode sets up libpng
 * with PRead, PError and PWarning, and runs PReadRows under setjmp so that every allocation lives
 * in PRows outside that frame. It then repacks the most-significant-bit-first PNG rows into
 * lowest-bit-first 64-bit words. Load trims the memory charge down to the bits and shares them,
 * with the charge, through one shared pointer, so clones keep both alive.
 */
#include "engine/graphics/pictures/aMask.h"

#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/WholeFileCap.h"
#include "engine/core/fs/aMemFile.h"
#include "engine/graphics/pictures/PngDecode.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace vorn
{

namespace
{

constexpr size_t SIGNATURE_SIZE = 8;

// A read cursor over the file bytes. PDecode starts offset past the signature it has already
// checked.
struct PReader
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t offset = 0;
};

// What the decoder allocates. It lives outside the frame that calls setjmp, so
// that a libpng error (a longjmp) skips no destructor.
struct PRows
{
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    uint32_t width = 0;
    uint32_t height = 0;
    size_t rowBytes = 0;
    // When given, the rows and the bits made of them are held against the
    // memory account before they are made: a few kilobytes of file make
    // 64 MiB at the largest sides.
    aMemoryCharge* charge = nullptr;
    const std::wstring* file = nullptr;
};

// Bits shared by a mask and its clones, with what they hold.
struct PHeldBits
{
    aMask::BitSet bits;
    aMemoryCharge charge;
};

// Rounded up to whole words: 100 x 3 is 300 bits, (300 + 63) / 64 = 5 words, 40 bytes.
uint64_t PBitBytes(uint64_t width, uint64_t height)
{
    return (width * height + 63) / 64 * sizeof(uint64_t);
}

// The test subtracts rather than adds, so offset + count cannot overflow. png_error does not
// return here; it ends in PError's longjmp.
void PRead(png_structp png, png_bytep out, png_size_t count)
{
    PReader* const reader = static_cast<PReader*>(png_get_io_ptr(png));
    if (count > reader->size - reader->offset)
        png_error(png, "read past the end");
    std::memcpy(out, reader->data + reader->offset, count);
    reader->offset += count;
}

// Must not return to libpng: it jumps back to the setjmp in PReadRows, which then returns false.
void PError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PWarning(png_structp, png_const_charp) {}

// Reads a 1-bit greyscale image into rows; false on any libpng error and for
// any other kind of image.
bool PReadRows(png_structp png, png_infop info, PRows& out)
{
    // Any later libpng error lands here. The vectors it skips past live in PRows, so no destructor
    // is lost.
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;

    // Matches the reader's offset, which already lies past the 8 signature bytes.
    png_set_sig_bytes(png, static_cast<int>(SIGNATURE_SIZE));
    // A header with a larger side becomes a libpng error and so a false return.
    png_set_user_limits(png, aMask::MAX_SIDE, aMask::MAX_SIDE);
    png_read_info(png, info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    if (colourType != PNG_COLOR_TYPE_GRAY || bitDepth != 1)
        return false;

    // An interlaced file still reads as whole rows: png_read_image runs every pass.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    // One bit per pixel, rounded up to whole bytes: width 10 needs 2 bytes a row.
    if (rowBytes != (static_cast<size_t>(width) + 7) / 8)
        return false;

    // A refused charge returns before any row is allocated. Rows, row pointers and the final bits
    // are all counted.
    if (out.charge != nullptr &&
        !out.charge->Grow(uint64_t{rowBytes} * height + uint64_t{height} * sizeof(png_bytep) + PBitBytes(width, height),
                          out.file != nullptr ? *out.file : std::wstring(), L"a mask's bits",
                          L"vorn::aMask::Load()."))
        return false;
    out.pixels.assign(rowBytes * height, 0);
    out.rows.resize(height);
    for (size_t y = 0; y < height; ++y)
        out.rows[y] = out.pixels.data() + y * rowBytes;
    png_read_image(png, out.rows.data());
    png_read_end(png, nullptr);

    out.width = width;
    out.height = height;
    out.rowBytes = rowBytes;
    return true;
}

} // namespace

uint64_t aMask::GetHeldBytes() const
{
    // 0 until a Load has made bits.
    return m_bits != nullptr ? m_bits->size() * sizeof(uint64_t) : 0;
}

namespace
{

// Only a 1-bit greyscale PNG is decoded as a mask.
uint64_t PStatedBitBytes(const uint8_t* data, size_t size, uint64_t)
{
    PngHeader header;
    if (!ReadPngHeader(data, size, header) || header.width > aMask::MAX_SIDE || header.height > aMask::MAX_SIDE ||
        header.bitDepth != 1 || header.colourType != PNG_COLOR_TYPE_GRAY)
        return 0;
    return (uint64_t{header.width} + 7) / 8 * header.height;
}

} // namespace

uint64_t aMask::GetDecodedBytes(const aFileSystem::aPath& file, const ResourceProperties*) const
{
    return DecodedBytesByHeader(file, L"vorn::aMask::GetDecodedBytes().", &PStatedBitBytes);
}

const wchar_t* aMask::GetExtensions() const
{
    return L"mask";
}

uint32_t aMask::GetAvgCreationSpeed(const std::wstring& extension) const
{
    if (extension == L"mask")
        return 400;
    return aResource::GetAvgCreationSpeed(extension);
}

bool aMask::Decode(const uint8_t* data, size_t size, BitSet& bits, uint32_t& width, uint32_t& height)
{
    return PDecode(data, size, bits, width, height, nullptr, nullptr);
}

bool aMask::PDecode(const uint8_t* data, size_t size, BitSet& bits, uint32_t& width, uint32_t& height,
                    aMemoryCharge* charge, const std::wstring* file)
{
    // Bytes that are not a PNG never reach libpng.
    if (data == nullptr || size < SIGNATURE_SIZE || png_sig_cmp(data, 0, SIGNATURE_SIZE) != 0)
        return false;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PError, PWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }

    PReader reader{data, size, SIGNATURE_SIZE};
    png_set_read_fn(png, &reader, PRead);
    PRows image;
    image.charge = charge;
    image.file = file;
    bool read = false;
    // The vectors in PReadRows can throw bad_alloc; it is caught so the decode reports false
    // instead.
    try
    {
        read = PReadRows(png, info, image);
    }
    catch (const std::bad_alloc&)
    {
        read = false;
    }
    // Runs on both outcomes, so the libpng structures are freed whether or not the read worked.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read)
        return false;

    // Pixel x of a row is bit 7 - (x & 7) of byte x >> 3. For x = 9 that is byte 1, mask 0x40,
    // which becomes bit (y * width + 9) of the set.
    const uint64_t count = static_cast<uint64_t>(image.width) * image.height;
    BitSet made(static_cast<size_t>((count + 63) / 64), 0);
    uint64_t bit = 0;
    for (uint32_t y = 0; y < image.height; ++y)
    {
        const uint8_t* const row = image.rows[y];
        for (uint32_t x = 0; x < image.width; ++x, ++bit)
        {
            if ((row[x >> 3] & (0x80u >> (x & 7))) != 0)
                made[bit >> 6] |= uint64_t{1} << (bit & 63);
        }
    }
    // Outputs are assigned only here, so a failure leaves them untouched.
    bits = std::move(made);
    width = image.width;
    height = image.height;
    return true;
}

bool aMask::SetBounds(const BitSet& bits, const uint32_t width, const uint32_t height, Bounds& bounds)
{
    // A side of 0 has no pixels, so no bounds.
    if (width == 0 || height == 0)
        return false;
    const uint64_t total = static_cast<uint64_t>(width) * height;
    bool any = false;
    for (size_t index = 0; index < bits.size(); ++index)
    {
        const uint64_t base = static_cast<uint64_t>(index) * 64;
        uint64_t word = bits[index];
        // One row's part of the word at a time: a word spans at most 64 rows.
        while (word != 0)
        {
            const uint64_t first = base + static_cast<uint64_t>(__builtin_ctzll(word));
            // Bits at or past width * height are only padding in the last word.
            if (first >= total)
                break;
            const uint64_t row = first / width;
            const uint64_t rowEnd = (row + 1) * width - base;
            const uint64_t inRow = rowEnd >= 64 ? word : word & ((uint64_t(1) << rowEnd) - 1);
            const uint64_t last = base + 63 - static_cast<uint64_t>(__builtin_clzll(inRow));
            const auto left = static_cast<uint32_t>(first - row * width);
            const auto right = static_cast<uint32_t>(last - row * width);
            if (!any)
                bounds = Bounds{left, static_cast<uint32_t>(row), right, static_cast<uint32_t>(row)};
            bounds.left = std::min(bounds.left, left);
            bounds.right = std::max(bounds.right, right);
            bounds.top = std::min(bounds.top, static_cast<uint32_t>(row));
            bounds.bottom = std::max(bounds.bottom, static_cast<uint32_t>(row));
            any = true;
            word &= ~inRow;
        }
    }
    return any;
}

bool aMask::Load(const aFileSystem::aPath& file, const std::string&, const ResourceProperties*, void*)
{
    aFileSystem::aMemFile memory;
    // These refusals return before the mask's state changes, so it keeps its previous bits.
    if (!memory.Load(file) || !PWithinSizedFile(memory.GetSize(), file))
        return false;
    if (PSized() && !PWithinSized(PStatedBitBytes(static_cast<const uint8_t*>(memory.GetData()), memory.GetSize(), 0), file))
        return false;

    // Cleared before decoding: a failed decode leaves a 0 x 0 mask with an empty, non-null bit
    // set, which IsSet and GetSetBounds accept.
    m_width = 0;
    m_height = 0;
    m_bits = std::make_shared<const BitSet>();

    BitSet bits;
    uint32_t width = 0;
    uint32_t height = 0;
    aMemoryCharge charge;
    const std::wstring name = file.GetText(true);
    if (!PDecode(memory.GetData(), memory.GetSize(), bits, width, height, &charge, &name))
        return false;
    // The rows are gone; the bits are held for as long as any clone shares them.
    charge.Shrink(charge.GetBytes() - std::min(PBitBytes(width, height), charge.GetBytes()));
    const auto held = std::make_shared<PHeldBits>();
    held->bits = std::move(bits);
    held->charge = std::move(charge);
    // The pointer shows only the bits but owns the whole PHeldBits, so the charge lasts until the
    // last clone lets go.
    m_bits = std::shared_ptr<const BitSet>(held, &held->bits);
    m_width = width;
    m_height = height;
    return true;
}

} // namespace vorn
