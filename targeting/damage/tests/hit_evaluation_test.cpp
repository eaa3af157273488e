/*
 * Follows a hit through the damage evaluation: gathering the places it struck, finding rules for
 * each place, previewing the zone states, and applying the chosen candidates to the target's body.
 * Some tests call one of these steps with a hand-made candidate, others run the whole path through
 * `ProcessHitDamage`. The fixture supplies one target, body, set of rules and region table, which
 * the tests alter in place, so loops reset the body's zones between cases and later parts undo
 * earlier settings. Listeners and spawn hooks write into the namespace-level lists, and these are
 * cleared before a measured call. Objects attached or registered from a test's stack are taken out
 * again before they go out of scope.
 */
#include "targeting/damage/hit_evaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/hit_response_set.h"
#include "components/character_component3.h"
#include "components/hit_reaction_component.h"
#include "engine/effects/debris_entity.h"
#include "engine/effects/effect_entity.h"
#include "engine/memory/zone_scope.h"
#include "navigation/inventory.h"
#include "options/options_services.h"
#include "targeting/damage/damage_application.h"
#include "targeting/damage/hit_locations.h"
#include "targeting/damage/tests/damage_fixture.h"

namespace damage_test {
namespace {

using HitEvaluationTest = DamageFixture;

// Builds a table with one zone in the given state and the rest as `Reset` leaves them. A key of 0
// means that the zone holds no rule; otherwise the key is recorded on that zone.
BodyZoneTable TableWith(int32_t zone, ZoneState state, uint64_t key = 0) {
    BodyZoneTable table;
    BodyZoneTable::Reset(&table);
    table.zones[zone].state = state;
    if (key != 0) BodyZoneTable::AddKey(&table, zone, key);
    return table;
}

// The return value says whether the rule would change anything, while the preview receives the
// state the rule aims at. The two are separate: a level-1 cut on an untouched zone returns false
// and still leaves Missing in the preview. A caller must therefore look at the result before using
// the table.
TEST_F(HitEvaluationTest, PreviewsRaiseZonesByLevelAndNeverReapplyAHeldKey) {
    const HitRegion* upper = &regions1_[0];
    const HitRegion* torso = &regions1_[4];
    const HitRegion severing{kUpperArm, 0, {}, 1, 0x77, {}};
    struct Case {
        const char* name;
        BodyZoneTable current;
        const DamageRule* rule;
        const HitRegion* region;
        uint8_t level;
        uint8_t lightAllowed;
        bool changes;
        int32_t zone;
        ZoneState state;
    };
    const Case cases[] = {
        {"heavy at level 0 severs", TableWith(1, ZoneState::None), &cutRule_, upper, 0, 0, true, 1,
         ZoneState::Severed},
        {"level 1 takes a severed zone", TableWith(1, ZoneState::Severed), &cutRule_, upper, 1, 0, true, 1,
         ZoneState::Missing},
        {"level 1 needs a severed zone", TableWith(1, ZoneState::None), &cutRule_, upper, 1, 0, false, 1,
         ZoneState::Missing},
        {"level 1 takes a wound when light is allowed", TableWith(0, ZoneState::Wounded), &cutRule_, torso, 1,
         1, true, 0, ZoneState::Missing},
        {"level 2 stops at missing", TableWith(1, ZoneState::Severed), &cutRule_, upper, 2, 0, true, 1,
         ZoneState::Missing},
        {"light on a wound applies again", TableWith(0, ZoneState::Wounded), &woundRule_, torso, 0, 0, true,
         0, ZoneState::Wounded},
        {"a held key never applies again", TableWith(0, ZoneState::Wounded, kWoundRule), &woundRule_, torso,
         0, 0, false, 0, ZoneState::Wounded},
        {"no worse than now", TableWith(1, ZoneState::Missing), &cutRule_, upper, 0, 0, false, 1,
         ZoneState::Severed},
        {"a missing mask", TableWith(2, ZoneState::None), &loseRule_, upper, 0, 0, true, 2,
         ZoneState::Missing},
        {"a missing mask on a zone already missing", TableWith(2, ZoneState::Missing), &loseRule_, upper, 0,
         0, false, 2, ZoneState::Missing},
        {"light on a severed zone changes nothing", TableWith(0, ZoneState::Severed), &woundRule_, torso, 0,
         0, false, 0, ZoneState::Wounded},
    };
    for (const Case& c : cases) {
        BodyZoneTable preview;
        BodyZoneTable::Reset(&preview);
        // Rules do not carry their own key, so it is passed beside them. It matters in the
        // held-key case, where the zone already records the wound rule's key and the preview must
        // refuse on that ground.
        const uint64_t key = c.rule == &woundRule_ ? kWoundRule : kCutRule;
        EXPECT_EQ(PreviewZoneChange(key, &c.current, c.rule, c.region, &preview, c.level, c.lightAllowed),
                  c.changes)
            << c.name;
        EXPECT_EQ(preview.zones[c.zone].state, c.state) << c.name;
        for (int32_t zone = 0; zone < BodyZoneTable::kZoneCount; ++zone) {
            // For the cut rule, zone 2 is left out of the check because a cut through the upper
            // arm can mark the lower arm as well, which is asserted separately further down.
            if (zone == c.zone || (c.rule == &cutRule_ && zone == 2)) continue;
            EXPECT_EQ(preview.zones[zone].state, ZoneState::None) << c.name << ": zone " << zone;
        }
    }

    BodyZoneTable current = TableWith(1, ZoneState::None);
    BodyZoneTable preview;
    BodyZoneTable::Reset(&preview);
    ASSERT_TRUE(PreviewZoneChange(kCutRule, &current, &cutRule_, &severing, &preview, 0, 0));
    EXPECT_EQ(preview.zones[2].state, ZoneState::Missing) << "a severing cut takes the lower arm with it";
    // The key 0x4242 belongs to no zone, so a rule that has no mask of its own finds nothing to
    // raise and reports no change.
    const HitRegion nowhere{0x4242, 0, {}, 1, 0, {}};
    BodyZoneTable::Reset(&preview);
    EXPECT_FALSE(PreviewZoneChange(kCutRule, &current, &cutRule_, &nowhere, &preview, 0, 0));

    // Without its rule or its region a preview passes and leaves the table as it was given.
    for (const auto& [rule, region] :
         {std::pair{static_cast<const DamageRule*>(nullptr), upper},
          std::pair{static_cast<const DamageRule*>(&cutRule_), static_cast<const HitRegion*>(nullptr)}}) {
        BodyZoneTable::Reset(&preview);
        EXPECT_TRUE(PreviewZoneChange(kCutRule, &current, rule, region, &preview, 0, 0));
        for (int32_t zone = 0; zone < BodyZoneTable::kZoneCount; ++zone)
            EXPECT_EQ(preview.zones[zone].state, ZoneState::None) << "zone " << zone;
    }
}

TEST_F(HitEvaluationTest, LocationsPreferKeysDropTheLowerArmAndStopAtSixteen) {
    DamageCandidate out[kMaxHitLocations];
    for (DamageCandidate& c : out) DamageCandidate::Reset(&c);
    // A hit with neither keys nor impact points gives no location, and a null hit is accepted with
    // the same result.
    HitEventMessage none = HitOn({});
    EXPECT_EQ(GatherHitLocations(out, kBlade, &none, &target_, nullptr), 0);
    EXPECT_EQ(GatherHitLocations(out, kBlade, nullptr, &target_, nullptr), 0);

    // The lower arm comes first in the list and still disappears, so the drop does not depend on
    // the order in which the hit names the segments. The survivor moves to slot 0.
    HitEventMessage arm = HitOn({kLowerArm, kUpperArm});
    ASSERT_EQ(GatherHitLocations(out, kBlade, &arm, &target_, nullptr), 1);
    EXPECT_EQ(out[0].region->key, kUpperArm);
    EXPECT_FLOAT_EQ(out[0].score, kExplicitKeyScore);

    // Two impact points on the same bone region make one location.
    HitEventMessage points = HitOn({});
    // The impact points carry this bone and a region key of 0, so the region has to be derived
    // from the bone: 0x20 maps to the lower arm. The location keeps a pointer to this very record,
    // which must outlive the result.
    const BoneRecord bone{0x20, 0, Transform{}};
    for (int32_t i = 0; i < 2; ++i)
        points.impacts[points.impactCount++] = HitImpactPoint{Vec4{}, Vec4{}, {&bone}, 0};
    ASSERT_EQ(GatherHitLocations(out, kBlade, &points, &target_, nullptr), 1);
    EXPECT_EQ(out[0].region->key, kLowerArm);
    EXPECT_EQ(out[0].bone, &bone);

    HitEventMessage many = HitOn({});
    // The same torso key is repeated until the hit's key list is full. Unlike impact points on one
    // bone, repeated keys are not merged, so together with the extra impact they fill the output
    // up to its limit.
    for (uint32_t i = 0; i < HitEventMessage::kMaxHitKeys; ++i) many.hitKeys[many.hitKeyCount++] = kTorso;
    many.impacts[many.impactCount++] = HitImpactPoint{Vec4{}, Vec4{}, {nullptr}, kZone9};
    EXPECT_EQ(GatherHitLocations(out, kBlade, &many, &target_, nullptr), kMaxHitLocations);

    // The place key needs an anchor bone; this skeleton has neither name.
    HitEventMessage place = HitOn({BodyZones::kDefaultAnchorBone, kTorso});
    ASSERT_EQ(GatherHitLocations(out, kBlade, &place, &target_, nullptr), 1);
    EXPECT_EQ(out[0].region->key, kTorso);
}

// Every limb whose upper segment was hit loses its lower one, however many limbs the hit names.
TEST_F(HitEvaluationTest, EveryLimbHitAboveKeepsOnlyItsUpperSegment) {
    constexpr uint64_t kUpperLeg = 0xaeb046fcf6f8d769;
    constexpr uint64_t kLowerLeg = 0xeb3be360b1d19c4c;
    // The table pairs an upper and a lower segment for both an arm and a leg and adds the torso,
    // which belongs to no limb. Each region of this test has to be in the table, since a key
    // without a region gives no location.
    HitRegion regions[5] = {{kUpperArm, 0, {}, 1, 0, {}},
                            {kLowerArm, 0, {}, 1, 0, {}},
                            {kUpperLeg, 0, {}, 1, 0, {}},
                            {kLowerLeg, 0, {}, 1, 0, {}},
                            {kTorso, 0, {}, 0, 0, {}}};
    HitRegionTable table{5, regions};
    // The name is freed before the local table takes it. The same exchange is made in reverse at
    // the end, because the local table and its regions live on this test's stack.
    NameRegistry::Unregister(DamageTables::kRegionTables[0]);
    NameRegistry::Register(DamageTables::kRegionTables[0], &table);
    DamageCandidate out[kMaxHitLocations];
    for (DamageCandidate& c : out) DamageCandidate::Reset(&c);

    // Both lower segments are named before their upper ones. Five keys lose two entries, and the
    // remaining three keep the order of the hit: upper arm, torso, upper leg.
    HitEventMessage hit = HitOn({kLowerArm, kUpperArm, kLowerLeg, kTorso, kUpperLeg});
    ASSERT_EQ(GatherHitLocations(out, kBlade, &hit, &target_, nullptr), 3);
    EXPECT_EQ(out[0].region->key, kUpperArm);
    EXPECT_EQ(out[1].region->key, kTorso);
    EXPECT_EQ(out[2].region->key, kUpperLeg);
    NameRegistry::Unregister(DamageTables::kRegionTables[0]);
    NameRegistry::Register(DamageTables::kRegionTables[0], &regionTable1_);
}

// The gathering and the rule search keep their lists in scopes of their own: nothing is left
// in the caller's scope, and without room for the lists a hit finds nothing.
TEST_F(HitEvaluationTest, LocationsAndRulesKeepTheirListsInTheirOwnScopes) {
    HitEventMessage hit = HitOn({kUpperArm});
    DamageCandidate location;
    DamageCandidate::Reset(&location);
    // The location is prepared by hand, so the rule search has its input even when the gathering
    // above it runs out of room. The two failures are thus observed independently.
    location.region = &regions1_[0];
    struct Case {
        size_t limit;
        int32_t locations;
        bool rules;
    };
    // 16 bytes: room for the small lists but not for the key lists.
    for (const Case& k : {Case{0, 1, true}, Case{1, 0, false}, Case{16, 0, false}}) {
        SCOPED_TRACE(k.limit);
        ZoneRecord zone{"caller", 0, 0};
        ZoneScope caller;
        ZoneScope::Begin(&caller, 0, &zone);
        SetTempAllocLimitForTests(k.limit);
        DamageCandidate out[kMaxHitLocations];
        for (DamageCandidate& c : out) DamageCandidate::Reset(&c);
        EXPECT_EQ(GatherHitLocations(out, kBlade, &hit, &target_, nullptr), k.locations);
        DamageCandidate candidates[kMaxDamageCandidates];
        for (DamageCandidate& c : candidates) DamageCandidate::Reset(&c);
        uint32_t flags = 0;
        const int32_t written = EvaluateHitLocation(candidates, kMaxDamageCandidates, kBlade, 0.0f, 10.0f, 0,
                                                    &target_, &location, &flags, nullptr);
        EXPECT_EQ(written > 0, k.rules);
        // The limit is a global test switch, so it is lifted before the checks and before the next
        // pass.
        SetTempAllocLimitForTests(0);
        // The caller's scope was open during both calls. No block in it and no byte counted on its
        // zone show that the temporary lists were charged elsewhere and have been released.
        EXPECT_EQ(caller.blocks, nullptr);
        EXPECT_EQ(zone.bytesUsed, 0u);
        ZoneScope::End(&caller);
    }
}

// Measured from the line x = 0, y = 0 along z, the three impacts lie 3, 0 and 3 away. The winner
// is the second of the list, so neither first nor last place could explain the choice. The other
// impacts are discarded, not just ranked lower.
TEST_F(HitEvaluationTest, AKindZeroHitKeepsTheImpactNearestItsAimLine) {
    HitEventMessage hit = HitOn({}, 0);
    hit.aim = Transform{Vec4{0.0f, 0.0f, -5.0f, 1.0f}, Quat{}};  // looking along +z
    hit.impacts[hit.impactCount++] = HitImpactPoint{Vec4{3.0f, 0.0f, 0.0f, 1.0f}, Vec4{}, {nullptr}, kZone9};
    hit.impacts[hit.impactCount++] = HitImpactPoint{Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Vec4{}, {nullptr}, kTorso};
    hit.impacts[hit.impactCount++] = HitImpactPoint{Vec4{0.0f, 3.0f, 0.0f, 1.0f}, Vec4{}, {nullptr}, kZone10};
    DamageCandidate out[kMaxHitLocations];
    for (DamageCandidate& c : out) DamageCandidate::Reset(&c);
    ASSERT_EQ(GatherHitLocations(out, kBlade, &hit, &target_, nullptr), 1);
    EXPECT_EQ(out[0].region->key, kTorso);
}

// Filled by the listener below with the id of each damaged target, in order of delivery; tests
// clear it before they start to count.
std::vector<uint64_t> damagedTargets;
// Takes the target's script id from the message's first argument and reads it as an integer.
void RecordDamaged(void* /*context*/, NamedMessage* message) {
    uint64_t id = 0;
    damagedTargets.push_back(*EventArg::GetInt(message->Arg(0), &id, 0));
}

TEST_F(HitEvaluationTest, AHeavyHitSeversTheArmEndToEndAndIsNotTakenTwice) {
    // The event identifies the target by this id, so a distinctive value shows that the message is
    // about this entity.
    target_.scriptId = 0x51;
    damagedTargets.clear();
    // Messages left in the global queue by earlier work would reach the listener at the next pump,
    // so the queue is emptied before the listener is added.
    GetGlobalMessageQueue()->Clear();
    RegisterNamedMessageListener(kBodyDamagedEvent, RecordDamaged, nullptr);
    HitEventMessage hit = HitOn({kUpperArm});
    DamageResult result;
    ProcessHitDamage(&result, &hit, &target_);
    // The damage event is queued rather than delivered at once; without this pump the recorded
    // list would still be empty at the checks below.
    GetGlobalMessageQueue()->Pump();

    EXPECT_EQ(result.severity, 3);
    EXPECT_EQ(result.region, &regions1_[0]);
    EXPECT_EQ(body_.zones.zones[1].state, ZoneState::Severed);
    EXPECT_EQ(body_.zones.zones[0].state, ZoneState::None) << "the light rule beside it was dropped";
    // Two bones are released by the cut while a third one stays attached, so the release covers
    // selected bones of the arm and not the whole skeleton.
    EXPECT_TRUE(DamageBody::KeySet::Contains(&body_.releasedBones, 0x083017c71debf63b));
    EXPECT_TRUE(DamageBody::KeySet::Contains(&body_.releasedBones, 0x0f8fe2f80927b397));
    EXPECT_FALSE(DamageBody::KeySet::Contains(&body_.releasedBones, 0x40f32982f879fcdc));
    EXPECT_EQ(body_.overlays.count, 0u) << "a severed upper arm adds no overlay";
    TypedValue stored;
    // The lookup takes the key by address, so the constant is copied into a variable first.
    const uint64_t key = kDamagedStoreKey;
    ASSERT_TRUE(LockedKeyVector::TryGetValue(&store_, &key, &stored));
    EXPECT_EQ(stored.tag, ValueTag::Bool);
    EXPECT_EQ(damagedTargets, std::vector<uint64_t>{0x51});

    // The body holds the rule's key now: the same hit changes nothing.
    const BodyZoneTable before = body_.zones;
    ProcessHitDamage(&result, &hit, &target_);
    EXPECT_EQ(result.severity, 0);
    EXPECT_EQ(std::memcmp(&before, &body_.zones, sizeof(before)), 0);
    UnregisterNamedMessageListener(kBodyDamagedEvent, RecordDamaged, nullptr);
}

TEST_F(HitEvaluationTest, ARulesWoundEffectShowsInItsSlotAtTheRecordedAnchor) {
    // The anchor's key 0x5a is what the rule's `anchorKey` must equal for the rule to find it. Its
    // third value, 6, is the one that ends up in the wound entry's slot list.
    const DamageAnchorParameter anchor{0x5a, Transform{Vec4{0, 1, 0, 1}, Quat{}}, 6, 0x99};
    body_.parameters = &anchor;
    body_.parameterCount = 1;
    cutRule_.anchored = 1;
    cutRule_.anchorKey = 0x5a;
    cutRule_.recordWoundSlot = 1;
    cutRule_.woundEffectKey = 0x77;
    // The effect slot chosen by the rule is an index into the wound entry: effect 0x77 is stored
    // at position 3, and the anchor's value 6 goes to position 3 of the parallel slot array.
    cutRule_.woundEffectSlot = 3;
    HitEventMessage hit = HitOn({kUpperArm});
    DamageResult result;
    ProcessHitDamage(&result, &hit, &target_);
    ASSERT_EQ(result.severity, 3);

    WoundEntry entry;
    ASSERT_TRUE(WoundEffects::Find(WoundEffects::Registry(), &target_, &entry));
    EXPECT_EQ(entry.effectKeys[3], 0x77u);
    EXPECT_EQ(entry.slots[3], 6);
    EXPECT_EQ(entry.flags & WoundEntry::kStale, 0) << "the application pushed its wounds";
    // The counter stands at 1 after the single hit, so the wound was pushed once.
    EXPECT_EQ(WoundEffects::Registry()->counter, 1);
}

TEST_F(HitEvaluationTest, ARulesStatusEffectFillsTheSlotItsReferenceNames) {
    // The first number is the slot and the second the value. All bits set stands for an unset
    // value and is stored as 0. Number 31 names no slot, so its value of 9 must not turn up
    // anywhere.
    EffectSlotValue slotFive{5, 0xffffffffu};
    EffectSlotValue none{31, 9};
    NameRegistry::Register(0xe1, &slotFive);
    NameRegistry::Register(0xe2, &none);
    DamageCandidate candidate;
    DamageCandidate::Reset(&candidate);
    candidate.rule = &woundRule_;
    candidate.region = &regions1_[4];
    uint16_t slots[4] = {};
    DamageResult result;
    // The reference without a slot is applied first, while the effect slots are still untouched;
    // the loop can then demand that each one is empty. The second application fills slot 5.
    woundRule_.statusEffect = 0xe2;
    ApplyDamageRuleToBody(&result, &candidate, &target_, kApplyFull, nullptr, false, slots);
    for (const EffectSlot& slot : body_.effectSlots) EXPECT_EQ(slot.set, 0);
    woundRule_.statusEffect = 0xe1;
    ApplyDamageRuleToBody(&result, &candidate, &target_, kApplyFull, nullptr, false, slots);
    EXPECT_EQ(body_.effectSlots[5].set, 1);
    EXPECT_EQ(body_.effectSlots[5].value, 0u) << "an unset value reads as 0";
    EXPECT_GT(body_.effectSlots[5].weight, 0.0f);
    // Both references live on the stack, so their names are removed before the test returns.
    NameRegistry::Unregister(0xe1);
    NameRegistry::Unregister(0xe2);
}

// Each block adds one reason for refusal and clears the one before it, so that a later refusal
// cannot be explained by an earlier setting.
TEST_F(HitEvaluationTest, BodiesThatMayNotBeDamagedOrCutRefuse) {
    HitEventMessage hit = HitOn({kUpperArm});
    DamageResult result;
    body_.bodyBits = DamageBody::kUndamageable;
    ProcessHitDamage(&result, &hit, &target_);
    EXPECT_EQ(body_.zones.zones[1].state, ZoneState::None);

    // Without the dismember flag the cut is refused, and the light wound beside it went too.
    body_.bodyBits = 0;
    body_.dismember = 0;
    // A rule with a sever key needs a body that allows dismemberment. The heavy rule had already
    // pushed out the light wound when it was refused, so the hit ends with nothing instead of
    // falling back to the wound.
    cutRule_.severKey = 0x88;
    ProcessHitDamage(&result, &hit, &target_);
    EXPECT_EQ(result.severity, 0);
    EXPECT_EQ(body_.zones.zones[1].state, ZoneState::None);

    // Nor does a heavy rule take an untyped kind-2 hit; a light one does.
    cutRule_.severKey = 0;
    // No weapon and no keys: the hit itself offers no damage type, which is the condition a heavy
    // rule rejects for kind 2.
    HitEventMessage untyped = HitOn({}, 2);
    untyped.weaponData = nullptr;
    DamageCandidate candidate;
    DamageCandidate::Reset(&candidate);
    candidate.region = &regions1_[4];
    uint16_t slots[4] = {};
    for (DamageRule* rule : {&cutRule_, &woundRule_}) {
        candidate.rule = rule;
        BodyZoneTable::Reset(&candidate.zones);
        // The rule is applied directly without a preview, so the state it would have produced is
        // written by hand: Severed for the heavy rule and Wounded for the light one.
        candidate.zones.zones[0].state = rule == &cutRule_ ? ZoneState::Severed : ZoneState::Wounded;
        ApplyDamageRuleToBody(&result, &candidate, &target_, kApplyFull, &untyped, false, slots);
        // A refusal shows as a null region in the result. The same result object serves both
        // passes, so each application has to set the region afresh.
        EXPECT_EQ(result.region != nullptr, rule == &woundRule_);
    }
    EXPECT_EQ(body_.zones.zones[0].state, ZoneState::Wounded);

    // A character in mode 3 is never damaged.
    Character character;
    character.modeWord = 3;
    DamageBody characterBody;
    DamageBody::Init(&characterBody);
    // The character gets a copy of the fixture's body, with dismemberment allowed again. That
    // leaves its mode as the reason why zone 1 stays untouched.
    characterBody = body_;
    characterBody.dismember = 1;
    ASSERT_TRUE(DamageBodies::Attach(&character, &characterBody));
    ProcessHitDamage(&result, &hit, &character);
    EXPECT_EQ(characterBody.zones.zones[1].state, ZoneState::None);
    // The attachment refers to a body on this stack, so it is removed before either object is
    // destroyed.
    DamageBodies::Detach(&character);

    WorldEntity stranger;
    ProcessHitDamage(&result, &hit, &stranger);  // no body: nothing
    EXPECT_EQ(result.severity, 0);
}

// An attachment's rule is taken when the body has no bits, when the rule has no flags, or when the
// two share a bit. With body bits 4 and rule flags 1 | 2 = 3, 3 & 4 = 0 and the rule is refused;
// with body bits 2, 3 & 2 = 2 and it is taken. Body bit 0 additionally refuses a rule that is not
// light, even one without flags.
TEST_F(HitEvaluationTest, AttachmentRulesFitTheBodyBitsTheyShare) {
    const uint64_t source = 0x5c;
    // The array is not const because the loop rewrites the attachment's kind in place; the body
    // points at it and sees the change without being set up again.
    ModelAttachment attachments[1] = {{0, source, 1}};
    body_.attachments[0] = attachments;
    body_.attachmentCounts[0] = 1;
    DamageRule attachRule{};
    // The rule is registered under a key that also has an ordinary rule, but for one source, so it
    // can be reached only through an attachment with that source.
    ASSERT_TRUE(DamageRules::RegisterForSource(kWoundRule, source, &attachRule));
    DamageCandidate location;
    DamageCandidate::Reset(&location);
    location.region = &regions1_[4];
    struct Case {
        const char* what;
        uint32_t bodyBits;
        uint32_t ruleFlags;
        bool taken;
        // The default lets the cases that do not depend on the attachment's kind leave this value
        // out.
        uint32_t kind = 0;
    } cases[] = {
        {"no body bits: any rule", 0, DamageRule::kLight | 2, true},
        {"a shared bit", 2, DamageRule::kLight | 2, true},
        {"no shared bit", 4, DamageRule::kLight | 2, false},
        {"a rule without flags fits any bits", 4, 0, true},
        {"body bit 0 takes light rules only", 1, 0, false},
        {"body bit 0 and a light rule share bit 0", 1, DamageRule::kLight, true},
        {"an attachment of another kind is passed over", 0, DamageRule::kLight | 2, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        attachRule.flags = c.ruleFlags;
        attachments[0].kind = c.kind;
        DamageCandidate out[kMaxDamageCandidates];
        for (DamageCandidate& candidate : out) DamageCandidate::Reset(&candidate);
        uint32_t flags = 0;
        const int32_t count = EvaluateHitLocation(out, kMaxDamageCandidates, kBlade, 0.0f, 10.0f, c.bodyBits,
                                                  &target_, &location, &flags, nullptr);
        bool taken = false;
        // Ordinary rules may be found as well, so the count alone would not answer the question; a
        // candidate that came through the attachment is recognised by its source key.
        for (int32_t i = 0; i < count; ++i) taken = taken || out[i].sourceKey == source;
        EXPECT_EQ(taken, c.taken);
    }
}

TEST_F(HitEvaluationTest, RulesMatchTheHitsTypesUnlessOverriddenAndItsDistanceToTheFirstImpact) {
    DamageCandidate location;
    DamageCandidate::Reset(&location);
    location.region = &regions1_[4];
    // Returns the number of candidates for the shared `location` at distance 0 and amount 10. The
    // location is captured by reference, so changing its region below changes what later calls
    // evaluate.
    auto evaluate = [&](WorldEntity* target, uint32_t types) {
        DamageCandidate out[kMaxDamageCandidates];
        for (DamageCandidate& candidate : out) DamageCandidate::Reset(&candidate);
        uint32_t flags = 0;
        return EvaluateHitLocation(out, kMaxDamageCandidates, types, 0.0f, 10.0f, 0, target, &location,
                                   &flags, nullptr);
    };
    EXPECT_EQ(evaluate(&target_, 1u << 5), 0) << "no rule is for that damage type";
    // The hit still brings bit 5, for which no rule exists. Candidates appear because the override
    // replaces those types before the rules are searched; -1 then switches the override off again.
    DamagePage::damageTypeOverride = static_cast<int32_t>(kBlade);
    EXPECT_GT(evaluate(&target_, 1u << 5), 0) << "the page's damage types stand in for the hit's";
    DamagePage::damageTypeOverride = -1;
    body_.modelId = 0;
    EXPECT_EQ(evaluate(&target_, kBlade), 0) << "a body without a model takes no rule";
    body_.modelId = 0x3d;

    // An anchored light rule the body refuses the amount of is skipped with its attachments.
    const int32_t all = evaluate(&target_, kBlade);
    woundRule_.anchored = 1;
    // The body's own test refuses whatever amount it is asked about. It is consulted for an
    // anchored rule, which is why both the flag and the function have to be set for the skip to
    // happen.
    body_.acceptsAmount = [](const WorldEntity*, float) { return false; };
    EXPECT_EQ(evaluate(&target_, kBlade), all - 1);
    body_.acceptsAmount = nullptr;
    woundRule_.anchored = 0;

    // A body on an entity that is no character counts as active: level-0 rules skip its
    // regions of another kind, unless the page ignores activity.
    WorldEntity object;
    DamageBody objectBody = body_;
    ASSERT_TRUE(DamageBodies::Attach(&object, &objectBody));
    // The torso used so far is of kind 0, which the activity check lets through. The upper arm is
    // of another kind and makes the difference between the character and the plain object visible.
    location.region = &regions1_[0];
    EXPECT_GT(evaluate(&target_, kBlade), 0) << "a character that may act takes them";
    EXPECT_EQ(evaluate(&object, kBlade), 0);
    DamagePage::ignoreActivity = 1;
    EXPECT_GT(evaluate(&object, kBlade), 0);
    DamagePage::ignoreActivity = 0;
    DamageBodies::Detach(&object);

    // The condition allows a distance of up to 5 and sets no least amount. It is put on all the
    // entries so that no unconditional rule can damage the torso at the greater distance.
    const DamageRuleCondition near[1] = {{kBlade, 5.0f, 0.0f, 0, {}}};
    const DamageConditionList nearList{1, near};
    for (DamageRuleMatchEntry& entry : entries_) entry.conditions = &nearList;
    for (const float x : {20.0f, 3.0f}) {
        SCOPED_TRACE(x);
        // The fixture's body is reused, so a wound from one distance must not count for the next.
        BodyZoneTable::Reset(&body_.zones);
        HitEventMessage hit = HitOn({kTorso});
        hit.impacts[0].position = {x, 0.0f, 0.0f, 1.0f};
        hit.impactCount = 1;
        DamageResult result;
        ProcessHitDamage(&result, &hit, &target_);
        EXPECT_EQ(body_.zones.zones[0].state != ZoneState::None, x < 5.0f)
            << "the one impact sets the distance";
    }
}

// A character that may not act now.
class DownedCharacter : public Character {
public:
    bool IsOutOfAction() const override { return true; }
};

// Bit 2 asks for a target that may not act, bit 3 for one that may, and bit 1 rejects special
// regions. For example, a rule with bit 3 wounds the active target and leaves the downed one
// alone. Special regions are otherwise treated like plain ones, as the last case shows.
TEST_F(HitEvaluationTest, RuleFlagsDropCandidatesByTheTargetsActivityAndTheRegion) {
    DownedCharacter downed;
    DamageBody downedBody;
    struct Case {
        const char* what;
        bool mayAct;
        uint32_t ruleFlags;
        uint8_t special;
        bool applied;
    } cases[] = {
        {"no flags", true, 0, 0, true},
        {"bit 2 needs a target that may not act", true, 1u << 2, 0, false},
        {"bit 2 on a downed target", false, 1u << 2, 0, true},
        {"bit 3 on a target that may act", true, 1u << 3, 0, true},
        {"bit 3 never on a downed target", false, 1u << 3, 0, false},
        {"bit 1 drops a special region", true, 1u << 1, 1, false},
        {"bit 1 keeps a plain region", true, 1u << 1, 0, true},
        {"a special region without bit 1", true, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Character* target = c.mayAct ? &target_ : &downed;
        DamageBody* body = &body_;
        if (!c.mayAct) {
            // The downed character gets a fresh copy of the body in each of its cases and gives it
            // up at the end of the pass, so attaching it again succeeds.
            downedBody = body_;
            ASSERT_TRUE(DamageBodies::Attach(&downed, &downedBody));
            body = &downedBody;
        }
        BodyZoneTable::Reset(&body->zones);
        // The light bit is kept in every case, so that the tested bits decide and the rule does
        // not turn into a heavy one.
        woundRule_.flags = DamageRule::kLight | c.ruleFlags;
        regions1_[4].special = c.special;
        HitEventMessage hit = HitOn({kTorso});
        DamageResult result;
        ProcessHitDamage(&result, &hit, target);
        EXPECT_EQ(body->zones.zones[0].state != ZoneState::None, c.applied);
        if (!c.mayAct) DamageBodies::Detach(&downed);
    }
    // The region table belongs to the fixture and was edited in place; the plain value is put
    // back.
    regions1_[4].special = 0;
}

// Which profile counts depends on the hit's kind: kind 2 reads the name in the hit, the other kind
// tried here reads the weapon's name, and that one only when it is marked valid. A name of 0 means
// no profile and does not stop the damage.
TEST_F(HitEvaluationTest, AProfileThatDamagesNoBodyStopsTheHitWhereverTheHitNamesIt) {
    // The single value says whether the profile damages bodies: 0 stops the hit and 1 lets it
    // through.
    DamageProfile harmless{0};
    DamageProfile harmful{1};
    constexpr uint64_t kHarmless = 0x9a1;
    constexpr uint64_t kHarmful = 0x9a2;
    NameRegistry::Register(kHarmless, &harmless);
    NameRegistry::Register(kHarmful, &harmful);
    struct Case {
        const char* what;
        uint32_t kind;
        uint64_t hitProfile;
        uint64_t weaponProfile;
        uint8_t weaponValid;
        bool damaged;
    } cases[] = {
        {"a kind-2 hit names its profile", 2, kHarmless, 0, 0, false},
        {"a kind-2 hit of a harmful profile", 2, kHarmful, 0, 0, true},
        {"a kind-2 hit ignores the weapon's profile", 2, 0, kHarmless, 1, true},
        {"other kinds take the weapon's profile", 1, 0, kHarmless, 1, false},
        {"a weapon profile not marked valid", 1, 0, kHarmless, 0, true},
        {"other kinds ignore the hit's own profile", 1, kHarmless, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BodyZoneTable::Reset(&body_.zones);
        // Both possible sources are set in each pass, including the one that should be ignored, so
        // values from the previous case cannot leak into the next.
        blade_.profileName = c.weaponProfile;
        blade_.profileValid = c.weaponValid;
        HitEventMessage hit = HitOn({kTorso}, c.kind);
        hit.profileName = c.hitProfile;
        DamageResult result;
        ProcessHitDamage(&result, &hit, &target_);
        EXPECT_EQ(body_.zones.zones[0].state != ZoneState::None, c.damaged);
    }
    // The profiles are locals, so their names must not stay registered after the test.
    NameRegistry::Unregister(kHarmless);
    NameRegistry::Unregister(kHarmful);
}

TEST_F(HitEvaluationTest, AResultIsDirectionalOnlyWhenEveryCandidateIs) {
    // The triples give the flags of the two candidates and the expected result. One undirected
    // candidate clears the result whether it comes first or second.
    for (const auto& [first, second, all] : {std::tuple{1, 1, 1}, std::tuple{1, 0, 0}, std::tuple{0, 1, 0}}) {
        DamageCandidate candidates[2];
        for (DamageCandidate& c : candidates) DamageCandidate::Reset(&c);
        candidates[0].rule = candidates[1].rule = &woundRule_;
        candidates[0].region = candidates[1].region = &regions1_[4];
        candidates[0].directional = static_cast<uint8_t>(first);
        candidates[1].directional = static_cast<uint8_t>(second);
        DamageResult result;
        ApplyDamageCandidates(&result, candidates, 2, &target_, nullptr);
        EXPECT_EQ(result.allDirectional, all) << first << second;
    }
    DamageResult none;
    // A null array is accepted with a count of 0. The result must not be directional by default,
    // although an empty list contains no candidate that contradicts it.
    ApplyDamageCandidates(&none, nullptr, 0, &target_, nullptr);
    EXPECT_EQ(none.allDirectional, 0) << "no candidates: nothing directional";
}

TEST_F(HitEvaluationTest, TheFirstRuleValueOfEqualSeveritiesStandsAndALaterOneFillsOnlyAnEmptyOne) {
    // The second rule is a copy of the first, so both candidates have the same severity and the
    // order of the tags alone decides which value stays.
    DamageRule second = woundRule_;
    // Each triple gives the first tag, the second tag and the one kept. 0 counts as empty: (0,
    // 0x22) keeps 0x22, whereas (0x11, 0x22) keeps 0x11.
    for (const auto& [firstTag, secondTag, kept] :
         {std::tuple{0x11u, 0x22u, 0x11u}, std::tuple{0u, 0x22u, 0x22u}, std::tuple{0x11u, 0u, 0x11u},
          std::tuple{0u, 1u, 1u}}) {
        SCOPED_TRACE(kept);
        woundRule_.resultTag = firstTag;
        second.resultTag = secondTag;
        DamageCandidate candidates[2];
        for (DamageCandidate& c : candidates) DamageCandidate::Reset(&c);
        candidates[0].rule = &woundRule_;
        candidates[1].rule = &second;
        candidates[0].region = candidates[1].region = &regions1_[4];
        DamageResult result;
        ApplyDamageCandidates(&result, candidates, 2, &target_, nullptr);
        EXPECT_EQ(result.severity, 0);
        EXPECT_EQ(result.ruleValue, kept);
    }
    woundRule_.resultTag = 0;
}

// Items held on a zone are dropped when a zone that is already wounded or cut goes missing, or
// when a cut zone is cut again. Going missing from None does not count, even though that zone
// holds the key as well, and neither does a cut over a mere wound. A special region suppresses the
// drop although its zone goes from Severed to Missing.
TEST_F(HitEvaluationTest, ACandidateThatCutsAZoneAgainOrTakesItDropsTheItemsOfTheRulesHeldThere) {
    constexpr uint64_t kItem = 0xaa;
    // The item belongs to the cut rule, which the body already holds; the candidates below use the
    // wound rule. What is dropped thus comes from the rules recorded on the zone, not from the
    // rule being applied.
    cutRule_.pieceAttachKey = kItem;
    HitRegion special = regions1_[0];
    special.special = 1;
    struct Case {
        const char* what;
        ZoneState upperNext, upperNow;  // zone 1: the candidate's state and the body's
        ZoneState lowerNext, lowerNow;  // zone 2
        const HitRegion* region;
        bool dropped;
    } cases[] = {
        {"a cut zone taken", ZoneState::Missing, ZoneState::Severed, ZoneState::None, ZoneState::None,
         &regions1_[0], true},
        {"a cut zone cut again", ZoneState::Severed, ZoneState::Severed, ZoneState::None, ZoneState::None,
         &regions1_[0], true},
        {"a wounded zone taken", ZoneState::Missing, ZoneState::Wounded, ZoneState::None, ZoneState::None,
         &regions1_[0], true},
        {"a fresh cut beside a zone taken from nothing", ZoneState::Severed, ZoneState::None,
         ZoneState::Missing, ZoneState::None, &regions1_[0], false},
        {"a wound beside a zone taken from nothing", ZoneState::Wounded, ZoneState::Severed,
         ZoneState::Missing, ZoneState::None, &regions1_[0], false},
        {"a cut of a wound beside a zone taken from nothing", ZoneState::Severed, ZoneState::Wounded,
         ZoneState::Missing, ZoneState::None, &regions1_[0], false},
        {"a special region marks no zone changed", ZoneState::Missing, ZoneState::Severed, ZoneState::None,
         ZoneState::None, &special, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The body holds the cut rule's item on both arm zones.
        BodyZoneTable::Reset(&body_.zones);
        // The zones refer to held rules by position: bit 0 of a key mask stands for `ruleKeys[0]`.
        // With a mask of 1 on both zones, each of them holds the cut rule.
        body_.zones.ruleKeys[0] = kCutRule;
        body_.zones.zones[1].state = c.upperNow;
        body_.zones.zones[2].state = c.lowerNow;
        body_.zones.zones[1].keyMask = body_.zones.zones[2].keyMask = 1u;
        Inventory inventory;
        body_.inventory = &inventory;
        ASSERT_TRUE(Inventory::AddByName(&inventory, kItem, 0));
        DamageCandidate candidate;
        DamageCandidate::Reset(&candidate);
        candidate.rule = &woundRule_;
        candidate.region = c.region;
        candidate.zones.zones[1].state = c.upperNext;
        candidate.zones.zones[2].state = c.lowerNext;
        DamageResult result;
        ApplyDamageCandidates(&result, &candidate, 1, &target_, nullptr);
        // A negative index means that the inventory no longer has the item.
        EXPECT_EQ(Inventory::FindIndexByName(&inventory, kItem) < 0, c.dropped);
        // The inventory ends with this pass, so the body must not keep its address.
        body_.inventory = nullptr;
    }
    cutRule_.pieceAttachKey = 0;
    BodyZoneTable::Reset(&body_.zones);
}

TEST_F(HitEvaluationTest, ASecondSeverityPostsTheDamageEvent) {
    target_.scriptId = 0x52;
    cutRule_.attachKey = 0x3a;  // taking an item counts as severity 2
    // The list is shared with the end-to-end test, so old ids are removed before the listener can
    // add new ones.
    damagedTargets.clear();
    GetGlobalMessageQueue()->Clear();
    RegisterNamedMessageListener(kBodyDamagedEvent, RecordDamaged, nullptr);
    HitEventMessage hit = HitOn({kTorso});
    DamageResult result;
    ProcessHitDamage(&result, &hit, &target_);
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(result.severity, 2);
    EXPECT_EQ(damagedTargets, std::vector<uint64_t>{0x52});

    // The same hit without the item stays below severity 2 and posts nothing, so it was the item
    // that lifted the first hit to the level where the event is sent. The zones are reset because
    // a held rule key would block the repeat anyway.
    cutRule_.attachKey = 0;
    BodyZoneTable::Reset(&body_.zones);
    damagedTargets.clear();
    ProcessHitDamage(&result, &hit, &target_);
    // Pumping here matters even though no message is expected: without it, an event wrongly posted
    // would stay in the queue unseen.
    GetGlobalMessageQueue()->Pump();
    UnregisterNamedMessageListener(kBodyDamagedEvent, RecordDamaged, nullptr);
    EXPECT_LT(result.severity, 2);
    EXPECT_TRUE(damagedTargets.empty());
}

TEST_F(HitEvaluationTest, APriorityAnchorHoldsAgainstLowerScoresAndTheLookOnlyModeKeepsTheZones) {
    // A kind-2 hit scores named places by their distance to its aim: zone 9 scores low enough
    // to anchor for good, so the torso scoring lower still is not taken.
    const DamageAnchorParameter places[2] = {
        {kZone9, Transform{Vec4{0.7071f, 0.0f, 0.0f, 1.0f}, Quat{}}, 0xffff, 0},
        {kTorso, Transform{Vec4{0.3162f, 0.0f, 0.0f, 1.0f}, Quat{}}, 0xffff, 0},
    };
    body_.parameters = places;
    body_.parameterCount = 2;
    HitEventMessage hit = HitOn({kZone9, kTorso}, 2);
    DamageResult result;
    ProcessHitDamage(&result, &hit, &target_);
    EXPECT_EQ(body_.zones.zones[9].state, ZoneState::Severed);
    EXPECT_EQ(body_.zones.zones[0].state, ZoneState::None);

    // Farther off, zone 9 is no priority anchor and the lower score takes the anchor.
    DamageBody::Init(&body_);
    body_.bodyType = kBodyType;
    body_.modelId = 0x3d;
    body_.dismember = 1;
    // Only zone 9 has moved, from 0.7071 to 1.2, while the torso stays where it was. The limit for
    // a priority anchor therefore lies somewhere between those two distances.
    const DamageAnchorParameter farPlaces[2] = {
        {kZone9, Transform{Vec4{1.2f, 0.0f, 0.0f, 1.0f}, Quat{}}, 0xffff, 0},
        {kTorso, Transform{Vec4{0.3162f, 0.0f, 0.0f, 1.0f}, Quat{}}, 0xffff, 0},
    };
    body_.parameters = farPlaces;
    body_.parameterCount = 2;
    ProcessHitDamage(&result, &hit, &target_);
    EXPECT_EQ(body_.zones.zones[9].state, ZoneState::None);
    EXPECT_EQ(body_.zones.zones[0].state, ZoneState::Severed);
    body_.skeleton = &skeleton_;
    body_.eventStore = &store_;

    DamageCandidate candidate;
    DamageCandidate::Reset(&candidate);
    candidate.rule = &loseRule_;
    candidate.region = &regions1_[0];
    BodyZoneTable::Reset(&candidate.zones);
    // The preview fills the candidate's own table, and the application below takes the new states
    // from there. Without it the candidate would carry no zone change to apply.
    ASSERT_TRUE(
        PreviewZoneChange(kLoseRule, &body_.zones, &loseRule_, candidate.region, &candidate.zones, 0, 0));
    uint16_t slots[4] = {};
    ApplyDamageRuleToBody(&result, &candidate, &target_, kApplyLookOnly, nullptr, false, slots);
    EXPECT_EQ(body_.zones.zones[2].state, ZoneState::None) << "the look only";
    // The severity comes from the candidate's previewed zones, so the look-only mode reports a
    // lost zone although the body's table still reads None.
    EXPECT_EQ(result.severity, 3) << "a preview that loses a zone";
    // The same candidate is applied a second time, now in full. It can still take effect because
    // the first call recorded nothing in the body's zones.
    ApplyDamageRuleToBody(&result, &candidate, &target_, kApplyFull, nullptr, false, slots);
    EXPECT_EQ(body_.zones.zones[2].state, ZoneState::Missing);
    EXPECT_TRUE(DamageBody::KeySet::Contains(&body_.overlays, 0x71288ea74a4dd033));
    EXPECT_TRUE(DamageBody::KeySet::Contains(&body_.hiddenBones, 0x083017c71debf63b));
}

}  // namespace
}  // namespace damage_test

namespace damage_test {
namespace {

// Collects the effects spawned while the hook is installed. The pointers refer to live entities,
// so the tests destroy them after checking and clear the list before it is used again.
std::vector<EffectEntity*> spawnedEffects;
// Called for each spawned entity; those that are not effects fail the cast and are left out, so
// the counts below are counts of effects.
void RecordEffect(void* /*context*/, WorldEntity* entity) {
    if (EffectEntity* effect = EffectEntity::Cast(entity)) spawnedEffects.push_back(effect);
}

TEST_F(HitEvaluationTest, AnEffectGroupSpawnsOncePerHitAcrossItsCandidates) {
    spawnedEffects.clear();
    SetSpawnHook(RecordEffect, nullptr);
    const Vec4 offset{0.0f, 1.0f, 0.0f, 0.0f};
    // The first two entries share group 7 and the third has group 0 with a condition on the
    // target's state. The two rules list five entries between them, yet one effect appears: the
    // first spawns, its group blocks three more, and the last fails its condition.
    const DamageEffectEntry effects[3] = {
        {0xe1, 0, &offset, nullptr, nullptr, nullptr, 0, {3, -1, -1}, 2.0f, 7, 0},
        {0xe2, 0, nullptr, nullptr, nullptr, nullptr, 0, {-1, -1, -1}, 0.0f, 7, 0},
        {0xe3, 0, nullptr, nullptr, nullptr, nullptr, 1u << 2, {-1, -1, -1}, 0.0f, 0, 0},  // only once down
    };
    cutRule_.effects = DamageEffectList{3, effects};
    // The head rule takes just the first two entries of the same array, so everything it could
    // spawn is in the group already used by the cut rule.
    headRule_.effects = DamageEffectList{2, effects};
    DamageCandidate candidates[2];
    for (DamageCandidate& c : candidates) DamageCandidate::Reset(&c);
    candidates[0].rule = &cutRule_;
    candidates[0].region = &regions1_[0];
    candidates[1].rule = &headRule_;
    candidates[1].region = &regions1_[2];
    HitEventMessage hit = HitOn({kUpperArm});
    DamageResult result;
    ApplyDamageCandidates(&result, candidates, 2, &target_, &hit);
    // The hook is removed before the checks, because a failing `ASSERT_EQ` leaves the test at once
    // and must not leave the hook installed.
    SetSpawnHook(nullptr, nullptr);

    ASSERT_EQ(spawnedEffects.size(), 1u) << "group 7 once, and the target is not down";
    EffectEntity* effect = spawnedEffects[0];
    EXPECT_EQ(effect->effectType, 0xe1u);
    EXPECT_EQ(effect->effectOwner, target_.GetHandle());
    // The entry names no bone, and the height of 1 is that of its offset.
    EXPECT_FLOAT_EQ(effect->transform.position.y, 1.0f);
    const TypedValue* first = EffectEntity::GetParameter(effect, 0x7f3ae307d3cc1f67);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(EventArg::GetInt32(*first, 0), 3);
    // The three small numbers of the entry are optional parameters: 3 is stored on the effect,
    // while -1 means that the parameter is not added at all.
    EXPECT_EQ(EffectEntity::GetParameter(effect, 0x2ca6370c3cad1f4e), nullptr);
    EXPECT_NE(EffectEntity::GetParameter(effect, 0xf32285b01fabde69), nullptr);
    EXPECT_EQ(result.severity, 1);
    for (EffectEntity* spawned : spawnedEffects) Entity::Destroy(spawned);
}

TEST_F(HitEvaluationTest, ARuleFoundThroughTwoAttachmentsAppliesOnce) {
    // The two attachments differ in their source key, and the same rule object is registered under
    // both. The search therefore meets it twice, by two different routes.
    const ModelAttachment attachments[2] = {{0, 0x5c, 1}, {0, 0x5d, 1}};
    body_.attachments[0] = attachments;
    body_.attachmentCounts[0] = 2;
    // The entry has group 0, so the once-per-group check cannot hide a second application; a rule
    // applied twice would show as two effects.
    const DamageEffectEntry effect[1] = {
        {0xe4, 0, nullptr, nullptr, nullptr, nullptr, 0, {-1, -1, -1}, 0.0f, 0, 0}};
    DamageRule attachRule{};
    attachRule.flags = DamageRule::kLight;
    attachRule.effects = DamageEffectList{1, effect};
    ASSERT_TRUE(DamageRules::RegisterForSource(kWoundRule, 0x5c, &attachRule));
    ASSERT_TRUE(DamageRules::RegisterForSource(kWoundRule, 0x5d, &attachRule));
    cutRule_.flags = DamageRule::kLight;  // so light rules are not dropped beside a heavy one
    spawnedEffects.clear();
    SetSpawnHook(RecordEffect, nullptr);
    HitEventMessage hit = HitOn({kTorso});
    DamageResult result;
    ProcessHitDamage(&result, &hit, &target_);
    SetSpawnHook(nullptr, nullptr);
    // The effects are destroyed before the check, and the copy keeps their number for it.
    const std::vector<EffectEntity*> spawned = spawnedEffects;
    for (EffectEntity* entity : spawned) Entity::Destroy(entity);
    EXPECT_EQ(spawned.size(), 1u);
}

}  // namespace
}  // namespace damage_test

namespace damage_test {
namespace {

TEST_F(HitEvaluationTest, InTheRestrictedModeOnlyBodiesOfTheNamedClassAreDamaged) {
    bool restricted = false;
    // The service is a function without captured state, so it cannot reach the local flag
    // directly. A static pointer needs no capture and lets the loop switch the mode through the
    // flag.
    static bool* g_restricted = nullptr;
    g_restricted = &restricted;
    OptionsServices services{};
    services.isRestrictedMode = [] { return *g_restricted; };
    SetOptionsServices(services);
    DamageCandidate candidate;
    DamageCandidate::Reset(&candidate);
    candidate.rule = &woundRule_;
    candidate.region = &regions1_[4];
    candidate.zones.zones[0].state = ZoneState::Wounded;
    uint16_t slots[4] = {};
    DamageResult result;
    struct Case {
        bool restricted;
        uint32_t classBit;
        bool applied;
    };
    // Bodies are admitted by a bit of their entity's class. The target is a character, so the
    // character bit admits it and the effect entity's bit does not; a bit of 0 admits nobody once
    // the mode is on.
    const uint32_t characterBit = Character::Descriptor()->record.bitIndex;
    const Case cases[] = {{false, 0, true},
                          {true, 0, false},
                          {true, characterBit, true},
                          {true, EffectEntity::Descriptor()->record.bitIndex, false}};
    for (const Case& c : cases) {
        restricted = c.restricted;
        SetRestrictedDamageClassBit(c.classBit);
        ApplyDamageRuleToBody(&result, &candidate, &target_, kApplyFull, nullptr, false, slots);
        // The result object is reused for all cases, so a refusal has to clear the region left by
        // the application before it.
        EXPECT_EQ(result.region != nullptr, c.applied)
            << "restricted " << c.restricted << " bit " << c.classBit;
    }
    // Both the class bit and the services are global, so they return to their defaults; the
    // installed function would otherwise go on reading a flag that no longer exists.
    SetRestrictedDamageClassBit(0);
    SetOptionsServices(OptionsServices{});
}

}  // namespace
}  // namespace damage_test

namespace damage_test {
namespace {

TEST_F(HitEvaluationTest, AFullApplicationSpawnsTheRulesEntityOnTheHitBoneElseAtTheRegionsParameter) {
    // The parameter is keyed by the region's own key and stands at height 2, which tells the two
    // places of spawning apart: 0 at the bone, 2 at the parameter.
    const DamageAnchorParameter anchors[1] = {{kUpperArm, Transform{Vec4{0, 2, 0, 1}, Quat{}}, 0xffff, 0}};
    body_.parameters = anchors;
    body_.parameterCount = 1;
    woundRule_.spawnKey = 0x5f;
    // The bone's first value is its name, and it is this name that the spawned entity reports as
    // its owner bone. When the hit has no bone, the entity reports 0 and stands at the region's
    // parameter.
    const BoneRecord bone{0x40f32982f879fcdc, kUpperArm, Transform{}};
    struct Case {
        const void* bone;
        const HitRegion* region;
        int32_t mode;
        uint64_t ownerBone;
        float height;  // -1: nothing spawned
    } cases[] = {
        {&bone, &regions1_[0], kApplyFull, 0x40f32982f879fcdc, 0.0f},
        {nullptr, &regions1_[0], kApplyFull, 0, 2.0f},
        {nullptr, &regions1_[2], kApplyFull, 0, -1.0f},  // no parameter for zone 9, nor its fallback
        {&bone, &regions1_[0], kApplyAgain, 0, -1.0f},
    };
    for (const Case& c : cases) {
        DamageCandidate candidate;
        DamageCandidate::Reset(&candidate);
        candidate.rule = &woundRule_;
        candidate.region = c.region;
        candidate.bone = c.bone;
        uint16_t slots[4] = {};
        DamageResult result;
        spawnedEffects.clear();
        SetSpawnHook(RecordEffect, nullptr);
        ApplyDamageRuleToBody(&result, &candidate, &target_, c.mode, nullptr, false, slots);
        SetSpawnHook(nullptr, nullptr);
        // A negative height marks the cases that must not spawn: a region without any matching
        // parameter, and the repeat mode, which spawns nothing even with a bone at hand.
        if (c.height < 0.0f) {
            EXPECT_TRUE(spawnedEffects.empty());
        } else {
            ASSERT_EQ(spawnedEffects.size(), 1u);
            EXPECT_EQ(spawnedEffects[0]->effectType, 0x5fu);
            EXPECT_EQ(spawnedEffects[0]->ownerBone, c.ownerBone);
            // The owner is stored as a handle, so it is resolved back to the entity before
            // comparing.
            EXPECT_EQ(spawnedEffects[0]->effectOwner.Resolve(), &target_);
            EXPECT_FLOAT_EQ(spawnedEffects[0]->transform.position.y, c.height);
        }
        for (EffectEntity* effect : spawnedEffects) Entity::Destroy(effect);
    }
}

std::vector<DebrisEntity*> spawnedDebris;
// Works like the effect hook but keeps debris entities, so effects spawned in the same call do not
// disturb the list.
void RecordDebris(void* /*context*/, WorldEntity* entity) {
    if (DebrisEntity* debris = DebrisEntity::Cast(entity)) spawnedDebris.push_back(debris);
}

TEST_F(HitEvaluationTest, AFullHitSpawnsTheRulesDebrisButNoneForAMissingLeg) {
    // Besides a neutral key the list holds one for each leg. Zone 8 is missing on the body, which
    // removes the second key, while the third, for the other leg, is still spawned.
    const uint64_t plainKeys[3] = {0xd1, 0x2cf02db5f1a5ca5d, 0x2cf02fb5f1a5cdc3};
    const uint64_t altKeys[1] = {0xd2};
    const DamageKeyList plain{3, plainKeys};
    const DamageKeyList alt{1, altKeys};
    woundRule_.debrisList = &plain;
    woundRule_.debrisListAlt = &alt;
    // The alternative list needs every bit of the mask in the body type: 3 & 6 = 2 is not enough,
    // whereas 7 & 6 = 6 selects it.
    woundRule_.debrisAltBodyMask = 0x6;
    body_.zones.zones[8].state = ZoneState::Missing;
    target_.team = 5;
    // The model's parameters are passed on as key and value pairs in their order, so the second
    // pair must reappear at index 1 of both debris arrays.
    const DamageParameterValue modelValues[2] = {{0x31, 7}, {0x32, 8}};
    const DamageParameterList modelParameters{2, modelValues};
    const Vec4 tint{0.5f, 0.25f, 0.0f, 1.0f};
    body_.modelParameters = &modelParameters;
    body_.modelTint = &tint;
    DamageCandidate candidate;
    DamageCandidate::Reset(&candidate);
    candidate.rule = &woundRule_;
    candidate.region = &regions1_[4];
    uint16_t slots[4] = {};
    DamageResult result;
    struct Case {
        int32_t mode;
        uint32_t bodyType;
        std::vector<uint64_t> keys;
    };
    const Case cases[] = {
        {kApplyFull, kBodyType, {0xd1, 0x2cf02fb5f1a5cdc3}},  // body type 3 lacks bit 2 of the mask
        {kApplyFull, 0x7, {0xd2}},
        {kApplyAgain, kBodyType, {}},
        {kApplyLookOnly, kBodyType, {}},
    };
    for (const Case& c : cases) {
        spawnedDebris.clear();
        SetSpawnHook(RecordDebris, nullptr);
        body_.bodyType = c.bodyType;
        ApplyDamageRuleToBody(&result, &candidate, &target_, c.mode, nullptr, false, slots);
        SetSpawnHook(nullptr, nullptr);
        std::vector<uint64_t> keys;
        for (DebrisEntity* debris : spawnedDebris) {
            // Keys are collected in order of spawning and compared as a list, so the order of the
            // rule's list matters as well as its contents.
            keys.push_back(debris->debrisKey);
            EXPECT_EQ(debris->team, 5);
            EXPECT_EQ(debris->initialised, 1);
            EXPECT_EQ(debris->settleMode, 3);
            ASSERT_EQ(debris->parameterCount, 2);
            EXPECT_EQ(debris->parameterKeys[1], 0x32u);
            EXPECT_EQ(debris->parameterValues[1], 8u);
            EXPECT_EQ(debris->tinted, 1);
            EXPECT_EQ(debris->tint, tint);
            // Each piece is destroyed once its fields have been read; the list then holds stale
            // pointers until the next pass clears it.
            Entity::Destroy(debris);
        }
        EXPECT_EQ(keys, c.keys) << "mode " << c.mode << " body type " << c.bodyType;
    }
}

TEST_F(HitEvaluationTest, AnEffectForAnActiveHitSkipsACharacterTheHitLeavesUndecided) {
    spawnedEffects.clear();
    SetSpawnHook(RecordEffect, nullptr);
    // Bit 0 of the entry's flags ties the effect to an active hit. The rule itself has no such
    // condition, so the zone changes for both targets and just the effect differs.
    const DamageEffectEntry effects[1] = {
        {0xe4, 0, nullptr, nullptr, nullptr, nullptr, 1u << 0, {-1, -1, -1}, 0.0f, 0, 0}};
    cutRule_.effects = DamageEffectList{1, effects};
    // A body that is no character: every hit on it is active.
    WorldEntity prop;
    // The prop gets its own copy of the body, so wounds on one target do not show on the other.
    DamageBody propBody = body_;
    ASSERT_TRUE(DamageBodies::Attach(&prop, &propBody));
    // The character's hit-reaction component is asked and finds the amount not decisive.
    target_.componentTable = CharacterComponentTable::Create();
    ASSERT_NE(target_.componentTable, nullptr);
    ComponentTable::Set(target_.componentTable, CharacterComponentTable::kHitReactionSlot,
                        CharacterComponent3::Create(&target_));
    for (const auto& [target, spawns] : {std::pair<WorldEntity*, bool>{&target_, false}, {&prop, true}}) {
        SCOPED_TRACE(spawns);
        BodyZoneTable::Reset(&DamageBodies::Find(target)->zones);
        spawnedEffects.clear();
        HitEventMessage hit = HitOn({kTorso});
        DamageResult result;
        ProcessHitDamage(&result, &hit, target);
        EXPECT_NE(DamageBodies::Find(target)->zones.zones[0].state, ZoneState::None) << "the rule applied";
        EXPECT_EQ(!spawnedEffects.empty(), spawns);
        for (EffectEntity* spawned : spawnedEffects) Entity::Destroy(spawned);
    }
    SetSpawnHook(nullptr, nullptr);
    // The effect list points at an array on this stack, so the rule is given an empty one again.
    cutRule_.effects = DamageEffectList{};
    delete target_.componentTable;  // with the component it holds
    target_.componentTable = nullptr;
}

// Every hit deals the same amount, whatever it names.
class FixedAmountResponses : public HitResponseSet {
public:
    float ComputeHitAmount(Character*, const HitWorkingCopy*, HitResult*) override { return amount; }
    float amount = 0.0f;
};

// The hit-reaction component calls a hit decisive when its amount takes at least the points
// the character has left: only then is the hit active for a character that may act, and
// only an active hit shows the effect that needs one.
TEST_F(HitEvaluationTest, AHitTakingTheLastPointsOfACharacterThatMayActIsActive) {
    spawnedEffects.clear();
    SetSpawnHook(RecordEffect, nullptr);
    const DamageEffectEntry effects[1] = {
        {0xe4, 0, nullptr, nullptr, nullptr, nullptr, 1u << 0, {-1, -1, -1}, 0.0f, 0, 0}};
    cutRule_.effects = DamageEffectList{1, effects};
    FixedAmountResponses responses;
    // The hit's amount is computed by the target's response set, so replacing that set fixes the
    // number compared with the points left.
    target_.hitResponses = &responses;
    target_.componentTable = CharacterComponentTable::Create();
    ASSERT_NE(target_.componentTable, nullptr);
    auto* reaction = CharacterComponent3::Create(&target_);
    ComponentTable::Set(target_.componentTable, CharacterComponentTable::kHitReactionSlot, reaction);
    const struct {
        const char* what;
        int32_t points;
        float amount;
        bool active;
    } cases[] = {
        {"less than the points left", 40, 39.5f, false},
        {"exactly the points left", 40, 40.0f, true},
        {"more than the points left", 40, 75.0f, true},
        {"nothing left to take", 0, 0.0f, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        target_.vitals.points = k.points;
        responses.amount = k.amount;
        BodyZoneTable::Reset(&body_.zones);
        spawnedEffects.clear();
        HitEventMessage hit = HitOn({kTorso});
        DamageResult result;
        ProcessHitDamage(&result, &hit, &target_);
        // The rule applies in each case, whether or not the hit is active. This rules out that a
        // missing effect merely means that no rule was found.
        EXPECT_NE(body_.zones.zones[0].state, ZoneState::None) << "the rule applied";
        EXPECT_EQ(!spawnedEffects.empty(), k.active);
        for (EffectEntity* spawned : spawnedEffects) Entity::Destroy(spawned);
    }
    // Without an owner the component has no vitals to weigh the amount against.
    reaction->entity = nullptr;
    EXPECT_FALSE(HitReactionComponent::TestAmount(reaction, 1.0e9f, 0, 0, true));
    SetSpawnHook(nullptr, nullptr);
    cutRule_.effects = DamageEffectList{};
    // The response set is a local object, so the target drops its pointer before the test ends.
    // The points go back to their default along with it.
    target_.hitResponses = nullptr;
    target_.vitals.points = VitalsComponent::kDefaultPoints;
    delete target_.componentTable;  // with the component it holds
    target_.componentTable = nullptr;
}

// A character that may not act now.
class FallenCharacter : public Character {
public:
    bool IsOutOfAction() const override { return true; }
};

TEST_F(HitEvaluationTest, ALevelZeroRuleSkipsALimbOfACharacterThatMayNotActUnlessActivityIsIgnored) {
    FallenCharacter fallen;
    // The copy is taken before any hit lands, so both characters start with the same undamaged
    // body.
    DamageBody fallenBody = body_;
    ASSERT_TRUE(DamageBodies::Attach(&fallen, &fallenBody));
    struct Case {
        const char* what;
        Character* target;
        uint8_t ignoreActivity;
        bool damaged;
    } cases[] = {
        {"a character that may act", &target_, 0, true},
        {"one that may not", &fallen, 0, false},
        {"one that may not, activity ignored", &fallen, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The page switch is global and set in each pass, so the order of the cases does not
        // matter; it is cleared after the loop.
        DamagePage::ignoreActivity = c.ignoreActivity;
        // The two characters have separate bodies, and the lookup returns the one belonging to the
        // case, which is both reset and checked.
        DamageBody* body = DamageBodies::Find(c.target);
        BodyZoneTable::Reset(&body->zones);
        HitEventMessage hit = HitOn({kUpperArm});
        DamageResult result;
        ProcessHitDamage(&result, &hit, c.target);
        EXPECT_EQ(body->zones.zones[1].state != ZoneState::None, c.damaged);
    }
    DamagePage::ignoreActivity = 0;
}

TEST_F(HitEvaluationTest, AFlaggedRuleTakesAWoundedRegionOfKindZeroOnlyOnABodyOfType4) {
    // The condition puts no limit on distance or amount but has flag 1. Such a rule is found only
    // while the page's toggle is on, hence the switch below.
    const DamageRuleCondition flagged[1] = {{kBlade, 0.0f, 0.0f, 1, {}}};
    const DamageConditionList flaggedList{1, flagged};
    for (DamageRuleMatchEntry& entry : entries_) entry.conditions = &flaggedList;
    DamagePage::flaggedRules = 1;
    for (const auto& [bodyType, taken] : {std::pair{4u, true}, std::pair{kBodyType, false}}) {
        SCOPED_TRACE(bodyType);
        body_.bodyType = bodyType;
        BodyZoneTable::Reset(&body_.zones);
        // The torso starts out wounded, so a rule that is taken shows as a change away from
        // Wounded. Testing against None, as the other tests do, would succeed in both cases.
        body_.zones.zones[0].state = ZoneState::Wounded;
        HitEventMessage hit = HitOn({kTorso});
        DamageResult result;
        ProcessHitDamage(&result, &hit, &target_);
        EXPECT_EQ(body_.zones.zones[0].state != ZoneState::Wounded, taken);
    }
    DamagePage::flaggedRules = 0;
    body_.bodyType = kBodyType;
    // The condition list is a local, so the entries are detached from it before it goes out of
    // scope.
    for (DamageRuleMatchEntry& entry : entries_) entry.conditions = nullptr;
}

}  // namespace
}  // namespace damage_test

namespace {

using namespace damage_test;

// An effect entry naming a bone stands at that bone, and the hit's direction is turned by the
// bone's rotation; a target without a body takes no effect.
TEST_F(HitEvaluationTest, AnEffectOnABoneStandsThereAndTurnsTheHitsDirectionWithIt) {
    // Sine and cosine of 45 degrees. As the y and w parts of a quaternion they make a rotation of
    // 90 degrees about the vertical axis.
    const float h = 0.70710678f;
    boneTransforms_[0] = Transform{Vec4{0.0f, 5.0f, 0.0f, 1.0f}, Quat{0.0f, h, 0.0f, h}};
    const DamageEffectEntry effects[1] = {
        {0xe4, boneNames_[0], nullptr, nullptr, nullptr, nullptr, 0, {-1, -1, -1}, 0.0f, 0, 0}};
    cutRule_.effects = DamageEffectList{1, effects};
    DamageCandidate candidate;
    DamageCandidate::Reset(&candidate);
    candidate.rule = &cutRule_;
    candidate.region = &regions1_[0];
    HitEventMessage hit = HitOn({kUpperArm});
    hit.impactCount = 1;
    // The direction points along x. After the bone's quarter turn its x part is gone and its
    // length lies along z; the test accepts either sign there.
    hit.impacts[0].direction = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    uint16_t slots[4] = {};
    Character bodiless;
    spawnedEffects.clear();
    SetSpawnHook(RecordEffect, nullptr);
    const bool onBody = SpawnDamageEffects(&candidate, &target_, &hit, Transform{}, slots);
    // The bodiless character goes through the same call with the same candidate. The return value
    // says whether the effects were handled, and the single spawned entity below belongs to the
    // first call.
    const bool onBodiless = SpawnDamageEffects(&candidate, &bodiless, &hit, Transform{}, slots);
    SetSpawnHook(nullptr, nullptr);
    EXPECT_TRUE(onBody);
    EXPECT_FALSE(onBodiless);
    ASSERT_EQ(spawnedEffects.size(), 1u);
    // The transform passed to the call is the default one, so the height of 5 can come only from
    // the bone named in the entry.
    EXPECT_FLOAT_EQ(spawnedEffects[0]->transform.position.y, 5.0f);
    const TypedValue* direction = EffectEntity::GetParameter(spawnedEffects[0], 0x8f5a36f841ad92b1);
    ASSERT_NE(direction, nullptr);
    const Vec4 turned = direction->GetVector();
    EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(turned.z), 1.0f, 1e-5f) << "a quarter turn about the vertical";
    for (EffectEntity* effect : spawnedEffects) Entity::Destroy(effect);
}

TEST_F(HitEvaluationTest, AnEffectOfABodyWithoutAnchorParametersStandsAtTheOrigin) {
    const DamageEffectEntry effects[1] = {
        {0xe4, 0, nullptr, nullptr, nullptr, nullptr, 0, {-1, -1, -1}, 0.0f, 0, 0}};
    cutRule_.effects = DamageEffectList{1, effects};
    // Without parameters there is no anchor to look up. The target is moved to (7, 1, 3) so that
    // the origin cannot be mistaken for the target's own position.
    body_.parameterCount = 0;
    target_.transform.position = Vec4{7.0f, 1.0f, 3.0f, 1.0f};
    DamageCandidate candidate;
    DamageCandidate::Reset(&candidate);
    candidate.rule = &cutRule_;
    candidate.region = &regions1_[0];
    HitEventMessage hit = HitOn({kUpperArm});
    uint16_t slots[4] = {};
    DamageResult result;
    spawnedEffects.clear();
    SetSpawnHook(RecordEffect, nullptr);
    ApplyDamageRuleToBody(&result, &candidate, &target_, kApplyFull, &hit, false, slots);
    SetSpawnHook(nullptr, nullptr);
    ASSERT_EQ(spawnedEffects.size(), 1u);
    // The extra parentheses are needed because the preprocessor would otherwise split the braced
    // value at its commas into several macro arguments.
    EXPECT_EQ(spawnedEffects[0]->transform.position, (Vec4{0.0f, 0.0f, 0.0f, 1.0f}));
    for (EffectEntity* effect : spawnedEffects) Entity::Destroy(effect);
}

// Counts the deliveries to the listener below; it is set to zero before each mode is tried.
int32_t g_damageMessages = 0;
void CountDamageMessage(void* /*context*/, NamedMessage* /*message*/) {
    ++g_damageMessages;
}

TEST_F(HitEvaluationTest, ARulesMessageGoesOutOnlyWhenTheRuleIsAppliedForReal) {
    constexpr uint64_t kMessage = 0x6d5a;
    woundRule_.messageKey = kMessage;
    RegisterNamedMessageListener(kMessage, CountDamageMessage, nullptr);
    // The pairs give the mode and the number of messages expected from it. The queue is not pumped
    // here, so the message of a full application reaches the listener during the call itself.
    for (const auto& [mode, messages] : {std::pair{kApplyLookOnly, 0}, std::pair{kApplyFull, 1}}) {
        g_damageMessages = 0;
        DamageCandidate candidate;
        DamageCandidate::Reset(&candidate);
        candidate.rule = &woundRule_;
        candidate.region = &regions1_[4];
        uint16_t slots[4] = {};
        DamageResult result;
        ApplyDamageRuleToBody(&result, &candidate, &target_, mode, nullptr, false, slots);
        EXPECT_EQ(g_damageMessages, messages) << mode;
    }
    UnregisterNamedMessageListener(kMessage, CountDamageMessage, nullptr);
}

}  // namespace

namespace {

using namespace damage_test;

// Each missing zone adds its own overlays and hides its bones, the zone above the head too.
TEST_F(HitEvaluationTest, AMissingZoneAddsItsOwnOverlaysAndHidesItsBones) {
    uint64_t headBones[4];
    // The bone keys of zone 11 come from the same lookup that other code can use, so the test
    // needs no copy of them; at least one must exist for the check below to mean anything.
    ASSERT_GT(GetZoneBoneKeys(headBones, 11, true), 0);
    // The skeleton is reduced to one bone, the first that belongs to zone 11, so the hidden bone
    // found later can be traced to that zone.
    uint64_t names[1] = {headBones[0]};
    Transform transforms[1] = {};
    Skeleton head{1, names, transforms};
    body_.skeleton = &head;
    DamageCandidate candidate;
    DamageCandidate::Reset(&candidate);
    candidate.rule = &woundRule_;
    candidate.region = &regions1_[4];
    BodyZoneTable::Reset(&candidate.zones);
    // The states are written straight into the candidate, without a preview, because the wound
    // rule would not take these two zones by itself.
    candidate.zones.zones[4].state = ZoneState::Missing;
    candidate.zones.zones[11].state = ZoneState::Missing;
    uint16_t slots[4] = {};
    DamageResult result;
    ApplyDamageRuleToBody(&result, &candidate, &target_, kApplyFull, nullptr, false, slots);
    EXPECT_TRUE(DamageBody::KeySet::Contains(&body_.overlays, 0x7128aca74a4e032d));
    EXPECT_FALSE(DamageBody::KeySet::Contains(&body_.overlays, 1)) << "no key beyond the zone's own";
    EXPECT_TRUE(DamageBody::KeySet::Contains(&body_.hiddenBones, headBones[0]));
    // The small skeleton lives on this stack, so the body gets the fixture's one back before the
    // test ends.
    body_.skeleton = &skeleton_;
}

}  // namespace
