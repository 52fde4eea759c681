#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace vorn
{
class aMemoryCharge;
}

namespace vorn::aSerialize
{

class aSerializeEntity;
std::string EntitySectionName(const aSerializeEntity& entity, uint8_t& keep);
std::string UnnamedSectionName(uint8_t& keep);

// One node of the archive tree: a keep flag, a run of data bytes, unnamed
// children in writing order and named children in byte order of their names.
// The same calls write and read; which of the two happens is the mode. Every
// failure throws aSerializeException.
class aSerializeUnit
{
public:
    enum Mode : int32_t
    {
        ModeNone = 0,
        ModeWrite = 1,
        ModeRead = 2,
    };

    // Deepest nesting Transfer writes or reads. Widget trees and rooms nest far
    // less; the cap keeps a hostile file from exhausting the stack.
    static constexpr int kMaxDepth = 1024;
    // The fewest stream bytes one child takes: keep flag and three empty size fields.
    static constexpr uint32_t kMinChildBytes = 7;

    explicit aSerializeUnit(int32_t mode = ModeNone);
    aSerializeUnit(const aSerializeUnit&) = delete;
    aSerializeUnit& operator=(const aSerializeUnit&) = delete;
    aSerializeUnit(aSerializeUnit&&) = default;
    aSerializeUnit& operator=(aSerializeUnit&&) = default;

    int32_t GetMode() const { return m_mode; }
    uint8_t GetKeep() const { return m_keep; }
    const std::vector<uint8_t>& GetData() const { return m_data; }
    // Read: the data bytes claimed so far.
    size_t GetDataRead() const { return m_dataCursor; }
    // The data, moved out (no copy of a run of megabytes); the unit is left with none.
    std::vector<uint8_t> TakeData()
    {
        m_dataCursor = 0;
        return std::move(m_data);
    }

    // Write: room for bytes more data, so that a long run of small writes (a
    // store's values) does not move what is written as it grows. Nothing
    // outside write mode.
    void Reserve(size_t bytes);
    // Write: appends length bytes. Read: copies the next length bytes (code 6 when
    // fewer are left, or when length is negative). Mode 0: nothing.
    void SerializeBytes(void* buffer, int32_t length);
    // One size field. Reading replaces value; with fixed set a stored value that
    // differs from the one passed in raises code 5.
    void SerializeSize(uint32_t& value, bool fixed = false);
    // The bytes of value's size field, as SerializeSize writes them; their count.
    static size_t EncodeSize(uint32_t value, uint8_t (&bytes)[6]);

    // Guards for counts read from a file, to call before sizing a container:
    // code 6 when count elements of at least bytesEach bytes cannot fit in the
    // data left, code 8 when fewer than count unnamed children are left. Nothing
    // outside read mode.
    void CheckCount(uint32_t count, uint32_t bytesEach) const;
    void CheckChildCount(uint32_t count) const;

    // Write: a named child is emptied (its kept named children stay) or created;
    // an empty name appends an unnamed child. Read: the named child (code 10 when
    // missing) or the next unnamed one (code 8 when none is left), rewound. Mode
    // 0: null. The child stays valid while this unit holds it.
    aSerializeUnit* OpenChild(const std::string& name, uint8_t keep);
    // Write: appends node as the next unnamed child, its tree written as it
    // stands, shared and not copied (a section kept whole from an earlier save
    // goes in again without a copy of its bytes). Nothing outside write mode.
    void AppendChild(std::shared_ptr<aSerializeUnit> node);
    // The unnamed child last opened or appended (write) or opened (read); null
    // when there is none.
    std::shared_ptr<aSerializeUnit> GetLastChild() const;
    bool HasChild(const std::string& name) const;
    // The named child as it stands, in no operation's way; null when missing.
    const aSerializeUnit* FindChild(const std::string& name) const;
    // The unnamed child at index, as it stands; null past the last.
    const aSerializeUnit* FindUnnamedChild(size_t index) const;
    // Moves the named child of from here, in place of one of the same name; a
    // missing one in from changes nothing. No copy of its tree is made.
    void TakeChild(aSerializeUnit& from, const std::string& name);
    // Holds the named child of from here too, in place of one of the same name:
    // the one tree, not a copy; a missing one changes nothing.
    void ShareChild(const aSerializeUnit& from, const std::string& name);
    // The bytes Transfer writes for this tree, or for the named child (0 when missing).
    uint64_t GetTreeBytes() const;
    uint64_t GetChildTreeBytes(const std::string& name) const;
    // The bytes Transfer writes for this tree, exactly; code 4 past kMaxDepth.
    uint64_t GetWrittenTreeBytes() const { return PWrittenBytes(0); }
    // The named children's names, in byte order.
    std::vector<std::string> GetChildNames() const;
    // Drops the named child with its tree; a missing one changes nothing.
    void RemoveChild(const std::string& name);
    // True when other holds the same tree: whether a state written twice
    // changed between.
    bool SameTree(const aSerializeUnit& other) const;

