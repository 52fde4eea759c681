#pragma once

#include "engine/core/fs/aPakWriter.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vorn::test
{

// Small ZIP archives for tests, written by the engine's pak writer, plus the
// kinds a shipped ".pak" never holds: data-descriptor entries, records whose
// method or sizes are whatever a test says, comments and trailing bytes.
class ZipWriter
{
public:
    using Record = aFileSystem::aPakWriter::Record;

    explicit ZipWriter(bool scrambled = false) : m_writer(scrambled) {}

    ZipWriter& Folder(const std::string& name);
    ZipWriter& Stored(const std::string& name, const std::string& content);
    ZipWriter& Deflated(const std::string& name, const std::string& content);
    // Deflated, with zero sizes in the local header and a data descriptor after the data.
    ZipWriter& DataDescriptor(const std::string& name, const std::string& content);
    ZipWriter& Raw(const Record& record);

    // The finished archive.
    std::string Bytes();
    // Writes the archive, with tail (trailing bytes) after it.
    void Save(const std::filesystem::path& file, const std::string& tail = std::string());

    // A deflated record of content that a test may then falsify.
    static Record DeflatedRecord(const std::string& name, const std::string& content);
    // The archive with an archive comment (its length set in the end record).
    static std::string WithComment(std::string archive, const std::string& comment);

    static uint32_t Get32(const std::string& bytes, size_t offset);
    static void Put16(std::string& bytes, size_t offset, uint16_t value);
    static void Put32(std::string& bytes, size_t offset, uint32_t value);

private:
    aFileSystem::aPakWriter m_writer;
};

} // namespace vorn::test
