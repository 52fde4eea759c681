/*
 * Tears down the receiver side of event connections: on destruction or on request, each connection
 * still held drops its receiver under the shared lock, then every slot is emptied and the list
 * compacted.
 */
#include "engine/core/aEventReceiver.h"

#include "engine/core/aEventConnection.h"

namespace vorn::Utils
{

aEventReceiver::aEventReceiver() = default;

aEventReceiver::aEventReceiver(const aEventReceiver&) : aEventReceiver() {}

aEventReceiver& aEventReceiver::operator=(const aEventReceiver&)
{
    return *this;
}

aEventReceiver::~aEventReceiver()
{
    ReleaseConnectionList();
}

void aEventReceiver::ReleaseConnectionList()
{
    aEventConnectionList::PReleased released;
    const std::lock_guard<std::mutex> lock(aEventConnectionList::PLock());
    for (const aEventConnectionPtr& connection : m_connections.m_entries)
    {
        // Slots already emptied hold null.
        if (connection)
            connection->PDropReceiver();
    }
    m_connections.PRemoveAll(released);
}

} // namespace vorn::Utils
