#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vorn::Utils
{

class aEventConnectionBase;
class aEventSenderBase;
using aEventConnectionPtr = std::shared_ptr<aEventConnectionBase>;

// The shared connections of one sender (or of a sender class), in the order they were added.
// A broadcast walks the list by index while its handlers connect, disconnect, broadcast again or
// destroy receivers and even the sender itself. So a removal only empties the slot, and every
// walk keeps the slots alive on its own. The gaps close once they fill half of the slots, so that
// n removals move O(n) entries in all, in any order; closing them moves each running walk's next
// place along, so that walks on other threads never keep them open.
// All lists share one lock (a receiver's own list too). It is held only to change a list or to
// take the next entry of a walk, never while a handler runs: the resource manager broadcasts
// from its loader threads.
class aEventConnectionList
{
public:
    aEventConnectionList();
    ~aEventConnectionList();
    aEventConnectionList(const aEventConnectionList&) = delete;
    aEventConnectionList& operator=(const aEventConnectionList&) = delete;

    // Every connection held, including one whose receiver let go that the next broadcast drops.
    std::size_t GetSize() const;
    // The slots, the gaps not yet closed included.
    std::size_t GetSlotCount() const;

private:
    friend class aEventConnectionBase;
    friend class aEventSenderBase;
    friend class aEventReceiver;
    friend class aReceiverConnectionList;

    struct PSlots
    {
        std::vector<aEventConnectionPtr> entries; // an empty slot is a removal not yet closed up
        std::size_t gaps = 0;                     // empty slots
        std::vector<std::size_t*> walks;          // the next place of each walk running now
        bool closed = false; // the sender owning the list is gone: its pending broadcasts stop
    };
    // Shares taken out of a list; declared before the lock so that they are let go after it.
    using PReleased = std::vector<aEventConnectionPtr>;

    static std::mutex& PLock();

    // The lock is held by the caller of each of these.
    void PAppend(const aEventConnectionPtr& connection);
    void PRemoveAt(std::size_t index, PReleased& released);
    void PRemoveAll(PReleased& released);
    static void PEmptySlot(PSlots& slots, std::size_t index, PReleased& released);
    static void PCompactIfSparse(PSlots& slots);

    // Counts one walk in and out, also when a handler throws. Its next place is read and
    // moved only under the lock.
    class PWalk
    {
    public:
        explicit PWalk(PSlots& slots);
        ~PWalk();
        PWalk(const PWalk&) = delete;
        PWalk& operator=(const PWalk&) = delete;

        std::size_t next = 0;

    private:
        PSlots& m_slots;
    };

    // Takes the lock itself, step by step; calls each handler without it. `alive` is the
    // sender's own slots (null for no sender): once they close, the walk ends.
    static void PBroadcast(aEventSenderBase* sender, const std::shared_ptr<PSlots>& slots,
                           const std::shared_ptr<const PSlots>& alive, int32_t code, void* data);

    const std::shared_ptr<PSlots> m_slots;
};

} // namespace vorn::Utils
