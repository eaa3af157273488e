/*
 * Checks that a record is found by its key in the registry's first table and that a placed object
 * can be spawned from it. The fixture publishes a two-record table under the registry's name,
 * which is how LookupDataRecord reaches it. The second test follows one record through the
 * description into the spawned object, then removes that object.
 */
#include <gtest/gtest.h>

#include <memory>

#include "character/class/typed_objects.h"
#include "engine/data/named_records.h"
#include "tasks/data_record_registry.h"

namespace {

class TypedObjects : public ::testing::Test {
protected:
    void SetUp() override {
        TypeRegistry::Build();  // class bits are given out at start-up
        records_[0].key = 0x10;
        records_[1].key = 0x20;
        registry_.recordTable = &table_;
        NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, &registry_);
    }
    void TearDown() override {
        // Withdraws the pointer to the fixture's own member before the fixture is destroyed.
        NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, nullptr);
    }

    TypedObjectRecord records_[2] = {};
    // Ascending and parallel to pointers_; SetUp writes the same two values into the records, so
    // key and record agree.
    const uint64_t keys_[2] = {0x10, 0x20};
    void* const pointers_[2] = {&records_[0], &records_[1]};
    const DataRecordTable table_{2, keys_, pointers_};
    DataRecordRegistry registry_{nullptr};
};

TEST_F(TypedObjects, ARecordIsFoundByItsKeyInTheFirstTableAlone) {
    EXPECT_EQ(LookupDataRecord(0x20), &records_[1]);
    EXPECT_EQ(LookupDataRecord(0x10), &records_[0]);
    // 0x15 lies between the two keys, so a search that settled for a neighbour would show up here.
    EXPECT_EQ(LookupDataRecord(0x15), nullptr);
    EXPECT_EQ(LookupDataRecord(0), nullptr);
    registry_.recordTable = nullptr;
    registry_.secondTable = &table_;
    EXPECT_EQ(LookupDataRecord(0x20), nullptr) << "another table's record";
}

// The placed object stands at the description's transform and keeps the description, with the
// record's two values and five option bytes.
TEST_F(TypedObjects, APlacedObjectStandsWhereItsDescriptionSaysAndKeepsIt) {
    records_[1].firstOption = 1;
    records_[1].values[0] = 2.5f;
    records_[1].values[1] = -1.0f;
    // The record's options become 2, 3, 4, 5; with firstOption 1 ahead of them the description
    // must hold 1 to 5.
    for (uint8_t i = 0; i < 4; ++i) records_[1].options[i] = static_cast<uint8_t>(2 + i);
    TypedObjectDescription description;
    description.transform.position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    description.spawnerValue = 0x77;
    description.recordKey = 0x20;
    TakeSpawnOptions(&description, *static_cast<const TypedObjectRecord*>(LookupDataRecord(0x20)));
    TypedObjectEntity* object = SpawnTypedObject(description);
    ASSERT_NE(object, nullptr);
    const std::unique_ptr<TypedObjectEntity> owned(object);
    EXPECT_EQ(object->transform.position, description.transform.position);
    EXPECT_EQ(object->description.spawnerValue, 0x77u);
    EXPECT_EQ(object->description.recordKey, 0x20u);
    EXPECT_EQ(object->description.values[0], 2.5f);
    EXPECT_EQ(object->description.values[1], -1.0f);
    const uint8_t options[5] = {1, 2, 3, 4, 5};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(object->description.options[i], options[i]) << i;
    EXPECT_EQ(object->description.point, kNoPosition);
    // Read before Remove, so that the same id can be tried again afterwards.
    const uint32_t id = object->object.id;
    EXPECT_EQ(ObjectId::Resolve(id), &object->object) << "characters may target it";
    object->Remove();
    EXPECT_EQ(ObjectId::Resolve(id), nullptr);
}

}  // namespace
