#include "engine/core/aEventConnection.h"
#include "engine/core/aEventSender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace vorn::Utils
{
namespace
{

class ConnSrc : public aEventSender<ConnSrc>
{
};

class Sink : public aEventReceiver
{
public:
    int OnEvent(ConnSrc*, int32_t code, void*) { return code * 10; }
};

using Connection = aEventConnection<Sink, ConnSrc>;

TEST(EventConnection, AttachAndDetachWorkOnTheReceiversList)
{
    Sink sink;
    const auto connection = std::make_shared<Connection>(-1, &sink, &Sink::OnEvent);
    const auto other = std::make_shared<Connection>(-1, &sink, &Sink::OnEvent);

    EXPECT_FALSE(aEventConnectionBase::Attach(nullptr));
    EXPECT_FALSE(aEventConnectionBase::Detach(nullptr));
    // Not in the list: nothing changes.
    EXPECT_FALSE(aEventConnectionBase::Detach(connection));

    // Attached twice, it is removed once per Detach and stays live while the receiver holds it.
    ASSERT_TRUE(aEventConnectionBase::Attach(connection));
    ASSERT_TRUE(aEventConnectionBase::Attach(other));
    ASSERT_TRUE(aEventConnectionBase::Attach(connection));
    EXPECT_EQ(sink.GetConnections().GetSize(), 3u);
    EXPECT_TRUE(aEventConnectionBase::Detach(connection));
    EXPECT_EQ(sink.GetConnections().GetSize(), 2u);
    EXPECT_EQ(connection->GetReceiver(), &sink);
    EXPECT_TRUE(aEventConnectionBase::Detach(connection));
    EXPECT_EQ(sink.GetConnections().GetSize(), 1u);

    // Let go by its receiver: a sender list would now drop it, and a dispatch calls nothing.
    EXPECT_EQ(connection->GetReceiver(), nullptr);
    EXPECT_EQ(connection->Dispatch(nullptr, 3, nullptr), 0);
    EXPECT_FALSE(aEventConnectionBase::Detach(connection));
    EXPECT_FALSE(aEventConnectionBase::Attach(connection));
    EXPECT_EQ(other->GetReceiver(), &sink);
    EXPECT_EQ(other->Dispatch(nullptr, 3, nullptr), 30);
}

// Detaching many connections, some attached twice, in several orders: each Detach takes exactly
// one entry and a connection stays live until its last one goes. Enough of them that the list
// closes its gaps several times on the way.
TEST(EventConnection, DetachInAnyOrderTakesOneEntryEach)
{
    constexpr int kCount = 40;
    struct Case
    {
        const char* name;
        std::vector<int> order; // connections by number, a twice-attached one appearing twice
    };
    std::vector<int> forward;
    for (int i = 0; i < kCount; ++i)
    {
        forward.push_back(i);
        if (i % 7 == 0)
        {
            forward.push_back(i);
        }
    }
    std::vector<int> backward(forward.rbegin(), forward.rend());
    std::vector<int> shuffled = forward;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
    const Case cases[] = {{"Creation", forward}, {"Reverse", backward}, {"Random", shuffled}};

    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Sink sink;
        std::vector<std::shared_ptr<Connection>> connections;
        for (int i = 0; i < kCount; ++i)
        {
            connections.push_back(std::make_shared<Connection>(-1, &sink, &Sink::OnEvent));
        }
        // The second entry of a twice-attached connection comes after three later ones.
        std::vector<int> left(kCount, 0);
        for (int i = 0; i < kCount; ++i)
        {
            ASSERT_TRUE(aEventConnectionBase::Attach(connections[i]));
            ++left[i];
            if (i % 7 == 3)
            {
                ASSERT_TRUE(aEventConnectionBase::Attach(connections[i - 3]));
                ++left[i - 3];
            }
        }
        std::size_t size = test.order.size();
        ASSERT_EQ(sink.GetConnections().GetSize(), size);

        for (const int number : test.order)
        {
            ASSERT_TRUE(aEventConnectionBase::Detach(connections[number]));
            --left[number];
            --size;
            ASSERT_EQ(sink.GetConnections().GetSize(), size);
            EXPECT_EQ(connections[number]->GetReceiver(), left[number] > 0 ? &sink : nullptr);
            if (left[number] == 0)
            {
                EXPECT_FALSE(aEventConnectionBase::Detach(connections[number]));
            }
        }
    }
}

} // namespace
} // namespace vorn::Utils
