/*
 * Implements the archive node: a unit holds data bytes, unnamed children and named children, and
 * the same calls either write into it or read out of it depending on m_mode. Field writes append
 * to m_data, while reads advance m_dataCursor and m_unnamedCursor, and Finish checks that both
 * reached the end. Transfer turns a whole tree into bytes in another unit's data, with
 * PWrittenBytes sizing and depth-checking it and PEmitTree laying it out. It also rebuilds a tree
 * from those bytes through PReadTree, which checks every count against the bytes left before
 * sizing anything and can charge the memory it builds. Every size field uses one format: a 16-bit
 * word holding a byte count and a 12-bit check, then that many low value bytes.
 */
#include "engine/core/serialize/aSerializeUnit.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeException.h"

#include <array>
#include <cstring>
#include <new>

namespace vorn::aSerialize
{

namespace
{

// A table-driven 12-bit CRC with generator x^12 + x^4, built once.
const std::array<uint16_t, 256>& PSizeTable()
{
    // Entry i is what eight single-bit steps make of byte i, the result masked to 16 bits, so
    // PSizeChecksum needs one lookup per byte.
    static const std::array<uint16_t, 256> table = []
    {
        std::array<uint16_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t a = 0;
            for (uint32_t bit = 0x80; bit != 0; bit >>= 1)
            {
                if (i & bit)
                    a ^= 0x800;
                if (a & 0x800)
                    a = ((a ^ 0x808) << 1) & 0xFFFF;
                else
                    a = (a << 1) & 0xFFFF;
            }
            t[i] = static_cast<uint16_t>(a);
        }
        return t;
    }();
    return table;
}

// The check over the count and all four value bytes, written or not.
uint32_t PSizeChecksum(const uint32_t count, const uint32_t value)
{
    const auto& table = PSizeTable();
    // The count byte comes first, then all four value bytes little-endian. A write chooses the
    // count so that the bytes it leaves out are zero, and a read leaves the bytes it does not load
    // zero, so both sides hash the same five bytes.
    uint8_t bytes[5] = {static_cast<uint8_t>(count)};
    WriteLE32(bytes + 1, value);
    // Starts from all ones in 12 bits; only the low 12 bits are returned, matching the 12 check
    // bits of the size word.
    uint32_t h = 0xFFF;
    for (const uint8_t b : bytes)
        h = ((h << 8) ^ table[((h >> 4) & 0xFF) ^ b]) & 0xFFFF;
    return h & 0xFFF;
}

// The fewest low bytes that hold value: 0 for 0, otherwise 1 to 4; for example, 300 (0x12C) needs
// 2.
uint32_t PValueByteCount(const uint32_t value)
{
    if (value == 0)
        return 0;
    if (value < 0x100)
        return 1;
    if (value < 0x10000)
        return 2;
    if (value < 0x1000000)
        return 3;
    return 4;
}

// One size field as SerializeSize writes it; its length (2 to 6).
size_t PEncodeSize(const uint32_t value, uint8_t (&bytes)[6])
{
    // Example: 300 gives count 2, a word of 0x2000 plus its check, then bytes 0x2C 0x01. All four
    // value bytes go into the buffer, but only 2 + 2 = 4 are returned as the field.
    const uint32_t count = PValueByteCount(value);
    const uint32_t word = (count << 12) | PSizeChecksum(count, value);
    WriteLE16(bytes, static_cast<uint16_t>(word));
    WriteLE32(bytes + 2, value);
    return 2 + count;
}

// The same length PEncodeSize returns, for sizing without encoding; the value is cut to 32 bits
// just as PEmitTree casts its sizes.
uint64_t PSizeFieldBytes(const uint64_t value)
{
    return 2 + PValueByteCount(static_cast<uint32_t>(value));
}

std::wstring PWiden(const std::string& text)
{
    // Each byte becomes one wide character of the same value (0 to 255), with no multi-byte
    // decoding; the name of a missing child reaches the exception this way.
    std::wstring wide;
    wide.reserve(text.size());
    for (const char c : text)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

} // namespace

aSerializeUnit::aSerializeUnit(const int32_t mode) : m_mode(mode) {}

size_t aSerializeUnit::EncodeSize(const uint32_t value, uint8_t (&bytes)[6])
{
    return PEncodeSize(value, bytes);
}

void aSerializeUnit::Reserve(const size_t bytes)
{
    // Grows only when the spare capacity is short, so repeated calls with the same hint do not
    // reallocate each time.
    if (m_mode == ModeWrite && bytes > m_data.capacity() - m_data.size())
        m_data.reserve(m_data.size() + bytes);
}

void aSerializeUnit::SerializeBytes(void* const buffer, const int32_t length)
{
    // Mode none returns before the length check, so a negative length throws only while an
    // operation runs.
    if (m_mode != ModeWrite && m_mode != ModeRead)
        return;
    if (length < 0)
        throw aSerializeException(aSerializeException::NoMoreData);
    if (length == 0)
        return;
    if (m_mode == ModeWrite)
    {
        const auto* const bytes = static_cast<const uint8_t*>(buffer);
        m_data.insert(m_data.end(), bytes, bytes + length);
    }
    else
    {
        PReadRaw(buffer, static_cast<size_t>(length));
    }
}

// Compares against the bytes left instead of adding length to the cursor, so a huge length cannot
// wrap around; this relies on the cursor never passing m_data.size().
void aSerializeUnit::PReadRaw(void* const buffer, const size_t length)
{
    if (length > m_data.size() - m_dataCursor)
        throw aSerializeException(aSerializeException::NoMoreData);
    if (length != 0)
        std::memcpy(buffer, m_data.data() + m_dataCursor, length);
    m_dataCursor += length;
}

void aSerializeUnit::SerializeSize(uint32_t& value, const bool fixed)
{
    if (m_mode == ModeWrite)
    {
        uint8_t bytes[6];
        const size_t length = PEncodeSize(value, bytes);
        m_data.insert(m_data.end(), bytes, bytes + length);
    }
    else if (m_mode == ModeRead)
    {
        // The value passed in is kept for the fixed comparison, and value is zeroed so that a
        // throw below leaves 0 rather than the caller's value.
        const uint32_t expected = value;
        value = 0;
        uint8_t word[2];
        PReadRaw(word, 2);
        const uint32_t header = ReadLE16(word);
        // The top 4 bits are the byte count; PEncodeSize never writes one above 4.
        const uint32_t count = header >> 12;
        if (count > 4)
            throw aSerializeException(aSerializeException::BadSize);
        // Bytes not loaded stay zero, so ReadLE32 yields the value from only the count bytes
        // stored.
        uint8_t bytes[4] = {0, 0, 0, 0};
        PReadRaw(bytes, count);
        const uint32_t read = ReadLE32(bytes);
        // The fixed comparison runs before the check, so a damaged field read with fixed set can
        // raise StaticSizeChanged rather than BadSize.
        if (fixed && read != expected)
            throw aSerializeException(aSerializeException::StaticSizeChanged);
        if (PSizeChecksum(count, read) != (header & 0xFFF))
            throw aSerializeException(aSerializeException::BadSize);
        value = read;
    }
}

// Multiplies in 64 bits so that count times bytesEach cannot overflow; for example, count 1000
// with 7 bytes each needs 7000 bytes left after the cursor.
void aSerializeUnit::CheckCount(const uint32_t count, const uint32_t bytesEach) const
{
    if (m_mode == ModeRead && uint64_t(count) * bytesEach > m_data.size() - m_dataCursor)
        throw aSerializeException(aSerializeException::NoMoreData);
}

void aSerializeUnit::CheckChildCount(const uint32_t count) const
{
    if (m_mode == ModeRead && count > m_unnamed.size() - m_unnamedCursor)
        throw aSerializeException(aSerializeException::NoMoreChildren);
}

aSerializeUnit* aSerializeUnit::OpenChild(const std::string& name, const uint8_t keep)
{
    if (m_mode == ModeWrite)
    {
        UnitPtr child;
        if (name.empty())
        {
            child = std::make_shared<aSerializeUnit>(ModeWrite);
            m_unnamed.push_back(child);
        }
        else
        {
            // operator[] inserts an empty slot for a new name. An existing one is reset, which
            // keeps its named children whose keep flag is nonzero; if that node is also held
            // elsewhere through ShareChild, the reset empties it for that holder too.
            UnitPtr& slot = m_named[name];
            if (slot)
                slot->Reset();
            else
                slot = std::make_shared<aSerializeUnit>();
            child = slot;
        }
        // A freshly created child and a reused one are both switched to write mode and given this
        // call's keep flag.
        child->m_mode = ModeWrite;
        child->m_keep = keep;
        return child.get();
    }
    if (m_mode == ModeRead)
    {
        aSerializeUnit* child = nullptr;
        // Unnamed children are handed out in stored order, one per call. Named ones can be opened
        // any number of times, and each open rewinds the child.
        if (name.empty())
        {
            if (m_unnamedCursor >= m_unnamed.size())
                throw aSerializeException(aSerializeException::NoMoreChildren);
            child = m_unnamed[m_unnamedCursor++].get();
        }
        else
        {
            const auto it = m_named.find(name);
            if (it == m_named.end())
                throw aSerializeException(aSerializeException::EntityNotFound, PWiden(name));
            child = it->second.get();
        }
        // Resets both cursors and sets read mode on the child, whatever mode it had.
        child->PStartReading();
        return child;
    }
    return nullptr;
}

void aSerializeUnit::AppendChild(std::shared_ptr<aSerializeUnit> node)
{
    if (m_mode == ModeWrite && node)
        m_unnamed.push_back(std::move(node));
}

std::shared_ptr<aSerializeUnit> aSerializeUnit::GetLastChild() const
{
    if (m_mode == ModeWrite)
        return m_unnamed.empty() ? nullptr : m_unnamed.back();
    // In read mode the last one opened is the one just before the cursor.
    if (m_mode == ModeRead)
        return m_unnamedCursor == 0 ? nullptr : m_unnamed[m_unnamedCursor - 1];
    return nullptr;
}

bool aSerializeUnit::HasChild(const std::string& name) const
{
    // Looks only at named children and answers in any mode.
    return m_named.count(name) != 0;
}

void aSerializeUnit::Finish()
{
    if (m_mode == ModeNone)
        throw aSerializeException(aSerializeException::NoOperation);
    if (m_mode == ModeRead)
    {
        // Unnamed children are checked before data, so a read that left both unclaimed reports
        // ChildrenLeft.
        if (m_unnamedCursor != m_unnamed.size())
            throw aSerializeException(aSerializeException::ChildrenLeft);
        if (m_dataCursor != m_data.size())
            throw aSerializeException(aSerializeException::DataLeft);
    }
    // After this, SerializeBytes and SerializeSize do nothing on the unit and OpenChild returns
    // null.
    m_mode = ModeNone;
}

void aSerializeUnit::Abort()
{
    m_mode = ModeNone;
}

// Sets read mode even on a unit that was writing, so its written data can be read back from the
// start.
void aSerializeUnit::Rewind()
{
    PStartReading();
}

void aSerializeUnit::PStartReading()
{
    m_dataCursor = 0;
    m_unnamedCursor = 0;
    m_mode = ModeRead;
}

void aSerializeUnit::BeginWrite(const bool force)
{
    // With force set, a running read or write is dropped, and Reset discards its data and unnamed
    // children.
    if (!force && m_mode != ModeNone)
        throw aSerializeException(aSerializeException::OperationRunning);
    Reset();
    m_mode = ModeWrite;
}

// The mode is left unchanged. Kept named children are not reset themselves, so their trees stay
// whole; any named child with keep 0 goes with its whole subtree.
void aSerializeUnit::Reset()
{
    m_data.clear();
    m_dataCursor = 0;
    m_unnamed.clear();
    m_unnamedCursor = 0;
    for (auto it = m_named.begin(); it != m_named.end();)
    {
        if (it->second->m_keep == 0)
            it = m_named.erase(it);
        else
            ++it;
    }
}

// What a node takes in memory besides its data: the unit, its shared count and
// its parent's pointer; a named one adds its map entry and name.
constexpr uint64_t kNodeMemoryBytes = sizeof(aSerializeUnit) + 32;
// Both are estimates charged per node only while a tree is read with a charge; they change how
// soon the memory account stops a read, not the bytes of the format.
constexpr uint64_t kNamedMemoryBytes = 80;

// A tree read from a file grows its charge a step at a time, so that a file of
// many small nodes is stopped when its memory, not its bytes, runs out.
struct aSerializeUnit::PTreeCharge
{
    static constexpr uint64_t kStepBytes = uint64_t{1} << 20;

