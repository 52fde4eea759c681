/*
 * Implements the sender side of events. Connecting appends a connection under the shared lock.
 * Sending copies the slot shares and walks the class-wide list, then the sender's own.
 * Disconnecting, or destroying the sender, detaches each matching connection, drops its receiver
 * and empties its slot. Shares taken out in a step are let go only after the lock is freed.
 */
#include "engine/core/aEventSender.h"

namespace vorn::Utils
{

aEventSenderBase::aEventSenderBase() = default;

aEventSenderBase::aEventSenderBase(const aEventSenderBase&) : aEventSenderBase() {}

aEventSenderBase& aEventSenderBase::operator=(const aEventSenderBase&)
{
    return *this;
}

aEventSenderBase::~aEventSenderBase()
{
    aEventConnectionList::PReleased released;
    const std::lock_guard<std::mutex> lock(aEventConnectionList::PLock());
    // Set first, under the lock: a broadcast running on another thread or in a handler sees it at
    // its next step and stops before handing on a sender that is gone.
    m_listeners.m_slots->closed = true;
    for (const aEventConnectionPtr& connection : m_listeners.m_slots->entries)
    {
        if (!connection)
            continue;
        connection->PDetach(released);
        connection->PDropReceiver();
    }
    m_listeners.PRemoveAll(released);
}

void aEventSenderBase::SendEvent(aEventSenderBase* const sender, aEventConnectionList& listeners,
                                 const int32_t code, void* const data)
{
    // Copies of the shares: a handler may destroy the sender and with it the list itself.
    const std::shared_ptr<aEventConnectionList::PSlots> slots = listeners.m_slots;
    // Null for a send without a sender: then only the end of the list stops the walk.
    const std::shared_ptr<const aEventConnectionList::PSlots> alive =
        sender ? sender->m_listeners.m_slots : std::shared_ptr<aEventConnectionList::PSlots>();
    aEventConnectionList::PBroadcast(sender, slots, alive, code, data);
}

int32_t aEventSenderBase::Disconnect(aEventConnectionList& listeners, const aEventReceiver* const receiver,
                                     const int32_t filter)
{
    if (!receiver)
        return 0;
    aEventConnectionList::PReleased released;
    const std::lock_guard<std::mutex> lock(aEventConnectionList::PLock());
    int32_t removed = 0;
    auto& entries = listeners.m_slots->entries;
    for (std::size_t index = 0; index < entries.size(); ++index)
    {
        const aEventConnectionPtr& connection = entries[index];
        // The filter must match exactly, so a connection made with the default -1 stays when
        // another filter is given.
        if (!connection || connection->GetReceiver() != receiver || connection->GetFilter() != filter)
            continue;
        connection->PDetach(released);
        connection->PDropReceiver();
        listeners.PRemoveAt(index, released);
        ++removed;
    }
    // Once, after the loop: compacting inside it would shift entries under the running index.
    aEventConnectionList::PCompactIfSparse(*listeners.m_slots);
    return removed;
}

void aEventSenderBase::PSendEvent(aEventConnectionList& classListeners, const int32_t code, void* const data)
{
    // Held before the first walk: the own list must outlive a handler that destroys this sender.
    const std::shared_ptr<aEventConnectionList::PSlots> own = m_listeners.m_slots;
    aEventConnectionList::PBroadcast(this, classListeners.m_slots, own, code, data);
    aEventConnectionList::PBroadcast(this, own, own, code, data);
}

bool aEventSenderBase::PConnect(aEventConnectionList& listeners, const aEventConnectionPtr& connection)
{
    if (!connection)
        return false;
    const std::lock_guard<std::mutex> lock(aEventConnectionList::PLock());
    // A connection that fails to attach is not appended.
    if (!connection->PAttach(connection))
        return false;
    listeners.PAppend(connection);
    return true;
}

} // namespace vorn::Utils
