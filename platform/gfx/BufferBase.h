#pragma once

#include "platform/gfx/Device.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace vorn::platform::gfx
{

// The contents of a vertex or index buffer on the processor side, and the part
// of them changed since the backend last took them. Drawing-thread only.
template <typename Item, typename Interface>
class BufferBase : public Interface, public std::enable_shared_from_this<BufferBase<Item, Interface>>
{
public:
    BufferBase(uint64_t owner, uint32_t count) : m_owner(owner), m_items(count), m_changedTo(count) {}

    uint64_t Owner() const { return m_owner; }
    uint32_t Count() const { return uint32_t(m_items.size()); }
    bool IsLocked() const { return m_locked; }
    const Item* Items() const { return m_items.data(); }

    Result LockItems(uint32_t first, uint32_t count, Item*& out)
    {
        const uint32_t size = Count();
        if (m_locked || first >= size || count > size - first)
            return Result::InvalidCall;
        if (count == 0)
            count = size - first;
        m_locked = true;
        m_changedFrom = std::min(m_changedFrom, first);
        m_changedTo = std::max(m_changedTo, first + count);
        out = m_items.data() + first;
        return Result::Ok;
    }
    Result UnlockItems()
    {
        if (!m_locked)
            return Result::InvalidCall;
        m_locked = false;
        return Result::Ok;
    }
    // The changed range [from, to) since the last call; empty when nothing changed.
    void TakeChanges(uint32_t& from, uint32_t& to)
    {
        from = m_changedFrom;
        to = m_changedTo;
        m_changedFrom = UINT32_MAX;
        m_changedTo = 0;
        if (from >= to)
            from = to = 0;
    }

private:
    const uint64_t m_owner;
    std::vector<Item> m_items;
    bool m_locked = false;
    uint32_t m_changedFrom = 0;
    uint32_t m_changedTo; // all of it until first taken
};

class VertexBufferBase : public BufferBase<TexturedVertex, IVertexBuffer>
{
public:
    using BufferBase::BufferBase;
    uint32_t GetVertexCount() const override { return Count(); }
    Result Lock(uint32_t first, uint32_t count, TexturedVertex*& out) override { return LockItems(first, count, out); }
    Result Unlock() override { return UnlockItems(); }
};

class IndexBufferBase : public BufferBase<uint16_t, IIndexBuffer>
{
public:
    using BufferBase::BufferBase;
    uint32_t GetIndexCount() const override { return Count(); }
    Result Lock(uint32_t first, uint32_t count, uint16_t*& out) override { return LockItems(first, count, out); }
    Result Unlock() override { return UnlockItems(); }
};

} // namespace vorn::platform::gfx
