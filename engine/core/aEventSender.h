#pragma once

#include "engine/core/aEventConnection.h"
#include "engine/core/aEventConnectionList.h"
#include "engine/core/aEventReceiver.h"

#include <cstdint>
#include <memory>
#include <type_traits>

namespace vorn::Utils
{

// The part of every sender that holds its own listeners.
class aEventSenderBase
{
public:
    aEventConnectionList& GetListeners() { return m_listeners; }
    const aEventConnectionList& GetListeners() const { return m_listeners; }

    // Calls every connection of the list in order with (sender, code, data) and drops those whose
    // receiver let go. Handlers may connect (a connection appended to this list is reached),
    // disconnect, destroy receivers, broadcast again, or destroy the sender: then the walk ends,
    // since nobody may be handed a sender that is gone. Any thread may send.
    static void SendEvent(aEventSenderBase* sender, aEventConnectionList& listeners, int32_t code,
                          void* data);

    // Removes from the list every connection of that receiver made with exactly that filter and
    // takes it out of the receiver's list too; returns the number removed.
    static int32_t Disconnect(aEventConnectionList& listeners, const aEventReceiver* receiver,
                              int32_t filter);

protected:
    aEventSenderBase();
    // A copy starts without listeners: they subscribed to the original.
    aEventSenderBase(const aEventSenderBase&);
    aEventSenderBase& operator=(const aEventSenderBase&);
    // Takes every connection of the own list out of its receiver's list at once.
    ~aEventSenderBase();

    // To the class-wide listeners, then to the own ones; nothing more once a handler destroys the sender.
    void PSendEvent(aEventConnectionList& classListeners, int32_t code, void* data);
    // Attaches the connection to its receiver and appends it to the list; false for null.
    static bool PConnect(aEventConnectionList& listeners, const aEventConnectionPtr& connection);

private:
    aEventConnectionList m_listeners;
};

// A sender class T derives from aEventSender<T>. Receivers connect a member function
//     int R::OnEvent(T* sender, int32_t code, void* data)
// to every T at once (the class-wide list, which also hears objects made later) or to one T.
template <class T> class aEventSender : public aEventSenderBase
{
public:
    template <class H> using Handler = int (H::*)(T* sender, int32_t code, void* data);

    // Made on first use, emptied at program exit.
    static aEventConnectionList& GetClassListeners()
    {
        static aEventConnectionList listeners;
        return listeners;
    }

    // False (and nothing connected) for a null sender, receiver or handler.
    template <class R, class H>
    static bool Connect(R* const receiver, const Handler<H> handler, const int32_t filter = -1)
    {
        return PConnect(GetClassListeners(), PMakeConnection(receiver, handler, filter));
    }
    template <class R, class H>
    static bool Connect(T* const sender, R* const receiver, const Handler<H> handler,
                        const int32_t filter = -1)
    {
        if (!sender)
            return false;
        return PConnect(static_cast<aEventSender*>(sender)->GetListeners(),
                        PMakeConnection(receiver, handler, filter));
    }

    using aEventSenderBase::SendEvent;
    // The event of this object: first to the listeners of every T, then to its own.
    void SendEvent(const int32_t code, void* const data) { PSendEvent(GetClassListeners(), code, data); }

    // The sending object from its sender part; null stays null.
    static T* FromBase(aEventSenderBase* const base)
    {
        return static_cast<T*>(static_cast<aEventSender*>(base));
    }

protected:
    aEventSender() = default;
    aEventSender(const aEventSender&) = default;
    aEventSender& operator=(const aEventSender&) = default;
    ~aEventSender() = default;

private:
    template <class R, class H>
    static aEventConnectionPtr PMakeConnection(R* const receiver, const Handler<H> handler,
                                               const int32_t filter)
    {
        static_assert(std::is_base_of<aEventReceiver, H>::value,
                      "an event handler belongs to an aEventReceiver");
        static_assert(std::is_base_of<H, R>::value, "the receiver must be of the handler's class");
        if (!receiver || !handler)
            return nullptr;
        return std::make_shared<aEventConnection<H, T>>(filter, static_cast<H*>(receiver), handler);
    }
};

} // namespace vorn::Utils
