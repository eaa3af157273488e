/*
 * Drives the exposure messages and bone effects of one character through the shared volume, sphere
 * and effect services, then reads the outcome back. The character supplies the inputs through its
 * answers and records the events it receives. The exposure tests post messages and pump the global
 * queue, so delivery is done before a check; the bone effect tests add a one-bone pose, an entry
 * table and a clock, and run the slot update instead. The services are global, so the fixture
 * clears them before and after a test. With a frame delta of 0.5 s, expected amounts are half the
 * configured intensities.
 */
#include "entities/types/bone_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "engine/bodies/entity_parts.h"
#include "engine/core/time.h"
#include "engine/effects/effect_system.h"
#include "engine/render/effect_component.h"
#include "engine/spatial/volume_service.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"
#include "options/sphere_volumes.h"

namespace {

constexpr uint64_t kDefinitionName = 0xdef1;
constexpr uint64_t kBone = 0xb0e;
constexpr uint64_t kEffectName = 0xeff;

// A character that keeps what it was sent and answers the exposure questions as told.
class Exposed : public WorldEntity {
public:
    // Each recorded event appends one element to all six vectors, so equal indexes describe the
    // same message only while the vectors are cleared together. A test that clears just some of
    // them has to read the others from the back.
    void HandleMessage(NamedMessage* message) override {
        if (message->id != kEventMessageId) return;
        if (const EventMessage* record = GetFirstListItem(message)) {
            kinds.push_back(record->kind);
            amounts.push_back(record->hit.amount);
            categories.push_back(record->typeHash);
            flags.push_back(record->flags);
            sources.push_back(record->source);
            from.push_back(record->instigator.transform.position);
        }
    }
    bool HasSelfExposure() const override { return hasExposure; }
    bool IsSelfExposureActive() const override { return active; }
    float GetSelfExposureLevel() const override { return level; }
    // The argument is ignored: the factor is whatever the test set, at any input the caller
    // passes.
    float GetExposureFactor(float) const override { return factor; }
    uint32_t GetEffectFilterValue(int32_t) const override { return filter; }
    bool IsOutOfAction() const override { return outOfAction; }

    // These defaults keep the state step silent, so a test that changes nothing here sees messages
    // from volumes and spheres only.
    bool hasExposure = false;
    bool active = false;
    float level = 0.0f;
    float factor = 1.0f;
    uint32_t filter = 1;
    bool outOfAction = false;
    std::vector<int32_t> kinds;
    std::vector<float> amounts;
    std::vector<uint64_t> categories;
    std::vector<uint8_t> flags;
    std::vector<EntityHandle> sources;
    std::vector<Vec4> from;
};

class ExposureTest : public ::testing::Test {
public:
    void SetUp() override {
        VolumeService::Clear(VolumeService::Get());
        SphereVolumeSet::Clear(GetSphereVolumeSet());
        EffectSystem::Reset(EffectSystem::Get());
        // Amounts are intensity times this delta: a volume of 6 is expected to send 3, a level of
        // 2 to send 1.
        SetFrameDeltaTime(0.5f);
        // Spheres carry the definition's name rather than a pointer, so the name must be
        // registered before a sphere is evaluated and dropped again before definition_ dies with
        // the fixture.
        NameRegistry::Register(kDefinitionName, &definition_);
        character_.transform = Transform{{0, 0, 0, 1}, Quat{}};
    }
    void TearDown() override {
        // The bone effect tests post messages without pumping. Delivering them here, while
        // character_ still exists, keeps them from reaching the next test's queue.
        GetGlobalMessageQueue()->Pump();
        VolumeService::Clear(VolumeService::Get());
        SphereVolumeSet::Clear(GetSphereVolumeSet());
        EffectSystem::Reset(EffectSystem::Get());
        NameRegistry::Unregister(kDefinitionName);
    }
    // Returns whether anything was posted and pumps the queue before returning, so the character's
    // vectors can be read straight after the call.
    bool Post() {
        const bool posted = PostExposureMessages(nullptr, &character_);
        GetGlobalMessageQueue()->Pump();
        return posted;
    }
    // A sphere volume ahead of the character, met by its forward reach.
    void AddSphere(const Vec4& sphere, const WorldEntity* owner = nullptr) {
        SphereVolume volume;
        SphereVolume::Init(&volume, sphere, Quat{}, kNeverTime, owner, 0);
        volume.record = kDefinitionName;
        SphereVolumeSet::Add(GetSphereVolumeSet(), volume, 0);
    }

