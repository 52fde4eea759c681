#pragma once

#include "engine/core/aReceiverConnectionList.h"

namespace vorn::Utils
{

// The part of every object that subscribes to events: it holds a share of each connection it
// made. Letting them go is all it takes to stop hearing: senders drop such connections at their
// next broadcast, so a receiver may go before its senders, even from inside one of its handlers.
class aEventReceiver
{
public:
    virtual ~aEventReceiver();

    // Lets go of every connection this receiver made. A receiver that other threads send to
    // calls it before its own members die (the base part goes last), and its owner makes sure
    // that no send already under way on another thread is still calling it.
    void ReleaseConnectionList();

    const aReceiverConnectionList& GetConnections() const { return m_connections; }

protected:
    aEventReceiver();
    // A copy starts without connections: those of the original call the original.
    aEventReceiver(const aEventReceiver&);
    aEventReceiver& operator=(const aEventReceiver&);

private:
    friend class aEventConnectionBase;

    aReceiverConnectionList m_connections;
};

} // namespace vorn::Utils
