/*
 * Checks that a CHandle releases its pointer once, whether ownership ends by a reset or at the end
 * of a scope, by logging each release in a vector that the test clears first.
 */
#include "base/c_handle.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace voxlet::base {
namespace {

// The handles a fake C library released, in order.
std::vector<int*> released;

void release_handle(int* handle) {
    released.push_back(handle);
}

using Handle = CHandle<int, &release_handle>;

TEST(CHandle, ReleasesEachHandleOnceWhereverOwnershipEnds) {
    released.clear();
    int first = 1;
    int second = 2;
    {
        Handle owner(&first);
        Handle moved = std::move(owner);
        moved.reset(&second);
        EXPECT_EQ(released, std::vector<int*>{&first});
        // An empty owner must not reach the release function, or a null pointer would join the
        // log.
        Handle nothing;
        nothing.reset();
    }
    EXPECT_EQ(released, (std::vector<int*>{&first, &second}));
    static_assert(sizeof(Handle) == sizeof(int*), "a stateless release adds no size");
}

} // namespace
} // namespace voxlet::base
