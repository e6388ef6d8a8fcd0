#include "engine/helper_threads.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace tolvane {
namespace {

// Walks always run; a helper only while a core is free, and its core is
// free again once its work has returned.
TEST(HelperThreadsTest, AHelperGetsACoreOnlyWhileOneIsFree) {
  HelperThreads threads(2);
  {
    const HelperThreads::Core walk = threads.ForWalk();
    HelperThreads::Core helper = threads.TryForHelper();
    ASSERT_TRUE(helper);
    EXPECT_FALSE(threads.TryForHelper()) << "both cores in use";
    const HelperThreads::Core another = threads.ForWalk();
    EXPECT_TRUE(another) << "a walk runs whether a core is free or not";
    { const HelperThreads::Running running = threads.Run(std::move(helper), [] {}); }
    EXPECT_FALSE(threads.TryForHelper()) << "the two walks use both cores";
  }
  EXPECT_TRUE(threads.TryForHelper()) << "every core is free again";
}

// One thread serves helper after helper: none is started per window.
TEST(HelperThreadsTest, KeptThreadsServeOneHelperAfterAnother) {
  HelperThreads threads(2);
  std::set<std::thread::id> ran;
  for (int window = 0; window < 100; ++window) {
    const HelperThreads::Running running =
        threads.Run(threads.TryForHelper(), [&] { ran.insert(std::this_thread::get_id()); });
  }
  EXPECT_EQ(ran.size(), 1U);
  EXPECT_EQ(threads.ThreadsStarted(), 1U);
  EXPECT_EQ(ran.count(std::this_thread::get_id()), 0U) << "the work runs beside the caller";
}

}  // namespace
}  // namespace tolvane
