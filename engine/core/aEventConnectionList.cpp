#include "engine/core/aEventConnectionList.h"

#include "engine/core/aEventConnection.h"

#include <algorithm>
#include <iterator>

namespace vorn::Utils
{

aEventConnectionList::aEventConnectionList() : m_slots(std::make_shared<PSlots>()) {}

aEventConnectionList::~aEventConnectionList() = default;

std::size_t aEventConnectionList::GetSize() const
{
    const std::lock_guard<std::mutex> lock(PLock());
    return m_slots->entries.size() - m_slots->gaps;
}

std::size_t aEventConnectionList::GetSlotCount() const
{
    const std::lock_guard<std::mutex> lock(PLock());
    return m_slots->entries.size();
}

std::mutex& aEventConnectionList::PLock()
{
    // Never destroyed: static senders and receivers still let go of their connections at exit.
    static std::mutex* const lock = new std::mutex;
    return *lock;
}

void aEventConnectionList::PAppend(const aEventConnectionPtr& connection)
{
    m_slots->entries.push_back(connection);
}

void aEventConnectionList::PRemoveAt(const std::size_t index, PReleased& released)
{
    PEmptySlot(*m_slots, index, released);
}

void aEventConnectionList::PRemoveAll(PReleased& released)
{
    for (std::size_t index = 0; index < m_slots->entries.size(); ++index)
    {
        if (m_slots->entries[index])
            PRemoveAt(index, released);
    }
    PCompactIfSparse(*m_slots);
}

void aEventConnectionList::PEmptySlot(PSlots& slots, const std::size_t index, PReleased& released)
{
    released.push_back(std::move(slots.entries[index]));
    slots.entries[index] = nullptr;
    ++slots.gaps;
}

void aEventConnectionList::PCompactIfSparse(PSlots& slots)
{
    // Closing the gaps moves every entry after them: waiting until they fill half of the slots
    // keeps that to a constant share of each removal.
    if (slots.gaps == 0 || slots.gaps * 2 < slots.entries.size())
        return;
    // Each walk goes on at the entry it would have reached next: its place becomes the number
    // of entries before it.
    std::vector<std::size_t> kept(slots.entries.size() + 1, 0);
    for (std::size_t index = 0; index < slots.entries.size(); ++index)
        kept[index + 1] = kept[index] + (slots.entries[index] ? 1 : 0);
    for (std::size_t* const next : slots.walks)
        *next = kept[std::min(*next, slots.entries.size())];
    slots.entries.erase(std::remove(slots.entries.begin(), slots.entries.end(), nullptr),
                        slots.entries.end());
    slots.gaps = 0;
}

aEventConnectionList::PWalk::PWalk(PSlots& slots) : m_slots(slots)
{
    const std::lock_guard<std::mutex> lock(PLock());
    m_slots.walks.push_back(&next);
}

aEventConnectionList::PWalk::~PWalk()
{
    const std::lock_guard<std::mutex> lock(PLock());
    // Walks end mostly in the reverse order they began.
    const auto own = std::find(m_slots.walks.rbegin(), m_slots.walks.rend(), &next);
    m_slots.walks.erase(std::next(own).base());
    PCompactIfSparse(m_slots);
}

void aEventConnectionList::PBroadcast(aEventSenderBase* const sender, const std::shared_ptr<PSlots>& slots,
                                      const std::shared_ptr<const PSlots>& alive, const int32_t code,
                                      void* const data)
{
    PWalk walk(*slots);
    // The size is read afresh at each step, so a connection appended by a handler is reached.
    for (;;)
    {
        aEventConnectionPtr connection;
        PReleased pruned;
        {
            const std::lock_guard<std::mutex> lock(PLock());
            if ((alive && alive->closed) || walk.next >= slots->entries.size())
                return;
            const std::size_t index = walk.next++;
            const aEventConnectionPtr& entry = slots->entries[index];
            if (!entry)
                continue;
            if (!entry->GetReceiver())
            {
                // The receiver let go: only this list still holds the connection.
                PEmptySlot(*slots, index, pruned);
                PCompactIfSparse(*slots);
                continue;
            }
            connection = entry;
        }
        connection->Dispatch(sender, code, data);
    }
}

} // namespace vorn::Utils
