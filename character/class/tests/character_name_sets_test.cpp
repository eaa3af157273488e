/*
 * Tries the fixed name predicates with names they hold and names they do not, and stores a result
 * record into a member that is reached by entity handle and byte offset. The store runs once
 * through a live handle and once through a handle whose id was changed, and the second must leave
 * the first result standing.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "character/class/character_name_sets.h"
#include "engine/core/assert.h"
#include "engine/world/entity.h"

namespace {

TEST(NameSets, EachSetHoldsItsNamesAndNoOther) {
    for (uint64_t name : {0xa5d778999ff019ffull, 0xae6c1967ba9dc65dull, 0xd0e9c4d4bb6577d1ull,
                          0xe567fd5a494ffb82ull, 0xe66997ff69c41d3dull})
        EXPECT_TRUE(IsNameInSetA(name)) << std::hex << name;
    EXPECT_FALSE(IsNameInSetA(0xd6e2aa9035768c37));
    EXPECT_TRUE(IsNameC(0xd6e2aa9035768c37));
    EXPECT_FALSE(IsNameC(0xa5d778999ff019ff));
    EXPECT_TRUE(IsNameInSetD(0x908b1604867e8e0));
    EXPECT_TRUE(IsNameInSetD(0xbfc0c5c1103815be));
    EXPECT_FALSE(IsNameInSetD(0));
}

struct Requester : WorldEntity {
    // The two numbers fence the member in: a store at a wrong offset or of a wrong length would
    // run over the 7 or the 9.
    uint32_t before = 7;
    HandleResultRecord result{};
    uint32_t after = 9;
};

TEST(StoreRecordThroughHandle, ALiveRequesterIsTouchedAndOnlyItsMemberIsWritten) {
    ScopedAssertThrow assertThrow;
    Requester requester;
    // Zeroed here so that the 1 read after the store counts from this point.
    requester.touched.store(0);
    const HandleResultRecord record{1, 2, 3, 4, Vec4{5, 6, 7, 8}, Vec4{9, 10, 11, 12}};
    // The member's place in this object (the type is not standard-layout, so no offsetof).
    const auto offset =
        reinterpret_cast<const uint8_t*>(&requester.result) - reinterpret_cast<const uint8_t*>(&requester);
    const MemberReference reference{requester.GetHandle(), static_cast<uint32_t>(offset)};
    StoreRecordThroughHandle(record, reference);
    EXPECT_EQ(requester.touched.load(), 1);
    EXPECT_EQ(requester.result.second, 2u);
    EXPECT_EQ(requester.result.count, 4u);
    EXPECT_EQ(requester.result.pointB.w, 12.0f);
    EXPECT_EQ(requester.before, 7u);
    EXPECT_EQ(requester.after, 9u);

    MemberReference gone = reference;
    gone.handle.id += 1;  // the slot names someone else now
    StoreRecordThroughHandle(HandleResultRecord{}, gone);
    EXPECT_EQ(requester.result.first, 1u) << "a handle that does not resolve writes nothing";
}

}  // namespace
