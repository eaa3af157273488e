/*
 * Tests the character's smaller links to the rest of the engine: aim limits, driver requests,
 * attachments, relation hooks, shared settings, attached children and a computed value. Hooks and
 * settings overrides are found by name through the name registry, and children record the messages
 * they receive, which is what the tests read back. Much of this state is process-wide, including
 * the registry, the team relations, the local player and the settings override. A test that
 * changes such state puts it back, since a registered pointer to a local object must not outlive
 * it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "character/class/aim_cone_limits.h"
#include "character/class/animation_driver.h"
#include "character/class/attached_children.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/shared_settings.h"
#include "character/variants/character_variants.h"
#include "engine/actors/attached_children.h"
#include "engine/actors/entity_attachment.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/named_ref.h"
#include "engine/data/named_value_object.h"
#include "engine/platform/session.h"
#include "engine/script/script_hook.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "options/local_player_team.h"

namespace {

// A character whose current target the test chooses.
class TargetingCharacter : public CharacterVariantA {
public:
    void* GetCurrentTarget() const override { return target; }
    // Null until a test sets it, so a fresh character has no target.
    EngineObject* target = nullptr;
};

TEST(AimConeLimits, TheSituationPicksThePairAndACarrierOnlyTheAngle) {
    TargetingCharacter character;
    character.behaviourState = BehaviourStateRecord::Create();
    ASSERT_NE(character.behaviourState, nullptr);
    // The three pairs differ in both members, so a value taken from one pair and an angle from
    // another would show. Pair 0 is the plain case, pair 1 applies to a target of kind 4 and pair
    // 2 to a linked character.
    character.behaviourState->aimCone[0] = {60.0f, 1};
    character.behaviourState->aimCone[1] = {70.0f, 2};
    character.behaviourState->aimCone[2] = {80.0f, 3};
    CharacterVariantA linked;
    CharacterVariantA carrier;
    EngineObject kind4{};
    kind4.kind = 4;
    EngineObject kind1{};
    kind1.kind = 1;
    const struct {
        const char* name;
        EngineObject* target;
        bool linked;
        bool carried;
        int32_t value;
        float angle;
    } cases[] = {
        {"plain", nullptr, false, false, 1, 60.0f},
        {"target of another kind", &kind1, false, false, 1, 60.0f},
        {"target of kind 4", &kind4, false, false, 2, 70.0f},
        {"linked wins over the target", &kind4, true, false, 3, 80.0f},
        {"carried: the carrier's angle, the situation's value", &kind4, false, true, 2, kCarrierAimConeAngle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        character.target = c.target;
        // Both handles are written for each row, because the same character is reused and a link
        // from the row before would otherwise stay.
        character.linkedEntity = c.linked ? linked.GetHandle() : EntityHandle{};
        character.carrierHandle = c.carried ? carrier.GetHandle() : EntityHandle{};
        // Neither start value occurs in the table, so a result that was not written cannot pass.
        int32_t value = -1;
        float angle = -1.0f;
        GetAimConeLimits(&character, &value, &angle);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(angle, c.angle);
    }
}

TEST(AimConeLimits, AFreshBehaviourStateStartsWithItsDefaultPairs) {
    CharacterVariantA character;
    character.behaviourState = BehaviourStateRecord::Create();
    ASSERT_NE(character.behaviourState, nullptr);
    int32_t value = 0;
    float angle = 0.0f;
    GetAimConeLimits(&character, &value, &angle);
    EXPECT_EQ(value, 45);
    EXPECT_EQ(angle, 90.0f);
    // A link moves the choice to the third pair, whose default angle is 110 instead of the plain
    // 90.
    CharacterVariantA linked;
    character.linkedEntity = linked.GetHandle();
    GetAimConeLimits(&character, &value, &angle);
    EXPECT_EQ(angle, 110.0f);
}

TEST(AnimationDriverRequest, TheCharactersDriverTakesTheKey) {
    CharacterVariantA character;
    SendAnimationDriverRequest(&character, 0x1234);
    // The second key replaces the first, while the count of 2 shows that both requests arrived.
    SendAnimationDriverRequest(&character, 0x5678);
    EXPECT_EQ(character.GetAnimationDriver()->lastRequestKey, 0x5678u);
    EXPECT_EQ(character.GetAnimationDriver()->requestCount, 2);
}

TEST(CharacterAttachments, TheKeyedAttachmentIsOwnedAndAFullListReleasesTheNewcomer) {
    // A plain character: variant A adds a second attachment of its own.
    auto character = std::make_unique<Character>();
    // The code starts at 7, so reading 0 afterwards proves that the call wrote it.
    SpawnResult out{7, nullptr};
    character->CreateKeyedAttachments(&out);
    EXPECT_EQ(out.code, 0);
    // Stops the test here on a mismatch, since the next checks dereference slot 0.
    ASSERT_EQ(character->attachmentCount, 1);
    EXPECT_EQ(character->attachments[0]->key, Character::kKeyedAttachmentKey);
    EXPECT_EQ(character->attachments[0]->owner, character->GetHandle());

    // Starts at 1 because the keyed attachment already has slot 0, so the loop fills the list
    // exactly to its capacity.
    for (int32_t i = 1; i < Character::kAttachmentCapacity; ++i)
        character->AddAttachment(EntityAttachment::Create());
    ScopedLogCapture capture;
    // One attachment too many. The caller keeps no pointer to it, so the character has to release
    // it itself; the count stays the same and one line is logged.
    character->AddAttachment(EntityAttachment::Create());
    EXPECT_EQ(character->attachmentCount, Character::kAttachmentCapacity);
    EXPECT_EQ(capture.Lines().size(), 1u);
    character.reset();  // the sanitizer build sees every attachment returned
}

// Records each invocation of a hook.
struct HookLog {
    int32_t calls = 0;
    uint64_t scriptId = 0;
};

// The hook's context must point to a HookLog. The count adds up over calls, while the id is that
// of the latest call.
void RecordHook(ScriptHook* hook, uint64_t scriptId, bool) {
    auto* log = static_cast<HookLog*>(hook->context);
    ++log->calls;
    log->scriptId = scriptId;
}

// Sets up a local player on team 2 and a character on team 6, with a recording hook under each of
// the two relation names. A test then only has to set the relation between teams 2 and 6.
class TeamRelationHooksTest : public ::testing::Test {
public:
    static constexpr uint64_t kHostileHook = 0x3a2f6c25be7ff880;
    static constexpr uint64_t kAlliedHook = 0x439dd90da8840816;

    void SetUp() override {
        // Relations live in a shared table, so those set by an earlier test are dropped first.
        TeamRelations::Reset(TeamRelations::GetTable());
        NameRegistry::Register(kHostileHook, &hostile_);
        NameRegistry::Register(kAlliedHook, &allied_);
        SetLocalPlayerRecord(&player_);
        SetLocalPlayerTeam(2);
        character_.team = 6;
        character_.scriptId = 77;
        // Without this flag the relation hooks are not invoked, as the flag-clear case below
        // checks.
        character_.auxFlags = Character::kTeamRelationHooksFlag;
    }
    void TearDown() override {
        // The registry holds pointers to members of this fixture, so the names must go before the
        // fixture is destroyed.
        NameRegistry::Unregister(kHostileHook);
        NameRegistry::Unregister(kAlliedHook);
        SetLocalPlayerRecord(nullptr);
        SetLocalPlayerTeam(0);
        NetworkSessionFlag = 0;
        TeamRelations::Reset(TeamRelations::GetTable());
    }

    HookLog hostileLog_;
    HookLog alliedLog_;
    // With key 0 the hook is invoked under the name it is registered by. A different key, such as
    // 0x99 in a later case, keeps it from being invoked.
    ScriptHook hostile_{0, &RecordHook, &hostileLog_};
    ScriptHook allied_{0, &RecordHook, &alliedLog_};
    LocalPlayerRecord player_{0};
    CharacterVariantA character_;
};

TEST_F(TeamRelationHooksTest, EachAskedRelationThatHoldsInvokesItsHook) {
    TeamRelations::SetHostile(TeamRelations::GetTable(), 2, 6, true);
    // The first number asks about hostility and the second about alliance. The teams are hostile
    // here, but just alliance is asked for, so neither hook runs.
    Character::PostTeamRelationEvents(&character_, 0, 1);
    EXPECT_EQ(hostileLog_.calls, 0) << "hostility not asked for";
    Character::PostTeamRelationEvents(&character_, 1, 1);
    EXPECT_EQ(hostileLog_.calls, 1);
    EXPECT_EQ(hostileLog_.scriptId, 77u);
    EXPECT_EQ(alliedLog_.calls, 0) << "not allied";

    TeamRelations::SetHostile(TeamRelations::GetTable(), 2, 6, false);
    TeamRelations::SetAllied(TeamRelations::GetTable(), 2, 6, true);
    // The teams are now allied and no longer hostile, so this call adds nothing and the hostile
    // count stays at 1. The next call asks about alliance and brings the allied count to 1.
    Character::PostTeamRelationEvents(&character_, 1, 0);
    Character::PostTeamRelationEvents(&character_, 0, 1);
    EXPECT_EQ(hostileLog_.calls, 1);
    EXPECT_EQ(alliedLog_.calls, 1);
}

TEST_F(TeamRelationHooksTest, NothingIsInvokedOffTheFlagInASessionWithoutAPlayerOrForAnotherKey) {
    TeamRelations::SetHostile(TeamRelations::GetTable(), 2, 6, true);
    const struct {
        const char* name;
        void (*prepare)(TeamRelationHooksTest* test);
    } cases[] = {
        {"flag clear", [](TeamRelationHooksTest* t) { t->character_.auxFlags = 0; }},
        {"networked", [](TeamRelationHooksTest*) { NetworkSessionFlag = 1; }},
        {"no local player", [](TeamRelationHooksTest*) { SetLocalPlayerRecord(nullptr); }},
        {"hook keyed to another name", [](TeamRelationHooksTest* t) { t->hostile_.key = 0x99; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows change shared state such as the session flag and the player record, so the
        // fixture is torn down and built again. That also resets the relations, which is why
        // hostility is set once more below.
        TearDown();
        SetUp();
        TeamRelations::SetHostile(TeamRelations::GetTable(), 2, 6, true);
        c.prepare(this);
        Character::PostTeamRelationEvents(&character_, 1, 1);
        EXPECT_EQ(hostileLog_.calls, 0);
        // The key is a member that neither SetUp nor TearDown restores, so it is put back by hand.
        hostile_.key = 0;
    }
}

TEST_F(TeamRelationHooksTest, TheNameHookIsFoundByTheCharactersDisplayName) {
    std::snprintf(character_.displayName, sizeof(character_.displayName), "watcher");
    // The engine's hash of the name under its prefix, then the suffix.
    uint64_t name = 0xd8f7ab8dc356d5dc;
    // Each character is mixed in first and multiplied afterwards, in the order of FNV-1a. The
    // character is sign-extended to 64 bits: a byte of 0x80 would enter as 0xffffffffffffff80. The
    // plain ASCII name used here is not affected, but a display name with other bytes would be.
    for (const char* p = "watcher.relation"; *p != '\0'; ++p) {
        name ^= static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(*p)));
        name *= kNameHashPrime;
    }
    HookLog log;
    ScriptHook hook{0, &RecordHook, &log};
    NameRegistry::Register(name, &hook);
    // Neither relation is asked for, so the call that is counted comes from the name alone.
    Character::PostTeamRelationEvents(&character_, 0, 0);
    EXPECT_EQ(log.calls, 1);
    SetLocalPlayerRecord(nullptr);
    Character::PostTeamRelationEvents(&character_, 0, 0);
    EXPECT_EQ(log.calls, 2) << "the name hook needs no local player";
    // The hook is a local object, so its name must leave the registry before the test returns.
    NameRegistry::Unregister(name);
}

}  // namespace

namespace {

TEST(SharedSettings, AnOverrideThatResolvesReplacesTheBuiltInRecordUntilCleared) {
    SharedSettingsRecord* builtIn = GetSharedSettingsRecord();
    // A copy that differs in the range alone, so reading 5 shows which record was returned.
    SharedSettingsRecord replacement = *builtIn;
    replacement.defaultRange = 5.0f;
    constexpr uint64_t kName = 0x51a7ed5e771a6500;
    NamedRef ref{};
    NamedRef::Init(&ref, kName, 0x89c3b07b545891f);

    // The reference is set before its name is registered. It is looked up when the record is asked
    // for, so the built-in record stands in until the name exists and no second set is needed.
    SetSharedSettingsOverride(ref);
    EXPECT_EQ(GetSharedSettingsRecord(), builtIn) << "the override names nothing yet";
    NameRegistry::Register(kName, &replacement);
    EXPECT_EQ(GetSharedSettingsRecord()->defaultRange, 5.0f);
    // A reference without a name takes the override away, even though the name is still registered
    // at this point.
    NamedRef empty{};
    SetSharedSettingsOverride(empty);
    EXPECT_EQ(GetSharedSettingsRecord(), builtIn);
    NameRegistry::Unregister(kName);
}

}  // namespace

namespace {

TEST(SharedSettings, TheIntegerAndFloatOverridesStandInUntilTheOverrideIsReplaced) {
    SharedSettingsRecord record = *GetSharedSettingsRecord();
    record.firstValue = 12;
    record.sharedValue = 0.25f;
    // A null record is accepted and gives 0.
    EXPECT_EQ(GetSharedSettingsFirstValue(nullptr), 0);
    EXPECT_EQ(GetSharedSettingsFirstValue(&record), 12) << "at -1 the record's own value";
    // The value -1 stands for no override, so 0 is free to be a real one and hides the record's
    // 12.
    SharedSettingsIntOverride = 0;
    EXPECT_EQ(GetSharedSettingsFirstValue(&record), 0) << "0 is an override too";
    EXPECT_EQ(GetSharedSettingsFloat(), kDefaultSharedSettingsValue) << "no override: the default value";

    constexpr uint64_t kName = 0x51a7ed5e771a6501;
    NameRegistry::Register(kName, &record);
    NamedRef ref{};
    NamedRef::Init(&ref, kName, 0x89c3b07b545891f);
    // Setting a new reference also resets both number overrides: the integer goes back to -1 and
    // the float to its default.
    SetSharedSettingsOverride(ref);
    EXPECT_EQ(SharedSettingsIntOverride, -1);
    EXPECT_EQ(GetSharedSettingsFirstValue(&record), 12);
    EXPECT_EQ(GetSharedSettingsFloat(), kDefaultSharedSettingsValue)
        << "the float override starts at the default";
    // The float override has its own rule: any negative value passes the question on to the
    // override's record, here 0.25, while 3 is returned as it is.
    SharedSettingsFloatOverride = -1.0f;
    EXPECT_EQ(GetSharedSettingsFloat(), 0.25f) << "a negative float override reads the override's record";
    SharedSettingsFloatOverride = 3.0f;
    EXPECT_EQ(GetSharedSettingsFloat(), 3.0f);

    NamedRef empty{};
    // Dropping the reference also discards the 3 set above, so later tests start from the default
    // again.
    SetSharedSettingsOverride(empty);
    NameRegistry::Unregister(kName);
    EXPECT_EQ(SharedSettingsFloatOverride, kDefaultSharedSettingsValue);
    EXPECT_EQ(GetSharedSettingsFloat(), kDefaultSharedSettingsValue);
}

class AttachedChildrenTest : public ::testing::Test {
protected:
    // A child of the given kind and type attached to the character; the character owns it.
    AttachedChild* Attach(uint64_t kind, uint64_t type) {
        // The character takes ownership, so the returned pointer is valid until the character
        // releases its children.
        auto* child = new AttachedChild(kind, type);
        Entity::AttachChild(&character_, child);
        return child;
    }
    // Gives 0xff when the child has no such parameter, which keeps a missing flag apart from a
    // flag of 0 or 1.
    static uint8_t FlagOf(const AttachedChild* child) {
        const TypedValue* flag = AttachedChild::FindParameter(child, AttachedChildKeys::kFlagParameter);
        return flag != nullptr ? static_cast<uint8_t>(flag->GetInt()) : 0xff;
    }

    CharacterVariantA character_;
};

TEST_F(AttachedChildrenTest, EveryCountingChildIsSignalledAndOthersAreLeftAlone) {
    // A child counts when both its kind and its type match. The second child here has the wrong
    // kind and the third the wrong type, so each half of the test is covered.
    AttachedChild* first = Attach(AttachedChild::kSpawnedKind, AttachedChildKeys::kChildType);
    AttachedChild* otherKind = Attach(0x1234, AttachedChildKeys::kChildType);
    AttachedChild* alternate = Attach(AttachedChild::kSpawnedKind, AttachedChildKeys::kAlternateChildType);
    AttachedChild* second = Attach(AttachedChild::kSpawnedKind, AttachedChildKeys::kChildType);
    Character::SignalAttachedChild(&character_, true);
    Character::SignalAttachedChild(&character_, false);
    // The two counting children sit on either side of the others, so a search that stopped at the
    // first match would miss the last one.
    for (const AttachedChild* child : {first, second}) {
        ASSERT_EQ(child->messageCount, 2);
        EXPECT_EQ(child->messages[0], AttachedChildKeys::kFlagSetMessage);
        EXPECT_EQ(child->messages[1], AttachedChildKeys::kFlagClearMessage);
    }
    EXPECT_EQ(otherKind->messageCount, 0);
    EXPECT_EQ(alternate->messageCount, 0);
}

// Releasing the child signals every counting child with the flag and clears the marks a
// held child set: the attached-child flag, the query bit and the held bits.
TEST_F(AttachedChildrenTest, ReleasingTheChildSignalsItAndClearsTheHeldMarks) {
    AttachedChild* child = Attach(AttachedChild::kSpawnedKind, AttachedChildKeys::kChildType);
    // Each value pairs a bit to be cleared with one that must survive: 0x81 loses 0x80 and leaves
    // 0x01, and 0x0c loses 0x08 and leaves 0x04.
    character_.originFlags = 0x81;
    character_.queryFlags = 0x0c;
    character_.attachFlags = Character::kAttachedChildFlags;
    Character::MarkPlacementOrigin(&character_);
    ASSERT_TRUE(Character::HasAttachedChildFlag(&character_));
    Character::ReleaseAttachedChild(&character_, 1);
    Character::ReleaseAttachedChild(&character_, 0);
    ASSERT_EQ(child->messageCount, 2);
    EXPECT_EQ(child->messages[0], AttachedChildKeys::kFlagSetMessage);
    EXPECT_EQ(child->messages[1], AttachedChildKeys::kFlagClearMessage);
    EXPECT_FALSE(Character::HasAttachedChildFlag(&character_));
    EXPECT_EQ(character_.originFlags, 0x01) << "only the attached-child flag goes";
    EXPECT_EQ(character_.queryFlags, 0x04) << "only bit 3 goes";
    EXPECT_EQ(character_.attachFlags, 0);
}

TEST_F(AttachedChildrenTest, AnExistingChildTakesOnlyTheFlagAndANewOneAllThree) {
    character_.childFlag = 1;
    // No child exists yet, so this call spawns one and gives it the key, the float and the
    // character's childFlag.
    ASSERT_TRUE(Character::SpawnOrUpdateAttachedChild(&character_, 0x77, 2.5f));
    AttachedChild* spawned = Entity::FirstChild(&character_);
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->GetDefinitionRecord()->typeKey, AttachedChildKeys::kChildType);
    EXPECT_EQ(AttachedChild::FindParameter(spawned, AttachedChildKeys::kFloatParameter)->GetFloat(), 2.5f);
    EXPECT_EQ(AttachedChild::FindParameter(spawned, AttachedChildKeys::kValueParameter)->GetKey(), 0x77u);
    EXPECT_EQ(FlagOf(spawned), 1);
    ASSERT_EQ(spawned->messageCount, 1);
    EXPECT_EQ(spawned->messages[0], AttachedChildKeys::kSpawnedMessage);

    character_.childFlag = 0;
    // The key and the float differ from the first call on purpose. The child keeps 0x77 and 2.5
    // and takes just the new flag, and it is told of an update instead of a spawn.
    ASSERT_TRUE(Character::SpawnOrUpdateAttachedChild(&character_, 0x99, 7.0f));
    EXPECT_EQ(Entity::ChildCount(&character_), 1);
    EXPECT_EQ(FlagOf(spawned), 0);
    EXPECT_EQ(AttachedChild::FindParameter(spawned, AttachedChildKeys::kFloatParameter)->GetFloat(), 2.5f);
    EXPECT_EQ(AttachedChild::FindParameter(spawned, AttachedChildKeys::kValueParameter)->GetKey(), 0x77u);
    ASSERT_EQ(spawned->messageCount, 2);
    EXPECT_EQ(spawned->messages[1], AttachedChildKeys::kUpdatedMessage);
}

TEST_F(AttachedChildrenTest, FindOrSpawnTakesEitherTypeAndSpawnsTheAlternateOne) {
    AttachedChild* alternate = Attach(AttachedChild::kSpawnedKind, AttachedChildKeys::kAlternateChildType);
    EXPECT_TRUE(FindOrSpawnAttachedChild(&character_, 5, 1.0f));
    EXPECT_EQ(Entity::ChildCount(&character_), 1);
    EXPECT_EQ(alternate->messageCount, 0) << "a found child is not told anything";
    // Ends the first half with no children left. The pointer to the alternate child must not be
    // used after this.
    Entity::ReleaseChildren(&character_);

    // The type fits but the kind does not, so this child is passed over and a new one is spawned.
    Attach(0x1234, AttachedChildKeys::kAlternateChildType);
    EXPECT_TRUE(FindOrSpawnAttachedChild(&character_, 5, 1.0f));
    ASSERT_EQ(Entity::ChildCount(&character_), 2);
    // The new child is linked after the existing one, so it is the sibling of the first.
    const AttachedChild* spawned = Entity::NextSibling(Entity::FirstChild(&character_));
    EXPECT_EQ(spawned->GetDefinitionRecord()->typeKey, AttachedChildKeys::kAlternateChildType);
    ASSERT_EQ(spawned->messageCount, 1);
    EXPECT_EQ(spawned->messages[0], AttachedChildKeys::kSpawnedMessage);
    // The plain update does not count the alternate type: it spawns a child of its own.
    EXPECT_TRUE(Character::SpawnOrUpdateAttachedChild(&character_, 5, 1.0f));
    EXPECT_EQ(Entity::ChildCount(&character_), 3);
}

TEST(ComputedNamedValue, TheObjectTakesTheEnginesValueUnderItsKeyWithFlagOne) {
    NamedValueObject object;
    EXPECT_EQ(SetComputedNamedValue(&object, 1, 2, 3), &object);
    const NamedValueObject::Entry* entry =
        NamedValueObject::Find(&object, AttachedChildKeys::kComputedValueKey);
    ASSERT_NE(entry, nullptr);
    // The expected number is computed again instead of written down. This happens after the value
    // was stored, so the stored entry must not influence the result.
    EXPECT_EQ(entry->value, ComputeNamedValue(&object, 1, 2, 3));
    EXPECT_EQ(entry->flags, 1u);
    SetComputedNamedValue(&object, 3, 2, 1);
    EXPECT_EQ(object.count, 1) << "the value is replaced, not added";
    EXPECT_EQ(NamedValueObject::Find(&object, AttachedChildKeys::kComputedValueKey)->value,
              ComputeNamedValue(&object, 3, 2, 1));
    // Guards the check before it: if both argument orders gave the same value, a missing
    // replacement would go unnoticed.
    EXPECT_NE(ComputeNamedValue(&object, 1, 2, 3), ComputeNamedValue(&object, 3, 2, 1));
}

}  // namespace
