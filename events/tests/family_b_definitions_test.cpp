#include <gtest/gtest.h>

#include <memory>

#include "engine/actors/actor_entity.h"
#include "engine/actors/owner_resource_record.h"
#include "engine/core/counted_resource.h"
#include "engine/world/entity_name_sets.h"
#include "engine/world/entity_styles.h"
#include "entities/base/class_registry.h"
#include "entities/base/registered_object.h"
#include "events/definition_records.h"
#include "events/definition_scopes.h"
#include "events/family_b_entity.h"
#include "events/family_b_performer.h"
#include "events/family_b_switches.h"
#include "events/tests/event_content_fixture.h"

namespace {

constexpr uint64_t kCompanionType = 0x6c6f7c8d9eafb0c1;
constexpr uint64_t kCompanionDefinition = 0x7100;
constexpr uint64_t kThirdStyle = 0x3f43ddabf6ae8585;
// The spawn values the participant hands a companion.
constexpr uint64_t kPlacementKey = HashName64("companion placement");
constexpr uint64_t kStyleKey = HashName64("companion style");
constexpr uint64_t kModeKey = HashName64("companion mode");

// A companion that keeps what its spawn was given.
class RecordedCompanion : public RegisteredObject {
public:
    static ClassDescriptor descriptor;
    RecordedCompanion() { typeRecord = ClassRecord<RecordedCompanion>(); }
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override {
        RegisteredObject::SpawnInit(out, params);
        mode = SpawnParameterSet::GetInt(params, kModeKey, -1);
        placement = SpawnParameterSet::GetInt(params, kPlacementKey, -1);
        style = SpawnParameterSet::GetU64(params, kStyleKey, 0);
        duration = params->duration;
    }
    int32_t mode = -1;
    float duration = 0.0f;
    int32_t placement = -1;
    uint64_t style = 0;
};
ClassDescriptor RecordedCompanion::descriptor{};
const bool kCompanionRegistered = RegisterClass<RecordedCompanion>(
    kCompanionType, kRegisteredObjectType, 0x10000, &ClassFactoryOf<RecordedCompanion>);

class Owner : public ActorEntity {
public:
    EntityRequestHandler* GetFamilyBEntity() override { return &participant; }
    const OwnerResourceRecord* GetResourceRecord() const override { return resource; }
    FamilyBEntity participant;
    const OwnerResourceRecord* resource = nullptr;
};

class FamilyBDefinitionsTest : public EventContentFixture {
protected:
    void SetUp() override {
        EventContentFixture::SetUp();
        ResetFamilyBSwitchesForTests();
        EntityStyles::ResetForTests();
        owner_ = std::make_unique<Owner>();
        owner_->scriptId = 0x500;
        source_ = std::make_unique<Owner>();
        source_->scriptId = 0x600;
        Participant().owner = owner_->GetHandle();
    }
    void TearDown() override {
        EntityStyles::ResetForTests();
        source_.reset();
        owner_.reset();
        EventContentFixture::TearDown();
    }

    FamilyBEntity& Participant() { return owner_->participant; }

    // The companion spawned for the key, or null.
    RecordedCompanion* Spawn(uint64_t key = kCompanionType) {
        EntityHandle handle;
        Participant().SpawnCompanion(&handle, key);
        return static_cast<RecordedCompanion*>(handle.Resolve());
    }

    std::unique_ptr<Owner> owner_;
    std::unique_ptr<Owner> source_;
};

TEST_F(FamilyBDefinitionsTest, ACompanionSpawnsWithTheStyleAndModeItsSourceAndVariantGive) {
    CompanionDefinition record{kCompanionType, 0, 0x01};
    NameRegistry::RegisterInGroup(kCompanionDefinitionGroup, kCompanionDefinition, &record);
    FamilyBEntity& p = Participant();
    EXPECT_EQ(Spawn(), nullptr) << "no companion definition key";
    p.companionDefinitionKey = kCompanionDefinition;
    EXPECT_EQ(Spawn(0), nullptr) << "no companion key";

    RecordedCompanion* alone = Spawn();
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->placement, 3) << "the record's flag places it";
    EXPECT_EQ(alone->mode, -1) << "without a source there is no style";
    EXPECT_EQ(alone->duration, kDefaultSpawnDuration);

