/*
 * Tests event broadcast from aEventSender to aEventReceiver. Each sender class has one class-wide
 * listener list and each sender object has its own. A send walks the class-wide list first, then
 * the sender's own list, each in order of connecting, and a connection filter takes every code
 * (-1) or one exact code. Disconnect removes entries from one list only. A receiver that is
 * destroyed or released stays listed until the next send drops it, while a destroyed sender
 * removes its connections from its receivers. Probe logs every call to a shared Log and can run a
 * one-shot action inside its handler, so tests can change the lists in the middle of a walk. Other
 * cases run the same operations from several threads.
 */
#include "engine/core/aEventSender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace vorn::Utils
{
namespace
{

using Log = std::vector<std::string>;

// A first base of their own puts the event parts at an offset inside the objects, so that a
// wrong conversion of sender or receiver shows.
struct Padding
{
    virtual ~Padding() = default;
    std::array<int64_t, 3> pad{};
};

// Src names itself as the template argument, so handlers receive a Src* as the sender.
class Src : public Padding, public aEventSender<Src>
{
};

// OtherSrc has a class-wide list of its own: X, connected there, hears none of Src's sends.
class OtherSrc : public aEventSender<OtherSrc>
{
};

class Probe : public Padding, public aEventReceiver
{
public:
    // The log is kept as a pointer rather than a reference so that Probe stays copy-assignable,
    // which CopiesStartWithoutConnections needs.
    Probe(std::string name, Log& log) : m_name(std::move(name)), m_log(&log) {}

    int OnEvent(Src* const sender, const int32_t code, void* const data)
    {
        m_log->push_back(m_name + ":" + std::to_string(code));
        lastSender = sender;
        lastData = data;
        // One shot, and called last: the action may destroy this probe.
        std::function<void()> action;
        // Swapping the action into a local both empties onNext, so that a send from inside the
        // action does not run it again, and keeps the function alive if the action destroys this
        // probe.
        action.swap(onNext);
        if (action)
            action();
        return code;
    }

    int OnOther(OtherSrc*, const int32_t code, void*)
    {
        m_log->push_back(m_name + ":other" + std::to_string(code));
        return code;
    }

    Src* lastSender = nullptr;
    void* lastData = nullptr;
    std::function<void()> onNext;

private:
    std::string m_name;
    Log* m_log;
};

// The class-wide lists live for the whole program: each test must leave them empty.
class EventBroadcast : public testing::Test
{
protected:
    // A send with a null sender drops entries whose receivers have let go. A test that leaves a
    // live receiver connected therefore fails the size checks.
    void TearDown() override
    {
        aEventSenderBase::SendEvent(nullptr, Src::GetClassListeners(), 0, nullptr);
        aEventSenderBase::SendEvent(nullptr, OtherSrc::GetClassListeners(), 0, nullptr);
        EXPECT_EQ(Src::GetClassListeners().GetSize(), 0u);
        EXPECT_EQ(OtherSrc::GetClassListeners().GetSize(), 0u);
    }
};

// Expected order: the class-wide A and C in order of connecting, then first's own B and D. E
// belongs to second only, and X belongs to OtherSrc.
TEST_F(EventBroadcast, ClassWideListenersFirstThenOwnInOrderOfConnecting)
{
    Log log;
    Src first;
    Src second;
    Probe a("A", log), b("B", log), c("C", log), d("D", log), e("E", log), x("X", log);
    ASSERT_TRUE(Src::Connect(&a, &Probe::OnEvent));
    ASSERT_TRUE(Src::Connect(&first, &b, &Probe::OnEvent));
    ASSERT_TRUE(Src::Connect(&c, &Probe::OnEvent));
    ASSERT_TRUE(Src::Connect(&first, &d, &Probe::OnEvent));
    ASSERT_TRUE(Src::Connect(&second, &e, &Probe::OnEvent));
    ASSERT_TRUE(OtherSrc::Connect(&x, &Probe::OnOther));

    int payload = 0;
    first.SendEvent(5, &payload);
    EXPECT_EQ(log, (Log{"A:5", "C:5", "B:5", "D:5"}));
    for (const Probe* probe : {&a, &b, &c, &d})
    {
        EXPECT_EQ(probe->lastSender, &first);
        EXPECT_EQ(probe->lastData, &payload);
    }

    log.clear();
    // Class-wide receivers hear every Src, so A now reports second as its last sender.
    second.SendEvent(6, nullptr);
    EXPECT_EQ(log, (Log{"A:6", "C:6", "E:6"}));
    EXPECT_EQ(a.lastSender, &second);
}

TEST_F(EventBroadcast, NullArgumentsConnectNothing)
{
    Log log;
    Src sender;
    Probe a("A", log);
    EXPECT_FALSE(Src::Connect(static_cast<Src*>(nullptr), &a, &Probe::OnEvent));
    EXPECT_FALSE(Src::Connect(&sender, static_cast<Probe*>(nullptr), &Probe::OnEvent));
    // The cast picks the class-wide overload with a null handler; each of the three nulls is
    // refused.
    EXPECT_FALSE(Src::Connect(&a, static_cast<aEventSender<Src>::Handler<Probe>>(nullptr)));
    EXPECT_EQ(a.GetConnections().GetSize(), 0u);
    EXPECT_EQ(sender.GetListeners().GetSize(), 0u);
}

// Filter -1 takes every code. Any other filter, 0 included, takes only that exact code, and a sent
// code of -1 is not a wildcard.
TEST_F(EventBroadcast, FilterTakesEveryCodeOrExactlyOne)
{
    struct Case
    {
        int32_t filter;
        int32_t code;
        bool heard;
    };
    const Case cases[] = {{-1, 0, true}, {-1, 7, true},  {2, 2, true},
                          {2, 1, false}, {2, -1, false}, {0, 0, true}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "filter " << test.filter << ", code " << test.code);
        Log log;
        Src sender;
        Probe a("A", log);
        Src::Connect(&sender, &a, &Probe::OnEvent, test.filter);
        sender.SendEvent(test.code, nullptr);
        EXPECT_EQ(log.size(), test.heard ? 1u : 0u);
    }
}

// Disconnect removes, from the given list only, the entries with that receiver and that exact
// filter, and returns how many it removed. EveryCode: the two own -1 entries go, leaving R's
// filter-2 entry and Q's; R keeps its class-wide entry and its filter-2 entry, and a send of 2
// reaches R twice. ClassWideOnly: the own list keeps all four entries, and R keeps three
// connections.
TEST_F(EventBroadcast, DisconnectRemovesOnlyThatReceiverAndFilter)
{
    struct Case
    {
        const char* name;
        bool classWide;
        bool otherReceiver;
        int32_t filter;
        int32_t removed;
        std::size_t ownLeft;
        std::size_t receiverLeft; // connections the receiver still holds
        std::size_t heard;        // calls of the receiver by one event of code 2
    };
    // The receiver holds: class-wide -1; own -1, 2, -1. Another receiver: own -1.
    const Case cases[] = {
        {"EveryCode", false, false, -1, 2, 2, 2, 2},      {"OneCode", false, false, 2, 1, 3, 3, 3},
        {"FilterNeverUsed", false, false, 5, 0, 4, 4, 4}, {"ClassWideOnly", true, false, -1, 1, 4, 3, 3},
        {"OtherReceiver", false, true, -1, 1, 3, 4, 4},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Log log;
        Src sender;
        Probe r("R", log), q("Q", log);
        Src::Connect(&r, &Probe::OnEvent);
        Src::Connect(&sender, &r, &Probe::OnEvent);
        Src::Connect(&sender, &r, &Probe::OnEvent, 2);
        Src::Connect(&sender, &r, &Probe::OnEvent);
        Src::Connect(&sender, &q, &Probe::OnEvent);

        aEventConnectionList& list = test.classWide ? Src::GetClassListeners() : sender.GetListeners();
        EXPECT_EQ(aEventSenderBase::Disconnect(list, test.otherReceiver ? &q : &r, test.filter),
                  test.removed);
        EXPECT_EQ(sender.GetListeners().GetSize(), test.ownLeft);
        EXPECT_EQ(r.GetConnections().GetSize(), test.receiverLeft);
        sender.SendEvent(2, nullptr);
        EXPECT_EQ(std::count(log.begin(), log.end(), "R:2"), static_cast<std::ptrdiff_t>(test.heard));
    }
}

// Receivers leave one by one in a scattered order while others join: every send reaches those
// left in the order they connected, however the list closes its gaps in between.
TEST_F(EventBroadcast, OrderOfConnectingHoldsThroughManyRemovals)
{
    // Each probe is named by its index, and its expected line goes at the end, matching its place
    // in the list.
    constexpr int kCount = 24;
    Log log;
    Src sender;
    std::vector<std::unique_ptr<Probe>> probes;
    Log expected;
    const auto join = [&]
    {
        probes.push_back(std::make_unique<Probe>(std::to_string(probes.size()), log));
        Src::Connect(&sender, probes.back().get(), &Probe::OnEvent);
        expected.push_back(std::to_string(probes.size() - 1) + ":1");
    };
    for (int i = 0; i < kCount; ++i)
    {
        join();
    }
    // Every fifth step a newcomer joins; the others alternate between leaving ways.
    const int leaving[] = {3, 0, 23, 7, 8, 1, 15, 22, 2, 11, 19, 4, 5, 6, 20, 9, 10, 12, 13, 21};
    int step = 0;
    for (const int gone : leaving)
    {
        const std::string name = std::to_string(gone) + ":1";
        if (step % 2 == 0)
        {
            // Even steps disconnect the probe. Odd steps destroy it, which leaves its entry in
            // place until the next send drops it.
            aEventSenderBase::Disconnect(sender.GetListeners(), probes[static_cast<std::size_t>(gone)].get(),
                                         -1);
        }
        else
        {
            probes[static_cast<std::size_t>(gone)].reset();
        }
        expected.erase(std::find(expected.begin(), expected.end(), name));
        // A newcomer joins at steps 5, 10, 15 and 20. It is connected last, so it must be heard
        // last.
        if (++step % 5 == 0)
        {
            join();
        }
        log.clear();
        sender.SendEvent(1, nullptr);
        ASSERT_EQ(log, expected) << "after " << step << " left";
        // Checked only after the send, because a destroyed probe's entry leaves the list only at a
        // send.
        EXPECT_EQ(sender.GetListeners().GetSize(), expected.size());
    }
}

TEST_F(EventBroadcast, ReceiverThatLetGoIsDroppedAtTheNextSend)
{
    for (const bool destroy : {true, false})
    {
        SCOPED_TRACE(destroy ? "destroyed" : "released");
        Log log;
        Src sender;
        auto gone = std::make_unique<Probe>("G", log);
        Src::Connect(&sender, gone.get(), &Probe::OnEvent);
        // The receiver is on both kinds of list, so both must drop it at the send.
        Src::Connect(gone.get(), &Probe::OnEvent);
        if (destroy)
            gone.reset();
        else
            gone->ReleaseConnectionList();

        // Nothing searches the sender lists when a receiver goes.
        EXPECT_EQ(sender.GetListeners().GetSize(), 1u);
        EXPECT_EQ(Src::GetClassListeners().GetSize(), 1u);
        sender.SendEvent(1, nullptr);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(sender.GetListeners().GetSize(), 0u);
        EXPECT_EQ(Src::GetClassListeners().GetSize(), 0u);
    }
}

// A holds two entries from this sender, one unfiltered and one with filter 3, plus one class-wide
// entry. The sender's end takes both of its own, and the class-wide one still works for any later
// Src.
TEST_F(EventBroadcast, SenderGoneFirstTakesItsConnectionsFromTheReceivers)
{
    Log log;
    auto a = std::make_unique<Probe>("A", log);
    auto sender = std::make_unique<Src>();
    Src::Connect(sender.get(), a.get(), &Probe::OnEvent);
    Src::Connect(sender.get(), a.get(), &Probe::OnEvent, 3);
    Src::Connect(a.get(), &Probe::OnEvent);
    ASSERT_EQ(a->GetConnections().GetSize(), 3u);

    sender.reset();
    EXPECT_EQ(a->GetConnections().GetSize(), 1u);

    Src later;
    later.SendEvent(4, nullptr);
    EXPECT_EQ(log, (Log{"A:4"}));
    a.reset();
}

// Copying a receiver or a sender starts empty lists. Neither an assignment nor the copy's
// destruction changes the original's connections: the sender still reaches A once, and A still
// holds its one connection.
TEST_F(EventBroadcast, CopiesStartWithoutConnections)
{
    Log log;
    Src sender;
    Probe a("A", log);
    Src::Connect(&sender, &a, &Probe::OnEvent);

    Probe copy(a);
    EXPECT_EQ(copy.GetConnections().GetSize(), 0u);
    {
        Src senderCopy(sender);
        EXPECT_EQ(senderCopy.GetListeners().GetSize(), 0u);
        senderCopy.SendEvent(1, nullptr);
        EXPECT_TRUE(log.empty());
    }
    // Neither the copy's end nor an assignment touches the original's connections.
    Src assigned;
    assigned = sender;
    copy = a;
    sender.SendEvent(2, nullptr);
    EXPECT_EQ(log, (Log{"A:2"}));
    EXPECT_EQ(a.GetConnections().GetSize(), 1u);
}

// A listens to every Src; B, C and D to the sender itself; E is spare. One handler acts once.
struct Walk
{
    // Declared first, the log exists when the probes take its address, and it is destroyed after
    // them.
    Log log;
    std::unique_ptr<Src> sender = std::make_unique<Src>();
    std::unique_ptr<Probe> a = std::make_unique<Probe>("A", log);
    std::unique_ptr<Probe> b = std::make_unique<Probe>("B", log);
    std::unique_ptr<Probe> c = std::make_unique<Probe>("C", log);
    std::unique_ptr<Probe> d = std::make_unique<Probe>("D", log);
    std::unique_ptr<Probe> e = std::make_unique<Probe>("E", log);

    // The wiring every case starts from: A on the class-wide list, then B, C and D on the sender's
    // own list in that order.
    Walk()
    {
        Src::Connect(a.get(), &Probe::OnEvent);
        for (Probe* const own : {b.get(), c.get(), d.get()})
            Src::Connect(sender.get(), own, &Probe::OnEvent);
    }
    aEventConnectionList& Own() { return sender->GetListeners(); }
};

struct WalkCase
{
    const char* name;
    char actor;
    std::function<void(Walk&)> action;
    Log heard;      // by sending 1
    Log heardLater; // by sending 9 afterwards, while the sender lives
};

// Lets gtest print a case by its name instead of by its bytes.
void PrintTo(const WalkCase& test, std::ostream* out)
{
    *out << test.name;
}

class ChangeDuringWalk : public EventBroadcast, public testing::WithParamInterface<WalkCase>
{
};

TEST_P(ChangeDuringWalk, WalkGoesOnOverWhatIsLeft)
{
    Walk walk;
    Probe* const actor = GetParam().actor == 'A' ? walk.a.get() : walk.b.get();
    const std::function<void(Walk&)> action = GetParam().action;
    // The action runs once, from inside the actor's handler during the send of 1. It captures the
    // walk by reference and the action by value.
    actor->onNext = [&walk, action] { action(walk); };

    Src* const sender = walk.sender.get();
    sender->SendEvent(1, nullptr);
    EXPECT_EQ(walk.log, GetParam().heard);

    walk.log.clear();
    // Some actions destroy the sender; then there is no later send to check.
    if (walk.sender)
    {
        walk.sender->SendEvent(9, nullptr);
        EXPECT_EQ(walk.log, GetParam().heardLater);
        walk.sender.reset();
    }
    // The sender's end took its connections out of the receivers' lists.
    for (const auto* probe : {&walk.b, &walk.c, &walk.d})
    {
        if (*probe)
        {
            EXPECT_EQ((*probe)->GetConnections().GetSize(), 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeDuringWalk,
    testing::Values(
        WalkCase{"DisconnectLaterOne",
                 'B',
                 [](Walk& w) { aEventSenderBase::Disconnect(w.Own(), w.c.get(), -1); },
                 {"A:1", "B:1", "D:1"},
                 {"A:9", "B:9", "D:9"}},
        WalkCase{"DisconnectItself",
                 'B',
                 [](Walk& w) { aEventSenderBase::Disconnect(w.Own(), w.b.get(), -1); },
                 {"A:1", "B:1", "C:1", "D:1"},
                 {"A:9", "C:9", "D:9"}},
        WalkCase{"DestroyLaterReceiver",
                 'B',
                 [](Walk& w) { w.c.reset(); },
                 {"A:1", "B:1", "D:1"},
                 {"A:9", "B:9", "D:9"}},
        WalkCase{"DestroyItself",
                 'B',
                 [](Walk& w) { w.b.reset(); },
                 {"A:1", "B:1", "C:1", "D:1"},
                 {"A:9", "C:9", "D:9"}},
        WalkCase{"ConnectToTheWalkedList",
                 'B',
                 [](Walk& w) { Src::Connect(w.sender.get(), w.e.get(), &Probe::OnEvent); },
                 {"A:1", "B:1", "C:1", "D:1", "E:1"},
                 {"A:9", "B:9", "C:9", "D:9", "E:9"}},
        WalkCase{"BroadcastAgain",
                 'B',
                 [](Walk& w) { w.sender->SendEvent(2, nullptr); },
                 {"A:1", "B:1", "A:2", "B:2", "C:2", "D:2", "C:1", "D:1"},
                 {"A:9", "B:9", "C:9", "D:9"}},
        // The inner walk empties a slot that the outer walk has still to pass.
        WalkCase{"BroadcastAgainThenInnerDisconnects",
                 'B',
                 [](Walk& w)
                 {
                     // C's action, during the inner send, removes D. Neither walk reaches D, so
                     // the outer one ends after C.
                     w.c->onNext = [&w] { aEventSenderBase::Disconnect(w.Own(), w.d.get(), -1); };
                     w.sender->SendEvent(2, nullptr);
                 },
                 {"A:1", "B:1", "A:2", "B:2", "C:2", "C:1"},
                 {"A:9", "B:9", "C:9"}},
        // Half of the slots empty while the walk runs: closing them up must wait for its end.
        WalkCase{"DisconnectEarlierOnesThenConnect",
                 'B',
                 [](Walk& w)
                 {
                     // Runs at D, after B and C have been passed. It removes both and connects E,
                     // which is still reached at the end of the same walk. The later send hears
                     // only A, D and E.
                     w.d->onNext = [&w]
                     {
                         aEventSenderBase::Disconnect(w.Own(), w.b.get(), -1);
                         aEventSenderBase::Disconnect(w.Own(), w.c.get(), -1);
                         Src::Connect(w.sender.get(), w.e.get(), &Probe::OnEvent);
                     };
                 },
                 {"A:1", "B:1", "C:1", "D:1", "E:1"},
                 {"A:9", "D:9", "E:9"}},
        // The same from an inner walk, which ends while the outer one still runs.
        WalkCase{"BroadcastAgainThenInnerDisconnectsEarlierOnes",
                 'B',
                 [](Walk& w)
                 {
                     // The inner walk goes on to D and E after C's changes. The outer walk, placed
                     // after B, then skips the removed C and reaches D and E.
                     w.c->onNext = [&w]
                     {
                         aEventSenderBase::Disconnect(w.Own(), w.b.get(), -1);
                         aEventSenderBase::Disconnect(w.Own(), w.c.get(), -1);
                         Src::Connect(w.sender.get(), w.e.get(), &Probe::OnEvent);
                     };
                     w.sender->SendEvent(2, nullptr);
                 },
                 {"A:1", "B:1", "A:2", "B:2", "C:2", "D:2", "E:2", "D:1", "E:1"},
                 {"A:9", "D:9", "E:9"}},
        WalkCase{"DestroySenderFromOwnList", 'B', [](Walk& w) { w.sender.reset(); }, {"A:1", "B:1"}, {}},
        // Nobody after A may be handed the sender that is gone, not even a listener of every Src.
        WalkCase{"DestroySenderFromClassWideList",
                 'A',
                 [](Walk& w)
                 {
                     // E joins the class-wide list before the sender goes, and must still not be
                     // called with the sender that is gone.
                     Src::Connect(w.e.get(), &Probe::OnEvent);
                     w.sender.reset();
                 },
                 {"A:1"},
                 {}},
        WalkCase{"DisconnectFromClassWideList",
                 'A',
                 [](Walk& w) { aEventSenderBase::Disconnect(Src::GetClassListeners(), w.a.get(), -1); },
                 {"A:1", "B:1", "C:1", "D:1"},
                 {"B:9", "C:9", "D:9"}}),
    [](const testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// Loader threads send while the main thread subscribes and unsubscribes. Run under the sanitizers.
class Counter : public aEventReceiver
{
public:
    // Counts calls by code. Relaxed increments suffice, because the counts are read only after the
    // threads are joined.
    int OnEvent(Src*, const int32_t code, void*)
    {
        calls[static_cast<std::size_t>(code)].fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    // Indexed by code, so only codes 0, 1 and 2 may be sent to a Counter.
    std::array<std::atomic<int>, 3> calls{};
};

// A walk that never ends on one thread keeps no gaps open on another: the list stays small
// through many connects and disconnects, and the walk, its place moved as the gaps close,
// reaches each entry left exactly once.
TEST_F(EventBroadcast, GapsCloseWhileAWalkRunsOnAnotherThread)
{
    Src sender;
    Log log;
    Probe first("first", log);
    Probe last("last", log);
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    // Blocks the walker thread inside the first handler until the main thread has finished every
    // change.
    first.onNext = [&]
    {
        entered = true;
        while (!release)
            std::this_thread::yield();
    };
    Src::Connect(&sender, &first, &Probe::OnEvent);
    Log goneLog;
    std::vector<std::unique_ptr<Probe>> gone;
    for (int i = 0; i < 40; ++i)
    {
        gone.push_back(std::make_unique<Probe>("gone", goneLog));
        Src::Connect(&sender, gone.back().get(), &Probe::OnEvent);
    }
    Src::Connect(&sender, &last, &Probe::OnEvent);

    std::thread walker([&] { sender.SendEvent(1, nullptr); });
    while (!entered)
        std::this_thread::yield();
    for (const std::unique_ptr<Probe>& probe : gone)
        EXPECT_EQ(aEventSenderBase::Disconnect(sender.GetListeners(), probe.get(), -1), 1);
    Counter churn;
    for (int i = 0; i < 20000; ++i)
    {
        Src::Connect(&sender, &churn, &Counter::OnEvent);
        aEventSenderBase::Disconnect(sender.GetListeners(), &churn, -1);
        // The slot count includes emptied slots. It stays at most 8 through 20000 connect and
        // disconnect pairs, although the walk is still stopped in the first handler.
        ASSERT_LE(sender.GetListeners().GetSlotCount(), 8u) << i;
    }
    release = true;
    walker.join();

    // The resumed walk reaches only last: none of the 40 disconnected probes is called.
    EXPECT_EQ(log, (Log{"first:1", "last:1"}));
    EXPECT_TRUE(goneLog.empty());
    EXPECT_EQ(sender.GetListeners().GetSize(), 2u);
}

// Four threads send code 1, one thread churns connections, and one thread creates short-lived
// senders that send code 2. The steady receivers must count every send exactly once, whatever else
// changes.
TEST_F(EventBroadcast, ThreadsSendWhileOthersConnectAndDisconnect)
{
    constexpr int kSenders = 4;
    constexpr int kSends = 400;
    constexpr int kChanges = 400;

    Src sender;
    Counter steadyOwn, steadyClass, churn;
    Src::Connect(&sender, &steadyOwn, &Counter::OnEvent);
    Src::Connect(&steadyClass, &Counter::OnEvent);

    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kSenders; ++t)
    {
        threads.emplace_back(
            [&]
            {
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < kSends; ++i)
                    sender.SendEvent(1, nullptr);
            });
    }
    threads.emplace_back(
        [&]
        {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kChanges; ++i)
            {
                Src::Connect(&sender, &churn, &Counter::OnEvent);
                // Churn is also on the class-wide list, so it can hear the brief senders as well.
                Src::Connect(&churn, &Counter::OnEvent);
                if (i % 2 == 0)
                {
                    aEventSenderBase::Disconnect(sender.GetListeners(), &churn, -1);
                    aEventSenderBase::Disconnect(Src::GetClassListeners(), &churn, -1);
                }
                else
                {
                    // Released connections stay on the sender lists until a later send drops them.
                    churn.ReleaseConnectionList();
                }
            }
        });
    // Short-lived senders detach the steady receiver's connections while the others send.
    threads.emplace_back(
        [&]
        {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kChanges; ++i)
            {
                Src brief;
                // Each brief sender is destroyed at the end of its iteration, which takes its
                // connection out of steadyOwn's list while other threads send.
                Src::Connect(&brief, &steadyOwn, &Counter::OnEvent);
                brief.SendEvent(2, nullptr);
            }
        });
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(steadyOwn.calls[1].load(), kSenders * kSends);
    EXPECT_EQ(steadyOwn.calls[2].load(), kChanges);
    // steadyClass is on the class-wide list, so it hears the main sender's code 1 and every brief
    // sender's code 2.
    EXPECT_EQ(steadyClass.calls[1].load(), kSenders * kSends);
    EXPECT_EQ(steadyClass.calls[2].load(), kChanges);
    // Only the connection to sender is left; every brief sender took its own connection with it.
    EXPECT_EQ(steadyOwn.GetConnections().GetSize(), 1u);
    EXPECT_EQ(churn.GetConnections().GetSize(), 0u);

    // This final send drops any of churn's released entries, leaving one steady entry on each
    // list.
    sender.SendEvent(0, nullptr);
    EXPECT_EQ(sender.GetListeners().GetSize(), 1u);
    EXPECT_EQ(Src::GetClassListeners().GetSize(), 1u);
}

} // namespace
} // namespace vorn::Utils
