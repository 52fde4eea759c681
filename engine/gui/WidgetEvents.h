#pragma once

#include "engine/core/TextUtils.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn::GUI
{

class Widget;

// The bits of a modifier state. Hotkeys compare only the three low ones.
enum ModifierFlags : int32_t
{
    MODIFIER_SHIFT = 1,
    MODIFIER_CTRL = 2,
    MODIFIER_ALT = 4,
    MODIFIER_CAPSLOCK = 8,
    MODIFIER_SCROLLLOCK = 0x10,
    MODIFIER_NUMLOCK = 0x20,
};

enum MouseButton : int32_t
{
    MOUSE_LEFT = 0,
    MOUSE_RIGHT = 1,
    MOUSE_MIDDLE = 2,
    MOUSE_NONE = 3,
};

// What a subscriber receives; each subscriber's answer is ORed into handled.
class EventArgs
{
public:
    virtual ~EventArgs() = default;
    bool handled = false;
};

class WidgetEventArgs : public EventArgs
{
public:
    explicit WidgetEventArgs(Widget* w = nullptr) : window(w) {}
    Widget* window = nullptr;
};

class MouseEventArgs : public WidgetEventArgs
{
public:
    using WidgetEventArgs::WidgetEventArgs;
    int32_t modifiers = 0;
    int32_t button = MOUSE_NONE;
    // Notches; positive away from the user.
    float wheel = 0.0f;
    // In the widget's own coordinates.
    int32_t x = 0;
    int32_t y = 0;
    // Since the previous frame.
    int32_t dx = 0;
    int32_t dy = 0;
};

class KeybEventArgs : public WidgetEventArgs
{
public:
    using WidgetEventArgs::WidgetEventArgs;
    int32_t modifiers = 0;
    int32_t key = 0;
    // What the key types under the modifiers; 0 when nothing.
    char character = 0;
    // False when the keyboard's text comes on its own (OnTypedText): the key's
    // label is then no letter to type.
    bool typesText = true;
};

template <typename R, typename A>
class SubscriberInterface
{
public:
    virtual R operator()(A args) const = 0;
    virtual ~SubscriberInterface() = default;
};

using Subscriber = SubscriberInterface<bool, const EventArgs&>;

template <class C, typename R = bool, typename A = const EventArgs&>
class _memberBinder : public SubscriberInterface<R, A>
{
public:
    using Function = R (C::*)(A);
    _memberBinder(C* object, Function function) : m_object(object), m_function(function) {}
    R operator()(A args) const override { return (m_object->*m_function)(args); }

private:
    C* m_object;
    Function m_function;
};

template <typename R = bool, typename A = const EventArgs&>
class _freeBinder : public SubscriberInterface<R, A>
{
public:
    using Function = R (*)(A);
    explicit _freeBinder(Function function) : m_function(function) {}
    R operator()(A args) const override { return m_function(args); }

private:
    Function m_function;
};

bool ReturnFalse(const EventArgs& args);

class Event;

// What a subscription gives back: the event (null when there was none to
// subscribe to) and the subscriber to unsubscribe.
struct EventConnection
{
    Event* event = nullptr;
    Subscriber* subscriber = nullptr;
};

// One named event. It owns its subscribers and their connections, and calls
// them in the order they subscribed.
class Event
{
public:
    explicit Event(std::string name) : m_name(std::move(name)) {}
    virtual ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Takes ownership. Subscribing the same subscriber again replaces its connection.
    EventConnection* Subscribe(Subscriber* subscriber);
    // Deletes the subscriber and its connection; nothing when it is not subscribed.
    void Unsubscribe(Subscriber* subscriber);
    // Every subscriber once, also after one answered true. Subscribers added
    // during the call wait for the next one; removed ones are not called.
    void Fire(EventArgs& args);

    const std::string& GetName() const { return m_name; }
    size_t GetSubscriberCount() const { return m_connections.size(); }

private:
    std::string m_name;
    std::vector<std::unique_ptr<EventConnection>> m_connections;
};

// Named events compared without regard to case.
class EventSet
{
public:
    EventSet() = default;
    virtual ~EventSet();
    EventSet(const EventSet&) = delete;
    EventSet& operator=(const EventSet&) = delete;

    void AddEvent(const std::string& name);
    // Never null. For a missing event the subscriber is deleted and the answer
    // is a connection to nothing, owned by the set.
    EventConnection* SubscribeEvent(const std::string& name, Subscriber* subscriber);
    void LaunchEvent(const std::string& name, EventArgs& args);

    Event* GetEvent(const std::string& name) const;

private:
    std::map<std::string, std::unique_ptr<Event>, LessNoCaseCompare> m_events;
    // The do-nothing connections handed out for missing events.
    std::vector<std::unique_ptr<EventConnection>> m_deadConnections;
    std::vector<std::unique_ptr<Subscriber>> m_deadSubscribers;
};

} // namespace vorn::GUI
