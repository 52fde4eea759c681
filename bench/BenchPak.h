#pragma once

// Archives the benchmarks read: text-like entry bytes and deflated records for
// aPakWriter, so that every archive benchmark measures the same kind of data.
#include "engine/core/fs/aPakWriter.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vorn::bench
{

// Words, and with hexDigits short hex numbers after each, like a chapter's
// texts and lists: about a third of their size deflated with the digits.
inline std::vector<uint8_t> TextLikeBytes(uint32_t seed, uint32_t size, bool hexDigits)
{
    static const char* const words[] = {"gate ", "marrow ", "field ",   "lantern ", "cellar ",
                                        "key ",  "room ",   "chapter ", "hidden ",  "object ",
                                        "\n",    "quest ",  "[Item] ",  "x="};
    static const char digits[] = "0123456789abcdef";
    std::vector<uint8_t> bytes;
    bytes.reserve(size + 16);
    uint32_t x = seed;
    while (bytes.size() < size)
    {
        x = x * 214013 + 2531011;
        const uint32_t r = x >> 16;
        for (const char* word = words[r % (sizeof(words) / sizeof(words[0]))]; *word != '\0'; ++word)
            bytes.push_back(static_cast<uint8_t>(*word));
        if (hexDigits)
        {
            for (const int shift : {4, 8, 12})
                bytes.push_back(static_cast<uint8_t>(digits[(r >> shift) & 15]));
            bytes.push_back(' ');
        }
    }
    bytes.resize(size);
    return bytes;
}

// Raw deflate, as an archive entry holds it.
inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& input)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&stream, input.size()));
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Adds content as a deflated entry and returns its record; aborts the
// benchmark if the writer refuses it.
inline aFileSystem::aPakWriter::Record AddDeflated(aFileSystem::aPakWriter& writer, const std::string& name,
                                                   const std::vector<uint8_t>& content)
{
    aFileSystem::aPakWriter::Record record;
    record.name = name;
    record.method = 8;
    record.data = Deflate(content);
    record.compressedSize = static_cast<uint32_t>(record.data.size());
    record.size = static_cast<uint32_t>(content.size());
    record.crc = static_cast<uint32_t>(crc32(0, content.data(), static_cast<uInt>(content.size())));
    if (!writer.AddRecord(record))
        std::abort();
    return record;
}

} // namespace vorn::bench
