#pragma once

#include "engine/core/aMemoryAccount.h"
#include "engine/core/serialize/aSerializeUnit.h"

#include <string>

namespace vorn::aSerialize
{

// The root of an archive tree bound to a target file (or to none, for trees kept
// in memory and transferred whole into a larger archive). The tree is kept
// between operations, up to a read's Close: a read merges into it and a write
// starts from it, keeping the named children whose keep flag is set.
//
// File: the root's layout, then the CRC-32 of those bytes, little-endian.
class aSerializeFile : public aSerializeUnit
{
public:
    aSerializeFile();

    // Resolves the path's assign, keeps the result as the target and begins a
    // write; code 0 when an operation runs and force is not set.
    void OpenForWrite(const std::wstring& path, bool force = false);
    // Begins a write with no target file.
    void BeginWriteMemory();
    // Loads and checks the file and merges its tree into this one, then begins
    // reading. Code 2 for a missing, unreadable or empty file, one larger than
    // kMaxReadBytes, or one whose tree does not fit the memory account (each
    // with a log line naming it), 3 for a bad CRC-32 (or a file too short to
    // hold one).
    void OpenForRead(const std::wstring& path);
    // The largest file read: the largest one the game writes.
    static constexpr uint32_t kMaxReadBytes = uint32_t{64} << 20;
    // Write: saves the file when there is a target (code 12 when that fails; the
    // previous file then stays as it was), then finishes. Read: Finish, then
    // lets go of the tree read and its charge (a section shared out stays with
    // whoever holds it). Code 1 when no operation runs.
    void Close();

    // The resolved target file name; "" when the write has no file.
    const std::wstring& GetFileName() const { return m_fileName; }
    // A write to a file larger than this fails in Close (code 12, as too large);
    // 0, or anything past kMaxReadBytes, for kMaxReadBytes.
    void SetMaxFileSize(uint64_t bytes) { m_maxFileSize = bytes; }

private:
    uint64_t m_maxFileSize = 0;
    // What the tree read last takes in memory, held while the tree is.
    aMemoryCharge m_treeCharge;
    std::wstring m_fileName;
    // Set by OpenForWrite even when the path resolves to nothing, so that Close
    // reports the failure instead of silently writing no file.
    bool m_hasTarget = false;
    std::wstring m_targetPath;
};

} // namespace vorn::aSerialize