    p.companionSourceId = source_->scriptId;
    struct Case {
        uint64_t variant;
        bool restyled;
        uint64_t style;
        int32_t mode;
    };
    for (const Case c : {Case{0, false, 0, 1}, Case{0x8b29524672c308d3, false, kThirdStyle, 3},
                         Case{0x458469193a782679, false, kThirdStyle, 3}, Case{0x1234, false, 0x1234, 3},
                         Case{0x1234, true, 0x1234, 2}}) {
        p.companionVariantKey = c.variant;
        EntityStyles::ResetForTests();
        if (c.restyled) EntityStyles::Set(source_.get(), c.style, EntityStyles::ReferenceVariant() + 1);
        RecordedCompanion* made = Spawn();
        ASSERT_NE(made, nullptr) << std::hex << c.variant;
        EXPECT_EQ(made->style, c.style) << std::hex << c.variant;
        EXPECT_EQ(made->mode, c.mode) << std::hex << c.variant;
        EXPECT_EQ(made->duration, kDefaultSpawnDuration) << std::hex << c.variant;
    }
    // A style record in the reference variant changes nothing.
    EntityStyles::Set(source_.get(), 0x1234, EntityStyles::ReferenceVariant());
    EXPECT_EQ(Spawn()->mode, 3);

    FamilyB::KindRecord suppressed{"quiet", 0x1, 0, 0, 0x01, 0.0f, nullptr, 0, 0};
    p.settings = &suppressed;
    EXPECT_EQ(Spawn(), nullptr) << "settings that suppress companions";
    p.settings = nullptr;
    p.companionDefinitionKey = 0x7199;
    EXPECT_EQ(Spawn(), nullptr) << "no companion definition of that key";
}

TEST_F(FamilyBDefinitionsTest, AnAssignmentTakesTheKindRecordAndTheOwnersResourceRecord) {
    FileKinds({{"guard", 0x61, 0x60, 0, 0x01, 2.0f, nullptr, 1, 0x71},
               {"plain", 0x62, 0, 0, 0, 1.0f, nullptr, 0, 0x72}});
    RebuildIndexes();
    FamilyBEntity& p = Participant();
    p.AssignDefinition(0x62, 1);
    EXPECT_EQ(p.definitionKey, 0x62u);
    EXPECT_EQ(p.timerValue, 1.0f);
    EXPECT_EQ(p.configFlags & FamilyBEntity::kKindFlag, 0);
    EXPECT_EQ(p.idleRequestKey, 0u) << "no resource record";
    EXPECT_EQ(p.resourceA, nullptr);

    const OwnerResourceRecord resource{0xabc, 1, 0.5f, 0, 0, nullptr};
    owner_->resource = &resource;
    p.AssignDefinition(0x60, 1);  // the group's only member
    EXPECT_EQ(p.definitionKey, 0x61u);
    EXPECT_EQ(p.timerValue, 2.5f);
    EXPECT_NE(p.configFlags & FamilyBEntity::kKindFlag, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p.resourceRecord), 0xabcu);
    EXPECT_EQ(p.resourceRecordFlag, 1);
    EXPECT_EQ(p.idleRequestKey, 0x71u) << "the settings' default key";
    ASSERT_NE(p.resourceA, nullptr) << "the settings keep their resource";
    const CountedResource* held = p.resourceA;

    p.ReassignDefinition();
    EXPECT_EQ(p.resourceA, held) << "the same key again requests nothing new";

    p.startPropertyKey = 0x73;
    p.ReassignDefinition();
    EXPECT_EQ(p.idleRequestKey, 0x73u);

    p.AssignDefinition(0x99, 1);
    EXPECT_EQ(p.definitionKey, 0u);
    EXPECT_EQ(p.settings, nullptr);
    EXPECT_EQ(p.idleRequestKey, 0u);
    EXPECT_EQ(p.resourceA, nullptr) << "the held resource is released";
    owner_->resource = nullptr;
}

