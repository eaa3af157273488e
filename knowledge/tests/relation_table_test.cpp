/*
 * Drives a relation table through creating, resolving and clearing its records, and through the
 * index queries a knowledge entry makes with a record's key. A key leads back to its record by
 * slot index and generation, and an entry's queries go on from that record to an area of the
 * navigation mesh. The fixture gives each test a new table, one subject entity and an empty mesh.
 * The mesh outlives the fixture, so it is reset both before and after a test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/assert.h"
#include "engine/navigation/nav_mesh.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/relation_table.h"

namespace {

class RelationTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        NavMesh::Reset();
        RelationTable::Init(table_.get(), nullptr);
    }
    void TearDown() override { NavMesh::Reset(); }

    ScopedAssertThrow assertThrow_;
    std::unique_ptr<RelationTable> table_ = std::make_unique<RelationTable>();
    WorldEntity subject_;
};

TEST_F(RelationTableTest, KeysNameTheirRecordUntilTheSlotIsFreedAndGenerationsSkip0xffff) {
    // Starting at the last generation puts the wrap between the two creations: the first key gets
    // 0xfffe and the next one gets 0, with 0xffff passed over.
    table_->nextGeneration = RelationTable::kLastGeneration;
    IndexedHandle first;
    IndexedHandle second;
    ASSERT_NE(RelationTable::CreateRecord(table_.get(), subject_.GetHandle(), &first), nullptr);
    ASSERT_NE(RelationTable::CreateRecord(table_.get(), subject_.GetHandle(), &second), nullptr);
    EXPECT_EQ(first.generation, 0xfffe);
    EXPECT_EQ(second.generation, 0);
    EXPECT_NE(first.index, second.index);
    EXPECT_EQ(IndexedHandleOps::Resolve(first)->generation, 0xfffe);

    // Same table and same occupied slot, but another generation: a match on the index alone must
    // not resolve.
    IndexedHandle stale = first;
    stale.generation = 7;
    EXPECT_EQ(IndexedHandleOps::Resolve(stale), nullptr);
    EXPECT_EQ(RelationTable::ResolveSlot(nullptr, first), nullptr);
    EXPECT_EQ(RelationTable::ResolveSlot(table_.get(), IndexedHandle{table_.get(), 0xffff, 0}), nullptr);
    RelationTable::Clear(table_.get());
    EXPECT_EQ(IndexedHandleOps::Resolve(first), nullptr);
}

TEST_F(RelationTableTest, AFullPoolMakesNoRecord) {
    IndexedHandle key;
    for (int32_t i = 0; i < RelationTable::kCapacity; ++i)
        ASSERT_NE(RelationTable::CreateRecord(table_.get(), subject_.GetHandle(), &key), nullptr);
    // The key still holds the last successful creation. It is emptied here so that the check below
    // can tell that the refused call wrote nothing into it.
    key = IndexedHandle{};
    EXPECT_EQ(RelationTable::CreateRecord(table_.get(), subject_.GetHandle(), &key), nullptr);
    EXPECT_FALSE(key.IsValid());
}

TEST_F(RelationTableTest, AnEntrysIndexQueriesAnswerForTheAreaItsRecordStandsFor) {
    // The two areas span x -10 to 10 and x 20 to 40, so a point at x 30 is on the mesh but cut off
    // from the first area by a gap.
    ASSERT_NE(NavMesh::AddArea({-10, -1, -10, 1}, {10, 1, 10, 1}), nullptr);
    ASSERT_NE(NavMesh::AddArea({20, -1, -10, 1}, {40, 1, 10, 1}), nullptr);
    IndexedHandle key;
    SharedSubjectRecord* record = RelationTable::CreateRecord(table_.get(), subject_.GetHandle(), &key);
    ASSERT_NE(record, nullptr);
    subject_.transform.position = Vec4{1, 0, 1, 1};  // on the first area
    KnowledgeEntry entry;
    EXPECT_FALSE(entry.IndexQueryA(Vec4{2, 0, 2, 1}));  // no key yet
    entry.IndexKey = key;

    EXPECT_TRUE(entry.IndexQueryA(Vec4{2, 0, 2, 1}));
    EXPECT_FALSE(entry.IndexQueryA(Vec4{30, 0, 0, 1}));  // another area
    EXPECT_TRUE(entry.IndexQueryB(Vec4{5, 0, -5, 1}));   // from the record's position, the origin
    EXPECT_FALSE(entry.IndexQueryB(Vec4{30, 0, 0, 1}));
    float length = 0.0f;
    // The straight way from the origin to (3, 0, 4) has length 5, from 9 + 16 = 25.
    ASSERT_TRUE(entry.IndexQueryC(Vec4{0, 0, 0, 1}, Vec4{3, 0, 4, 1}, &length));
    EXPECT_FLOAT_EQ(length, 5.0f);
    EXPECT_FALSE(entry.IndexQueryC(Vec4{0, 0, 0, 1}, Vec4{30, 0, 0, 1}, &length));

    record->areaId = 2;  // the record's own area wins over its subject's
    EXPECT_TRUE(entry.IndexQueryA(Vec4{30, 0, 0, 1}));
    // With -1 the record names no area of its own, so the answer depends on the subject again, and
    // an empty subject handle then leaves no area to compare.
    record->areaId = -1;
    record->subject = EntityHandle{};  // no longer live
    EXPECT_FALSE(entry.IndexQueryA(Vec4{2, 0, 2, 1}));

    RelationTable::Clear(table_.get());
    EXPECT_FALSE(entry.IndexQueryA(Vec4{2, 0, 2, 1}));
    entry.IndexKey = IndexedHandle{};
}

}  // namespace
