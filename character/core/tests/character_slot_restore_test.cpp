/*
 * Runs the registry against a small world to check how stored characters come back, and what their
 * slots hold before and after. A test stores a character, clears its slot's handle, then lets
 * Update or RestoreById spawn a replacement from the slot's record, subject to the definition,
 * parking and level conditions. Restored entities can be stored in turn, and their slots are then
 * filled largely from the request they were spawned from. Further tests cover the marked set and
 * the spheres that Update gathers from blocked characters. Much of the state involved is global,
 * so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <vector>

#include "character/core/character_slot_registry.h"
#include "engine/actors/slot_registry_notice.h"
#include "engine/data/archetype_query.h"
#include "engine/data/definition_store.h"
#include "engine/data/dependency_index.h"
#include "engine/data/level_state.h"
#include "engine/data/setting_queries.h"
#include "engine/render/camera.h"
#include "engine/world/entity_attributes.h"
#include "engine/world/markable_state.h"
#include "engine/world/marked_entity_set.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/restored_character.h"
#include "world/tests/world_fixture.h"

namespace {

constexpr uint64_t kOwnDefinition = 0x0d01;
constexpr uint64_t kAliasDefinition = 0x0d02;
// The table is handed over as a bare pointer without a length, so the pair of zeros marks its end.
constexpr DefinitionAlias kAliases[] = {{kOwnDefinition, kAliasDefinition}, {0, 0}};

// A character with a spawn record, so it can store itself.
class Stored : public Character {
public:
    void* GetSpawnRecord() const override { return const_cast<int*>(&spawnRecord); }
    bool IsActionBlocked() const override { return blocked; }
    bool IsBusyState() const override { return false; }
    int spawnRecord = 0;
    bool blocked = false;
};

RestoredCharacterState* LookUpState(WorldEntity* entity) {
    return RestoredCharacter::StateOf(entity);
}

// The kinds the tests' characters are of: each names a definition that builds.
constexpr uint64_t kKinds[] = {0x7a, 0x55};

// A world with an initialised registry; the main view stands at the origin; a stored
// character's definition is available and usable unless a test says otherwise.
class SlotRestoreTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        const DependencyEntry parts[1] = {{0xa1, 1}};
        for (uint64_t kind : kKinds) DependencyIndex::File(kind, parts, 1);
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        Camera::Get(0)->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        CharacterSlotRegistry::Init(&registry_);
        DefinitionStore::Reset();
        // The alias gets no entry here, so it stays unavailable until a test sets one.
        DefinitionStore::SetEntry(kOwnDefinition, true, DefinitionStore::kUsableStatus);
        DefinitionAliasTable = kAliases;
        MarkedEntitySet::Reset();
        ResetSlotRegistryNotices();
    }
    // The order matters: handles are gathered while the slots can still be read, then the registry
    // goes, then the entities, and the world last. The IsRestored test leaves out characters owned
    // by gone_, which their unique_ptr deletes.
    void TearDown() override {
        // The restored entities the test made, in slots or not, go with it.
        for (int32_t i = 0; i < CharacterSlotRegistry::kSlotCount; ++i)
            if (RestoredCharacter::IsRestored(registry_.slots[i].character.Resolve()))
                spawned_.push_back(registry_.slots[i].character);
        CharacterSlotRegistry::Destroy(&registry_);
        for (const EntityHandle& handle : spawned_)
            if (WorldEntity* e = handle.Resolve()) Entity::Destroy(e);
        Entity::FlushRemovalRequests();
        DependencyIndex::Reset();
        DefinitionAliasTable = nullptr;
        DefinitionStore::Reset();
        ArchetypeQuery::Reset();
        EngineSettings::ResetQueryAnswers();
        ResetLevelState();
        MarkedEntitySet::Reset();
        Entity::ResetAttributes();
        // These globals are not part of the registry, so destroying it does not bring them back to
        // their defaults.
        RestoredStoreSuspended = 0;
        SlotPriorityOverride = -1;
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }

    // A stored character whose entity is then gone: slot 0 holds it.
    Stored* StoreGone(uint64_t scriptId, float x) {
        auto owned = std::make_unique<Stored>();
        Stored* c = owned.get();
        c->scriptId = scriptId;
        c->team = 3;
        c->kindId = 0x7a;
        c->transform.position = {x, 0.0f, 0.0f, 1.0f};
        // Set before AddCharacter, because the slot's record copies the attribute at that moment.
        // Tests later look for 2.5 to tell a restore from the whole record from one that leaves
        // attributes out.
        Entity::SetAttributeFloat(c, 5, 2.5f);
        gone_.push_back(std::move(owned));
        EXPECT_TRUE(CharacterSlotRegistry::AddCharacter(&registry_, c));
        const uint32_t i = SlotOf(scriptId);
        // The definition id is written straight into the slot, which ties the restore to the entry
        // the tests switch on and off.
        registry_.slots[i].definitionId = kOwnDefinition;
        return c;
    }
    void Gone(uint64_t scriptId) { registry_.slots[SlotOf(scriptId)].character = EntityHandle{}; }
    // The script id alone is not enough to identify a slot: one with the free priority is skipped
    // even if its id matches.
    uint32_t SlotOf(uint64_t scriptId) const {
        for (int32_t i = 0; i < CharacterSlotRegistry::kSlotCount; ++i)
            if (registry_.slots[i].scriptId == scriptId &&
                registry_.slots[i].priority != CharacterSlot::kFreePriority)
                return static_cast<uint32_t>(i);
        return CharacterSlotRegistry::kNoSlot;
    }
    // Null means either that no slot has the id or that the slot's handle no longer resolves, so a
    // test for null does not tell the two apart.
    WorldEntity* LiveOf(uint64_t scriptId) const {
        const uint32_t i = SlotOf(scriptId);
        return i == CharacterSlotRegistry::kNoSlot ? nullptr : registry_.slots[i].character.Resolve();
    }

    // A restored character as the restore path spawns it, with the state its class keeps.
    WorldEntity* SpawnRestored(uint64_t scriptId, int32_t storedPriority, float x) {
        RestoreRequest request;
        RestoreRequest::Init(&request);
        // The spawn word carries the stored priority, which AddRestoredCharacter reads back when
        // it picks the slot's priority.
        request.spawnWord = storedPriority;
        request.body.position = {x, 0.0f, 0.0f, 1.0f};
        request.body.kindId = 0x55;
        request.body.effectiveName = 0xeffe;
        request.body.flagA = 1;
        request.body.typeValue = 9;
        request.body.hasExtraBlock = 1;
        request.body.extraValue = 0xe77a;
        request.body.itemCount = 2;
        request.body.itemIds[1] = 0x1b;
        // The first of the two hashes, 0x4a4e, turns up later as the slot's nameHash.
        WorldEntity* e = SpawnAndTrack(&request, 0x4a4e, 0x4b4e, scriptId);
        EXPECT_NE(e, nullptr);
        spawned_.push_back(e->GetHandle());
        return e;
    }

    CharacterSlotRegistry registry_;
    std::vector<std::unique_ptr<Stored>> gone_;
    std::vector<EntityHandle> spawned_;
};

TEST_F(SlotRestoreTest, TheUpdateRestoresAGoneCharacterWhenItsDefinitionAllows) {
    struct Case {
        const char* what;
        bool ownAvailable;
        int32_t ownStatus;
        bool aliasAvailable;
        bool parked;
        bool restored;
        uint8_t parkedAfter;
    };
    // The own entry is asked first and the alias steps in only when the own one is unavailable.
    // The usable status is always read from the own entry, so status 3 blocks the restore even
    // where the alias would be taken. With neither available, a parked slot is unparked but not
    // restored; with the own one available, it stays parked.
    const Case cases[] = {
        {"own definition usable", true, DefinitionStore::kUsableStatus, false, false, true, 0},
        {"own definition available but not usable", true, 3, true, false, false, 0},
        {"own unavailable, the alias available", false, DefinitionStore::kUsableStatus, true, false, true, 0},
        {"the alias, while the own entry is not usable", false, 3, true, false, false, 0},
        {"neither available unparks and waits", false, DefinitionStore::kUsableStatus, false, true, false, 0},
        {"a parked slot is not restored", true, DefinitionStore::kUsableStatus, false, true, false, 1},
    };
    uint64_t scriptId = 700;
    for (const Case& k : cases) {
        // Slots from earlier cases stay in the registry, so a fresh script id and its own index
        // keep the cases apart.
        ++scriptId;
        StoreGone(scriptId, 4.0f);
        Gone(scriptId);
        const uint32_t i = SlotOf(scriptId);
        registry_.slots[i].parked = k.parked ? 1 : 0;
        DefinitionStore::SetEntry(kOwnDefinition, k.ownAvailable, k.ownStatus);
        // The alias has the usable status in every case, so only its availability varies.
        DefinitionStore::SetEntry(kAliasDefinition, k.aliasAvailable, DefinitionStore::kUsableStatus);
        CharacterSlotRegistry::Update(&registry_);
        WorldEntity* e = LiveOf(scriptId);
        EXPECT_EQ(e != nullptr, k.restored) << k.what;
        EXPECT_EQ(registry_.slots[i].parked, k.parkedAfter) << k.what;
        if (e == nullptr) continue;
        EXPECT_TRUE(RestoredCharacter::IsRestored(e)) << k.what;
        EXPECT_EQ(e->scriptId, scriptId);
        EXPECT_EQ(e->transform.position.x, 4.0f) << "spawned where the slot's record stands";
        const RestoreRequest& request = LookUpState(e)->spawnRecord;
        EXPECT_EQ(request.definitionId, k.ownAvailable ? kOwnDefinition : kAliasDefinition) << k.what;
        // Attribute 5 was 2.5 when the character was stored. RestoreById leaves it at 0.
        EXPECT_EQ(request.body.attribute5, 2.5f) << "the update restores from the whole record";
    }
}

// Three updates take the slot through its states: parked with a usable definition nothing happens,
// an unavailable definition clears the parking, and the restore follows once the definition is
// back. The middle step alone is not enough, since there is nothing to spawn from yet.
TEST_F(SlotRestoreTest, AParkedCharacterReturnsOnceItsDefinitionWasUnavailable) {
    StoreGone(801, 2.0f);
    Gone(801);
    registry_.slots[0].parked = 1;
    CharacterSlotRegistry::Update(&registry_);
    EXPECT_EQ(LiveOf(801), nullptr);
    DefinitionStore::SetEntry(kOwnDefinition, false, DefinitionStore::kUsableStatus);
    CharacterSlotRegistry::Update(&registry_);
    EXPECT_EQ(registry_.slots[0].parked, 0);
    EXPECT_EQ(LiveOf(801), nullptr);
    DefinitionStore::SetEntry(kOwnDefinition, true, DefinitionStore::kUsableStatus);
    CharacterSlotRegistry::Update(&registry_);
    EXPECT_NE(LiveOf(801), nullptr);
    EXPECT_EQ(CharacterSlotRegistry::Restores(), 1u);
}

TEST_F(SlotRestoreTest, AScriptIdAnotherLiveEntityCarriesIsNotRestored) {
    StoreGone(802, 2.0f);
    Gone(802);
    // The carrier has entered the world, which is what makes its script id count as taken. The
    // refused slot stays stored, so giving the id up lets the next update restore it.
    Character* carrier = EnterAt(9.0f);
    carrier->scriptId = 802;
    CharacterSlotRegistry::Update(&registry_);
    EXPECT_EQ(LiveOf(802), nullptr);
    carrier->scriptId = 0;
    CharacterSlotRegistry::Update(&registry_);
    EXPECT_NE(LiveOf(802), nullptr);
}

// Three separate conditions are tried one at a time, and each is lifted before the next is set, so
// that one hold cannot hide a missing check for another. An update that is held back is not
// counted, which is why the counter still equals its earlier value after three calls.
TEST_F(SlotRestoreTest, TheSettingsOrTheLevelHoldTheUpdateBack) {
    StoreGone(803, 2.0f);
    Gone(803);
    const uint64_t before = CharacterSlotRegistry::Updates();
    EngineSettings::SetQueryAnswer(CharacterSlotRegistry::kSuspendSettingKey, true);
    CharacterSlotRegistry::Update(&registry_);
    EngineSettings::SetQueryAnswer(CharacterSlotRegistry::kSuspendSettingKey, false);
    SetLevelLoaded(false);
    CharacterSlotRegistry::Update(&registry_);
    SetLevelLoaded(true);
    GetLevelState()->SetFlag(LevelState::kHoldsStoredCharactersBit, true);
    CharacterSlotRegistry::Update(&registry_);
    EXPECT_EQ(CharacterSlotRegistry::Updates(), before);
    EXPECT_EQ(LiveOf(803), nullptr);
    GetLevelState()->SetFlag(LevelState::kHoldsStoredCharactersBit, false);
    CharacterSlotRegistry::Update(&registry_);
    EXPECT_EQ(CharacterSlotRegistry::Updates(), before + 1);
    EXPECT_NE(LiveOf(803), nullptr);
}

TEST_F(SlotRestoreTest, RestoreByIdRestoresOnlyAGoneUnparkedAllowedSlot) {
    Stored* c = StoreGone(810, 6.0f);
    EntityHandle out;
    // The result is written to out and also reached through the returned pointer. A refusal shows
    // as a handle that is not live, not as a null pointer.
    EXPECT_FALSE(CharacterSlotRegistry::RestoreById(&registry_, &out, 810)->IsLive()) << "still live";
    EXPECT_FALSE(CharacterSlotRegistry::RestoreById(&registry_, &out, 811)->IsLive()) << "no slot";
    Gone(810);
    registry_.slots[0].parked = 1;
    EXPECT_FALSE(CharacterSlotRegistry::RestoreById(&registry_, &out, 810)->IsLive()) << "parked";
    // A parked slot is refused before its definition is looked up: it stays parked.
    DefinitionStore::SetEntry(kOwnDefinition, false, DefinitionStore::kUsableStatus);
    EXPECT_FALSE(CharacterSlotRegistry::RestoreById(&registry_, &out, 810)->IsLive());
    EXPECT_EQ(registry_.slots[0].parked, 1);
    registry_.slots[0].parked = 0;
    EXPECT_FALSE(CharacterSlotRegistry::RestoreById(&registry_, &out, 810)->IsLive()) << "unavailable";

    // A refused kind unparks and leaves the slot stored; the status is not tested here.
    DefinitionStore::SetEntry(kOwnDefinition, true, 3);
    ArchetypeQuery::SetRefused(c->kindId, CharacterSlotRegistry::kArchetypeKey, true);
    registry_.slots[0].parked = 1;
    EXPECT_FALSE(CharacterSlotRegistry::RestoreById(&registry_, &out, 810)->IsLive()) << "parked";
    registry_.slots[0].parked = 0;
    EXPECT_FALSE(CharacterSlotRegistry::RestoreById(&registry_, &out, 810)->IsLive()) << "kind refused";
    // A refusal must not free the slot, or the later attempt would have nothing to restore from.
    EXPECT_EQ(SlotOf(810), 0u) << "the slot stays stored";
    ArchetypeQuery::SetRefused(c->kindId, CharacterSlotRegistry::kArchetypeKey, false);

    // The own entry still has status 3, with which Update would refuse the slot. RestoreById asks
    // for availability and the kind, and both now allow it.
    EXPECT_TRUE(CharacterSlotRegistry::RestoreById(&registry_, &out, 810)->IsLive());
    EXPECT_EQ(out, registry_.slots[0].character);
    EXPECT_EQ(out.Resolve()->transform.position.x, 6.0f);
    spawned_.push_back(out);
}

// RestoreById restores from the stored values only: the kind, team and items, not the
// attributes or the weighted value.
TEST_F(SlotRestoreTest, RestoreByIdSpawnsFromTheStoredValuesOnly) {
    StoreGone(815, 6.0f);
    Gone(815);
    // The values are written straight into the record after storing, so they can reach the new
    // entity only through the slot.
    TargetEvalRecord& stored = registry_.slots[0].record;
    stored.itemCount = 2;
    stored.itemIds[1] = 0x22;
    stored.weightedValue = 0x99;
    // Confirms that the record does hold the attribute, so the 0 expected below shows that it was
    // left out of the request.
    ASSERT_EQ(stored.attribute5, 2.5f);
    EntityHandle out;
    WorldEntity* e = CharacterSlotRegistry::RestoreById(&registry_, &out, 815)->Resolve();
    ASSERT_NE(e, nullptr);
    spawned_.push_back(e->GetHandle());
    const RestoreRequest& request = LookUpState(e)->spawnRecord;
    EXPECT_EQ(LookUpState(e)->spawnKind, RestoreRequest::kSpawnKind);
    EXPECT_EQ(request.definitionId, kOwnDefinition);
    // No stored priority is passed on: AddRestoredCharacter reads -1 as above 253 and falls back
    // to the evictable limit.
    EXPECT_EQ(request.spawnWord, -1);
    // The sum is 3 when all three flags are 1.
    EXPECT_EQ(request.successorFlag + request.physicsStateFlag + request.groundDropFlag, 3);
    EXPECT_EQ(request.secondStageFlag, 0);
    EXPECT_EQ(request.body.kindId, 0x7au);
    EXPECT_EQ(request.body.team, 3);
    EXPECT_EQ(request.body.itemCount, 2);
    EXPECT_EQ(request.body.itemIds[1], 0x22u);
    EXPECT_EQ(request.body.position.x, 6.0f);
    EXPECT_EQ(request.body.attribute5, 0.0f);
    EXPECT_EQ(request.body.weightedValue, 0u);
}

TEST_F(SlotRestoreTest, ARestoredCharacterTakesItsStoredPriorityOrTheEvictableOne) {
    struct Case {
        const char* what;
        int32_t stored;
        int32_t override_;
        uint8_t priority;
    };
    // The stored value is compared as unsigned, so -1 becomes the largest value and lands above
    // 253 just as 254 does; both take the limit, 10. A stored 253 is still kept. In the last case
    // the override 0 wins over the stored 5.
    const Case cases[] = {
        {"a stored priority", 5, -1, 5},
        {"253 is a priority", 253, -1, 253},
        {"254 takes the evictable one", 254, -1, 10},
        {"-1 reads as above 253", -1, -1, 10},
        {"the override comes first", 5, 0, 0},
    };
    uint64_t scriptId = 900;
    for (const Case& k : cases) {
        SlotPriorityOverride = k.override_;
        WorldEntity* e = SpawnRestored(++scriptId, k.stored, 3.0f);
        ASSERT_TRUE(CharacterSlotRegistry::AddRestoredCharacter(&registry_, e)) << k.what;
        EXPECT_EQ(registry_.slots[SlotOf(scriptId)].priority, k.priority) << k.what;
    }
    SlotPriorityOverride = -1;
    // The request has an ordinary priority and the registry has free slots, so the suspension is
    // what makes this add fail.
    RestoredStoreSuspended = 1;
    EXPECT_FALSE(CharacterSlotRegistry::AddRestoredCharacter(&registry_, SpawnRestored(990, 5, 1.0f)));
    RestoredStoreSuspended = 0;
}

TEST_F(SlotRestoreTest, ARestoredCharacterFillsItsSlotFromWhatItWasRestoredFrom) {
    WorldEntity* e = SpawnRestored(920, -1, 7.0f);
    MarkedEntitySet::Add(e->GetHandle());
    // Set on the entity after it was spawned, so finding 1.5 in the slot shows that attributes are
    // read from the live entity, while kind, names and items come from its spawn request.
    Entity::SetAttributeFloat(e, 6, 1.5f);
    ASSERT_TRUE(CharacterSlotRegistry::AddRestoredCharacter(&registry_, e));
    const CharacterSlot& slot = registry_.slots[0];
    EXPECT_EQ(slot.character, e->GetHandle());
    EXPECT_EQ(slot.nameHash, 0x4a4eu);
    EXPECT_EQ(slot.record.position.x, 7.0f);
    EXPECT_EQ(slot.record.kindId, 0x55u);
    EXPECT_EQ(slot.record.effectiveName, 0xeffeu);
    EXPECT_EQ(slot.record.flagA, 1);
    EXPECT_EQ(slot.record.typeValue, 9u);
    EXPECT_EQ(slot.record.extraValue, 0xe77au);
    EXPECT_EQ(slot.record.itemCount, 2);
    EXPECT_EQ(slot.record.itemIds[1], 0x1bu);
    EXPECT_EQ(slot.record.attribute6, 1.5f);
    EXPECT_EQ(slot.inMarkedSet, 1);

    // Stored again, it refreshes its slot: the slot names it and takes its new place.
    e->transform.position.x = 8.0f;
    // With the handle cleared, the slot can be found by script id alone. The second add writes the
    // handle again and uses no second slot, whereas StoreCharacterState on an occupied slot leaves
    // the handle as it was.
    registry_.slots[0].character = EntityHandle{};
    ASSERT_TRUE(CharacterSlotRegistry::AddRestoredCharacter(&registry_, e));
    EXPECT_EQ(CharacterSlotRegistry::UsedSlots(&registry_), 1);
    EXPECT_EQ(slot.character, e->GetHandle());
    EXPECT_EQ(slot.record.position.x, 8.0f);

    // Freeing its slot marks its own byte.
    CharacterSlotRegistry::ReleaseAll(&registry_);
    // An ordinary character is marked in its status flags; a restored one has this byte in the
    // state its class keeps.
    EXPECT_EQ(LookUpState(e)->slotStored, 1);
}

TEST_F(SlotRestoreTest, AnOrdinaryCharacterFillsItsSlotFromItsValues) {
    auto owned = std::make_unique<Stored>();
    Stored* c = owned.get();
    gone_.push_back(std::move(owned));
    c->scriptId = 930;
    c->secondName = 0x5eca;
    c->kindId = 0x31;
    c->kindParamA = 4;
    c->kindParamB = 6;
    c->weightedValue = 0x77;
    c->weight = 0.5f;
    // The link lives on the stack while the character lives on in gone_, so the pointer is cleared
    // at the end of the test. The record is unaffected, as it keeps the key 0x11c and not the
    // pointer.
    const LinkedRecord link{0x11c};
    c->linkedObject = &link;
    c->persistBlock.values[3] = 12;
    Entity::SetAttributeFloat(c, 4, 3.0f);
    MarkedEntitySet::Add(c->GetHandle());
    ASSERT_TRUE(CharacterSlotRegistry::AddCharacter(&registry_, c));
    // A reference to slot 0, so the checks after the refresh see the new values without another
    // lookup.
    const CharacterSlot& slot = registry_.slots[0];
    EXPECT_EQ(slot.nameKey, 0x5ecau);
    EXPECT_EQ(slot.record.kindParamA, 4u);
    EXPECT_EQ(slot.record.kindParamB, 6u);
    EXPECT_EQ(slot.record.weightedValue, 0x77u);
    EXPECT_EQ(slot.record.weight, 0.5f);
    EXPECT_EQ(slot.record.linkedKey, 0x11cu);
    EXPECT_EQ(slot.record.persistBlock.values[3], 12);
    EXPECT_EQ(slot.record.attribute4, 3.0f);
    EXPECT_EQ(slot.inMarkedSet, 1);

    // A refresh reads the marked set and the weighted value again.
    MarkedEntitySet::Remove(c->GetHandle());
    c->weightedValue = 0x78;
    ASSERT_TRUE(CharacterSlotRegistry::StoreCharacterState(&registry_, c));
    EXPECT_EQ(slot.inMarkedSet, 0);
    EXPECT_EQ(slot.record.weightedValue, 0x78u);

    // Without a spawn record a character stores nothing by refresh.
    Character plain;
    // Its script id matches the occupied slot, so the refusal comes from the missing spawn record
    // and not from a failed lookup.
    plain.scriptId = 930;
    EXPECT_FALSE(CharacterSlotRegistry::StoreCharacterState(&registry_, &plain));
    c->linkedObject = nullptr;
}

class ConfirmedRecord : public KnowledgeEntryBase {
public:
    bool HasStateB() const override { return confirmed; }
    bool confirmed = true;
};
// Supplies whatever record the test points it at as the primary entry; it does not own that
// record.
class PrimaryKnowledge : public ActorKnowledge {
public:
    PrimaryKnowledge() : ActorKnowledge(kSingleEntryProfile) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return record; }
    KnowledgeEntryBase* record = nullptr;
};

// A live stored character that stands in the marked set leaves it once an acting character of
// an allied team holds its primary record confirmed; the registry then tells the engine.
TEST_F(SlotRestoreTest, AnAlliedAlertedTeamTakesAStoredCharacterOutOfTheMarkedSet) {
    auto owned = std::make_unique<Stored>();
    Stored* c = owned.get();
    gone_.push_back(std::move(owned));
    c->scriptId = 940;
    MarkableState markable;
    // Team 4 is set on the markable state and not on the character, and it is this team whose
    // alliance with the watcher's team 5 is tested.
    markable.team = 4;
    c->attachedState = &markable;
    MarkedEntitySet::Add(c->GetHandle());
    ASSERT_TRUE(CharacterSlotRegistry::AddCharacter(&registry_, c));

    ConfirmedRecord record;
    PrimaryKnowledge knowledge;
    knowledge.record = &record;
    Stored* watcher = EnterAt<Stored>(1.0f);
    watcher->team = 5;
    watcher->knowledge = &knowledge;
    Settle();

    struct Case {
        const char* what;
        bool allied;
        bool knowledgeFlag;
        bool confirmed;
        bool blocked;
        bool unmarked;
    };
    // The first four cases each leave one condition unmet, and the last meets them all. It has to
    // come last, because leaving the marked set is lasting: any case after it would find the
    // character unmarked already.
    const Case cases[] = {
        {"a hostile team", false, true, true, false, false},
        {"no knowledge flag", true, false, true, false, false},
        {"a record neither confirmed nor suspected", true, true, false, false, false},
        {"a watcher that may not act", true, true, true, true, false},
        {"an allied team holds it confirmed", true, true, true, false, true},
    };
    for (const Case& k : cases) {
        TeamRelations::SetAllied(TeamRelations::GetTable(), 4, 5, k.allied);
        knowledge.Flags = k.knowledgeFlag ? ActorKnowledge::kFlagA : 0;
        record.confirmed = k.confirmed;
        watcher->blocked = k.blocked;
        CharacterSlotRegistry::Update(&registry_);
        EXPECT_EQ(MarkedEntitySet::Contains(c->GetHandle()), !k.unmarked) << k.what;
        // The notices add up across the loop, so the 0 in the first four cases also shows that
        // none was sent early.
        EXPECT_EQ(SlotRegistryChangeNotices(), k.unmarked ? 1u : 0u) << k.what;
        // The spheres are gathered anew by each update: the blocked watcher gives 1 in the fourth
        // case and the count is back to 0 in the fifth.
        EXPECT_EQ(registry_.blockedSphereCount, k.blocked ? 1 : 0) << "only a watcher that may not act";
    }
    // The alliance table is shared, and the knowledge and markable state are locals that end
    // before the characters pointing at them, so both are undone here.
    TeamRelations::SetAllied(TeamRelations::GetTable(), 4, 5, false);
    watcher->knowledge = nullptr;
    c->attachedState = nullptr;
}

// The walk collects one sphere per blocked character and stops at the 65th: the first 64 stay.
TEST_F(SlotRestoreTest, TheSphereWalkEndsAtTheSixtyFifthBlockedCharacter) {
    // With a capacity of 64 this makes 66 characters, standing at x = 0 to 65, so both the one
    // that ends the walk and one beyond it are present.
    const int32_t count = CharacterSlotRegistry::kSphereCapacity + 2;
    for (int32_t i = 0; i < count; ++i) EnterAt<Stored>(static_cast<float>(i))->blocked = true;
    Settle();
    CharacterSlotRegistry::Update(&registry_);
    ASSERT_EQ(registry_.blockedSphereCount, CharacterSlotRegistry::kSphereCapacity);
    float farthest = 0.0f;
    for (int32_t i = 0; i < registry_.blockedSphereCount; ++i) {
        farthest = std::max(farthest, registry_.blockedSpheres[i].x);
        EXPECT_GT(registry_.blockedSpheres[i].radius, 0.0f);
    }
    // The walk follows the order of entry, so the spheres kept are those at 0 to 63 and the
    // largest x is 63. A later character overwriting an earlier sphere would show up here as 64 or
    // 65.
    EXPECT_EQ(farthest, static_cast<float>(CharacterSlotRegistry::kSphereCapacity - 1))
        << "the characters entered last are the ones left out";
}

}  // namespace
