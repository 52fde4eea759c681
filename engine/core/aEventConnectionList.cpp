#include "engine/core/aEventConnectionList.h"

#include "engine/core/aEventConnection.h"

#include <algorithm>

namespace vorn::Utils
{

aEventConnectionList::aEventConnectionList() : m_slots(std::make_shared<PSlots>()) {}

aEventConnectionList::~aEventConnectionList() = default;

std::size_t aEventConnectionList::GetSize() const
{
    const std::lock_guard<std::mutex> lock(PLock());
    return static_cast<std::size_t>(std::count_if(m_slots->entries.begin(), m_slots->entries.end(),
                                                  [](const aEventConnectionPtr& entry)
                                                  { return entry != nullptr; }));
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

bool aEventConnectionList::PRemoveFirst(const aEventConnectionBase* const connection, PReleased& released)
{
    auto& entries = m_slots->entries;
    const auto it =
        std::find_if(entries.begin(), entries.end(),
                     [connection](const aEventConnectionPtr& entry) { return entry.get() == connection; });
    if (it == entries.end())
        return false;
    PRemoveAt(static_cast<std::size_t>(it - entries.begin()), released);
    PCompactIfIdle(*m_slots);
    return true;
}

bool aEventConnectionList::PHolds(const aEventConnectionBase* const connection) const
{
    const auto& entries = m_slots->entries;
    return std::any_of(entries.begin(), entries.end(),
                       [connection](const aEventConnectionPtr& entry) { return entry.get() == connection; });
}

void aEventConnectionList::PRemoveAt(const std::size_t index, PReleased& released)
{
    released.push_back(std::move(m_slots->entries[index]));
    m_slots->entries[index] = nullptr;
    m_slots->hasGaps = true;
}

void aEventConnectionList::PRemoveAll(PReleased& released)
{
    for (std::size_t index = 0; index < m_slots->entries.size(); ++index)
    {
        if (m_slots->entries[index])
            PRemoveAt(index, released);
    }
    PCompactIfIdle(*m_slots);
}

void aEventConnectionList::PCompactIfIdle(PSlots& slots)
{
    if (slots.walkers != 0 || !slots.hasGaps)
        return;
    slots.entries.erase(std::remove(slots.entries.begin(), slots.entries.end(), nullptr),
                        slots.entries.end());
    slots.hasGaps = false;
}

aEventConnectionList::PWalk::PWalk(PSlots& slots) : m_slots(slots)
{
    const std::lock_guard<std::mutex> lock(PLock());
    ++m_slots.walkers;
}

aEventConnectionList::PWalk::~PWalk()
{
    const std::lock_guard<std::mutex> lock(PLock());
    --m_slots.walkers;
    PCompactIfIdle(m_slots);
}

void aEventConnectionList::PBroadcast(aEventSenderBase* const sender, const std::shared_ptr<PSlots>& slots,
                                      const std::shared_ptr<const PSlots>& alive, const int32_t code,
                                      void* const data)
{
    const PWalk walk(*slots);
    // The size is read afresh at each step, so a connection appended by a handler is reached.
    for (std::size_t index = 0;; ++index)
    {
        aEventConnectionPtr connection;
        PReleased pruned;
        {
            const std::lock_guard<std::mutex> lock(PLock());
            if ((alive && alive->closed) || index >= slots->entries.size())
                return;
            aEventConnectionPtr& entry = slots->entries[index];
            if (!entry)
                continue;
            if (!entry->GetReceiver())
            {
                // The receiver let go: only this list still holds the connection.
                pruned.push_back(std::move(entry));
                entry = nullptr;
                slots->hasGaps = true;
                continue;
            }
            connection = entry;
        }
        connection->Dispatch(sender, code, data);
    }
}

} // namespace vorn::Utils
