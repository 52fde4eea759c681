/*
 * Exercises EventSet and Event: named events hold subscribers, which run when the event is
 * launched or fired, and their answers are combined into EventArgs::handled. Listener records
 * which subscriber ran, and CountedBinder counts how often it is destroyed. Together they let the
 * tests check calling order, name lookup without regard to case, and the logging of unknown names.
 * They also show which subscribers are deleted on unsubscribing, on resubscribing and on
 * destruction of the set.
 */
#include "engine/gui/WidgetEvents.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::GUI
{
namespace
{

// Records its calls into a shared list and answers as told.
class Listener
{
public:
    Listener(std::vector<std::string>& calls, std::string name, bool answer)
        : m_calls(calls), m_name(std::move(name)), m_answer(answer)
    {
    }
    // Appends its name, then returns the fixed answer; m_calls refers to the caller's vector,
    // which must outlive the listener.
    bool Handle(const EventArgs&)
    {
        m_calls.push_back(m_name);
        return m_answer;
    }

private:
    std::vector<std::string>& m_calls;
    std::string m_name;
    bool m_answer;
};

// Counts its own destruction, so ownership can be checked.
class CountedBinder : public Subscriber
{
public:
    explicit CountedBinder(int& deaths) : m_deaths(deaths) {}
    // Each destruction adds one to the caller's counter, so deletions done by an event and
    // ordinary scope exits both count.
    ~CountedBinder() override { ++m_deaths; }
    bool operator()(const EventArgs&) const override { return false; }

private:
    int& m_deaths;
};

TEST(WidgetEvents, SubscribersRunInSubscriptionOrderAndOrTheirAnswers)
{
    test::LogCapture log;
    std::vector<std::string> calls;
    // Built in an order unrelated to their addresses.
    std::vector<std::unique_ptr<Listener>> listeners;
    // Only "a" answers true.
    for (const char* name : {"c", "a", "d", "b"})
        listeners.push_back(std::make_unique<Listener>(calls, name, std::string(name) == "a"));

    EventSet set;
    set.AddEvent("Click");
    // Subscribed as "click" and launched as "CLICK" on an event added as "Click": all three name
    // the same event.
    for (const auto& l : listeners)
        set.SubscribeEvent("click", new _memberBinder<Listener>(l.get(), &Listener::Handle));

    EventArgs args;
    set.LaunchEvent("CLICK", args);
    EXPECT_EQ(calls, (std::vector<std::string>{"c", "a", "d", "b"})) << "a true answer does not stop the rest";
    // handled is true because one subscriber answered true, though every subscriber still ran.
    EXPECT_TRUE(args.handled);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(WidgetEvents, LaunchWithoutSubscribersLeavesHandledFalse)
{
    test::LogCapture log;
    EventSet set;
    set.AddEvent("Show");
    EventArgs args;
    set.LaunchEvent("Show", args);
    EXPECT_FALSE(args.handled);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(WidgetEvents, MissingNamesAreReportedAndFreeTheSubscriber)
{
    test::LogCapture log;
    EventSet set;
    set.AddEvent("Click");
    // A name that differs only in case counts as a duplicate and is logged, not added.
    set.AddEvent("CLICK");
    EXPECT_TRUE(log.Contains(std::string("EventSet::AddEvent - event CLICK already exists")));

    int deaths = 0;
    // An unknown name still yields a connection, but with no event, and the binder passed in is
    // deleted at once.
    EventConnection* const connection = set.SubscribeEvent("Missing", new CountedBinder(deaths));
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->event, nullptr);
    EXPECT_EQ(deaths, 1) << "the subscriber no event adopted is freed";
    ASSERT_NE(connection->subscriber, nullptr);
    // The connection's subscriber can still be called and answers false.
    EXPECT_FALSE((*connection->subscriber)(EventArgs()));
    EXPECT_TRUE(log.Contains(std::string("EventSet::SubscribeEvent - event Missing not found")));

    EventArgs args;
    set.LaunchEvent("Nope", args);
    EXPECT_TRUE(log.Contains(std::string("EventSet::LaunchEvent - event 'Nope' not found")));
}

TEST(WidgetEvents, UnsubscribeDeletesOnlyWhatIsSubscribed)
{
    int deaths = 0;
    {
        EventSet set;
        set.AddEvent("Click");
        EventConnection* const first = set.SubscribeEvent("Click", new CountedBinder(deaths));
        set.SubscribeEvent("Click", new CountedBinder(deaths));
        Event* const event = first->event;
        Subscriber* const subscriber = first->subscriber;
        // Unsubscribe deletes the removed subscriber, leaving one of the two.
        event->Unsubscribe(subscriber);
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(event->GetSubscriberCount(), 1u);

        CountedBinder stranger(deaths);
        event->Unsubscribe(&stranger);
        EXPECT_EQ(deaths, 1) << "an unknown subscriber is left alone";
    }
    // Leaving the scope adds two: the set deletes the remaining binder, and the stranger held on
    // the stack runs its own destructor.
    EXPECT_EQ(deaths, 3) << "the event frees the remaining subscriber; the stranger died on its own";
}

TEST(WidgetEvents, ResubscribingTheSameSubscriberReplacesItsEntry)
{
    std::vector<std::string> calls;
    Listener listener(calls, "x", false);
    Event event("Click");
    auto* const binder = new _memberBinder<Listener>(&listener, &Listener::Handle);
    event.Subscribe(binder);
    // Subscribing a pointer already held adds no second entry, so the count stays 1 and one Fire
    // makes one call.
    EventConnection* const second = event.Subscribe(binder);
    EXPECT_EQ(event.GetSubscriberCount(), 1u);
    EXPECT_EQ(second->subscriber, binder);
    EventArgs args;
    event.Fire(args);
    EXPECT_EQ(calls.size(), 1u);
}

TEST(WidgetEvents, SubscribersAddedDuringACallWaitForTheNext)
{
    // Static because the unary + turns the lambda below into a plain function pointer, which
    // cannot capture; it is reset to null at the end so it does not point at a dead local.
    static std::vector<std::string>* calls = nullptr;
    std::vector<std::string> record;
    calls = &record;
    Event event("Click");
    struct Adder
    {
        Event* event;
        bool Add(const EventArgs&)
        {
            calls->push_back("adder");
            event->Subscribe(new _freeBinder<>(+[](const EventArgs&) {
                calls->push_back("added");
                return true;
            }));
            return false;
        }
    } adder{&event};
    event.Subscribe(new _memberBinder<Adder>(&adder, &Adder::Add));
    EventArgs args;
    // The subscriber added during this Fire does not run in it, so handled stays false even though
    // that subscriber would answer true.
    event.Fire(args);
    EXPECT_EQ(record, (std::vector<std::string>{"adder"}));
    EXPECT_FALSE(args.handled);
    calls = nullptr;
}

} // namespace
} // namespace vorn::GUI
