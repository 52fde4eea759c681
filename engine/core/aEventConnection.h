#pragma once

#include "engine/core/aEventConnectionList.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vorn::Utils
{

class aEventReceiver;
class aEventSenderBase;
template <class T> class aEventSender;

// One subscription of a receiver to one sender list (a class-wide list or one sender's own).
// It is shared by the two lists and points back at its receiver; once the receiver lets it go
// the pointer is cleared, and a broadcast drops the connection instead of calling it.
class aEventConnectionBase
{
public:
    // A filter of -1 takes every event code, any other value only that code.
    aEventConnectionBase(int32_t filter, aEventReceiver* receiver);
    virtual ~aEventConnectionBase();
    aEventConnectionBase(const aEventConnectionBase&) = delete;
    aEventConnectionBase& operator=(const aEventConnectionBase&) = delete;

    // Calls the handler when the filter takes the code and the receiver is still there.
    virtual int Dispatch(aEventSenderBase* sender, int32_t code, void* data) = 0;

    // Appends the connection to its receiver's list; false for null or a receiver that is gone.
    static bool Attach(const aEventConnectionPtr& connection);
    // Removes the first entry holding the connection from its receiver's list; false when there is none.
    static bool Detach(const aEventConnectionPtr& connection);

    int32_t GetFilter() const { return m_filter; }
    bool Accepts(const int32_t code) const { return m_filter == -1 || m_filter == code; }
    // Null once the receiver has let the connection go.
    aEventReceiver* GetReceiver() const { return m_receiver.load(std::memory_order_acquire); }

private:
    friend class aReceiverConnectionList;
    friend class aEventSenderBase;
    friend class aEventReceiver;

    // The connection lists' lock is held by the caller of each of these.
    bool PAttach(const aEventConnectionPtr& self);
    bool PDetach(aEventConnectionList::PReleased& released);
    void PDropReceiver() { m_receiver.store(nullptr, std::memory_order_release); }

    const int32_t m_filter;
    std::atomic<aEventReceiver*> m_receiver;
    // Where it stands in its receiver's list, so that a detach needs no search; under the lists' lock.
    std::size_t m_receiverSlot = 0;    // the first entry holding it, while there is one
    std::size_t m_receiverEntries = 0; // the entries holding it
};

// A connection that calls a member function of receiver class R with the sender as an S.
template <class R, class S> class aEventConnection : public aEventConnectionBase
{
public:
    using Handler = int (R::*)(S* sender, int32_t code, void* data);

    aEventConnection(const int32_t filter, R* const receiver, const Handler handler)
        : aEventConnectionBase(filter, receiver), m_handler(handler)
    {
    }

    int Dispatch(aEventSenderBase* const sender, const int32_t code, void* const data) override
    {
        if (!Accepts(code))
            return 0;
        aEventReceiver* const receiver = GetReceiver();
        if (!receiver)
            return 0;
        return (static_cast<R*>(receiver)->*m_handler)(aEventSender<S>::FromBase(sender), code, data);
    }

private:
    const Handler m_handler;
};

} // namespace vorn::Utils