    aMemoryCharge& charge;
    const std::wstring& file;
    uint64_t used = 0;

    // used counts everything charged so far. CoverInSteps is asked to cover that total in
    // kStepBytes steps, and a refusal ends the read as OpenFailed naming the file.
    void Add(const uint64_t bytes)
    {
        used += bytes;
        if (!charge.CoverInSteps(used, kStepBytes, file, [] { return std::wstring(L"a saved tree"); },
                                 L"vorn::aSerialize::aSerializeUnit::Transfer()."))
            throw aSerializeException(aSerializeException::OpenFailed, file, 0,
                                      L"larger in memory than the game's memory for data");
    }
};

void aSerializeUnit::Transfer(aSerializeUnit& stream)
{
    if (stream.m_mode == ModeWrite)
        PWriteTree(stream, 0);
    else if (stream.m_mode == ModeRead)
        PReadTree(stream, 0, nullptr);
}

void aSerializeUnit::Transfer(aSerializeUnit& stream, aMemoryCharge& charge, const std::wstring& file)
{
    if (stream.m_mode != ModeRead)
        return Transfer(stream);
    // Starting used at the charge's current bytes makes this read add to what the charge already
    // holds rather than replace it.
    PTreeCharge counted{charge, file, charge.GetBytes()};
    PReadTree(stream, 0, &counted);
    // Built: the step taken last is given back, or what a save's sections
    // build next would find it taken.
    charge.TrimTo(counted.used, 0);
}

template <class Put> void aSerializeUnit::PEmitTree(Put& put, const int depth) const
{
    uint8_t field[6];
    const auto putSize = [&put, &field](const size_t value)
    { put(field, PEncodeSize(static_cast<uint32_t>(value), field)); };

    // Layout per node: the keep byte, the data size field and data, the unnamed count and each
    // unnamed subtree in order, then the named count and, per named child, its name's size field,
    // name bytes and subtree in map order. PWrittenBytes and PReadTree follow this same order.
    put(&m_keep, 1);
    putSize(m_data.size());
    if (!m_data.empty())
        put(m_data.data(), m_data.size());

    putSize(m_unnamed.size());
    for (const UnitPtr& child : m_unnamed)
        child->PEmitTree(put, depth + 1);

    putSize(m_named.size());
    for (const auto& [name, child] : m_named)
    {
        putSize(name.size());
        put(reinterpret_cast<const uint8_t*>(name.data()), name.size());
        child->PEmitTree(put, depth + 1);
    }
}

void aSerializeUnit::PWriteTree(aSerializeUnit& stream, const int depth) const
{
    // Sized once: a tree of megabytes is not moved as the stream grows.
    const uint64_t bytes = PWrittenBytes(depth);
    // PWrittenBytes above also raises BadSize past kMaxDepth, so PEmitTree, which checks no depth,
    // never sees a tree that is too deep. bad_alloc is thrown before reserving when the tree
    // cannot fit after what the stream already holds.
    if (bytes > stream.m_data.max_size() - stream.m_data.size())
        throw std::bad_alloc();
    stream.m_data.reserve(stream.m_data.size() + static_cast<size_t>(bytes));
    auto put = [&data = stream.m_data](const uint8_t* const first, const size_t size)
    { data.insert(data.end(), first, first + size); };
    PEmitTree(put, depth);
}

uint64_t aSerializeUnit::PGetWrittenBytes() const
{
    return PWrittenBytes(0);
}

void aSerializeUnit::PWriteTreeTo(const std::function<void(const uint8_t*, size_t)>& put) const
{
    PEmitTree(put, 0);
}

uint64_t aSerializeUnit::PWrittenBytes(const int depth) const
{
    // A tree deeper than any reader accepts would make an unreadable file.
    if (depth > kMaxDepth)
        throw aSerializeException(aSerializeException::BadSize);
    // Example: a leaf with no data and no children takes 1 + 2 + 0 + 2 + 2 = 7 bytes, which is
    // kMinChildBytes. With 300 data bytes its size field grows to 4 bytes, giving 1 + 4 + 300 + 2
    // + 2 = 309.
    uint64_t bytes = 1 + PSizeFieldBytes(m_data.size()) + m_data.size() + PSizeFieldBytes(m_unnamed.size()) +
                     PSizeFieldBytes(m_named.size());
    for (const UnitPtr& child : m_unnamed)
        bytes += child->PWrittenBytes(depth + 1);
    for (const auto& [name, child] : m_named)
        bytes += PSizeFieldBytes(name.size()) + name.size() + child->PWrittenBytes(depth + 1);
    return bytes;
}

void aSerializeUnit::PReadTree(aSerializeUnit& stream, const int depth, PTreeCharge* const charge)
{
    if (depth > kMaxDepth)
        throw aSerializeException(aSerializeException::BadSize);

    // Every count is checked against the bytes left before anything is sized by it.
    stream.PReadRaw(&m_keep, 1);
    uint32_t size = 0;
    stream.SerializeSize(size);
    // With 1 byte each this guarantees size bytes remain, so the assign below and the direct
    // cursor step stay inside the stream.
    stream.CheckCount(size, 1);
    // Charged before the data is copied, so a read past the memory account stops before allocating
    // it.
    if (charge != nullptr)
        charge->Add(kNodeMemoryBytes + size);
    m_data.assign(stream.m_data.begin() + static_cast<std::ptrdiff_t>(stream.m_dataCursor),
                  stream.m_data.begin() + static_cast<std::ptrdiff_t>(stream.m_dataCursor + size));
    stream.m_dataCursor += size;
    m_dataCursor = 0;

    uint32_t count = 0;
    stream.SerializeSize(count);
    // Each unnamed child takes at least kMinChildBytes, so a count the remaining bytes cannot hold
    // fails before reserve allocates for it. For example, 100 bytes left allows at most 14
    // children.
    stream.CheckCount(count, kMinChildBytes);
    // Unnamed children are replaced, not merged: earlier ones are released here.
    m_unnamed.clear();
    m_unnamedCursor = 0;
    m_unnamed.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        m_unnamed.push_back(std::make_shared<aSerializeUnit>());
        m_unnamed.back()->PReadTree(stream, depth + 1, charge);
    }

