/*
 * Checks that UniqueResource closes a handle once and at the right moment. FakeTraits uses plain
 * ints as handles, and its Close appends to the shared vector closed, where a test reads what was
 * closed and in which order. SetUp empties that vector, since it outlives the single tests. Inner
 * braces end an owner's life before the check.
 */
#include "system/UniqueResource.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace {

std::vector<int> closed;

struct FakeTraits {
    using Handle = int;
    static Handle Invalid() noexcept { return -1; }
    static void Close(Handle h) noexcept { closed.push_back(h); }
};
using Owner = UniqueResource<FakeTraits>;

class UniqueResourceTest : public ::testing::Test {
protected:
    void SetUp() override { closed.clear(); }
};

// A copy would leave two owners closing the same handle.
static_assert(!std::is_copy_constructible_v<Owner>);
static_assert(!std::is_copy_assignable_v<Owner>);
static_assert(std::is_nothrow_move_constructible_v<Owner>);
static_assert(std::is_nothrow_move_assignable_v<Owner>);

TEST_F(UniqueResourceTest, ClosesOnceAtEndOfScope) {
    { Owner owner(7); EXPECT_TRUE(owner.Valid()); }
    EXPECT_EQ(closed, std::vector<int>{7});
}

TEST_F(UniqueResourceTest, EmptyOwnerClosesNothing) {
    { Owner owner; EXPECT_FALSE(owner); }
    { Owner owner(FakeTraits::Invalid()); }
    EXPECT_TRUE(closed.empty());
}

TEST_F(UniqueResourceTest, MoveTransfersWithoutClosing) {
    {
        Owner first(3);
        Owner second(std::move(first));
        EXPECT_FALSE(first.Valid());
        EXPECT_EQ(second.Get(), 3);
        EXPECT_TRUE(closed.empty());
    }
    EXPECT_EQ(closed, std::vector<int>{3});
}

TEST_F(UniqueResourceTest, MoveAssignmentClosesTheOldHandle) {
    {
        Owner target(1);
        Owner source(2);
        target = std::move(source);
        // Handle 1 goes at the assignment; 2 follows when target leaves the scope, and the emptied
        // source adds nothing.
        EXPECT_EQ(closed, std::vector<int>{1});
        EXPECT_EQ(target.Get(), 2);
    }
    EXPECT_EQ(closed, (std::vector<int>{1, 2}));
}

TEST_F(UniqueResourceTest, SelfMoveKeepsTheHandle) {
    Owner owner(5);
    Owner& alias = owner;
    owner = std::move(alias);
    EXPECT_EQ(owner.Get(), 5);
    // Read while owner still lives; its destructor closes 5 only after this.
    EXPECT_TRUE(closed.empty());
}

TEST_F(UniqueResourceTest, ReleaseGivesUpOwnership) {
    {
        Owner owner(9);
        EXPECT_EQ(owner.Release(), 9);
        EXPECT_FALSE(owner.Valid());
    }
    EXPECT_TRUE(closed.empty());
}

TEST_F(UniqueResourceTest, ResetAndPutCloseWhatWasOwned) {
    Owner owner(4);
    owner.Reset(6);
    EXPECT_EQ(closed, std::vector<int>{4});
    *owner.Put() = 8;
    // Put closes 6 before 8 is written through what it returns.
    EXPECT_EQ(closed, (std::vector<int>{4, 6}));
    owner.Reset();
    EXPECT_EQ(closed, (std::vector<int>{4, 6, 8}));
    EXPECT_FALSE(owner.Valid());
}

}  // namespace
