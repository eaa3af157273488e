/*
 * Exercises four static stores through their public calls: marked entity handles, style variants
 * held per entity, parts that forbid reports, and answers to setting queries. The stores are
 * shared by the whole process, so each test resets its store before using it and again near its
 * end, where it also checks that the reset forgot what was kept. Within a test the order matters,
 * because later checks read the state that earlier calls left behind.
 */
#include <gtest/gtest.h>

#include "engine/data/setting_queries.h"
#include "engine/spatial/surface_materials.h"
#include "engine/world/entity.h"
#include "engine/world/entity_styles.h"
#include "engine/world/marked_entity_set.h"

namespace {

// The engine's small keyed stores: what each keeps, replaces, forgets and refuses.

TEST(LockedStoresTest, TheMarkedSetHoldsEachLiveHandleOnceAndRefusesAnEmptyOne) {
    MarkedEntitySet::Reset();
    WorldEntity a, b;
    EXPECT_FALSE(MarkedEntitySet::Add(EntityHandle{}));
    EXPECT_TRUE(MarkedEntitySet::Add(a.GetHandle()));
    // Adding a handle that is already present still returns true, so the result says the handle is
    // in the set, not that it is new.
    EXPECT_TRUE(MarkedEntitySet::Add(a.GetHandle()));
    EXPECT_TRUE(MarkedEntitySet::Add(b.GetHandle()));
    EXPECT_EQ(MarkedEntitySet::Count(), 2) << "a handle is held once";
    MarkedEntitySet::Remove(a.GetHandle());
    EXPECT_FALSE(MarkedEntitySet::Contains(a.GetHandle()));
    EXPECT_TRUE(MarkedEntitySet::Contains(b.GetHandle()));
    EXPECT_EQ(MarkedEntitySet::Count(), 1);
    MarkedEntitySet::Reset();
    EXPECT_FALSE(MarkedEntitySet::Contains(b.GetHandle()));
}

TEST(LockedStoresTest, AStyleRecordIsKeptPerEntityAndStyleAndReplacedBySetting) {
    EntityStyles::ResetForTests();
    WorldEntity a, b;
    a.scriptId = 1;
    b.scriptId = 2;
    uint8_t variant = 0;
    EXPECT_FALSE(EntityStyles::Set(nullptr, 7, 1));
    EXPECT_FALSE(EntityStyles::FindVariant(nullptr, 7, &variant));
    EXPECT_TRUE(EntityStyles::Set(&a, 7, 3));
    // The second setting overwrites variant 3 with 4, which the lookup below then yields.
    EXPECT_TRUE(EntityStyles::Set(&a, 7, 4));
    EXPECT_TRUE(EntityStyles::FindVariant(&a, 7, &variant));
    EXPECT_EQ(variant, 4);
    EXPECT_FALSE(EntityStyles::FindVariant(&a, 8, &variant)) << "another style";
    EXPECT_FALSE(EntityStyles::FindVariant(&b, 7, &variant)) << "another entity";
    EntityStyles::ResetForTests();
    EXPECT_FALSE(EntityStyles::FindVariant(&a, 7, &variant));
}

TEST(LockedStoresTest, APartForbidsReportsUntilItIsAllowedAgain) {
    SurfaceMaterials::Reset();
    EXPECT_FALSE(SurfaceMaterials::ForbidsReports(5));
    EXPECT_TRUE(SurfaceMaterials::SetForbidsReports(5, true));
    EXPECT_TRUE(SurfaceMaterials::SetForbidsReports(5, true));
    EXPECT_TRUE(SurfaceMaterials::ForbidsReports(5));
    EXPECT_FALSE(SurfaceMaterials::ForbidsReports(6));
    EXPECT_TRUE(SurfaceMaterials::SetForbidsReports(5, false));
    EXPECT_FALSE(SurfaceMaterials::ForbidsReports(5));
    // The loop forbids 64 distinct parts, 0 to 63, and the 5 used above is one of them, so part 64
    // is the first to find no room.
    for (uint64_t part = 0; part < 64; ++part) EXPECT_TRUE(SurfaceMaterials::SetForbidsReports(part, true));
    EXPECT_FALSE(SurfaceMaterials::SetForbidsReports(64, true)) << "full";
    EXPECT_TRUE(SurfaceMaterials::SetForbidsReports(3, true)) << "a known part needs no room";
    SurfaceMaterials::Reset();
    EXPECT_FALSE(SurfaceMaterials::ForbidsReports(3));
}

TEST(LockedStoresTest, AQueryAnswersWhatWasSetLastAndFalseOtherwise) {
    EngineSettings::ResetQueryAnswers();
    EXPECT_FALSE(EngineSettings::Query(9));
    EXPECT_TRUE(EngineSettings::SetQueryAnswer(9, true));
    EXPECT_TRUE(EngineSettings::Query(9));
    // An answer set to false reads the same as a query that was never set, so Query alone cannot
    // tell the two apart.
    EXPECT_TRUE(EngineSettings::SetQueryAnswer(9, false));
    EXPECT_FALSE(EngineSettings::Query(9));
    EXPECT_TRUE(EngineSettings::SetQueryAnswer(10, true));
    EngineSettings::ResetQueryAnswers();
    EXPECT_FALSE(EngineSettings::Query(10));
}

}  // namespace
