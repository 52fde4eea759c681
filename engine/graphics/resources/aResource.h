#pragma once

#include "engine/core/aObjFactory.h"
#include "engine/core/fs/aPath.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn
{

// The folder properties of one resource file, read from the "descript.ion" of its
// folder: (key, value) pairs in file order. Keys may repeat; each type's Load
// decides which it reads.
using ResourceProperty = std::pair<std::string, std::string>;
using ResourceProperties = std::vector<ResourceProperty>;

// The value of the first pair whose key is exactly key; null when there is none
// (or no properties at all).
const std::string* FindResourceProperty(const ResourceProperties* properties, const std::string& key);

// Everything the engine loads from a file. A type derives from aResource, puts
//     VORN_FACTORY_CLASS(aMyType, aResource, "MyType")
// in its class and is registered explicitly with aMyType::RegisterInFactory()
// (false when the name is taken: the first registration wins). The registry is
// aResource::GetRegistry(), type name (case-sensitive) -> {create, clone};
// aResource::Create(type) gives a new default object, or null for a name that is
// not registered.
//
// The manager creates the object when its file is queued (OnAddToTask runs then,
// on the queuing thread), and later calls Load once, on a loader thread or on the
// main thread, without holding its lock: Load may call aResManager::AddResource
// and aResManager::GetResource, and must not touch OpenGL or SDL.
//
// The manager's maps hold each object by a shared pointer. An object that keeps
// a resource beyond one call keeps it in an aResHold (aResHold.h), which shares
// that ownership: a group deleted meanwhile (a script may delete any) drops
// only the map's share, and the last holder frees the object.
class aResource : public Templates::aObjFactory<aResource>, public std::enable_shared_from_this<aResource>
{
    VORN_FACTORY_ROOT(aResource, "Resource")

public:
    aResource() = default;
    aResource(const aResource&) = default;
    aResource& operator=(const aResource&) = default;
    virtual ~aResource() = default;

    // The extensions the type reads: lower case, no dots, separated by "|"
    // ("cur|ani"). The text lives for the whole run.
    virtual const wchar_t* GetExtensions() const = 0;

    // Kilobytes of file per unit of loading weight for a lower-cased extension.
    // The base is for extensions a type does not list: it logs and answers 200.
    virtual uint32_t GetAvgCreationSpeed(const std::wstring& extension) const;

    // Called when file is queued for this object. False refuses the file. Setting
    // *sequential makes the task wait until every task queued before it has been
    // loaded. fallback is the caller's fallback folder (or null), passed through.
    virtual bool OnAddToTask(const aFileSystem::aPath& file, const aFileSystem::aPath* fallback,
                             const std::string& group, bool* sequential);

    // Reads the object from file (the full virtual path). group is the task's
    // group, properties the file's folder properties (null when it has none),
    // context the caller's pointer, passed through. True: the manager registers
    // the object under the task's group and name. False: it is dropped.
    virtual bool Load(const aFileSystem::aPath& file, const std::string& group,
                      const ResourceProperties* properties, void* context) = 0;

    // Bytes the load of file makes besides reading it (a sound decoded whole:
    // its frames), as its header states them, known before the load starts so
    // that a caller can pay for them first. 0 for none (the base).
    virtual uint64_t GetDecodedBytes(const aFileSystem::aPath& file, const ResourceProperties* properties) const;
    // As GetDecodedBytes, from no more than the file's first bytes: false when
    // they do not tell (a sound's length lies at its end), the size then
    // learnt at the load. The base sizes as GetDecodedBytes does.
    virtual bool GetDecodedBytesFromHead(const aFileSystem::aPath& file, const ResourceProperties* properties,
                                         uint64_t& decoded) const;
    // The bytes the object holds of what it read or made, as freeing it will
    // walk them; what a group's deletion is charged by. Every type answers.
    virtual uint64_t GetHeldBytes() const = 0;
    // Whose bytes GetHeldBytes answers for when several objects share them (a
    // picture and its sprites): counted once a key. Null for bytes of its own.
    virtual const void* GetHeldBytesOwner() const { return nullptr; }

    // The most the next Load may decode: what its file was sized at when a
    // caller paid for the load first (no bound before that). A file written
    // again since, whose bytes state more, is refused at its load.
    void SetSizedDecodedBytes(uint64_t bytes) { m_sizedDecodedBytes = bytes; }
    // The most the next Load may read: the file's bytes when it was queued,
    // which its reading was charged by (no bound before that).
    void SetSizedFileBytes(uint64_t bytes) { m_sizedFileBytes = bytes; }
    // Asked by the next Load with what its bytes state it decodes to, before
    // it decodes: false refuses the load (a total of a load that sized the
    // file at its load). Empty for none.
    using DecodedReserve = std::function<bool(uint64_t decoded, const aFileSystem::aPath& file)>;
    void SetDecodedReserve(DecodedReserve reserve) { m_reserve = std::move(reserve); }

protected:
    // True once the next load is bounded by SetSizedDecodedBytes.
    bool PSized() const { return m_sizedDecodedBytes != UINT64_MAX || m_reserve != nullptr; }
    // False, with a log line naming file, when decoded (what the bytes Load
    // read state) passes what the file was sized at.
    bool PWithinSized(uint64_t decoded, const aFileSystem::aPath& file) const;
    // False, with a log line naming file, when the bytes Load read pass what
    // the file held when it was queued.
    bool PWithinSizedFile(uint64_t bytes, const aFileSystem::aPath& file) const;

private:
    uint64_t m_sizedDecodedBytes = UINT64_MAX;
    uint64_t m_sizedFileBytes = UINT64_MAX;
    DecodedReserve m_reserve;
};

} // namespace vorn