// The owner's names are tried set by set, name by name: the first alias with a definition
// key assigns it; names with no alias or an alias without a key are passed over. Without a
// matching name the subsystem's default key is assigned.
TEST_F(FamilyBDefinitionsTest, TheOwnersNameSetsAssignTheFirstAliasedDefinition) {
    FileKinds({{"first", 0x62, 0, 0, 0, 1.0f, nullptr, 0, 0},
               {"later", 0x63, 0, 0, 0, 1.0f, nullptr, 0, 0},
               {"fallback", HashName64("participant definition"), 0, 0, 0, 1.0f, nullptr, 0, 0}});
    AliasRecord keyless{HashName64("keyless"), "keyless", 0};
    AliasRecord first{HashName64("first"), "first", 0x62};
    AliasRecord later{HashName64("later"), "later", 0x63};
    const RegistryEntry records[3] = {
        {&keyless, kAliasRecordKind}, {&first, kAliasRecordKind}, {&later, kAliasRecordKind}};
    RegistryEntryList list{3, records};
    NameRegistry::RegisterInGroup(Shared()->primaryScopeKey, kAliasGroupKey, &list);
    RebuildIndexes();
    FamilyBEntity& p = Participant();

    p.AssignFromOwnerNames(owner_.get());
    EXPECT_EQ(p.definitionKey, HashName64("participant definition")) << "no name sets";

    EntityNameSets::Add(owner_.get(), {"unknown", "keyless"});
    EntityNameSets::Add(owner_.get(), {"first", "later"});
    p.AssignFromOwnerNames(owner_.get());
    EXPECT_EQ(p.definitionKey, 0x62u);

    EntityNameSets::Clear(owner_.get());
    EntityNameSets::Add(owner_.get(), {"keyless"});
    EntityNameSets::Add(owner_.get(), {"later", "first"});
    p.AssignFromOwnerNames(owner_.get());
    EXPECT_EQ(p.definitionKey, 0x63u) << "the later set is read when the first has no key";
    EntityNameSets::Clear(owner_.get());
}

// A recent response's single unlisted detail is shown by an auxiliary presenter under its text;
// the same text keeps the presenter that shows it, a detail without text shows an empty name.
TEST_F(FamilyBDefinitionsTest, ARecentKeysDetailIsShownByOneAuxiliaryPresenter) {
    DefinitionDetail detail{0xd1, 0xe1, 0, "shout"};
    DefinitionEntry entry{0x5200, 0x3c00, -1, 1, &detail};
    ResponseDefinition definition{};
    definition.identity = 0x5100;
    definition.type = 1;
    definition.entryCount = 1;
    definition.entries = &entry;
    FileDefinition(Shared()->primaryScopeKey, &definition);
    Participant().definitionKey = 0x5200;
    entry.detailCount = 2;  // only a single detail is shown
    Participant().SpawnFromRecentKey(0x5100);
    EXPECT_FALSE(Participant().auxiliary.IsSet());
    entry.detailCount = 1;

    Participant().SpawnFromRecentKey(0x5100);
    const auto* shown = static_cast<const SpawnedPresenter*>(Participant().auxiliary.Resolve());
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->presenterName, "shout");
    const EntityHandle first = Participant().auxiliary;
    Participant().SpawnFromRecentKey(0x5100);
    EXPECT_EQ(Participant().auxiliary, first) << "the same text plays on";

    detail.text = nullptr;
    Participant().SpawnFromRecentKey(0x5100);
    EXPECT_FALSE(first.IsLive()) << "the old presenter went";
    shown = static_cast<const SpawnedPresenter*>(Participant().auxiliary.Resolve());
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->presenterName, "");
    Participant().ReleaseAuxiliary();
}

}  // namespace
