/*
 * Builds small ZIP archives for tests on top of the engine's pak writer, plus entries that writer
 * does not make on its own. Each adding method forwards to m_writer, throws std::runtime_error
 * when it refuses, and returns *this so calls chain. Bytes finishes the writer and copies its
 * output, and Save calls Bytes, so it finishes the archive too. DeflatedRecord builds a record a
 * test may alter before passing it to Raw. The static helpers read or patch little-endian fields
 * in finished archive bytes.
 */
#include "tests/support/ZipWriter.h"

#include "engine/core/ByteOrder.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

namespace vorn::test
{

namespace
{

// Every failure in this file goes through here, so each thrown message starts with "ZipWriter: ".
void PCheck(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error("ZipWriter: " + what);
}

std::string PDeflate(const std::string& content)
{
    z_stream stream{};
    // A negative window size makes raw deflate with no zlib header or checksum, which is the form
    // ZIP method 8 stores.
    PCheck(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK,
           "deflateInit2");
    // deflateBound gives the largest possible output, so one Z_FINISH call always finishes the
    // stream; the buffer is then cut to total_out.
    std::string out(deflateBound(&stream, content.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // The stream is freed before the result is checked, so a failed deflate does not leak it.
    deflateEnd(&stream);
    PCheck(result == Z_STREAM_END, "deflate");
    return out;
}

} // namespace

ZipWriter& ZipWriter::Folder(const std::string& name)
{
    PCheck(m_writer.AddFolder(name), "folder " + name);
    return *this;
}

ZipWriter& ZipWriter::Stored(const std::string& name, const std::string& content)
{
    PCheck(m_writer.AddFile(name, content.data(), static_cast<uint32_t>(content.size()), false),
           "file " + name);
    return *this;
}

ZipWriter& ZipWriter::Deflated(const std::string& name, const std::string& content)
{
    PCheck(m_writer.AddFile(name, content.data(), static_cast<uint32_t>(content.size()), true),
           "file " + name);
    return *this;
}

ZipWriter& ZipWriter::DataDescriptor(const std::string& name, const std::string& content)
{
    Record record = DeflatedRecord(name, content);
    // This flag is the only difference from a plain deflated record.
    record.sizesInLocalHeader = false;
    return Raw(record);
}

ZipWriter& ZipWriter::Raw(const Record& record)
{
    PCheck(m_writer.AddRecord(record), "record " + record.name);
    return *this;
}

std::string ZipWriter::Bytes()
{
    PCheck(m_writer.Finish(), "finish");
    return std::string(m_writer.GetBytes().begin(), m_writer.GetBytes().end());
}

void ZipWriter::Save(const std::filesystem::path& file, const std::string& tail)
{
    const std::string bytes = Bytes() + tail;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    PCheck(out.good(), "write " + file.string());
}

ZipWriter::Record ZipWriter::DeflatedRecord(const std::string& name, const std::string& content)
{
    Record record;
    record.name = name;
    record.method = 8;
    const std::string packed = PDeflate(content);
    record.data.assign(packed.begin(), packed.end());
    record.compressedSize = static_cast<uint32_t>(packed.size());
    record.size = static_cast<uint32_t>(content.size());
    // The CRC covers the uncompressed content, seeded with 0.
    record.crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
    return record;
}

std::string ZipWriter::WithComment(std::string archive, const std::string& comment)
{
    // This assumes the archive ends with an end record that has no comment, so its last two bytes
    // hold the comment length.
    Put16(archive, archive.size() - 2, static_cast<uint16_t>(comment.size()));
    return archive + comment;
}

uint32_t ZipWriter::Get32(const std::string& bytes, size_t offset)
{
    PCheck(offset + 4 <= bytes.size(), "read past the end");
    return ReadLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

void ZipWriter::Put16(std::string& bytes, size_t offset, uint16_t value)
{
    PCheck(offset + 2 <= bytes.size(), "write past the end");
    WriteLE16(reinterpret_cast<uint8_t*>(bytes.data()) + offset, value);
}

void ZipWriter::Put32(std::string& bytes, size_t offset, uint32_t value)
{
    PCheck(offset + 4 <= bytes.size(), "write past the end");
    WriteLE32(reinterpret_cast<uint8_t*>(bytes.data()) + offset, value);
}

} // namespace vorn::test
