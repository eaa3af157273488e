/*
 * Exercises the functions that fill a ReferencePointRecord from a transform, an entity handle, a
 * plain object or a world object. The first test carries one record through the builders in turn
 * and follows its source and source kind. The second gives each builder a freshly seeded record
 * and expects location, transform, counter and value to be replaced. The last two cover the calls
 * that change a record in place, SetKind and UpdateRecord.
 */
#include "navigation/character/reference_point.h"

#include <gtest/gtest.h>

namespace {

TEST(ReferencePoint, BuildersSetTheSourceAndKindTheirRowsName) {
    WorldEntity entity;
    entity.scriptId = 0x77;
    ReferencePointRecord record{};
    // Seeded with values no later check expects by chance: the kind must go from 9 to 0 while the
    // source stays 5.
    record.sourceKind = 9;
    record.source = 5;
    Transform at;
    Transform::InitIdentity(&at);
    at.position = {1, 2, 3, 1};

    ReferencePoint::SetFromTransform(&record, at, 2.0f);
    EXPECT_EQ(record.sourceKind, 0);
    EXPECT_EQ(record.source, 5u) << "a transform leaves the source";
    EXPECT_EQ(record.transform.position, at.position);
    EXPECT_EQ(record.location.position, at.position);

    ReferencePoint::SetFromEntity(&record, entity.GetHandle(), 1.0f);
    EXPECT_EQ(record.sourceKind, 4);
    EXPECT_EQ(record.source, 0x77u);
    EXPECT_EQ(record.sourceHandle, entity.GetHandle());

    // Raising the id by one makes a handle that no longer matches the entity. The source then
    // drops from 0x77 to 0, yet the record still keeps the handle exactly as it was passed.
    EntityHandle stale = entity.GetHandle();
    stale.id += 1;
    ReferencePoint::SetFromEntity2(&record, stale, 1.0f, 2.0f);
    EXPECT_EQ(record.source, 0u) << "a stale handle gives no id";
    EXPECT_EQ(record.sourceHandle, stale);

    const int marker = 0;
    ReferencePoint::SetFromObject(&record, &marker);
    // A plain object has no id of its own, so its address serves as the source.
    EXPECT_EQ(record.source, reinterpret_cast<uintptr_t>(&marker));
    EXPECT_EQ(record.sourceKind, 0);

    WorldObject object;
    object.transform = at;
    object.defaultSource = 0x42;
    // The value 0x99 counts only while `configured` is 0x01. Once that is 0, the key and value
    // still sit in slot 0, but the default 0x42 is taken instead.
    object.keys[0] = ReferencePoint::kSourceValueKey;
    object.values[0] = 0x99;
    object.configured = 0x01;
    ReferencePoint::SetFromWorldObject(&record, &object, 1.0f);
    EXPECT_EQ(record.source, 0x99u);
    object.configured = 0;
    ReferencePoint::SetFromWorldObject(&record, &object, 1.0f);
    EXPECT_EQ(record.source, 0x42u) << "the object's default source word";

    // Set by hand so that a kind reset to 0 would show; the source is still 0x42 from the step
    // before, so its clearing shows too.
    record.sourceKind = 3;
    ReferencePoint::SetDefault(&record);
    EXPECT_EQ(record.source, 0u);
    EXPECT_EQ(record.sourceKind, 3) << "the default keeps the kind";
}

// Every builder replaces what the record held with what the engine built: location,
// transform, counter and value.
TEST(ReferencePoint, BuildersReplaceTheRecordsPointWithTheBuiltOne) {
    WorldEntity entity;
    Transform at;
    Transform::InitIdentity(&at);
    at.position = {1, 2, 3, 1};
    WorldObject object;
    object.transform = at;
    const int marker = 0;
    const Vec4 origin{0, 0, 0, 1};
    const struct {
        const char* name;
        // One signature for all rows: the lambdas capture nothing, so they convert to this pointer
        // type, and each uses just the arguments its builder needs.
        void (*build)(ReferencePointRecord*, const Transform&, const EntityHandle&, const WorldObject*,
                      const void*);
        Vec4 position;
        // False for the default row alone, whose location must equal LocationRef::Empty() instead
        // of holding a position.
        bool located;
    } cases[] = {
        {"default",
         [](ReferencePointRecord* r, const Transform&, const EntityHandle&, const WorldObject*, const void*) {
             ReferencePoint::SetDefault(r);
         },
         origin, false},
        {"transform",
         [](ReferencePointRecord* r, const Transform& t, const EntityHandle&, const WorldObject*,
            const void*) { ReferencePoint::SetFromTransform(r, t, 1.0f); },
         at.position, true},
        {"entity",
         [](ReferencePointRecord* r, const Transform&, const EntityHandle& e, const WorldObject*,
            const void*) { ReferencePoint::SetFromEntity(r, e, 1.0f); },
         origin, true},
        {"entity pair",
         [](ReferencePointRecord* r, const Transform&, const EntityHandle& e, const WorldObject*,
            const void*) { ReferencePoint::SetFromEntity2(r, e, 1.0f, 2.0f); },
         origin, true},
        {"object",
         [](ReferencePointRecord* r, const Transform&, const EntityHandle&, const WorldObject*,
            const void* o) { ReferencePoint::SetFromObject(r, o); },
         origin, true},
        {"world object",
         [](ReferencePointRecord* r, const Transform&, const EntityHandle&, const WorldObject* w,
            const void*) { ReferencePoint::SetFromWorldObject(r, w, 1.0f); },
         at.position, true},
    };
    for (const auto& c : cases) {
        // Each row starts from a new record in which every checked field holds a wrong value, so a
        // field the builder leaves alone fails the row.
        ReferencePointRecord record{};
        record.location = LocationRef::At({9, 9, 9, 1});
        record.location.polygonRef = 77;
        record.transform.position = {9, 9, 9, 1};
        record.transform.rotation = {0, 1, 0, 0};
        record.counter = 7;
        record.value = 8;
        c.build(&record, at, entity.GetHandle(), &object, &marker);

        EXPECT_EQ(record.transform.position, c.position) << c.name;
        // The seeded rotation has w = 0, so 1 shows that the old rotation is gone.
        EXPECT_EQ(record.transform.rotation.w, 1.0f) << c.name;
        EXPECT_EQ(record.location.polygonRef, 0u) << c.name;
        EXPECT_EQ(record.location.position, c.located ? c.position : LocationRef::Empty().position) << c.name;
        EXPECT_EQ(record.counter, 0) << c.name;
        EXPECT_EQ(record.value, 0) << c.name;
    }
}

TEST(ReferencePoint, SetKindClearsTheSourceOnlyWhenTheKindChanges) {
    ReferencePointRecord record{};
    record.sourceKind = 4;
    record.source = 0x1234;
    // The call with the unchanged kind must come first: the change from 4 to 0 clears the source,
    // after which there would be nothing left to see kept.
    ReferencePoint::SetKind(&record, 4);
    EXPECT_EQ(record.source, 0x1234u);
    ReferencePoint::SetKind(&record, 0);
    EXPECT_EQ(record.sourceKind, 0);
    EXPECT_EQ(record.source, 0u);
}

TEST(ReferencePoint, AnUpdateCountsAndTakesTheRadiusAndValueButLeavesTheSource) {
    ReferencePointRecord record{};
    record.counter = 2;
    record.source = 0x55;
    // The value uses all 64 bits, so passing it through a narrower type would show. 3.5 is exact
    // in a float, which lets the radius be compared with plain equality.
    ReferencePoint::UpdateRecord(&record, 3.5f, 0xfedcba9876543210);
    EXPECT_EQ(record.counter, 3);
    EXPECT_EQ(record.stretch.radius, 3.5f);
    EXPECT_EQ(record.stretch.updateValue, 0xfedcba9876543210u);
    EXPECT_EQ(record.source, 0x55u);
}

}  // namespace