    stream.SerializeSize(count);
    // A named child adds at least its name's size field.
    stream.CheckCount(count, kMinChildBytes + 2);
    for (uint32_t i = 0; i < count; ++i)
    {
        stream.SerializeSize(size);
        stream.CheckCount(size, 1);
        const auto first = stream.m_data.begin() + static_cast<std::ptrdiff_t>(stream.m_dataCursor);
        const std::string name(first, first + size);
        stream.m_dataCursor += size;
        if (charge != nullptr)
            charge->Add(kNamedMemoryBytes + size);
        // A name already present is merged into: the existing node keeps any named children the
        // stream lacks and has its keep flag, data and unnamed children replaced. A name repeated
        // in the stream merges twice into the same node.
        UnitPtr& child = m_named[name];
        if (!child)
            child = std::make_shared<aSerializeUnit>();
        child->PReadTree(stream, depth + 1, charge);
    }
}

const aSerializeUnit* aSerializeUnit::FindChild(const std::string& name) const
{
    const auto found = m_named.find(name);
    return found == m_named.end() ? nullptr : found->second.get();
}

const aSerializeUnit* aSerializeUnit::FindUnnamedChild(const size_t index) const
{
    return index < m_unnamed.size() ? m_unnamed[index].get() : nullptr;
}