    Exposed character_;
    // Near value 4, near radius 1, far radius 3, far value 2. Over half a second a sphere
    // therefore sends 2 up to distance 1, sends 1 between there and distance 3, and sends nothing
    // beyond. The value steps and does not blend: distance 2.5 gives exactly 2 * 0.5 = 1.
    SphereVolumeDefinition definition_{4.0f, 1.0f, 3.0f, 2.0f};
};

TEST_F(ExposureTest, AVolumeTheCharacterStandsInSendsItsIntensityOverTheFrame) {
    WorldEntity owner;
    // The box encloses the character at the origin. Intensity 6 over 0.5 s gives the amount 3, and
    // the point at height 5 arrives as 6, which makes the message offset 1.
    VolumeService::Add(VolumeService::Get(), {{-1, -1, -1, 1}, {1, 1, 1, 1}, 6.0f, {0, 5, 0, 1}, &owner});
    EXPECT_TRUE(Post());
    ASSERT_EQ(character_.kinds.size(), 1u);
    EXPECT_EQ(character_.kinds[0], kEventKindVolumeExposure);
    EXPECT_FLOAT_EQ(character_.amounts[0], 3.0f);
    EXPECT_EQ(character_.sources[0], owner.GetHandle());
    EXPECT_FLOAT_EQ(character_.from[0].y, 6.0f) << "the volume's point, raised by the message offset";

    ClassDescriptor* kind = TypeRegistry::Find(BoneEffectSlots::kNoVolumeKind);
    ASSERT_NE(kind, nullptr);
    character_.typeRecord = TypeRegistry::RecordOf(kind);
    // The volume is still in place, so the type record set above is the only thing that can
    // silence it.
    character_.kinds.clear();
    EXPECT_FALSE(Post()) << "that kind is never told of volumes";
    character_.hasExposure = character_.active = true;
    character_.level = 1.0f;
    EXPECT_TRUE(Post());
    ASSERT_EQ(character_.kinds.size(), 1u);
    EXPECT_EQ(character_.kinds[0], kEventKindStateExposure) << "but still of its own state";
    // The record was borrowed for this check and is dropped so that the fixture's teardown runs on
    // a character without a type again.
    character_.typeRecord = nullptr;
}

TEST_F(ExposureTest, TheStateStepSendsItsLevelAndKeepsTheSpheresQuietThatFrame) {
    AddSphere({0, 0, 1, 1});
    character_.hasExposure = character_.active = true;
    character_.level = 2.0f;
    // The factor only marks the message and does not scale it: the amount stays 2 * 0.5 = 1, where
    // scaling would have given 0.1.
    character_.factor = 0.1f;
    EXPECT_TRUE(Post());
    ASSERT_EQ(character_.kinds.size(), 1u) << "no sphere message beside the state message";
    EXPECT_EQ(character_.kinds[0], kEventKindStateExposure);
    EXPECT_FLOAT_EQ(character_.amounts[0], 1.0f);
    EXPECT_EQ(character_.categories[0], BoneEffectSlots::kExposureCategory);
    EXPECT_NE(character_.flags[0] & kEventBelowThreshold, 0) << "a factor under the threshold marks it";

    character_.level = 0.0f;  // no level above the threshold: no state message
    character_.kinds.clear();
    character_.amounts.clear();
    EXPECT_TRUE(Post());
    ASSERT_EQ(character_.kinds.size(), 1u);
    EXPECT_FLOAT_EQ(character_.amounts[0], 2.0f) << "the sphere speaks instead";
    // The level is restored so that the inactive flag set next is the only reason for the state
    // step to stay silent.
    character_.level = 2.0f;

    character_.active = false;  // an inactive state lets the spheres speak
    character_.kinds.clear();
    character_.amounts.clear();
    EXPECT_TRUE(Post());
    ASSERT_EQ(character_.kinds.size(), 1u);
    EXPECT_FLOAT_EQ(character_.amounts[0], 2.0f) << "distance 1 is the near radius: the near value";
}

// The table holds the character at the origin and moves one sphere around it. Being met and having
// a value are separate conditions: a sphere at z 3.5 with radius 2 reaches back to z 1.5 and is
// met, yet its centre lies beyond the far radius of 3, so nothing is posted.
TEST_F(ExposureTest, ASphereValueFollowsTheDistanceAndOnlyTheFirstSphereMet) {
    const struct {
        const char* what;
        Vec4 sphere;
        float amount;  // -1: no message
    } cases[] = {
        {"within the near radius", {0, 0, 0.5f, 1}, 2.0f},
        {"within the far radius", {0, 0, 2.5f, 1}, 1.0f},
        {"met only by the probe raised above the character", {0, 0.5f, 2.5f, 0.8f}, 1.0f},
        {"beyond the far radius, still met by the reach", {0, 0, 3.5f, 2}, -1.0f},
        {"not met by the forward reach", {0, 0, -2.5f, 1}, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the first sphere met speaks, so one left from the previous case would answer in
        // place of this one.
        SphereVolumeSet::Clear(GetSphereVolumeSet());
        character_.amounts.clear();
        AddSphere(c.sphere);
        EXPECT_EQ(Post(), c.amount >= 0.0f);
        if (c.amount < 0.0f) {
            EXPECT_TRUE(character_.amounts.empty());
            continue;
        }
        ASSERT_EQ(character_.amounts.size(), 1u);
        EXPECT_FLOAT_EQ(character_.amounts[0], c.amount);
    }
    SphereVolumeSet::Clear(GetSphereVolumeSet());
    character_.amounts.clear();
    WorldEntity owner;
    // The farther, weaker sphere is added first on purpose of the check: an amount of 1 proves set
    // order decides, since choosing the nearest or strongest would give 2.
    AddSphere({0, 0, 2.5f, 1}, &owner);
    AddSphere({0, 0, 0.5f, 1});
    EXPECT_TRUE(Post());
    ASSERT_EQ(character_.amounts.size(), 1u) << "one sphere message a frame";
    EXPECT_FLOAT_EQ(character_.amounts[0], 1.0f) << "the first in the set's order";
    // The sources were not cleared with the amounts, so the newest message is at the back.
    EXPECT_EQ(character_.sources.back(), owner.GetHandle());
}

TEST_F(ExposureTest, ASphereWithoutDefinitionIsPassedOver) {
    AddSphere({0, 0, 0.5f, 1});
    // No definition is registered under this name. The sphere is nearer than the next one and
    // would send 2; the amount of 1 shows it is skipped without using up the frame's single sphere
    // message.
    GetSphereVolumeSet()->volumes[0].record = 0x404;
    AddSphere({0, 0, 2.5f, 1});
    EXPECT_TRUE(Post());
    ASSERT_EQ(character_.amounts.size(), 1u);
    EXPECT_FLOAT_EQ(character_.amounts[0], 1.0f);
}

// Members are public because the table of undo functions in a later test reaches them through a
// plain fixture pointer, which protected access would not allow from the test's derived class.
class BoneEffectTest : public ExposureTest {
public:
    void SetUp() override {
        ExposureTest::SetUp();
        entries_[0] = BoneEffectEntry{kEffectName, kBone, 0, {}, {0, 0.1f, 0, 0}, {1.5707963f, 0, 0}};
        // The character's filter value is 1, which does not pass 0x2, while the 0 in the first
        // entry lets it through. Only slot 0 is therefore expected to hold an effect.
        entries_[1] = BoneEffectEntry{kEffectName + 1, kBone, 0x2, {}, {}, {0, 0, 0}};  // filtered out
        SetEffectSlotRecord(&record_);
        BoneEffectSlots::Create(&list_,
                                TypeRegistry::RecordOf(TypeRegistry::Find(EffectSlotList::kCarrierTypes[1])));
        ASSERT_NE(list_, nullptr);
        character_.effectComponent = &component_;
        Entity::SetPoseComponent(&character_, &pose_);
        character_.clock = &clock_;
        clock_.now = SecondsToWorldTime(1000);
        // Intensity 0 does not switch the volume off: it still starts effects for bones inside and
        // still counts as one volume message a frame.
        VolumeService::Add(VolumeService::Get(), {{-1, -1, -1, 1}, {1, 1, 1, 1}, 0.0f, {}, nullptr});
    }
    void TearDown() override {
        Entity::SetPoseComponent(&character_, nullptr);
        EffectSlotList::Release(list_);
        SetEffectSlotRecord(nullptr);
        ExposureTest::TearDown();
    }
    // Advances the clock first, so the update sees the new time and a refreshed slot's stamp
    // equals clock_.now. Only this clock moves; the frame delta used for amounts stays at 0.5 s.
    // Frame(0) runs an update with no time passing.
    void Frame(float seconds) {
        clock_.now += SecondsToWorldTime(seconds);
        BoneEffectSlots::Update(list_, &character_);
    }
    // Looks the effect up by pointer and id on each call, so the result is null for an empty slot
    // or a released effect. Tests call it again after a frame instead of keeping the pointer.
    const LiveEffect* SlotEffect() {
        return EffectSystem::GetRecord(EffectSystem::Get(),
                                       {list_->entries[0].effect, list_->entries[0].effectId});
    }

    BoneEffectEntry entries_[2];
    EffectSlotRecord record_{2, entries_};
    EffectSlotList* list_ = nullptr;
    EffectComponent component_{};
    uint64_t boneNames_[1] = {kBone};
    // The skeleton points at this transform, so writing its position moves the bone for the next
    // frame. Height 0.5 is inside the box, 5 is outside.
    Transform bone_{{0, 0.5f, 0, 1}, Quat{}};
    Skeleton skeleton_{1, boneNames_, &bone_};
    PoseComponent pose_{&skeleton_};
    EntityClock clock_{};
};

TEST_F(BoneEffectTest, ABoneInsideStartsItsEffectOnceAndRefreshesItWhileInside) {
    Frame(0);
    ASSERT_NE(SlotEffect(), nullptr);
    EXPECT_EQ(SlotEffect()->name, kEffectName);
    EXPECT_EQ(SlotEffect()->boneName, kBone);
    EXPECT_EQ(SlotEffect()->tracked, &entries_[0]);
    EXPECT_EQ(SlotEffect()->attachmentKind, 1u);
    EXPECT_EQ(SlotEffect()->settings[0], 17);
    EXPECT_EQ(SlotEffect()->settings[1], 2);
    EXPECT_EQ(SlotEffect()->settings[2], 2);
    EXPECT_EQ(SlotEffect()->settingsFlag, 1);
    EXPECT_FLOAT_EQ(SlotEffect()->transform.position.y, 0.1f) << "placed at the entry's offset";
    Transform turn{{}, SlotEffect()->transform.rotation};
    // A quarter turn about x carries +y onto +z, so the z component shows both the size and the
    // sign of the turn.
    const Vec4 up = Transform::Rotate(&turn, {0, 1, 0, 0});
    EXPECT_NEAR(up.z, 1.0f, 1e-5f) << "turned a quarter about x by the entry's angles";
    EXPECT_EQ(list_->entries[1].effect, nullptr)
        << "the owner's value does not pass the second entry's filter";
    EXPECT_EQ(component_.spawnCount, 1u);

    character_.outOfAction = true;
    Frame(1);
    EXPECT_EQ(component_.spawnCount, 1u) << "a live effect is refreshed, not started again";
    ASSERT_EQ(SlotEffect()->floatCount, 1) << "only the plain refresh while out of action";
    EXPECT_EQ(SlotEffect()->floats[0].key, BoneEffectSlots::kRefreshKey);
    character_.outOfAction = false;
    Frame(1);
    EXPECT_EQ(SlotEffect()->floatCount, 2);
    EXPECT_EQ(list_->entries[0].stamp, clock_.now);
}

// The entry's angles turn about x first, then y, then z.
TEST_F(BoneEffectTest, TheEntrysAnglesTurnAboutXThenYThenZ) {
    // The single-axis rows fix the direction of each turn, the double rows the order. For x then
    // y, +y goes to +z and then to +x; with y first, +y would stay put and end at +z.
    constexpr float kQuarter = 1.5707963f;
    const struct {
        float angles[3];
        Vec4 from, to;
    } cases[] = {
        {{0, kQuarter, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}},
        {{0, 0, kQuarter}, {1, 0, 0, 0}, {0, 1, 0, 0}},
        {{kQuarter, kQuarter, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}},
        {{kQuarter, 0, kQuarter}, {0, 1, 0, 0}, {0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angles[0] << " " << c.angles[1] << " " << c.angles[2]);
        // The framework has already run SetUp, so each case tears down first. That keeps the calls
        // paired with the framework's final TearDown.
        TearDown();
        SetUp();
        // Must follow SetUp, which refills the entries and would overwrite these angles.
        std::copy(std::begin(c.angles), std::end(c.angles), entries_[0].angles);
        Frame(0);
        ASSERT_NE(SlotEffect(), nullptr);
        Transform turn{{}, SlotEffect()->transform.rotation};
        const Vec4 got = Transform::Rotate(&turn, c.from);
        EXPECT_NEAR(got.x, c.to.x, 1e-5f);
        EXPECT_NEAR(got.y, c.to.y, 1e-5f);
        EXPECT_NEAR(got.z, c.to.z, 1e-5f);
    }
}

TEST_F(BoneEffectTest, AnEffectLingers450SecondsOutsideAndIsReleasedAfter) {
    Frame(0);
    bone_.position.y = 5.0f;  // out of the volume
    // The stamp dates from the last frame inside, at 1000 s. Now it is 1450 s, a gap of exactly
    // 450, and the effect is dropped only when the gap is greater.
    Frame(450);
    EXPECT_NE(SlotEffect(), nullptr) << "exactly 450 s outside: kept";
    const LiveEffect* lingering = SlotEffect();
    ASSERT_NE(lingering, nullptr);
    // Copied before the release, because the slot forgets its effect then. Without the copy, an
    // empty slot could not be told from an effect that is still alive elsewhere.
    const EffectHandle handle{list_->entries[0].effect, list_->entries[0].effectId};
    Frame(1);
    EXPECT_EQ(EffectSystem::GetRecord(EffectSystem::Get(), handle), nullptr)
        << "the effect itself is released";
    EXPECT_EQ(EffectSystem::LiveCount(EffectSystem::Get()), 0);
    EXPECT_EQ(list_->entries[0].effect, nullptr);
    EXPECT_EQ(list_->entries[0].stamp, kNeverTime);
    EXPECT_EQ(list_->entries[0].enabled, 1);
    bone_.position.y = 0.5f;
    Frame(1);
    EXPECT_NE(SlotEffect(), nullptr) << "back inside, a fresh effect";
    EXPECT_EQ(component_.spawnCount, 2u);
}

// A character that goes takes its bone effects with it: the live ones are released.
TEST_F(BoneEffectTest, ReleasingTheSlotsReleasesTheirLiveEffects) {
    Frame(0);
    ASSERT_EQ(EffectSystem::LiveCount(EffectSystem::Get()), 1);
    BoneEffectSlots::Release(list_);
    // TearDown releases list_ too, so the pointer is cleared to keep it from releasing the same
    // list twice.
    list_ = nullptr;
    EXPECT_EQ(EffectSystem::LiveCount(EffectSystem::Get()), 0);
}

TEST_F(BoneEffectTest, NothingStartsWithoutEffectComponentPoseOrTable) {
    // Each undo runs after a complete SetUp, with the list already created, so the table case
    // shows that the update needs the table as well. SetUp does not restore boneNames_, which is
    // why the case that changes it has to stay last.
    const struct {
        const char* what;
        void (*undo)(BoneEffectTest*);
    } cases[] = {
        {"no effect component", [](BoneEffectTest* t) { t->character_.effectComponent = nullptr; }},
        {"no pose", [](BoneEffectTest* t) { Entity::SetPoseComponent(&t->character_, nullptr); }},
        {"no table", [](BoneEffectTest*) { SetEffectSlotRecord(nullptr); }},
        {"a bone the skeleton lacks", [](BoneEffectTest* t) { t->boneNames_[0] = 0x5; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.undo(this);
        Frame(0);
        EXPECT_EQ(EffectSystem::LiveCount(EffectSystem::Get()), 0);
    }
}

// The run's counts follow what each step did: one message of the kind sent, and the effect
// started, refreshed or released.
TEST_F(BoneEffectTest, TheCountsSayWhichMessageWentOutAndWhatTheBoneEffectDid) {
    // The counts run on across tests and the expected values below are running totals, so they
    // must start from zero.
    ResetExposureCounts();
    const auto expect = [](const ExposureCounts& want) {
        const ExposureCounts c = GetExposureCounts();
        EXPECT_EQ(c.volumeMessages, want.volumeMessages);
        EXPECT_EQ(c.stateMessages, want.stateMessages);
        EXPECT_EQ(c.sphereMessages, want.sphereMessages);
        EXPECT_EQ(c.effectsStarted, want.effectsStarted);
        EXPECT_EQ(c.effectsRefreshed, want.effectsRefreshed);
        EXPECT_EQ(c.effectsReleased, want.effectsReleased);
    };
    Frame(0);
    expect({1, 0, 0, 1, 0, 0});
    Frame(1);
    expect({2, 0, 0, 1, 1, 0});
    bone_.position.y = 5.0f;
    // The last refresh was at 1001 s and the clock now reads 1452 s: 451 s outside, just over the
    // limit. The character itself has not moved, so its volume message is still counted.
    Frame(451);
    expect({3, 0, 0, 1, 1, 1});
    character_.hasExposure = character_.active = true;
    character_.level = 1.0f;
    // The sphere is in reach from here on, but its count stays 0 until the level drops to 0,
    // because a state message mutes the spheres for that frame.
    AddSphere({0, 0, 0.5f, 1});
    Frame(1);
    expect({4, 1, 0, 1, 1, 1});
    character_.level = 0.0f;
    Frame(1);
    expect({5, 1, 1, 1, 1, 1});
    ResetExposureCounts();
    expect({0, 0, 0, 0, 0, 0});
}

TEST(BoneEffectSlotsTest, RelocationMovesOnlyAListInsideTheMovedBlock) {
    alignas(16) char block[64] = {};
    // The address is only compared and shifted, never dereferenced. After the move it is block +
    // 1016, past the 64 bytes, so the check works on integers.
    auto* inside = reinterpret_cast<EffectSlotList*>(block + 16);
    EffectSlotList outside{};
    EffectSlotList* field = inside;
    BoneEffectSlots::Relocate(&field, 1000, block, block + sizeof(block));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(field), reinterpret_cast<uintptr_t>(inside) + 1000);
    field = &outside;
    BoneEffectSlots::Relocate(&field, 1000, block, block + sizeof(block));
    EXPECT_EQ(field, &outside);
    field = nullptr;
    // The range starts at null here, so a bounds test alone would count the null field as inside
    // and shift it.
    BoneEffectSlots::Relocate(&field, 1000, nullptr, block);
    EXPECT_EQ(field, nullptr);
}

}  // namespace
