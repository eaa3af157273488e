/*
 * Runs the manager's presentation gather on small scenes and checks the look and goal records,
 * spheres and grids it leaves in the volume system, then checks two angle helpers. A scene test
 * enters characters, fills the sources it needs, such as bodies, hinged objects or areas, and
 * settles the pool before GatherPresentation runs; then it reads the volume system back. The
 * stores are shared between tests, so the fixture resets them. Distinct positions and grid kinds
 * tell which source an output came from. A test may gather more than once, since each run replaces
 * the last one's output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "character/variants/character_variants.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/point_sequence.h"
#include "engine/render/volume_system.h"
#include "engine/render/volume_table.h"
#include "engine/spatial/volume_sources.h"
#include "engine/world/entity_targets.h"
#include "engine/world/vector_math.h"
#include "engine/world/world_answers.h"
#include "entities/hinged_object.h"
#include "knowledge/look_profiles.h"
#include "options/sphere_volumes.h"
#include "world/level_grid.h"
#include "world/tests/population_fixture.h"

namespace {

// Also marks a filled record: HeadsOf takes a record whose head is at exactly this height, and an
// unfilled one is all zero, so its height is 0.
constexpr float kHeadHeight = 1.6f;

class PresentationGatherTest : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        VolumeSystem::Reset(GetVolumeSystem());
        VolumeTable::Reset(GetVolumeTable());
        ResetVolumeSources();
        SphereVolumeSet::Clear(GetSphereVolumeSet());
        LookProfiles::Reset();
        WorldQuery::SetGameMode(0);
        NavMesh::Reset();
        NavMesh::AddArea({-200, -1, -200, 0}, {200, 1, 200, 0});
    }

    void TearDown() override {
        // The pool was given pointers to objects in hinged_, so each slot is emptied before the
        // fixture's members are destroyed.
        for (int32_t slot : hingedSlots_) HingedObjectPool::Remove(GetHingedObjectPool(), slot);
        for (EngineObject& part : parts_) ObjectId::Forget(&part);
        ResetVolumeSources();
        SphereVolumeSet::Clear(GetSphereVolumeSet());
        LookProfiles::Reset();
        NavMesh::Reset();
        PopulationFixture::TearDown();
    }

    // A character on the ground at x, with its body placed, live in the pool.
    Character* Stand(float x) {
        Character* c = Spawn(x);
        // The placed body is what makes the character eligible: without a body or a target it gets
        // no record.
        PhysicsBody::Place(&c->physicsBody, c->transform.position);
        return c;
    }

    // The x of each filled look or goal record's head, in record order.
    static std::vector<float> HeadsOf(int32_t kind) {
        std::vector<float> heads;
        const VolumeRecord* records = VolumeSystem::GetRecords(GetVolumeSystem(), kind);
        for (int32_t i = 0; i < VolumeSystem::kRecordCapacity; ++i) {
            if (records[i].headPosition.y == kHeadHeight) heads.push_back(records[i].headPosition.x);
        }
        return heads;
    }

    static const LevelGrid* Grid(int32_t i) {
        return static_cast<const LevelGrid*>(VolumeSystem::GetGrid(GetVolumeSystem(), i));
    }

    std::vector<int32_t> GridKinds() {
        std::vector<int32_t> kinds;
        for (int32_t i = 0; i < VolumeSystem::GetGridCount(GetVolumeSystem()); ++i)
            kinds.push_back(Grid(i)->kind);
        return kinds;
    }

    HingedObject* AddHinged(const WorldEntity* owner, float x) {
        hinged_.emplace_back();
        HingedObject* object = &hinged_.back();
        object->anchor = {x, 0.0f, 0.0f, 1.0f};
        // The owner is the entity the object is listed under; the character that uses it is found
        // through its attachment instead.
        const int32_t slot = HingedObjectPool::Add(GetHingedObjectPool(), owner, object);
        EXPECT_GE(slot, 0);
        hingedSlots_.push_back(slot);
        return object;
    }

    // A part of the character that the object hangs from.
    EngineObject* PartOf(const Character* c, const Vec4& position) {
        parts_.emplace_back();
        EngineObject* part = &parts_.back();
        part->kind = EngineObject::kWorldKind;
        part->position = position;
        part->owner = c->GetHandle();
        ObjectId::Make(part);
        return part;
    }

    // Deques, because emplace_back leaves earlier elements where they are; the pool, attachments
    // and targets hold pointers to them, which a growing vector would break.
    std::deque<HingedObject> hinged_;
    std::deque<EngineObject> parts_;
    std::vector<int32_t> hingedSlots_;
};

TEST_F(PresentationGatherTest, TheSeventeenthEligibleCharacterAndALookWeightOfZeroGetNoLookRecord) {
    // In game mode 0 with no variant-D character the variant flag is set, so the profile the
    // gather reads is the one stored under false.
    LookProfile quiet = *LookProfiles::Get(1, false);
    quiet.lookWeight = 0.0f;
    LookProfiles::Set(1, false, quiet);  // the opposite of the frame's variant flag
    Character* unlooking = Stand(100.0f);
    unlooking->lookProfileIndex = 1;
    // Together with the weight-0 character that makes 18, two more than there are records.
    for (int32_t i = 0; i < 17; ++i) Stand(static_cast<float>(i));
    Settle();

    WorldEntityManager::GatherPresentation();

    // The weight-0 character is passed over; the other 17 fill the 16 records in pool order.
    const std::vector<float> looks = HeadsOf(VolumeSystem::kLookKind);
    ASSERT_EQ(looks.size(), 16u);
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(looks[i], static_cast<float>(i));
    const std::vector<float> goals = HeadsOf(VolumeSystem::kGoalKind);
    ASSERT_EQ(goals.size(), 16u);
    // A look weight of 0 bars only the look: the same character opens the goal records, which
    // leaves 15 for the others.
    EXPECT_EQ(goals.front(), 100.0f);
    EXPECT_EQ(VolumeSystem::GetTotals(GetVolumeSystem()).lookBatches, 1u);
}

TEST_F(PresentationGatherTest, CharactersThatCannotTakePartAreLeftOutOfBothBatches) {
    // Each excluded character has its own x, so one that slips through shows which rule failed.
    struct Down : Character {
        bool IsOutOfAction() const override { return true; }
    };
    Character* dormant = Stand(1.0f);
    dormant->poolFlags |= kDormantFlag;
    Character* modeThree = Stand(2.0f);
    modeThree->modeWord = 3;
    auto down = std::make_unique<Down>();
    down->transform.position = {3.0f, 0.0f, 0.0f, 1.0f};
    PhysicsBody::Place(&down->physicsBody, down->transform.position);
    Enter(std::move(down));
    Character* excluded = Stand(4.0f);
    Population::SetExcluded(excluded, true);
    Stand(5.0f);
    Spawn(6.0f);  // no body and no target: no look
    Settle();

    WorldEntityManager::GatherPresentation();

    EXPECT_EQ(HeadsOf(VolumeSystem::kLookKind), std::vector<float>{5.0f});
    // The character at 6 is missing here as well, so having neither body nor target costs it the
    // goal record too.
    EXPECT_EQ(HeadsOf(VolumeSystem::kGoalKind), std::vector<float>{5.0f});
    // A record nobody filled is all zero.
    const VolumeRecord& unfilled = VolumeSystem::GetRecords(GetVolumeSystem(), VolumeSystem::kLookKind)[1];
    // Compared byte by byte, so a value left in any field of record 1 would show; record 0 went to
    // the character at 5.
    const uint8_t zeros[sizeof(VolumeRecord)] = {};
    EXPECT_EQ(std::memcmp(&unfilled, zeros, sizeof(zeros)), 0);
    const VolumeRecord& unfilledGoal =
        VolumeSystem::GetRecords(GetVolumeSystem(), VolumeSystem::kGoalKind)[1];
    EXPECT_EQ(std::memcmp(&unfilledGoal, zeros, sizeof(zeros)), 0);
}

TEST_F(PresentationGatherTest, ALookTurnsPartWayTowardItsSourceAndCarriesTheProfilesValues) {
    struct Glancing : Character {
        Quat* GetLookSourceRotation(Quat* out) const override {
            // A quarter turn about the vertical: from +z toward +x.
            *out = Quat{0.0f, 0.70710677f, 0.0f, 0.70710677f};
            return out;
        }
    };
    LookProfile profile = *LookProfiles::Get(0, false);
    // Only the values change in this copy. The look weight stays at its default, which turns the
    // head half of the 90 degrees to the source.
    profile.values[0] = {1, 2, 3, 4};
    profile.values[1] = {5, 6, 7, 8};
    LookProfiles::Set(0, false, profile);
    auto owned = std::make_unique<Glancing>();
    PhysicsBody::Place(&owned->physicsBody, owned->transform.position);
    Enter(std::move(owned));
    Settle();

    WorldEntityManager::GatherPresentation();

    const VolumeRecord& record = VolumeSystem::GetRecords(GetVolumeSystem(), VolumeSystem::kLookKind)[0];
    const Vec4 look = Transform::Rotate(&record.first, {0.0f, 0.0f, 1.0f, 0.0f});
    // Half way: 45 degrees between +z and +x.
    EXPECT_NEAR(look.x, 0.70710677f, 1e-3f);
    EXPECT_NEAR(look.z, 0.70710677f, 1e-3f);
    EXPECT_EQ(record.profileValues[0].y, 2.0f);
    EXPECT_EQ(record.profileValues[1].w, 8.0f);
    EXPECT_EQ(record.objectId, 0u);
}

TEST_F(PresentationGatherTest, TheVariantFlagComesFromTheVariantDCharactersBeforeTheGameMode) {
    // The weight-0 profile is the one taken while the variant flag is set.
    LookProfile quiet = *LookProfiles::Get(0, false);
    quiet.lookWeight = 0.0f;
    LookProfiles::Set(0, false, quiet);
    WorldQuery::SetGameMode(3);  // alone, the game mode would clear the flag
    struct Down : CharacterVariantD {
        bool IsOutOfAction() const override { return true; }
    };
    Enter(std::make_unique<Down>())->activeModuleIndex = 36;  // out of action: passed over
    CharacterVariantD* first = Enter(std::make_unique<CharacterVariantD>());
    GiveSnapshot(first, 3, 0.0f);
    // The search must go on past the first variant-D character: that one has a snapshot but does
    // not run module 36, and this one does.
    CharacterVariantD* second = Enter(std::make_unique<CharacterVariantD>());
    second->activeModuleIndex = 36;
    Stand(1.0f);
    Settle();

    WorldEntityManager::GatherPresentation();
    EXPECT_TRUE(HeadsOf(VolumeSystem::kLookKind).empty()) << "the second variant-D character runs module 36";

    second->activeModuleIndex = 5;
    // The Down character still runs module 36, so the look that returns here also shows that a
    // character out of action does not set the flag.
    WorldEntityManager::GatherPresentation();
    EXPECT_EQ(HeadsOf(VolumeSystem::kLookKind), std::vector<float>{1.0f}) << "a snapshot without the module";
}

TEST_F(PresentationGatherTest, TheVariantSnapshotsLowPointsTheInterestListAndTheVolumeTableGiveSpheres) {
    CharacterVariantD* d = Enter(std::make_unique<CharacterVariantD>());
    CharacterSnapshot* snapshot = GiveSnapshot(d, 3, 0.0f);
    // Of these two only the point whose w is 0.25 gives a sphere; nothing with x = 2 is gathered.
    // The snapshot keeps a pointer to the array, so the array must live until the gather is done.
    const Vec4 points[] = {{1, 0, 0, 0.25f}, {2, 0, 0, 0.75f}};
    snapshot->nearPoints = points;
    snapshot->nearPointCount = 2;
    Character* interesting = Stand(3.0f);
    Character* other = Stand(4.0f);
    InterestList::Add(GetInterestList(), interesting);
    GetInterestList()->entities[1] = other->GetHandle();  // past the count: not listed
    VolumeTable* table = GetVolumeTable();
    VolumeTableEntry& shown = table->entries[2];
    shown.flags[0] = shown.flags[1] = shown.flags[2] = 1;
    shown.resultCount = 2;
    shown.results[0] = {5, 0, 0, 1};
    shown.results[1] = {6, 0, 0, 1};
    VolumeTableEntry& unflagged = table->entries[3];
    // Without flags[0] the entry is passed over, though its other flags are set and it has a
    // result; counting it would make five spheres.
    unflagged.flags[1] = unflagged.flags[2] = 1;
    unflagged.resultCount = 1;
    Settle();

    WorldEntityManager::GatherPresentation();

    ASSERT_EQ(VolumeSystem::GetSphereCount(GetVolumeSystem()), 4);
    const Vec4* spheres = VolumeSystem::GetSpheres(GetVolumeSystem());
    EXPECT_EQ(spheres[0].x, 1.0f);
    EXPECT_EQ(spheres[0].w, 0.75f);
    EXPECT_EQ(spheres[1].x, 3.0f);
    EXPECT_EQ(spheres[2].x, 5.0f);
    EXPECT_EQ(spheres[3].x, 6.0f);
}

TEST_F(PresentationGatherTest, ALookTurnsToATargetWithABodyAndNamesIt) {
    Character* looker = Stand(0.0f);
    Character* other = Stand(20.0f);
    Settle();
    // The part belongs to a character with a body but lies away from it, at z = -5. Seen from z =
    // 10 it is straight toward -z, whereas aiming at the owner at x = 20 would give another
    // direction.
    EngineObject* target = PartOf(other, {0.0f, 0.0f, -5.0f, 1.0f});
    struct Targeting : Character {
        void* GetCurrentTarget() const override { return target; }
        EngineObject* target = nullptr;
    };
    (void)looker;
    auto owned = std::make_unique<Targeting>();
    owned->target = target;
    owned->transform.position = {0.0f, 0.0f, 10.0f, 1.0f};
    Targeting* targeting = Enter(std::move(owned));
    Settle();

    WorldEntityManager::GatherPresentation();

    const VolumeRecord* records = VolumeSystem::GetRecords(GetVolumeSystem(), VolumeSystem::kLookKind);
    const VolumeRecord* record = nullptr;
    for (int32_t i = 0; i < VolumeSystem::kRecordCapacity; ++i) {
        // Found by its z, because the two standing characters can have records as well and both
        // are at z = 0.
        if (records[i].headPosition.z == 10.0f) record = &records[i];
    }
    ASSERT_NE(record, nullptr) << "a character with a target needs no body of its own";
    EXPECT_EQ(record->objectId, target->id);
    // Facing -z: the head's rotation is a half turn about the vertical.
    const Vec4 forward = Transform::Rotate(&record->first, {0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(forward.z, -1.0f, 1e-4f);
    EXPECT_EQ(record->second.position.z, targeting->transform.position.z);
}

TEST_F(PresentationGatherTest, NoMoreThan152SpheresWhateverTheSourcesHold) {
    // The first volume outlived the entity it lived with, so it is expired.
    for (uint32_t i = 0; i < SphereVolumeSet::kCapacity; ++i) {
        SphereVolume volume;
        SphereVolume::Init(&volume, {static_cast<float>(i), 0, 0, 1.0f}, Quat{},
                           i == 0 ? kNeverTime : kFarFuture, nullptr, 0);
        SphereVolumeSet::Add(GetSphereVolumeSet(), volume, 0);
    }
    Character* body = Stand(0.0f);
    struct Down : Character {
        bool IsOutOfAction() const override { return true; }
    };
    auto down = std::make_unique<Down>();
    Down* fallen = Enter(std::move(down));
    // The first record of each body has a w of 0 and counts as absent, so the second, at x = 2, is
    // the one used.
    for (int32_t i = 0; i < BodyList::kCapacity; ++i)
        BodyList::Add(GetBodyList(), ListedBody{fallen->GetHandle(), {{1, 0, 0, 0.0f}, {2, 0, 0, 0.5f}}, 1});
    for (int32_t i = 0; i < InterestList::kCapacity; ++i) InterestList::Add(GetInterestList(), body);
    WorldQuery::SetGameMode(3);  // the variant flag clear: the bodies count
    VolumeTableEntry& entry = GetVolumeTable()->entries[5];
    entry.word = 1;
    entry.flags[0] = entry.flags[1] = entry.flags[2] = 1;
    entry.resultCount = 2;
    Settle();

    WorldEntityManager::GatherPresentation();

    ASSERT_EQ(VolumeSystem::GetSphereCount(GetVolumeSystem()), VolumeSystem::kSphereCapacity);
    const Vec4* spheres = VolumeSystem::GetSpheres(GetVolumeSystem());
    // The expired first volume is left out; each live sphere grows by the margin.
    EXPECT_EQ(spheres[0].x, 1.0f);
    EXPECT_EQ(spheres[0].w, 1.25f);
    // A body without its first record gives its second.
    EXPECT_EQ(spheres[SphereVolumeSet::kCapacity - 1].x, 2.0f);
    // One volume expired, so the live ones end at index kCapacity - 2 and the first body follows
    // here. Its radius is 0.5 plus the margin of 0.25.
    EXPECT_EQ(spheres[SphereVolumeSet::kCapacity - 1].w, 0.75f);
}

TEST_F(PresentationGatherTest, BodiesGiveSpheresOnlyWhileTheVariantFlagIsClear) {
    struct Down : Character {
        bool IsOutOfAction() const override { return true; }
    };
    Down* fallen = Enter(std::make_unique<Down>());
    Character* standing = Stand(0.0f);
    BodyList::Add(GetBodyList(), ListedBody{fallen->GetHandle(), {{1, 0, 0, 1.0f}, {}}, 1});
    BodyList::Add(GetBodyList(), ListedBody{standing->GetHandle(), {{2, 0, 0, 1.0f}, {}}, 1});
    Settle();

    // No variant-D character: the flag is whether the game mode is not 3.
    WorldQuery::SetGameMode(3);
    WorldEntityManager::GatherPresentation();
    // The standing character's body is listed too, but only one out of action gives a sphere.
    ASSERT_EQ(VolumeSystem::GetSphereCount(GetVolumeSystem()), 1);
    EXPECT_EQ(VolumeSystem::GetSpheres(GetVolumeSystem())[0].x, 1.0f);

    WorldQuery::SetGameMode(0);
    WorldEntityManager::GatherPresentation();
    // The list still holds both bodies, so the zero comes from the flag alone, and the sphere of
    // the run before is gone too.
    EXPECT_EQ(VolumeSystem::GetSphereCount(GetVolumeSystem()), 0);
}

TEST_F(PresentationGatherTest, HingedObjectsGiveGridsByUseAndMotion) {
    Character* user = Stand(0.0f);
    Settle();
    struct Targeting : Character {
        void* GetCurrentTarget() const override { return target; }
        EngineObject* target = nullptr;
    };
    auto owned = std::make_unique<Targeting>();
    Targeting* targeting = Enter(std::move(owned));
    Settle();

    AddHinged(user, 0.0f);  // nobody uses it
    HingedObject* near = AddHinged(user, 10.0f);
    // The attached part is owned by the targeting character, which is how the object leads to its
    // possible user.
    near->attachment = PartOf(targeting, near->anchor);
    near->angle = 0.05f;  // at the threshold from its closed angle: not yet moving
    HingedObject* moving = AddHinged(user, 20.0f);
    moving->attachment = PartOf(targeting, moving->anchor);
    moving->open = 1;  // turning toward its open angle
    // Being used and moving gives two grids, kinds 3 and 4; an object that lacks either gives a
    // single grid of kind 7.
    targeting->target = moving->attachment;

    WorldEntityManager::GatherPresentation();
    // The near object is not the target and nobody reaches for it.
    EXPECT_EQ(GridKinds(), (std::vector<int32_t>{7, 7, 3, 4}));
    // The sweep grid grades the path the free end sweeps, beside the anchor.
    EXPECT_GT(Grid(3)->levelCount, 0);
    EXPECT_EQ(Grid(3)->reserved[0], 0u);
    EXPECT_EQ(Grid(3)->reserved[1], 0u);

    // Now the near object is used but does not move, and the moving one has no user, so neither
    // has both and each falls back to kind 7.
    targeting->target = near->attachment;
    WorldEntityManager::GatherPresentation();
    EXPECT_EQ(GridKinds(), (std::vector<int32_t>{7, 7, 7}));
}

TEST_F(PresentationGatherTest, APartWithoutACharacterLeadsThroughItsParent) {
    struct Targeting : Character {
        void* GetCurrentTarget() const override { return target; }
        EngineObject* target = nullptr;
    };
    Targeting* targeting = Enter(std::make_unique<Targeting>());
    Settle();
    EngineObject* handle = PartOf(targeting, {});
    EngineObject* leaf = PartOf(targeting, {});
    leaf->owner = EntityHandle{};  // the leaf is the hinged object's own part
    leaf->parent = handle;
    HingedObject* object = AddHinged(targeting, 0.0f);
    object->attachment = leaf;
    object->open = 1;
    // The target is the parent, not the attached leaf, so the use is found only by climbing from
    // the leaf to its parent.
    targeting->target = handle;

    WorldEntityManager::GatherPresentation();
    EXPECT_EQ(GridKinds(), (std::vector<int32_t>{3, 4}));

    // A parent that is no world object leads to nobody.
    handle->kind = 2;
    WorldEntityManager::GatherPresentation();
    EXPECT_EQ(GridKinds(), (std::vector<int32_t>{7}));

    // A part that is no world object hangs nothing in use.
    targeting->target = handle;
    object->attachment = handle;
    WorldEntityManager::GatherPresentation();
    EXPECT_EQ(GridKinds(), (std::vector<int32_t>{7}));
}

TEST_F(PresentationGatherTest, ACharacterReachingForAPartAtItsPathsEndUsesIt) {
    // Gives the chosen point only for the last index and the origin for the others, so a gather
    // that reads the wrong point measures a different distance.
    struct PathSequence : PointSequence {
        Vec4* GetPoint(uint32_t i, Vec4* out) const override {
            *out = i + 1 == count ? last : Vec4{};
            return out;
        }
        Vec4 last{};
    };
    // It sets no current target, so only its path can make it a user of the object.
    struct Reaching : Character {
        const PointSequence* GetMovementPath() const override { return &path; }
        PathSequence path;
    };
    Reaching* reaching = Enter(std::make_unique<Reaching>());
    Settle();
    reaching->path.count = 3;
    // Index 2 of 3 is the last point, so the character counts as at its path's end, at z = 1.
    reaching->path.index = 2;
    reaching->path.last = {0.0f, 0.0f, 1.0f, 1.0f};
    HingedObject* object = AddHinged(reaching, 0.0f);
    object->attachment = PartOf(reaching, {0.0f, 0.0f, 2.0f, 1.0f});
    object->open = 1;

    // 1 from the path's end to the part, plus the reach: below 1.5, not below it.
    reaching->reachValue = 0.4f;
    WorldEntityManager::GatherPresentation();
    EXPECT_EQ(GridKinds(), (std::vector<int32_t>{3, 4}));
    reaching->reachValue = 0.6f;
    WorldEntityManager::GatherPresentation();
    EXPECT_EQ(GridKinds(), (std::vector<int32_t>{7}));
    // Bit 1 of its option byte widens the threshold to 3.
    reaching->entityOptionFlags |= 0x02;
    WorldEntityManager::GatherPresentation();
    EXPECT_EQ(GridKinds(), (std::vector<int32_t>{3, 4}));
    // Short of its path's end the character is not yet there.
    reaching->path.index = 1;
    // The point at index 1 is the origin, 2 from the part, and 2 + 0.6 is still below 3. The
    // refusal therefore comes from the index and not from the distance.
    WorldEntityManager::GatherPresentation();
    EXPECT_EQ(GridKinds(), (std::vector<int32_t>{7}));
}

TEST_F(PresentationGatherTest, GridsStopAt128SoAMovingObjectAt127KeepsOnlyItsFirstAndNoAreaGetsOne) {
    struct Targeting : Character {
        void* GetCurrentTarget() const override { return target; }
        EngineObject* target = nullptr;
    };
    Targeting* targeting = Enter(std::make_unique<Targeting>());
    Settle();
    // These take grids 0 to 126 with one grid of kind 7 each, which leaves a single place for an
    // object that wants two.
    for (int32_t i = 0; i < 127; ++i) AddHinged(targeting, static_cast<float>(i));
    HingedObject* moving = AddHinged(targeting, 200.0f);
    moving->attachment = PartOf(targeting, moving->anchor);
    moving->open = 1;
    targeting->target = moving->attachment;
    AddHinged(targeting, 300.0f);  // met with every grid taken
    AreaListItem area{};
    area.owner = targeting->GetHandle();
    AreaList::Add(GetAreaList(), area);

    WorldEntityManager::GatherPresentation();

    ASSERT_EQ(VolumeSystem::GetGridCount(GetVolumeSystem()), VolumeSystem::kGridCapacity);
    // Kind 3 is written first, so it gets the last place and kind 4 is dropped.
    EXPECT_EQ(Grid(127)->kind, 3);
    EXPECT_EQ(Grid(126)->kind, 7);
}

TEST_F(PresentationGatherTest, AnAreaGridSpansItsCornersWidenedByTheMarginAtItsBoundsHeights) {
    Character* owner = Stand(0.0f);
    Settle();
    AreaListItem area{};
    area.owner = owner->GetHandle();
    area.corners[0] = {0, 0, 0, 1};
    area.corners[1] = {2, 0, 0, 1};
    area.corners[2] = {2, 0, 2, 1};
    area.corners[3] = {0, 0, 2, 1};
    Transform::InitIdentity(&area.world);
    // The position's height of 1 is the base that the bounds' heights are added to: the top is 1 +
    // 2.5 = 3.5.
    area.world.position = {0.0f, 1.0f, 0.0f, 1.0f};
    area.bounds[0] = {0, 0.5f, 0, 0};
    area.bounds[1] = {0, 2.5f, 0, 0};
    area.hasBounds = 1;
    const int32_t slot = AreaList::Add(GetAreaList(), area);
    AreaListItem gone = area;
    gone.owner = EntityHandle{};  // resolves to nobody
    AreaList::Add(GetAreaList(), gone);

    WorldEntityManager::GatherPresentation();

    ASSERT_EQ(VolumeSystem::GetGridCount(GetVolumeSystem()), 1);
    const LevelGrid* grid = Grid(0);
    EXPECT_EQ(grid->kind, 7);
    // [0 - 0.5, 2 + 0.5] in cells of 0.5: six columns and rows from -0.5.
    EXPECT_EQ(grid->origin.x, -0.5f);
    EXPECT_EQ(grid->columnCount, 6u);
    EXPECT_EQ(grid->rowCount, 6u);
    // Every cell lies within the inner limit of the quad: all take the top height, 2.5 above
    // the item's position at 1, so the levels start at 3.5 x 4 - 1 = 13.
    EXPECT_EQ(grid->origin.y, 13.0f * LevelGrid::kLevelStep);
    // Only the first item is removed; the ownerless one stays in the list, so the count of 0 shows
    // again that it gives nothing.
    AreaList::Remove(GetAreaList(), slot);
    WorldEntityManager::GatherPresentation();
    EXPECT_EQ(VolumeSystem::GetGridCount(GetVolumeSystem()), 0);

    // Without bounds of its own the area is graded at its position's height.
    area.hasBounds = 0;
    AreaList::Add(GetAreaList(), area);
    WorldEntityManager::GatherPresentation();
    ASSERT_EQ(VolumeSystem::GetGridCount(GetVolumeSystem()), 1);
    // At the position's height of 1 the levels start at 1 x 4 - 1 = 3.
    EXPECT_EQ(Grid(0)->origin.y, 3.0f * LevelGrid::kLevelStep);
}

// Shared by both tables; for WrapAngle only a and expected matter, so b is left at 0 there.
struct AngleCase {
    float a;
    float b;
    float expected;
};

// The result is the target angle moved by a full turn where needed, not the difference between the
// two. From h - 0.01 the target -h + 0.01 becomes h + 0.01, only 0.02 away. At exactly half a turn
// apart both ways are equally long, and the shifted target is the one given.
TEST(PresentationAngles, ShortestAngleToTakesTheTargetAcrossTheWrap) {
    const float h = kHalfTurn;
    const float f = kFullTurn;
    const AngleCase cases[] = {
        {h - 0.01f, -h + 0.01f, -h + 0.01f + f},  // just below H, target just above -H
        {-h + 0.01f, h - 0.01f, h - 0.01f - f},
        {0.5f, -0.5f, -0.5f},
        {h, 0.0f, f},  // d = H itself counts as across
        {-h, 0.0f, -f},
    };
    for (const AngleCase& c : cases) {
        EXPECT_FLOAT_EQ(WorldEntityManager::ShortestAngleTo(&c.a, &c.b), c.expected) << c.a << " " << c.b;
    }
}

// An angle several turns out must come all the way back: 3 full turns + 0.25 gives 0.25, so taking
// off a single turn is not enough.
TEST(PresentationAngles, WrapAngleBringsAnAngleIntoTheHalfTurns) {
    const AngleCase cases[] = {
        {kHalfTurn + 0.5f, 0, kHalfTurn + 0.5f - kFullTurn},
        {-kHalfTurn - 0.5f, 0, -kHalfTurn - 0.5f + kFullTurn},
        {3.0f * kFullTurn + 0.25f, 0, 0.25f},
        {1.0f, 0, 1.0f},
        {kHalfTurn, 0, kHalfTurn},  // the half turn itself stays
    };
    for (const AngleCase& c : cases) {
        float angle = c.a;
        WorldEntityManager::WrapAngle(&angle);
        // A tolerance, because taking off whole turns rounds the float.
        EXPECT_NEAR(angle, c.expected, 1e-5f) << c.a;
    }
}

}  // namespace