bool aSerializeUnit::SameTree(const aSerializeUnit& other) const
{
    return PSameTree(other, 0);
}

bool aSerializeUnit::PSameTree(const aSerializeUnit& other, const int depth) const
{
    // Past the depth any reader takes, no tree is compared: called different.
    if (depth > kMaxDepth || m_keep != other.m_keep || m_data != other.m_data ||
        m_unnamed.size() != other.m_unnamed.size() || m_named.size() != other.m_named.size())
        return false;
    for (size_t i = 0; i < m_unnamed.size(); ++i)
        if (!m_unnamed[i]->PSameTree(*other.m_unnamed[i], depth + 1))
            return false;
    // Both maps have the same size and are sorted by name, so walking theirs alongside ours stays
    // in range and pairs the children by position.
    auto theirs = other.m_named.begin();
    for (const auto& [name, child] : m_named)
    {
        if (name != theirs->first || !child->PSameTree(*theirs->second, depth + 1))
            return false;
        ++theirs;
    }
    return true;
}

void aSerializeUnit::TakeChild(aSerializeUnit& from, const std::string& name)
{
    const auto found = from.m_named.find(name);
    if (found == from.m_named.end())
        return;
    // The shared pointer itself moves, so the subtree is not copied; any node already under that
    // name here is released.
    m_named[name] = std::move(found->second);
    from.m_named.erase(found);
}

