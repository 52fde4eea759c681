#pragma once

#include "engine/core/aEventConnectionList.h"

#include <cstddef>
#include <vector>

namespace vorn::Utils
{

// The connections one receiver made, in the order they were made. No broadcast walks it; it is
// searched for one connection each time a sender goes (a room's task list losing its tasks), so
// each connection keeps its first slot here and a removal needs no search. A removal only
// empties the slot; the gaps close once they fill half of the slots. Under the connection
// lists' lock, as theirs.
class aReceiverConnectionList
{
public:
    aReceiverConnectionList() = default;
    aReceiverConnectionList(const aReceiverConnectionList&) = delete;
    aReceiverConnectionList& operator=(const aReceiverConnectionList&) = delete;

    // Every connection held (one attached twice counts twice).
    std::size_t GetSize() const;

private:
    friend class aEventConnectionBase;
    friend class aEventReceiver;

    // The lock is held by the caller of each of these.
    void PAppend(const aEventConnectionPtr& connection);
    // Takes out the connection's first entry; false when it has none here.
    bool PRemoveFirst(aEventConnectionBase* connection, aEventConnectionList::PReleased& released);
    static bool PHolds(const aEventConnectionBase* connection);
    void PRemoveAll(aEventConnectionList::PReleased& released);
    void PCompactIfSparse();

    std::vector<aEventConnectionPtr> m_entries; // an empty slot is a removal not yet closed up
    std::size_t m_gaps = 0;
};

} // namespace vorn::Utils
