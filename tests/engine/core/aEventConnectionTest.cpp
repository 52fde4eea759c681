#include "engine/core/aEventConnection.h"
#include "engine/core/aEventSender.h"

#include <gtest/gtest.h>

#include <memory>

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

} // namespace
} // namespace vorn::Utils
