/*
 * Attaches and detaches connections in their receiver's list, with the connection lists' one lock
 * held around each step. The static wrappers reject null and take the lock, then call the private
 * steps.
 */
#include "engine/core/aEventConnection.h"

#include "engine/core/aEventReceiver.h"

namespace vorn::Utils
{

aEventConnectionBase::aEventConnectionBase(const int32_t filter, aEventReceiver* const receiver)
    : m_filter(filter), m_receiver(receiver)
{
}

aEventConnectionBase::~aEventConnectionBase() = default;

bool aEventConnectionBase::Attach(const aEventConnectionPtr& connection)
{
    if (!connection)
        return false;
    const std::lock_guard<std::mutex> lock(aEventConnectionList::PLock());
    return connection->PAttach(connection);
}

bool aEventConnectionBase::Detach(const aEventConnectionPtr& connection)
{
    if (!connection)
        return false;
    // Because released is declared before the lock, it is destroyed after the lock is let go, so
    // what it holds is freed outside the lock.
    aEventConnectionList::PReleased released;
    const std::lock_guard<std::mutex> lock(aEventConnectionList::PLock());
    return connection->PDetach(released);
}

bool aEventConnectionBase::PAttach(const aEventConnectionPtr& self)
{
    aEventReceiver* const receiver = GetReceiver();
    if (!receiver)
        return false;
    receiver->m_connections.PAppend(self);
    return true;
}

bool aEventConnectionBase::PDetach(aEventConnectionList::PReleased& released)
{
    aEventReceiver* const receiver = GetReceiver();
    // If the receiver is gone, or its list holds no entry for this connection, nothing changes.
    if (!receiver || !receiver->m_connections.PRemoveFirst(this, released))
        return false;
    // Held by a sender list alone now: its next broadcast drops it.
    if (!receiver->m_connections.PHolds(this))
        PDropReceiver();
    return true;
}

} // namespace vorn::Utils
