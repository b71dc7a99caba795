#include "platform/vcl/SingleInstance.h"
#include "platform/vcl/Wait.h"

#include <gtest/gtest.h>
#include <thread>

using namespace vcl;

TEST(SingleInstance, ASecondStartRaisesTheFirst)
{
    SingleInstance first("TalvexTest");
    ASSERT_TRUE(first.Acquire());
    bool raised = false;
    QObject::connect(&first, &SingleInstance::RaiseRequested, [&] { raised = true; });

    SingleInstance second("TalvexTest");
    EXPECT_FALSE(second.Acquire());
    // The first instance answers from its event loop, so the notice is sent from a helper thread here.
    std::thread notifier([&] { second.NotifyRunning(); });
    EXPECT_TRUE(WaitUntil([&] { return raised; }, 30000));
    notifier.join();
}