    // Ends the operation; a read must have claimed every data byte and every
    // unnamed child (codes 9, then 7). Code 1 when no operation runs.
    void Finish();
    // Ends the operation without any check; for use after an exception.
    void Abort();
    // Begins reading again from the start, whatever runs.
    void Rewind();
    // Code 0 when an operation runs, unless forced; then Reset and write mode.
    void BeginWrite(bool force);
    // Drops data and unnamed children and every named child whose keep flag is 0.
    void Reset();

    // Writes this unit's whole tree into the stream's data (stream in write mode)
    // or reads it back (stream in read mode): data and unnamed children are
    // replaced, named children are merged into the ones already here.
    void Transfer(aSerializeUnit& stream);
    // The same, a read charging what the tree takes in memory to charge as it
    // grows; past the memory account, code 2 naming file.
    void Transfer(aSerializeUnit& stream, aMemoryCharge& charge, const std::wstring& file);

    void SerializeStringList(std::list<std::string>& list);

    // One object as a section: a child opened with the object's section name and
    // keep flag (an unnamed child for objects that are not entities), a version
    // byte (written 0, handed over when reading), the object's Serialize(unit,
    // version), and Finish on the child.
    template <class T> void SerializeChild(T& object);

protected:
    // The bytes Transfer writes for this tree, exactly; code 4 past kMaxDepth,
    // as Transfer raises it.
    uint64_t PGetWrittenBytes() const;
    // Hands the bytes Transfer writes for this tree to put, in order, in pieces:
    // each node's data from where it lies. Call PGetWrittenBytes first: this
    // raises nothing.
    void PWriteTreeTo(const std::function<void(const uint8_t* bytes, size_t size)>& put) const;

private:
    using UnitPtr = std::shared_ptr<aSerializeUnit>;

    template <class Put> void PEmitTree(Put& put, int depth) const;
    uint64_t PWrittenBytes(int depth) const;

    void PStartReading();
    void PReadRaw(void* buffer, size_t length);
    void PWriteTree(aSerializeUnit& stream, int depth) const;
    struct PTreeCharge;
    void PReadTree(aSerializeUnit& stream, int depth, PTreeCharge* charge);
    bool PSameTree(const aSerializeUnit& other, int depth) const;

    int32_t m_mode;
    std::vector<uint8_t> m_data;
    size_t m_dataCursor = 0;
    uint8_t m_keep = 0;
    std::vector<UnitPtr> m_unnamed;
    size_t m_unnamedCursor = 0;
    std::map<std::string, UnitPtr> m_named;
};

template <class T> void aSerializeUnit::SerializeChild(T& object)
{
    uint8_t keep = 0;
    std::string name;
    if constexpr (std::is_base_of_v<aSerializeEntity, T>)
        name = EntitySectionName(object, keep);
    else
        name = UnnamedSectionName(keep);

    aSerializeUnit* const child = OpenChild(name, keep);
    if (!child)
        return;
    uint8_t version = 0;
    child->SerializeBytes(&version, 1);
    object.Serialize(*child, version);
    child->Finish();
}

} // namespace vorn::aSerialize
