// The threads of a work share are made as it is made: when memory runs out meanwhile, the share
// goes on with the threads it has, or the failure reaches its maker, and never ends the program.
#include "verify/work_share.h"

#include "failing_allocations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>

TEST(WorkShare, AllocationFailureWhileItsThreadsAreMade) {
    // Every allocation of the maker and of the threads fails in turn, until none is left to fail.
    for (long index = 0;; ++index) {
        SCOPED_TRACE(index);
        ASSERT_LT(index, 100);
        std::atomic<unsigned> done{0};
        unsigned shares = 0;
        bool thrown = false;
        failAllocationOfOtherThreads(index);
        std::thread([&] {
            try {
                WorkShare share(4);
                shares = share.shares();
                share.start([&](unsigned) { ++done; });
                share.wait();
            } catch (const std::bad_alloc&) {
                thrown = true;
            }
        }).join();
        if (!stopFailingAllocations()) {
            EXPECT_EQ(shares, 4u);
            EXPECT_EQ(done, 4u);
            break;
        }
        EXPECT_TRUE(thrown || done == shares);
    }
}
