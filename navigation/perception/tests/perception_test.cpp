/*
 * Tests the perception decision, the probe and consume passes, the shared stimulus grid and the
 * source classes against a small world. The fixture places an owner at the origin with eyes at 1.6
 * m, a source on another team and an ally, and registers descriptors that tests alter in place.
 * Some tests ask CanPerceive directly with a chosen visibility class; others post to the ring, run
 * ProbePass, then ConsumePass, and look at what reached the owner's knowledge. Probes stay skipped
 * until a test clears skipProbes. Ring, registries and queues are shared, so what a test registers
 * has to be undone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variant_d.h"
#include "character/variants/character_variants.h"
#include "engine/actors/sight_world.h"
#include "engine/core/assert.h"
#include "engine/core/fixed_string.h"
#include "engine/core/services.h"
#include "engine/data/curve.h"
#include "engine/data/named_records.h"
#include "engine/memory/frame_memory.h"
#include "engine/memory/zone_scope.h"
#include "engine/render/effect_visibility.h"
#include "engine/spatial/probe_queue.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/event_service.h"
#include "events/response_rules.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/perception/dampening_volume_list.h"
#include "navigation/perception/perception.h"
#include "navigation/perception/perception_run_counts.h"
#include "navigation/perception/source_classes.h"
#include "navigation/perception/stimulus_places.h"
#include "options/frame_state.h"
#include "tasks/task_controller.h"
#include "world/tests/world_fixture.h"

namespace {

constexpr uint64_t kNoise = 0x1111;
constexpr uint64_t kQuietCategorySet = 0xc47;
constexpr uint8_t kOwnTeam = 41;
constexpr uint8_t kOtherTeam = 42;

// The common starting point: 10 m of range, no fixed range and no cap (-1). Category 2 is the one
// bit of the fixture's category set, so smoke can dampen it, and kind 3 makes the consume pass
// report the source's own position instead of the posted point.
StimulusDescriptor Descriptor(uint64_t type) {
    StimulusDescriptor d{};
    d.type = type;
    d.baseRange = 10.0f;
    d.verticalLimit = 3.0f;
    d.category = 2;
    d.kind = 3;
    d.copied[0] = 0xc0;
    d.fixedRangeClass = -1;
    d.classCap = -1;
    return d;
}

// An entry about one subject, known while `valid` is set.
class SubjectEntry : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    bool IsValid() const override { return valid; }
    bool IsConfirmed() const override { return confirmed; }
    bool IsSuspected() const override { return suspected; }
    EntityHandle subject;
    bool valid = true;
    bool confirmed = false;
    bool suspected = false;
};

// A variant that the test puts out of action.
class InactiveVariant : public CharacterVariantA {
public:
    bool IsInactive() const override { return inactive; }
    bool inactive = false;
};

// Owns the characters, the descriptors and the category mask that the global tables point to for
// one test. `knowledge_` is the same object as `owner_.knowledge` under its derived type, and
// `queue_` is the manager's own probe queue.
class PerceptionTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The probes are submitted under the world's probe lock.
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        DampeningVolumeList::Construct(GetDampeningVolumeList());
        StimulusRing::Clear(GetStimulusRing());
        NameRegistry::Register(kQuietCategorySet, &categoryMask_);
        TeamRelations::SetAllied(TeamRelations::GetTable(), kOwnTeam, kOwnTeam, true);
        // The table keeps the pointers, so a test that changes noise_ afterwards changes the
        // decision at once, for records already built too.
        for (StimulusDescriptor* d : {&noise_, &alarm_, &seen_, &unprobed_}) StimulusTypes::Register(d);
        owner_.team = kOwnTeam;
        owner_.transform.position = {0, 0, 0, 1};
        knowledge_ = new CharacterKnowledge(0);
        owner_.knowledge = knowledge_;
        owner_.knowledge->Attach(owner_.GetHandle());
        PerceptionState::Init(&owner_.perception, owner_.GetHandle());
        source_.team = kOtherTeam;
        ally_.team = kOwnTeam;
        queue_ = &manager_->probeQueue;
        // Full light leaves the range whole for class -1, where scene light counts.
        EffectVisibility::SetSceneLevels(1.0f, 1.0f);
    }
    void TearDown() override {
        // Records in the ring point to descriptors, so the ring is emptied before the type table.
        // Descriptors local to a test are already destroyed here, and nothing may look one up
        // until the reset.
        StimulusRing::Clear(GetStimulusRing());
        DampeningVolumeList::Construct(GetDampeningVolumeList());
        StimulusTypes::Reset();
        NameRegistry::Unregister(kQuietCategorySet);
        TeamRelations::SetAllied(TeamRelations::GetTable(), kOwnTeam, kOwnTeam, false);
        EffectVisibility::SetSceneLevels(1.0f, 1.0f);
        FrameMemory::Reset();
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }

    // A stimulus `distance` ahead of the owner's eyes, from the source.
    StimulusRecord At(uint64_t type, float distance, const Character* from = nullptr) {
        StimulusRecord record{};
        record.type = type;
        record.source = from != nullptr ? from->GetHandle() : source_.GetHandle();
        record.instigator = record.source;
        record.intensity = 1.0f;
        record.point = {distance, 1.6f, 0.0f, 1.0f};
        // Null for a type with no registered descriptor, which is how the 0x9999 records become
        // irrelevant.
        record.descriptor = StimulusTypes::Find(type);
        return record;
    }

    // Asks the decision alone: the caller names the visibility class that the two probes would
    // otherwise have settled, so no ring, queue or pass takes part.
    bool Perceives(const StimulusRecord& record, int32_t visibilityClass, float* range = nullptr) {
        return Perception::CanPerceive(&owner_.perception, &record, visibilityClass, nullptr, range);
    }

    void Post(const StimulusRecord& record) { ASSERT_TRUE(StimulusRing::Post(GetStimulusRing(), record)); }

    uint64_t categoryMask_ = 1u << 2;
    StimulusDescriptor noise_ = Descriptor(kNoise);
    StimulusDescriptor alarm_ = Descriptor(Perception::kAlarmType);
    StimulusDescriptor seen_ = Descriptor(Perception::kSightTypeA);
    StimulusDescriptor unprobed_ = [] {
        StimulusDescriptor d = Descriptor(0x2222);
        d.category = 7;
        return d;
    }();
    Character owner_;
    Character source_;
    Character ally_;
    CharacterKnowledge* knowledge_ = nullptr;
    ProbeQueue* queue_ = nullptr;
};

TEST_F(PerceptionTest, TheDecisionWeighsRangeClassDampeningAndLight) {
    struct Case {
        const char* what;
        float distance;
        int32_t visibilityClass;
        bool perceived;
        float range;
    };
    // Class 1 scales the range by 0.6: 10 becomes 6, which takes in 5 m and leaves out 7 m. The
    // range is written for refused stimuli as well, so every row compares it.
    const Case cases[] = {
        {"within the base range", 5.0f, 0, true, 10.0f},
        {"beyond it", 12.0f, 0, false, 10.0f},
        {"partly hidden scales the range", 5.0f, 1, true, 6.0f},
        {"partly hidden, too far", 7.0f, 1, false, 6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float range = -1.0f;
        EXPECT_EQ(Perceives(At(kNoise, c.distance), c.visibilityClass, &range), c.perceived);
        EXPECT_FLOAT_EQ(range, c.range);
    }

    // Dark, the unprobed and the hidden classes see only as far as the light reaches.
    EffectVisibility::SetSceneLevels(0.2f, 0.2f);
    // Light scales the range for class -1: 10 x 0.2 = 2 m, so 5 m is too far and 1.5 m is not. At
    // 0.5 the limit is 5 m, and a stimulus exactly there still counts.
    EXPECT_FALSE(Perceives(At(kNoise, 5.0f), -1));
    EXPECT_TRUE(Perceives(At(kNoise, 1.5f), -1));
    EXPECT_TRUE(Perceives(At(kNoise, 5.0f), 0)) << "a clear view needs no light";
    EffectVisibility::SetSceneLevels(0.5f, 0.5f);
    EXPECT_TRUE(Perceives(At(kNoise, 5.0f), -1)) << "just as far as the light reaches";
    float lit = -1.0f;
    EXPECT_TRUE(Perceives(At(kNoise, 2.0f), -1, &lit));
    EXPECT_FLOAT_EQ(lit, 5.0f) << "the range the light leaves";

    StimulusRecord weak = At(kNoise, 6.0f);
    weak.hasExtraFactor = 1;
    weak.extraFactor = 0.5f;
    EXPECT_FALSE(Perceives(weak, 0));

    FixedStringOf<256> text;
    EXPECT_FALSE(Perception::CanPerceive(&owner_.perception, &weak, 0, &text, nullptr));
    for (const char* part : {"out of range", "extra 0.50", "range 5.00 ", "distance 6.00"})
        EXPECT_NE(std::string(text.Text()).find(part), std::string::npos) << part << " in " << text.Text();
}

TEST_F(PerceptionTest, CapsVerticalLimitsAndFullDampening) {
    noise_.fixedRange = 1;
    noise_.fixedRangeClass = 10;
    noise_.classCap = 2;
    // With a cap of 2, class 2 is refused and class 1 still passes; -1 lifts the cap, so that even
    // class 7 passes at the same distance.
    EXPECT_FALSE(Perceives(At(kNoise, 1.0f), 2)) << "a class equal to the cap fails";
    EXPECT_TRUE(Perceives(At(kNoise, 1.0f), 1));
    noise_.classCap = -1;
    EXPECT_TRUE(Perceives(At(kNoise, 1.0f), 7)) << "no cap";
    noise_.fixedRange = 0;
    noise_.fixedRangeClass = -1;

    noise_.distanceMode = 1;
    StimulusRecord high = At(kNoise, 2.0f);
    // 6.0 is 4.4 m above the eyes, over the limit of 3. The next point is 2.9 m up and 9.8 m
    // across, so mode 1 accepts it, while its full distance of about 10.2 m is beyond 10 once the
    // mode is 0.
    high.point.y = 6.0f;
    EXPECT_FALSE(Perceives(high, 0)) << "beyond the vertical limit";
    high.point = {9.8f, 4.5f, 0.0f, 1.0f};
    EXPECT_TRUE(Perceives(high, 0)) << "the horizontal distance counts";
    noise_.distanceMode = 0;
    EXPECT_FALSE(Perceives(high, 0)) << "in three dimensions it is out of range";

    // Full dampening leaves a range of 0: the fixed range reaches only its own point.
    DampeningVolume smoke;
    // Both radii are 20, so there is no fade, and the owner's eyes are at the centre: the noise is
    // dampened in full at all distances tested here.
    DampeningVolume::MakeSphere(&smoke, kQuietCategorySet, {0, 1.6f, 0, 1}, 20.0f, 20.0f);
    DampeningVolumeList::Add(GetDampeningVolumeList(), smoke);
    EXPECT_FALSE(Perceives(At(kNoise, 3.0f), 0));
    // A fixed range is dampened like any other. With 0 m left, distance 0 passes because the limit
    // itself is included, and 0.5 m fails.
    noise_.fixedRange = 1;
    noise_.fixedRangeClass = 0;
    float range = -1.0f;
    EXPECT_TRUE(Perceives(At(kNoise, 0.0f), 0, &range));
    EXPECT_EQ(range, 0.0f);
    EXPECT_FALSE(Perceives(At(kNoise, 0.5f), 0));
}

TEST_F(PerceptionTest, AlliesAreHeardOnlyForTheirTypesAndSeenTypesNeedAClearView) {
    EXPECT_FALSE(Perceives(At(kNoise, 2.0f, &ally_), 0)) << "an ally's noise";
    EXPECT_TRUE(Perceives(At(Perception::kAlarmType, 2.0f, &ally_), 0));
    EXPECT_TRUE(Perceives(At(kNoise, 2.0f, &source_), 0));

    // Two metres is well inside even the 6 m that class 1 leaves, so it is the class and not the
    // distance that refuses a seen type.
    EXPECT_FALSE(Perceives(At(Perception::kSightTypeA, 2.0f), 1));
    EXPECT_FALSE(Perceives(At(Perception::kSightTypeA, 2.0f), 2));
    EXPECT_TRUE(Perceives(At(Perception::kSightTypeA, 2.0f), 0));

    StimulusRecord unknown = At(0x9999, 2.0f);
    EXPECT_TRUE(Perception::IsIrrelevant(&owner_.perception, &unknown)) << "no descriptor";
    EXPECT_EQ(Perception::KindGroup(13), 5);
    EXPECT_EQ(Perception::KindGroup(11), 0);
}

TEST_F(PerceptionTest, TheSourceSettlesSomeClassesBeforeAnyProbe) {
    owner_.perception.skipProbes = 0;
    Character vehicle;
    vehicle.team = kOtherTeam;
    vehicle.scriptId = 77;
    ActorSightObjects carries;
    carries.mountedVehicle = 1;
    ActorSightObjects riding;
    riding.linked = vehicle.GetHandle();
    // Empties the ring first, so the record is always entry 0, and stops after the probe pass to
    // show the class before any probe is read.
    const auto classOf = [&](PerceptionState* state, const StimulusRecord& record) {
        StimulusRing::Clear(GetStimulusRing());
        Post(record);
        Perception::ProbePass(state, queue_);
        return state->entries[0].visibilityClass;
    };
    EXPECT_EQ(classOf(&owner_.perception, At(kNoise, 5.0f, &vehicle)), StimulusProbe::kPending);
    vehicle.sight.sightFlags |= 0x04;
    EXPECT_EQ(classOf(&owner_.perception, At(kNoise, 5.0f, &vehicle)), StimulusProbe::kIgnore)
        << "a source no one perceives";
    vehicle.sight.sightFlags &= static_cast<uint8_t>(~0x04);
    vehicle.sight.actorObjects = &carries;
    owner_.sight.actorObjects = &riding;
    EXPECT_EQ(classOf(&owner_.perception, At(kNoise, 5.0f, &vehicle)), StimulusProbe::kClear)
        << "the owner rides it: in the clear, unprobed";
    EXPECT_EQ(queue_->used, 2u) << "only the first stimulus was probed";
    owner_.sight.actorObjects = nullptr;
    vehicle.sight.actorObjects = nullptr;

    // A variant-A owner ignores the signals of the entity its linked id names.
    StimulusDescriptor signal = Descriptor(Perception::kSignalType);
    StimulusTypes::Register(&signal);
    CharacterVariantA variant;
    variant.team = kOwnTeam;
    // A second state, whose owner is the variant, runs the same pass; what changes between the two
    // signal checks is linkedId, set to the script id 77 of the source. The noise from that source
    // stays pending, so the rule holds for the signal type and not for the source as a whole.
    PerceptionState state;
    PerceptionState::Init(&state, variant.GetHandle());
    state.skipProbes = 0;
    StimulusRecord call = At(Perception::kSignalType, 5.0f, &vehicle);
    EXPECT_EQ(classOf(&state, call), StimulusProbe::kPending);
    variant.linkedId = vehicle.scriptId;
    EXPECT_EQ(classOf(&state, call), StimulusProbe::kIgnore);
    EXPECT_EQ(classOf(&state, At(kNoise, 5.0f, &vehicle)), StimulusProbe::kPending) << "other types";
}

TEST_F(PerceptionTest, TheTwoProbesRiseFromTheStimulusPointToTwoHeights) {
    owner_.perception.skipProbes = 0;
    Post(At(kNoise, 5.0f));
    ASSERT_EQ(Perception::ProbePass(&owner_.perception, queue_), 2);
    const StimulusProbe& entry = owner_.perception.entries[0];
    // The ids index the queue's probe array. The first probe runs from the owner's eyes to 5 m
    // ahead, above the posted height of 1.6, and the second ends higher still, so an obstacle can
    // block the low one alone.
    const ProbeQueue::Probe& low = queue_->probes[entry.probeIds[0]];
    const ProbeQueue::Probe& high = queue_->probes[entry.probeIds[1]];
    Vec4 origin;
    Character::GetPerceptionOrigin(&owner_, &origin);
    EXPECT_EQ(low.from, origin);
    EXPECT_FLOAT_EQ(low.to.x, 5.0f);
    EXPECT_GT(low.to.y, 1.6f);
    EXPECT_GT(high.to.y, low.to.y);
}

TEST_F(PerceptionTest, AKindThatMarksAPlaceKeepsThePostedPointElseTheSourceIsWhereItIs) {
    // The source stands at x = 1 and the stimulus is posted at x = 5, so the x that reaches the
    // knowledge tells which of the two was used: 5 for the kinds that mark a place, 1 for kinds 3
    // and 15.
    source_.transform.position = {1.0f, 0.0f, 0.0f, 1.0f};
    for (const auto& [kind, x] :
         {std::pair{0, 5.0f}, std::pair{1, 5.0f}, std::pair{5, 5.0f}, std::pair{7, 5.0f}, std::pair{11, 5.0f},
          std::pair{14, 5.0f}, std::pair{3, 1.0f}, std::pair{15, 1.0f}}) {
        noise_.kind = kind;
        StimulusRing::Clear(GetStimulusRing());
        knowledge_->perceivedCount = 0;
        Post(At(kNoise, 5.0f));
        Perception::ProbePass(&owner_.perception, queue_);
        Perception::ConsumePass(&owner_.perception, queue_);
        ASSERT_EQ(knowledge_->perceivedCount, 1u) << kind;
        EXPECT_EQ(knowledge_->perceived[0].point.x, x) << kind;
    }
}

TEST_F(PerceptionTest, AVariantDSourceIsHeardFarOnlyByOneSureOfThePlayer) {
    // With 40 m of range both distances are well inside it, so a refusal at 20 m can come from the
    // rule for variant-D sources alone.
    noise_.baseRange = 40.0f;
    CharacterVariantD variant;
    variant.team = kOtherTeam;
    Character player;
    SetPlayerCharacter(&player);
    const StimulusRecord near = At(kNoise, 10.0f, &variant);
    const StimulusRecord far = At(kNoise, 20.0f, &variant);
    EXPECT_TRUE(Perceives(near, 0));
    EXPECT_FALSE(Perceives(far, 0)) << "nothing known of the player";
    SubjectEntry aboutPlayer;
    aboutPlayer.subject = player.GetHandle();
    knowledge_->AppendEntry(&aboutPlayer);
    EXPECT_FALSE(Perceives(far, 0)) << "the player unconfirmed";
    aboutPlayer.confirmed = true;
    EXPECT_TRUE(Perceives(far, 0));
    knowledge_->UnlinkEntry(&aboutPlayer);
    ActorKnowledge* knowledge = owner_.knowledge;
    owner_.knowledge = nullptr;
    EXPECT_FALSE(Perceives(far, 0)) << "an owner without knowledge";
    EXPECT_TRUE(Perceives(near, 0));
    owner_.knowledge = knowledge;
    SetPlayerCharacter(nullptr);
}

TEST_F(PerceptionTest, APresenceWithoutAnActorIsNotPerceivedRightAtTheOwner) {
    StimulusDescriptor presence = Descriptor(Perception::kPresenceType);
    StimulusTypes::Register(&presence);
    WorldEntity thing;
    Vec4 origin;
    Character::GetPerceptionOrigin(&owner_, &origin);
    struct Case {
        float across;
        float below;
        bool perceived;
    };
    // The refusal takes closeness both ways: 0.5 across with 1 below is refused, while 2 below or
    // 1 across is enough to pass.
    for (const Case c : {Case{0.5f, 1.0f, false}, Case{0.5f, 2.0f, true}, Case{1.0f, 1.0f, true}}) {
        StimulusRecord record = At(Perception::kPresenceType, 0.0f);
        record.source = record.instigator = thing.GetHandle();
        record.point = {origin.x + c.across, origin.y - c.below, origin.z, 1.0f};
        EXPECT_EQ(Perceives(record, 0), c.perceived) << c.across << " " << c.below;
    }
    // Just as close as the refused case, but its source is a character, so the nearness rule does
    // not apply.
    StimulusRecord fromActor = At(Perception::kPresenceType, 0.5f);
    EXPECT_TRUE(Perceives(fromActor, 0)) << "an actor's presence";
}

TEST_F(PerceptionTest, AnAlarmOrACallFromACharacterIsRaisedForTheOwnerWithWhoAndHowFar) {
    StimulusDescriptor call = Descriptor(Perception::kCallType);
    StimulusTypes::Register(&call);
    EventService service;
    ServiceLocator::Register(kEventServiceId, &service, sizeof(EventService));
    source_.transform.position = {3.0f, 0.0f, 4.0f, 1.0f};
    source_.scriptId = 0x5150;
    owner_.scriptId = 0x4242;
    uint64_t name = 0;
    Character::GetEffectiveNameHash(&source_, &name);
    for (const auto& [type, event] :
         {std::pair{kNoise, uint64_t{0}}, std::pair{Perception::kAlarmType, Perception::kAlarmEvent},
          std::pair{Perception::kCallType, Perception::kCallEvent}}) {
        ResetDeferredQueueStoreForTests();
        StimulusRing::Clear(GetStimulusRing());
        Post(At(type, 5.0f));
        Perception::ProbePass(&owner_.perception, queue_);
        Perception::ConsumePass(&owner_.perception, queue_);
        DeferredQueueStore* store = GetDeferredQueueStore();
        if (event == 0) {
            EXPECT_EQ(store->count, 0) << "a plain noise raises nothing";
            continue;
        }
        ASSERT_EQ(store->count, 1) << std::hex << type;
        auto* raised = static_cast<PendingRaise*>(store->items[0]);
        EXPECT_EQ(raised->eventKey, event);
        EXPECT_EQ(ResponseRules::FindValue(raised->values, kEventRoleKeys[0]).GetKey(), owner_.scriptId);
        EXPECT_EQ(ResponseRules::FindValue(raised->values, Perception::kSourceNameKey).GetKey(), name);
        EXPECT_FLOAT_EQ(ResponseRules::FindValue(raised->values, Perception::kSourceDistanceKey).GetFloat(),
                        5.0f);
        EXPECT_EQ(ResponseRules::FindValue(raised->values, Perception::kSourceIdKey).GetKey(), 0x5150u);
    }
    ResetDeferredQueueStoreForTests();
    ServiceLocator::Register(kEventServiceId, nullptr, 0);
}

TEST_F(PerceptionTest, TheRunCountsTheProbesSentAndADisabledConsumeLeavesNoEntries) {
    ResetPerceptionRunTotals();
    owner_.perception.skipProbes = 0;
    Post(At(kNoise, 5.0f));
    Post(At(kNoise, 6.0f));
    ASSERT_EQ(Perception::ProbePass(&owner_.perception, queue_), 4);
    EXPECT_EQ(GetPerceptionRunTotals().probeRays, 4u);
    // Disabled between the passes: the consume pass hands nothing on but still drops the entries,
    // because they point into frame memory that does not outlast the frame.
    owner_.perception.disabled = 1;
    Perception::ConsumePass(&owner_.perception, queue_);
    EXPECT_EQ(owner_.perception.entryCount, 0u);
    EXPECT_EQ(owner_.perception.entries, nullptr);
    EXPECT_EQ(GetPerceptionRunTotals().perceived, 0u);
}

TEST_F(PerceptionTest, TheProbePassClassifiesAndProbesOnlyWhatCouldBePerceived) {
    Post(At(kNoise, 5.0f));   // probed
    Post(At(0x2222, 5.0f));   // category 7: never probed
    Post(At(kNoise, 0.2f));   // too near to probe
    Post(At(kNoise, 50.0f));  // out of range: ignored
    Post(At(0x9999, 5.0f));   // no descriptor: ignored

    // With probes skipped the pass still makes an entry for each of the five stimuli, so that
    // entry i matches stimulus i. The last two are outside what the shared grid returns: 50 m
    // against a reach of 10 m, and a reach of 0 without a descriptor.
    EXPECT_EQ(Perception::ProbePass(&owner_.perception, queue_), 0) << "probes are skipped after start-up";
    ASSERT_EQ(owner_.perception.entryCount, 5u);
    // Unprobed, what is near is clear; what no character could perceive from here is ignored.
    const int32_t unprobed[] = {0, 0, 0, StimulusProbe::kIgnore, StimulusProbe::kIgnore};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(owner_.perception.entries[i].visibilityClass, unprobed[i]) << i;
    EXPECT_EQ(queue_->used, 0u);

    owner_.perception.skipProbes = 0;
    EXPECT_EQ(Perception::ProbePass(&owner_.perception, queue_), 2);
    const StimulusProbe* entries = owner_.perception.entries;
    EXPECT_EQ(entries[0].visibilityClass, StimulusProbe::kPending);
    EXPECT_EQ(entries[1].visibilityClass, StimulusProbe::kClear);
    EXPECT_EQ(entries[2].visibilityClass, StimulusProbe::kClear);
    EXPECT_EQ(entries[3].visibilityClass, StimulusProbe::kIgnore);
    EXPECT_EQ(entries[4].visibilityClass, StimulusProbe::kIgnore);
    EXPECT_EQ(queue_->used, 2u);
    // An upper bound, not what was sent: four of the five have a descriptor, and the count ignores
    // range, nearness and category, so it gives 4 x 2 = 8 where 2 probes went out.
    EXPECT_EQ(Perception::CountProbeRequests(&owner_.perception), 8u);

    // Without a queue nothing can be probed, so the stimulus that was pending a moment ago is
    // taken as clear.
    EXPECT_EQ(Perception::ProbePass(&owner_.perception, nullptr), 0);
    EXPECT_EQ(owner_.perception.entries[0].visibilityClass, StimulusProbe::kClear)
        << "no queue to probe with";

    owner_.perception.disabled = 1;
    EXPECT_EQ(Perception::ProbePass(&owner_.perception, queue_), 0);
    EXPECT_EQ(owner_.perception.entryCount, 0u);
}

// Stimuli around the edge of every range a character perceives at, seen through the passes
// (which test only the stimuli near the owner) and by the decision asked of each one.
TEST_F(PerceptionTest, ThePassesPerceiveExactlyWhatTheDecisionPerceivesOfEveryStimulus) {
    constexpr uint64_t kMark = 0x3333;
    StimulusDescriptor mark = Descriptor(kMark);
    mark.kind = 0;  // the record keeps the stimulus point, which tells the stimuli apart
    StimulusTypes::Register(&mark);
    std::vector<StimulusRecord> posted;
    // Keeps a copy in posting order beside the one in the ring; the comparisons below rely on both
    // orders being the same.
    const auto post = [&](StimulusRecord record) {
        record.type = kMark;
        record.descriptor = &mark;
        posted.push_back(record);
        Post(record);
    };
    // The range is 10 m from the eyes, at 1.6 m; rings inside, on and beyond it, across cells.
    for (float distance : {9.99f, 10.0f, 10.01f, 14.0f, 40.0f}) {
        // 1.0472 is a sixth of a turn in radians, so each of the five distances gets six points
        // around the owner, 30 in all.
        for (int32_t d = 0; d < 6; ++d) {
            StimulusRecord r = At(kMark, 0.0f);
            const float angle = 1.0472f * static_cast<float>(d);
            r.point = {distance * std::cos(angle), 1.6f, distance * std::sin(angle), 1.0f};
            post(r);
        }
    }
    StimulusRecord loud = At(kMark, 19.0f);  // twice the range with its extra factor
    loud.hasExtraFactor = 1;
    // 10 x 2 = 20 m of range takes in the 19 m, which a grid built from the descriptor's range
    // alone would leave out.
    loud.extraFactor = 2.0f;
    loud.point.z = 0.5f;
    post(loud);
    StimulusRecord line = At(kMark, 60.0f);  // its point far off, its end near
    line.isSegment = 1;
    // The end is about 6.1 m away, inside the range, but the grid stores the segment by its point
    // 60 m off; adding the segment's length to the reach is what keeps it findable.
    line.segmentEnd = {6.0f, 1.6f, 1.0f, 1.0f};
    post(line);
    const size_t plain = posted.size();

    // The knowledge keeps the last few records it is handed, and counts them all.
    constexpr uint32_t kKept = ActorKnowledge::kPerceivedCapacity;
    uint32_t perceivedCount = 0;
    const auto perceivedPoints = [&] {
        knowledge_->perceivedCount = 0;
        Perception::ProbePass(&owner_.perception, queue_);
        Perception::ConsumePass(&owner_.perception, queue_);
        perceivedCount = knowledge_->perceivedCount;
        std::vector<Vec4> points;
        // `perceived` is a ring that wraps at kKept while the count goes on, so the kept records
        // are read from the oldest still there to the newest. With a capacity of 8 and a count of
        // 11 that would be records 3 to 10, in slots 3 to 7 and then 0 to 2.
        for (uint32_t i = perceivedCount > kKept ? perceivedCount - kKept : 0; i < perceivedCount; ++i)
            points.push_back(knowledge_->perceived[i % kKept].point);
        return points;
    };
    const auto expectedPoints = [&] {
        std::vector<Vec4> points;
        for (const StimulusRecord& r : posted) {
            // Class 0 matches what the passes use here, since skipped probes count as a clear
            // view.
            if (!Perceives(r, 0)) continue;
            Vec4 point;
            Vec4 origin;
            Character::GetPerceptionOrigin(&owner_, &origin);
            StimulusRecord::ClosestPoint(&r, &point, origin);
            points.push_back(point);
        }
        return points;
    };
    const auto same = [&](const std::vector<Vec4>& heard, const std::vector<Vec4>& all) {
        if (perceivedCount != all.size()) return false;
        // Counts are compared in full, but only the last records are still held, so those are
        // matched against the tail of the expected list.
        const size_t from = all.size() - heard.size();
        for (size_t i = 0; i < heard.size(); ++i)
            if (DistanceSquared3(heard[i], all[from + i]) != 0.0f) return false;
        return true;
    };
    const std::vector<Vec4> expected = expectedPoints();
    EXPECT_TRUE(same(perceivedPoints(), expected));
    // Sure to be perceived are the six at 9.99 m, the loud one and the segment, 8 in all. The six
    // at exactly 10 m may fall either way by rounding, so between 8 and 14 of the 32 are expected,
    // inside the bounds of 6 and 20.
    EXPECT_GT(expected.size(), 6u) << "some on each side of the edge";
    EXPECT_LT(expected.size(), plain - 12);

    // An inactive variant linked to the owner is heard at once calling from any distance.
    InactiveVariant variant;
    variant.team = kOtherTeam;
    variant.linkedHandle = owner_.GetHandle();
    variant.inactive = true;
    StimulusDescriptor call = Descriptor(Perception::kCallType);
    StimulusDescriptor signal = Descriptor(Perception::kSignalType);
    // Kind 0 keeps the posted point, and the growing size of `posted` gives each call its own z:
    // 3.2, 3.3 and 3.4. At 55 m they are far beyond the 10 m range, so ReachOf has to report these
    // types as unlimited for the grid to return them.
    for (StimulusDescriptor* d : {&call, &signal, &alarm_}) {
        d->kind = 0;
        StimulusTypes::Register(d);
        StimulusRecord calling = At(d->type, 0.0f, &variant);
        calling.point = {55.0f, 1.6f, 0.1f * static_cast<float>(posted.size()), 1.0f};
        posted.push_back(calling);
        Post(calling);
    }
    const std::vector<Vec4> withCalls = expectedPoints();
    EXPECT_EQ(withCalls.size(), expected.size() + 3);
    EXPECT_TRUE(same(perceivedPoints(), withCalls));

    // Heard only in the horizontal, within 3 m up: the height adds to how far it could be.
    mark.distanceMode = 1;
    // At 10.3 m in three dimensions it is outside a reach of 10, so the vertical limit of 3 is
    // added to make 13. Posting also moves the ring to a new version, which makes the shared grid
    // be built again with the changed mode.
    StimulusRecord above = At(kMark, 9.9f);  // 10.3 m away, 9.9 m across
    above.point.y = 4.5f;
    post(above);
    EXPECT_TRUE(same(perceivedPoints(), expectedPoints()));

    // An owner with a profile of its own hears the mark from 50 m.
    StimulusDescriptor far = mark;
    far.baseRange = 50.0f;
    // The grid is built from the default descriptors, whose reach of 13 m says nothing about this
    // owner's 50 m, so with a table of its own the passes must look beyond the grid.
    StimulusProfileTable table{1, &far};
    constexpr uint64_t kProfile = 0xfa5;
    NameRegistry::Register(kProfile, &table);
    owner_.stimulusProfileOverride = kProfile;
    EXPECT_TRUE(same(perceivedPoints(), expectedPoints()));
    EXPECT_GT(perceivedCount, expected.size() + 6);
    owner_.stimulusProfileOverride = 0;
    NameRegistry::Unregister(kProfile);
}

TEST_F(PerceptionTest, TheSharedPlacesFollowTheRingFromOneVersionToTheNext) {
    const auto near = [](const Vec4& origin) {
        ZoneRecord zone{"places test", 0, 0};
        ZoneScope scope;
        ZoneScope::Begin(&scope, 1, &zone);
        StimulusSnapshot snapshot;
        StimulusRing::Snapshot(GetStimulusRing(), &snapshot);
        uint32_t out[8];
        const uint32_t found = StimulusPlaces::QueryNear(snapshot, origin, out);
        ZoneScope::End(&scope);
        return std::vector<uint32_t>(out, out + found);
    };
    EXPECT_TRUE(near({0, 1.6f, 0, 1}).empty()) << "an empty ring";
    Post(At(kNoise, 5.0f));
    Post(At(kNoise, 30.0f));
    // Positions in the snapshot, not distances: the noise at 5 m is 0 and the one at 30 m is 1,
    // and each is found from within its own 10 m.
    EXPECT_EQ(near({0, 1.6f, 0, 1}), (std::vector<uint32_t>{0}));
    EXPECT_EQ(near({30, 1.6f, 0, 1}), (std::vector<uint32_t>{1}));
    StimulusRing::Clear(GetStimulusRing());
    // This stimulus takes position 0, which belonged to the one at 5 m. A grid left over from the
    // old version would still answer 0 near the origin.
    Post(At(kNoise, 30.0f));
    EXPECT_EQ(near({0, 1.6f, 0, 1}), (std::vector<uint32_t>{})) << "the new ring's places";
    EXPECT_EQ(near({30, 1.6f, 0, 1}), (std::vector<uint32_t>{0}));
}

TEST_F(PerceptionTest, TheConsumePassReadsTheProbesAndHandsOnWhatWasPerceived) {
    owner_.perception.skipProbes = 0;
    Post(At(kNoise, 5.0f));
    Post(At(Perception::kSightTypeA, 5.0f));
    Post(At(kNoise, 20.0f));
    ASSERT_EQ(Perception::ProbePass(&owner_.perception, queue_), 4);
    // Both probes of the seen stimulus are blocked, one of the noise's.
    ProbeQueue::Trace(queue_);
    for (uint32_t id : {owner_.perception.entries[0].probeIds[0], owner_.perception.entries[1].probeIds[0],
                        owner_.perception.entries[1].probeIds[1]})
        queue_->probes[id].blocked = 1;
    // Stimuli posted between the passes have no entry and wait for the next frame.
    Post(At(kNoise, 1.0f));
    // Both are near enough to be heard at once, so a pass that went beyond its three entries would
    // show more than one perceived stimulus.
    Post(At(kNoise, 1.0f));

    Perception::ConsumePass(&owner_.perception, queue_);
    EXPECT_EQ(owner_.perception.entryCount, 0u);
    EXPECT_EQ(owner_.perception.entries, nullptr);
    // The noise is left: with one probe blocked its range is 6 m, enough for 5. The sight type has
    // both blocked and needs a clear view, and the third was ignored.
    ASSERT_EQ(owner_.knowledge->perceivedCount, 1u);
    const PerceivedStimulus& heard = owner_.knowledge->perceived[0];
    EXPECT_EQ(heard.type, kNoise);
    EXPECT_EQ(heard.visibilityClass, 1) << "one probe blocked";
    EXPECT_FLOAT_EQ(heard.strength, 0.6f);
    EXPECT_EQ(heard.source, source_.GetHandle());
    EXPECT_EQ(heard.copied[0], 0xc0u);
    EXPECT_EQ(heard.point.x, source_.transform.position.x) << "kind 3 takes the source's own position";
}

TEST_F(PerceptionTest, AKnownVariantLinkedToTheOwnerBecomesItsLinkedRecord) {
    CharacterVariantA variant;
    variant.team = kOtherTeam;
    variant.transform.position = {4.0f, 0.0f, 0.0f, 1.0f};
    SubjectEntry about;
    about.subject = variant.GetHandle();
    knowledge_->AppendEntry(&about);
    auto consume = [&](const CharacterVariantA* from) {
        Post(At(Perception::kAlarmType, 5.0f, from));
        Perception::ProbePass(&owner_.perception, queue_);
        Perception::ConsumePass(&owner_.perception, queue_);
        StimulusRing::Clear(GetStimulusRing());
    };

    // Three conditions are taken in turn: the link, the knowledge and the stimulus type. Each step
    // leaves exactly one of them unmet until the last meets all three.
    consume(&variant);
    EXPECT_FALSE(owner_.linkedRecord.IsLive()) << "not linked to the owner";

    variant.linkedHandle = owner_.GetHandle();
    about.valid = false;
    consume(&variant);
    EXPECT_FALSE(owner_.linkedRecord.IsLive()) << "linked, but the owner knows nothing of it";

    about.valid = true;
    Post(At(kNoise, 5.0f, &variant));
    Perception::ProbePass(&owner_.perception, queue_);
    Perception::ConsumePass(&owner_.perception, queue_);
    StimulusRing::Clear(GetStimulusRing());
    EXPECT_FALSE(owner_.linkedRecord.IsLive()) << "a plain noise links nothing";
    consume(&variant);
    EXPECT_EQ(owner_.linkedRecord, variant.GetHandle());
    knowledge_->UnlinkEntry(&about);
}

TEST_F(PerceptionTest, ADefinitionWithItsDebugByteSetPostsADeveloperEventPerPerceivedStimulus) {
    constexpr uint64_t kDefinition = 0x3131;
    CharacterDefinition definition{};
    NameRegistry::RegisterNamed(kNamedRecordNamespace, kDefinition, &definition);
    const TypedValue name = TypedValue::MakeKey(kDefinition);
    // The definition reaches the owner by name through its task controller; the object registered
    // above is read live, so setting the byte later is enough to turn the events on.
    ASSERT_TRUE(owner_.taskController->SetParameter(kTaskParamDefinition, &name, 0));
    EventQueue* queue = GetDebugEventQueue();
    queue->Clear();
    auto consume = [&] {
        Post(At(kNoise, 5.0f));
        Post(At(kNoise, 50.0f));  // out of range: not perceived
        Perception::ProbePass(&owner_.perception, queue_);
        Perception::ConsumePass(&owner_.perception, queue_);
        StimulusRing::Clear(GetStimulusRing());
    };

    consume();
    EXPECT_EQ(queue->Size(), 0u);

    definition.debugEvents = 1;
    consume();
    EXPECT_EQ(queue->Size(), 1u);
    uint64_t heardType = 0;
    // Captures nothing: the result travels out through the context pointer, here heardType, which
    // is a local, so the listener is removed before the test ends.
    auto listener = [](void* context, NamedMessage* message) {
        *static_cast<uint64_t*>(context) = message->args[0].GetKey();
    };
    RegisterNamedMessageListener(Perception::kPerceivedDebugEvent, listener, &heardType);
    queue->Pump();
    UnregisterNamedMessageListener(Perception::kPerceivedDebugEvent, listener, &heardType);
    EXPECT_EQ(heardType, kNoise);
    NameRegistry::UnregisterNamed(kNamedRecordNamespace, kDefinition);
}

}  // namespace

namespace {

// A type record that carries the class bits of `classes` and nothing else.
TypeRecord RecordOf(std::initializer_list<ClassDescriptor*> classes) {
    // Membership is a bit set in 64-bit words: a class with bit index 70 would go to word 70 / 64
    // = 1, bit 70 % 64 = 6.
    TypeRecord record{};
    for (ClassDescriptor* c : classes)
        record.membership[c->record.bitIndex / 64] |= 1ull << (c->record.bitIndex % 64);
    return record;
}

TEST_F(PerceptionTest, SourcesOfClassBOrDWithoutCAreNotHandedOnAndInstigatorsMustBeCharacters) {
    using namespace Perception;
    const TypeRecord onlyB = RecordOf({SourceClassB()});
    const TypeRecord onlyD = RecordOf({SourceClassD()});
    const TypeRecord bAndC = RecordOf({SourceClassB(), SourceClassC()});
    const TypeRecord onlyC = RecordOf({SourceClassC()});
    struct Case {
        const TypeRecord* record;
        bool kept;
    };
    const Case cases[] = {{&onlyB, false}, {&onlyD, false}, {&bAndC, true}, {&onlyC, true}, {nullptr, true}};
    for (const Case& c : cases) {
        StimulusRing::Clear(GetStimulusRing());
        knowledge_->perceivedCount = 0;
        WorldEntity source;
        if (c.record != nullptr) source.typeRecord = c.record;
        StimulusRecord record = At(kNoise, 5.0f);
        record.source = source.GetHandle();
        record.instigator = source.GetHandle();
        Post(record);
        ASSERT_EQ(ProbePass(&owner_.perception, queue_), 0);
        ConsumePass(&owner_.perception, queue_);
        // Dropping the source does not drop the stimulus: it is handed on in every case, with an
        // empty source handle where the class rule applies.
        ASSERT_EQ(knowledge_->perceivedCount, 1u);
        EXPECT_EQ(knowledge_->perceived[0].source, c.kept ? source.GetHandle() : EntityHandle{});
        EXPECT_EQ(knowledge_->perceived[0].instigator, EntityHandle{})
            << "an instigator that is no character";
    }
    // A character source stays whatever else it is.
    TypeRecord characterB = *source_.typeRecord;
    characterB.membership[SourceClassB()->record.bitIndex / 64] |= 1ull
                                                                   << (SourceClassB()->record.bitIndex % 64);
    EXPECT_FALSE(DropsSource(&source_));
    const TypeRecord* own = source_.typeRecord;
    source_.typeRecord = &characterB;
    EXPECT_FALSE(DropsSource(&source_));
    source_.typeRecord = own;
    EntityHandle kept;
    EXPECT_EQ(*KeepIfClass(&kept, source_.GetHandle()), source_.GetHandle());
}

TEST_F(PerceptionTest, TheTypedControllerResolveAnswersOnlyLiveEntitiesOfItsClass) {
    using namespace Perception;
    const TypeRecord onlyB = RecordOf({SourceClassB()});
    const TypeRecord onlyC = RecordOf({SourceClassC()});
    WorldEntity ofB;
    ofB.typeRecord = &onlyB;
    WorldEntity ofC;
    ofC.typeRecord = &onlyC;
    EXPECT_EQ(ResolveTypedController(ofB.GetHandle(), SourceClassB()), &ofB);
    EXPECT_EQ(ResolveTypedController(ofC.GetHandle(), SourceClassB()), nullptr);
    EXPECT_EQ(ResolveTypedController(EntityHandle{}, SourceClassB()), nullptr);
    EXPECT_EQ(ResolveTypedController(ofB.GetHandle(), nullptr), nullptr);
    int32_t value = -7;
    ClearValue(&value);
    EXPECT_EQ(value, 0);
}

TEST_F(PerceptionTest, CurveFalloffReadsTheChosenCurveAtTheScaledDistance) {
    // A straight line from 1 to -1, so it is 0 at 0.5. The entity is 5 away (3-4-5): divisor 10
    // reads it at 0.5 for 0, 20 at 0.25 for 0.5, and 4 at 1.25, past the end, where the -1 is
    // raised to 0.
    const CurvePoint points[] = {{0.0f, 1.0f}, {1.0f, -1.0f}};
    const Curve falling{points, 2};
    const CurvePoint flat[] = {{0.0f, 0.5f}};
    const Curve half{flat, 1};
    source_.transform.position = {3.0f, 0.0f, 4.0f, 1.0f};
    Perception::FalloffRecord record{source_.GetHandle(), &falling, &half, 10};
    const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FLOAT_EQ(Perception::CurveFalloffFirst(origin, &record), 0.0f)
        << "distance 5 of 10: the curve's 0";
    EXPECT_FLOAT_EQ(Perception::CurveFalloffSecond(origin, &record), 0.5f);
    record.divisor = 20;
    EXPECT_FLOAT_EQ(Perception::CurveFalloffFirst(origin, &record), 0.5f);
    record.divisor = 4;
    EXPECT_FLOAT_EQ(Perception::CurveFalloffFirst(origin, &record), 0.0f) << "never below 0";
    record.divisor = 0;
    EXPECT_FLOAT_EQ(Perception::CurveFalloffFirst(origin, &record), 1.0f)
        << "no divisor reads the curve at 0";
    record.second = nullptr;
    EXPECT_FLOAT_EQ(Perception::CurveFalloffSecond(origin, &record), 0.0f) << "no curve";
    // -1 cannot be mistaken for a falloff, which is never below 0.
    record.entity = EntityHandle{};
    EXPECT_FLOAT_EQ(Perception::CurveFalloffFirst(origin, &record), Perception::kFalloffNoEntity);
}

TEST_F(PerceptionTest, ASuspicionMattersOnlyAboutAnInstigatorTheOwnerConfirmedOrSuspects) {
    StimulusDescriptor suspicion = Descriptor(Perception::kSuspicionType);
    StimulusTypes::Register(&suspicion);
    SubjectEntry about;
    about.subject = source_.GetHandle();
    knowledge_->AppendEntry(&about);
    // Built once: only the entry changes between rows, so the decision must read the owner's
    // knowledge anew on each call. Either flag is enough.
    const StimulusRecord record = At(Perception::kSuspicionType, 2.0f);
    struct Case {
        bool confirmed;
        bool suspected;
        bool irrelevant;
    };
    for (const Case c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false},
                         Case{true, true, false}}) {
        about.confirmed = c.confirmed;
        about.suspected = c.suspected;
        EXPECT_EQ(Perception::IsIrrelevant(&owner_.perception, &record), c.irrelevant)
            << c.confirmed << c.suspected;
    }
    knowledge_->UnlinkEntry(&about);
}

TEST_F(PerceptionTest, AnInactiveVariantLinkedToTheOwnerIsHeardAtOnceCallingFromAnyDistance) {
    InactiveVariant variant;
    variant.team = kOtherTeam;
    variant.linkedHandle = owner_.GetHandle();
    // Five times the 10 m range, so hearing it depends on the link and the inactive state
    // together; taking away either one brings the range back.
    const StimulusRecord far = At(Perception::kAlarmType, 50.0f, &variant);
    EXPECT_FALSE(Perceives(far, 0)) << "out of range while it is active";
    variant.inactive = true;
    EXPECT_TRUE(Perceives(far, 0));
    variant.linkedHandle = source_.GetHandle();
    EXPECT_FALSE(Perceives(far, 0)) << "linked to another";
}

}  // namespace
