#include "events/family_b_entity.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/actors/actor_entity.h"
#include "engine/actors/owner_resource_record.h"
#include "engine/events/event_completion.h"
#include "engine/world/entity_kind_tables.h"
#include "engine/world/world.h"
#include "events/definition_records.h"
#include "events/event_service.h"
#include "events/name_references.h"
#include "events/response_handling.h"
#include "events/tests/event_content_fixture.h"

namespace {

class FamilyBEntityTest : public ::testing::Test {
protected:
    void TearDown() override { EventService::ResetForTests(); }
};

TEST_F(FamilyBEntityTest, NewParticipantAnswersItsDefaults) {
    FamilyBEntity participant;
    uint64_t key = 1;
    participant.GetResponseSetKey(&key);
    EXPECT_EQ(key, 0x56b93843b1151c08u);
    participant.responseSetKey = 0x1234;
    participant.GetResponseSetKey(&key);
    EXPECT_EQ(key, 0x1234u);

    participant.GetStartRequest(&key);
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(participant.startRequest.targetSlot, -1);
    EXPECT_EQ(participant.startRequest.eventKind, 255);
    EXPECT_EQ(participant.startRequest.values.vector.items, participant.startRequest.inlineValues);
    EXPECT_EQ(participant.recentInstances.storage, participant.recentInstances.inlineStorage);
    for (GameTime stamp : {participant.quietUntilStamp, participant.restUntilStamp,
                           participant.performerSeenStamp, participant.nextIdleStamp})
        EXPECT_EQ(stamp, kNeverTime);
    EXPECT_EQ(participant.GetPerformer(), nullptr);
    EXPECT_FALSE(participant.HasPerformer());
    EXPECT_FALSE(participant.IsInstanceKey(0));
    participant.GetPerformerKey(&key);
    EXPECT_EQ(key, 0u);
    participant.fallbackKey = 0x77;
    participant.GetPerformerKey(&key);
    EXPECT_EQ(key, 0x77u);
    EXPECT_EQ(participant.PerformerSlot(), -1);
    const Vec4 position = participant.GetPerformerPosition();
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.y, 0.0f);
    EXPECT_EQ(position.z, 0.0f);
    EXPECT_EQ(participant.DefinitionClass(), 0);
    EXPECT_FALSE(participant.HasDefinitionEntry(0x1234, 0));
}

TEST_F(FamilyBEntityTest, AParticipantWithoutAnOwnerRefusesARequestAndTheCompletionHearsIt) {
    FamilyBEntity participant;
    bool heard = true;
    static bool* s_heard = nullptr;
    s_heard = &heard;
    EventCompletion* completion = EventCompletion::Create();
    completion->callback = [](bool handled, EventCompletion*) { *s_heard = handled; };
    StartRequest request;
    request.key = 0x1234;
    request.context = completion;
    EXPECT_FALSE(participant.EnqueueResponse(request, nullptr));
    EXPECT_FALSE(heard);
    EXPECT_EQ(EventCompletion::LiveCount(), 0);
    participant.SetSuspended(true);
    EXPECT_FALSE(participant.IsSuspended());
}

// A suspension stops the participant: its pending start and its auxiliary go.
TEST_F(FamilyBEntityTest, ASuspensionStopsTheParticipant) {
    struct Auxiliary : ActorEntity {};
    for (const bool flag : {true, false}) {
        SCOPED_TRACE(flag);
        auto* auxiliary = new Auxiliary;
        auxiliary->engineOwned = 1;
        const EntityHandle handle = auxiliary->GetHandle();
        FamilyBEntity participant;
        participant.auxiliary = handle;
        participant.startRequest.key = 0x77;
        participant.SetSuspended(flag);
        EXPECT_EQ(participant.IsSuspended(), !flag);
        EXPECT_EQ(participant.startRequest.key, flag ? 0x77u : 0u);
        EXPECT_EQ(handle.Resolve() == nullptr, !flag);
        if (flag) Entity::Destroy(auxiliary);
    }
}

class ParticipantNameTest : public EventContentFixture {};

TEST_F(ParticipantNameTest, AParticipantGivesBackTheStreamedNameItTook) {
    Resource::Declare(NameReferences::VariantKey(NameReferences::kBaseSetPrefix, "crowd"));
    const OwnerResourceRecord record{0, 0, 0.0f, 0, 0x4d, "crowd"};
    {
        FamilyBEntity participant;
        EXPECT_TRUE(participant.AssignFromOwnerRecord(&record));
        EXPECT_EQ(NameReferenceTable::ReferenceCount("crowd"), 1);
    }
    EXPECT_EQ(NameReferenceTable::ReferenceCount("crowd"), 0);
}

TEST_F(FamilyBEntityTest, LevelIsClampedAndTheBasicKindStartsAtZero) {
    FamilyBEntity participant;
    EXPECT_EQ(participant.Level(), 3);
    participant.SetLevelClamped(1);
    EXPECT_EQ(participant.Level(), 1);
    participant.SetLevelClamped(7);
    EXPECT_EQ(participant.Level(), 3);
    FamilyBEntityBasic basic;
    EXPECT_EQ(basic.Level(), 0);
}

