/*
 * Named events and their subscribers. An EventSet maps case-blind names to Events. Each Event owns
 * the subscribers handed to it and, when fired, ORs each one's answer into the handled flag.
 * Unknown names are logged rather than failing.
 */
#include "engine/gui/WidgetEvents.h"

#include "engine/core/ILog.h"

#include <algorithm>

namespace vorn::GUI
{

// Backs the do-nothing subscribers of missing events; answering false leaves handled as it was.
bool ReturnFalse(const EventArgs&)
{
    return false;
}

Event::~Event()
{
    for (const std::unique_ptr<EventConnection>& connection : m_connections)
        delete connection->subscriber;
}

EventConnection* Event::Subscribe(Subscriber* subscriber)
{
    auto connection = std::make_unique<EventConnection>();
    connection->event = this;
    connection->subscriber = subscriber;
    EventConnection* const result = connection.get();
    // A replaced subscriber keeps its place, so it is still called in the order of its first
    // subscription. The returned pointer stays valid because moving the unique_ptr does not move
    // the connection.
    const auto same = std::find_if(m_connections.begin(), m_connections.end(),
                                   [subscriber](const auto& c) { return c->subscriber == subscriber; });
    if (same != m_connections.end())
        *same = std::move(connection);
    else
        m_connections.push_back(std::move(connection));
    return result;
}

void Event::Unsubscribe(Subscriber* subscriber)
{
    const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                    [subscriber](const auto& c) { return c->subscriber == subscriber; });
    if (found == m_connections.end())
        return;
    // The subscriber is deleted before the erase frees the connection that held it.
    delete (*found)->subscriber;
    m_connections.erase(found);
}

void Event::Fire(EventArgs& args)
{
    // The copy fixes which subscribers this call reaches, whatever they subscribe meanwhile.
    std::vector<Subscriber*> snapshot;
    snapshot.reserve(m_connections.size());
    for (const std::unique_ptr<EventConnection>& connection : m_connections)
        snapshot.push_back(connection->subscriber);

    for (Subscriber* const subscriber : snapshot)
    {
        // One unsubscribed by an earlier subscriber is already deleted, so only connected ones are
        // called.
        const bool present = std::any_of(m_connections.begin(), m_connections.end(),
                                         [subscriber](const auto& c) { return c->subscriber == subscriber; });
        if (present)
            args.handled = (*subscriber)(args) || args.handled;
    }
}

EventSet::~EventSet() = default;

void EventSet::AddEvent(const std::string& name)
{
    if (m_events.count(name) != 0)
    {
        LogLine("EventSet::AddEvent - event " + name + " already exists");
        return;
    }
    m_events.emplace(name, std::make_unique<Event>(name));
}

EventConnection* EventSet::SubscribeEvent(const std::string& name, Subscriber* subscriber)
{
    if (Event* const event = GetEvent(name))
        return event->Subscribe(subscriber);

    LogLine("EventSet::SubscribeEvent - event " + name + " not found");
    // The set took ownership, so the subscriber is freed. Each such call adds one more dead
    // connection, kept as long as the set.
    delete subscriber;
    m_deadSubscribers.push_back(std::make_unique<_freeBinder<>>(&ReturnFalse));
    m_deadConnections.push_back(std::make_unique<EventConnection>());
    m_deadConnections.back()->subscriber = m_deadSubscribers.back().get();
    return m_deadConnections.back().get();
}

void EventSet::LaunchEvent(const std::string& name, EventArgs& args)
{
    Event* const event = GetEvent(name);
    if (event == nullptr)
    {
        LogLine("EventSet::LaunchEvent - event '" + name + "' not found");
        return;
    }
    event->Fire(args);
}

Event* EventSet::GetEvent(const std::string& name) const
{
    const auto found = m_events.find(name);
    return found != m_events.end() ? found->second.get() : nullptr;
}

} // namespace vorn::GUI