void aSerializeUnit::ShareChild(const aSerializeUnit& from, const std::string& name)
{
    const auto found = from.m_named.find(name);
    // Both units now hold the same node: a later write-mode OpenChild of this name on either one
    // resets it for both.
    if (found != from.m_named.end())
        m_named[name] = found->second;
}

uint64_t aSerializeUnit::GetTreeBytes() const
{
    // A size field takes at most 6 bytes: the count is an upper bound.
    constexpr uint64_t kSizeField = 6;
    // Example: a leaf with no data counts 19 bytes here, against the 7 that PWrittenBytes gives
    // for it.
    uint64_t bytes = 1 + 3 * kSizeField + m_data.size();
    for (const UnitPtr& child : m_unnamed)
        bytes += child->GetTreeBytes();
    for (const auto& [name, child] : m_named)
        bytes += kSizeField + name.size() + child->GetTreeBytes();
    return bytes;
}

uint64_t aSerializeUnit::GetChildTreeBytes(const std::string& name) const
{
    const auto found = m_named.find(name);
    // The 6 covers the name's size field at its largest.
    return found == m_named.end() ? 0 : 6 + name.size() + found->second->GetTreeBytes();
}

std::vector<std::string> aSerializeUnit::GetChildNames() const
{
    std::vector<std::string> names;
    names.reserve(m_named.size());
    for (const auto& entry : m_named)
        names.push_back(entry.first);
    return names;
}

void aSerializeUnit::RemoveChild(const std::string& name)
{
    m_named.erase(name);
}

void aSerializeUnit::SerializeStringList(std::list<std::string>& list)
{
    // In write mode count is the list's length; in read mode SerializeSize replaces it with the
    // stored one.
    uint32_t count = static_cast<uint32_t>(list.size());
    SerializeSize(count);
    if (m_mode == ModeRead)
    {
        // Checked before resize, which would otherwise allocate count strings for a count taken
        // from the file. resize also drops the elements past count when the list already held
        // more.
        CheckCount(count, kMinStringBytes);
        list.resize(count);
    }
    for (std::string& text : list)
        SerializeString(*this, text);
}

} // namespace vorn::aSerialize