TEST_F(FamilyBEntityTest, StyleKeysTakeTheDefaultsOnlyWhenTheEventAsks) {
    constexpr uint32_t kAsk = 1u << 9;
    constexpr uint32_t kOwn = 1u << 19;
    struct Case {
        uint32_t flags;
        uint8_t alternate;
        uint64_t own[3];
        uint64_t expected[3];
    };
    const Case cases[] = {
        {0, 0, {0, 0, 0}, {0, 0, 0}},
        {kAsk | kOwn, 0, {0, 0, 0}, {0, 0, 0}},
        {kAsk, 0, {0, 0, 0}, {0x6413e41e5ed341fc, 0x4580fab03b7eb9c0, 0x3f43ddabf6ae8585}},
        {kAsk, 1, {0, 0, 0}, {0x6ac879f447e39cd2, 0x4580fab03b7eb9c0, 0x3f43ddabf6ae8585}},
        {kAsk, 1, {5, 6, 0}, {5, 6, 0}},
    };
    for (const Case& c : cases) {
        GetEventServiceShared()->alternateContentSet = c.alternate;
        FamilyBEntity participant;
        for (int i = 0; i < 3; ++i) participant.styleKeys[i] = c.own[i];
        uint64_t out[3] = {9, 9, 9};
        participant.GetStyleKeys(c.flags, &out[0], &out[1], &out[2]);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], c.expected[i]) << "flags " << c.flags << " key " << i;
    }
}

class Companion : public ActorEntity {};

class CountingParticipant : public FamilyBEntity {
public:
    void OnResponseSetChanged() override { ++changes; }
    int32_t changes = 0;
};

TEST_F(FamilyBEntityTest, TheResponseSetKeyComesFromTheBaseKeyTheKindTablesOrTheSettings) {
    constexpr uint32_t kKind = 77;
    constexpr uint32_t kOtherKind = 78;
    auto* owner = new Companion;
    owner->engineOwned = 1;
    const TypeRecord* ownType = owner->typeRecord;
    TypeRecord type{kKind, 0, {}};
    type.membership[kKind / 64] |= uint64_t{1} << (kKind % 64);
    owner->typeRecord = &type;
    FamilyB::KindRecord settings{"kind", 0x111, 0x222, 0, 0, 0.0f, nullptr, 0, 0};
    EntityKindTables::Add(1, kKind, 0x333);

    CountingParticipant p;
    p.owner = owner->GetHandle();
    p.settings = &settings;
    struct Step {
        uint64_t base;
        uint8_t alternate;
        uint32_t alternateClass;
        uint64_t expected;
        int32_t changes;
    };
    const Step steps[] = {
        {0x444, 0, FamilyBEntity::kNoClassBit, 0x444, 1},  // the base key wins
        {0, 0, FamilyBEntity::kNoClassBit, 0x333, 2},      // the second kind table lists the kind
        {0, 0, FamilyBEntity::kNoClassBit, 0x333, 2},      // the same key: no change told
        {0, 1, kOtherKind, 0x333, 2},                      // another class keeps its set
        {0, 1, kKind, FamilyBEntity::kAlternateResponseSetKey, 3},
        {FamilyBEntity::kKeptResponseSetKey, 1, kKind, FamilyBEntity::kKeptResponseSetKey, 4},
    };
    for (const Step& step : steps) {
        p.baseResponseSetKey = step.base;
        GetEventServiceShared()->alternateContentSet = step.alternate;
        FamilyBEntity::SetAlternateResponseClass(step.alternateClass);
        p.UpdateResponseSetKey();
        EXPECT_EQ(p.responseSetKey, step.expected) << std::hex << step.base;
        EXPECT_EQ(p.changes, step.changes);
    }
    FamilyBEntity::SetAlternateResponseClass(FamilyBEntity::kNoClassBit);
    GetEventServiceShared()->alternateContentSet = 0;

    // A kind no table lists falls back to the settings' group key, and without settings to
    // nothing: the default set.
    EntityKindTables::Reset();
    p.baseResponseSetKey = 0;
    p.UpdateResponseSetKey();
    EXPECT_EQ(p.responseSetKey, 0x222u);
    p.settings = nullptr;
    p.UpdateResponseSetKey();
    EXPECT_EQ(p.responseSetKey, 0u);
    uint64_t key = 0;
    p.GetResponseSetKey(&key);
    EXPECT_EQ(key, FamilyBEntity::kDefaultResponseSetKey);

    owner->typeRecord = ownType;
    Entity::Destroy(owner);
}

TEST_F(FamilyBEntityTest, DestructionDespawnsALiveCompanionAndReleasesResources) {
    auto* companion = new Companion;
    companion->engineOwned = 1;
    const EntityHandle handle = companion->GetHandle();
    ASSERT_NE(handle.Resolve(), nullptr);
    struct Watched : CountedResource {
        explicit Watched(bool* gone) : gone(gone) {}
        ~Watched() override { *gone = true; }
        bool* gone;
    };
    bool sharedGone = false;
    bool ownGone = false;
    auto* shared = new Watched(&sharedGone);
    shared->AddReference();
    {
        FamilyBEntity participant;
        participant.companion = handle;
        participant.resourceA = shared;
        participant.resourceB = new Watched(&ownGone);
    }
    EXPECT_EQ(handle.Resolve(), nullptr);
    EXPECT_TRUE(ownGone);
    EXPECT_FALSE(sharedGone);
    EXPECT_EQ(shared->References(), 1);
    CountedResource* last = shared;
    CountedResource::ReleaseField(&last);
    EXPECT_TRUE(sharedGone);
}

TEST_F(FamilyBEntityTest, AStaleCompanionHandleIsLeftAsItWas) {
    auto* companion = new Companion;
    companion->engineOwned = 1;
    const EntityHandle handle = companion->GetHandle();
    Entity::Destroy(companion);
    auto participant = std::make_unique<FamilyBEntity>();
    participant->companion = handle;
    participant.reset();  // must not touch what the handle named
    EXPECT_EQ(handle.Resolve(), nullptr);
}

}  // namespace
