#include "engine/core/aReceiverConnectionList.h"

#include "engine/core/aEventConnection.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace vorn::Utils
{

std::size_t aReceiverConnectionList::GetSize() const
{
    const std::lock_guard<std::mutex> lock(aEventConnectionList::PLock());
    return m_entries.size() - m_gaps;
}

void aReceiverConnectionList::PAppend(const aEventConnectionPtr& connection)
{
    m_entries.push_back(connection);
    if (connection->m_receiverEntries++ == 0)
        connection->m_receiverSlot = m_entries.size() - 1;
}

bool aReceiverConnectionList::PRemoveFirst(aEventConnectionBase* const connection,
                                           aEventConnectionList::PReleased& released)
{
    if (connection->m_receiverEntries == 0)
        return false;
    const std::size_t index = connection->m_receiverSlot;
    released.push_back(std::move(m_entries[index]));
    m_entries[index] = nullptr;
    ++m_gaps;
    // Only a connection attached more than once has to look for its next entry.
    if (--connection->m_receiverEntries != 0)
    {
        const auto next = std::find_if(m_entries.begin() + static_cast<std::ptrdiff_t>(index) + 1, m_entries.end(),
                                       [connection](const aEventConnectionPtr& entry)
                                       { return entry.get() == connection; });
        connection->m_receiverSlot = static_cast<std::size_t>(next - m_entries.begin());
    }
    PCompactIfSparse();
    return true;
}

bool aReceiverConnectionList::PHolds(const aEventConnectionBase* const connection)
{
    return connection->m_receiverEntries != 0;
}

void aReceiverConnectionList::PRemoveAll(aEventConnectionList::PReleased& released)
{
    for (aEventConnectionPtr& entry : m_entries)
        if (entry)
        {
            entry->m_receiverEntries = 0;
            released.push_back(std::move(entry));
        }
    m_entries.clear();
    m_gaps = 0;
}

void aReceiverConnectionList::PCompactIfSparse()
{
    // Closing the gaps moves every entry after them: waiting until they fill half of the slots
    // keeps that to a constant share of each removal.
    if (m_gaps == 0 || m_gaps * 2 < m_entries.size())
        return;
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), nullptr), m_entries.end());
    m_gaps = 0;
    // From the back, so that a connection held twice ends at its first slot.
    for (std::size_t index = m_entries.size(); index-- > 0;)
        m_entries[index]->m_receiverSlot = index;
}

} // namespace vorn::Utils
