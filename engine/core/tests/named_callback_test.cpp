/*
 * Registers records under two keys, raises one key and reads per-record counters to see which ran.
 * A record may unregister another from inside its own Run, so the list changes while it is being
 * raised.
 */
#include "engine/core/named_callback.h"

#include <gtest/gtest.h>

namespace {

class Counting final : public NamedCallback {
public:
    Counting(uint64_t key, NamedCallback* other = nullptr) : NamedCallback(key), other(other) {}
    int32_t Run(void*) override {
        ++runs;
        if (other != nullptr) Unregister(other);
        return 0;
    }
    int runs = 0;
    NamedCallback* other;
};

TEST(NamedCallback, RaisingAKeyRunsItsRecordsInOrder) {
    NamedCallback::ResetForTests();
    Counting later(5);
    Counting first(5, &later);  // unregisters `later` before it runs
    Counting other(6);
    NamedCallback::Register(&first);
    NamedCallback::Register(&later);
    NamedCallback::Register(&first);  // once only
    NamedCallback::Register(&other);
    NamedCallback::Register(nullptr);
    // Five calls leave three records, since the repeated one and the null one add nothing.
    EXPECT_EQ(NamedCallback::Count(), 3);
    // The result counts records that ran: first ran and took later out, so 1 and not 2.
    EXPECT_EQ(NamedCallback::Raise(5), 1);
    EXPECT_EQ(first.runs, 1);
    EXPECT_EQ(later.runs, 0);
    EXPECT_EQ(other.runs, 0);
    NamedCallback::ResetForTests();
}

}  // namespace
