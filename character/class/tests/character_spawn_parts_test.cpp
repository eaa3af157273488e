/*
 * Exercises the static Character set-up functions on stack-built characters, then reads back the
 * characters' public fields and the global services those functions touch. The spawning tests
 * follow one path: a template registered under a fixed key names a type hash, the type registry
 * turns that hash into an entity, and the entity is reachable through a handle on the character
 * and through its presentation values. Templates and presentation values are shared by the whole
 * process, so tests that change them must undo it for those that run later.
 */
#include <gtest/gtest.h>

#include "animation/contact_animation_host.h"
#include "character/class/character.h"
#include "character/class/layout_name_list.h"
#include "character/class/scalar_source.h"
#include "character/variants/character_variants.h"
#include "engine/actors/presentation_values.h"
#include "engine/core/assert.h"
#include "engine/data/settings_record.h"
#include "engine/memory/zone_scope.h"
#include "engine/world/template_service.h"
#include "engine/world/world.h"

namespace {

// Lets a variant supply its own contact animation host, so the set-up under test has real storage
// to fill. The accessor is const but hands out a mutable void pointer, hence the const_cast. The
// host lives inside the character and shares its lifetime.
template <typename Base>
class HostingCharacter : public Base {
public:
    void* GetContactAnimationHost() const override { return const_cast<ContactAnimationHost*>(&host); }
    ContactAnimationHost host;
};

TEST(CharacterContactAnimation, InstallsThreeOrFourControllersAndActivatesTheFirst) {
    ScopedAssertThrow assertThrow;
    HostingCharacter<CharacterVariantC> four;
    HostingCharacter<CharacterVariantA> three;
    Character::SetUpContactAnimation(&four);
    Character::SetUpContactAnimation(&three);

    const struct {
        const char* what;
        const ContactAnimationHost* host;
        void** block;
        bool fourth;
    } cases[] = {{"variant C", &four.host, four.contactBlock, true},
                 {"variant A", &three.host, three.contactBlock, false}};
    for (const auto& k : cases) {
        ASSERT_NE(k.block, nullptr) << k.what;
        // Block order is not host order: block slots 0, 1 and 2 hold the controllers at host
        // indices 0, 4 and 1. Host index 2 and block slot 3 are filled for variant C alone, and
        // slot 4 stays null for both.
        EXPECT_EQ(k.block[0], ContactAnimationHost::Get(k.host, 0)) << k.what;
        EXPECT_EQ(k.block[1], ContactAnimationHost::Get(k.host, 4)) << k.what;
        EXPECT_EQ(k.block[2], ContactAnimationHost::Get(k.host, 1)) << k.what;
        EXPECT_EQ(ContactAnimationHost::Get(k.host, 2) != nullptr, k.fourth) << k.what;
        EXPECT_EQ(k.block[3] != nullptr, k.fourth) << k.what;
        EXPECT_EQ(k.block[4], nullptr) << k.what;
        EXPECT_EQ(ContactAnimationHost::Get(k.host, 0)->active, 1) << k.what;
        EXPECT_EQ(ContactAnimationHost::Get(k.host, 4)->active, 0) << k.what;
    }
    Character plain;  // no host: nothing is made
    Character::SetUpContactAnimation(&plain);
    EXPECT_EQ(plain.contactBlock, nullptr);
}

// A plain entity class for the template: the attached entity needs no character spawn data.
class TemplateEntity : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = 0x5e17ed0000000002;
    static ClassDescriptor* Descriptor() {
        static ClassDescriptor descriptor{};
        // The initialiser of a function-local static runs once, so repeated calls to Descriptor,
        // including one from each constructor, register the type a single time and then just
        // return the same descriptor.
        static const bool registered = [] {
            TypeRegistry::Register(
                &descriptor, nullptr, kTypeHash,
                [](void*, void* place) { return FactoryCreate<TemplateEntity>(place); }, 0,
                kWorldEntityAliasHash);
            return true;
        }();
        (void)registered;
        return &descriptor;
    }
    TemplateEntity() { typeRecord = TypeRegistry::RecordOf(Descriptor()); }
};
// Forces registration during static initialisation. Templates name this class by hash alone, so it
// must be in the registry before a spawn, when no TemplateEntity may have been constructed yet.
[[maybe_unused]] ClassDescriptor* const kTemplateEntityRegistered = TemplateEntity::Descriptor();

class AttachedEntity : public ::testing::Test {
protected:
    // Both tests on this fixture register a template under the same key and begin by expecting
    // none, so the registration has to be dropped between them, whichever runs first.
    void TearDown() override {
        TemplateService::ResetTemplates();
        Entity::FlushRemovalRequests();
    }
    ScopedAssertThrow assertThrow_;
};

TEST_F(AttachedEntity, SpawnsFromTheTemplateOnceAndOnlyWhenAsked) {
    CharacterVariantA c;
    EXPECT_EQ(Character::SpawnAttachedEntity(&c), nullptr) << "no template";

    // Registration takes a pointer, and the template service is reset in TearDown, after the test
    // body has returned. Static storage keeps the template alive until then.
    static const EntityTemplate kTemplate{0x7d60700ebd027dcc, TemplateEntity::kTypeHash};
    TemplateService::RegisterTemplate(&kTemplate);
    EXPECT_EQ(Character::GetAttachedEntity(&c), nullptr) << "status bit not set";

    // With the template already registered, this bit is the one thing that changes between the
    // null result above and the spawn below.
    c.statusFlags[10] |= 0x04;
    WorldEntity* attached = Character::GetAttachedEntity(&c);
    ASSERT_NE(attached, nullptr);
    EXPECT_TRUE(IsOfClass(attached->typeRecord, TemplateEntity::Descriptor()));
    EXPECT_EQ(attached->owner, &c);
    PresentationValueRecord shown;
    ASSERT_TRUE(PresentationValues::Find(attached, &shown)) << "spawned with its attachment value";
    EXPECT_FLOAT_EQ(shown.vector.w, 1.0f);
    EXPECT_EQ(Character::GetAttachedEntity(&c), attached) << "a live one is not replaced";
    // The entity's owner points at the local character, so its destruction is requested while that
    // character still exists.
    Entity::Destroy(attached);
}

TEST(CharacterLayoutNames, TheDefaultNamesComeFromTheOpenZoneScope) {
    EXPECT_EQ(Character::GetDefaultLayoutNames().names, nullptr) << "no scope, no list";
    ZoneRecord zone{"layout names", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    // The list is read before the scope ends because its names come from that scope.
    const LayoutNameList list = Character::GetDefaultLayoutNames();
    ASSERT_NE(list.names, nullptr);
    EXPECT_EQ(list.capacity, 3);
    // The second and third names are equal and both are counted: duplicates are kept, giving 3
    // rather than 2.
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.names[0], 0x9a7ce19baa54c278u);
    EXPECT_EQ(list.names[1], 0x6c6662300abe1ef7u);
    EXPECT_EQ(list.names[2], 0x6c6662300abe1ef7u);
    ZoneScope::End(&scope);
}

// The settings record is made only from a settings value among the spawn parameters; it is set
// up under the mode of the character's spawn parts, kept valid on the character and finished,
// and a second set-up reuses it.
TEST(CharacterSettingsRecord, ASettingsValueMakesAValidRecordSetUpForTheSpawnParts) {
    ScopedAssertThrow assertThrow;
    CharacterVariantA c;
    SpawnParameterSet params{};
    // Starts as an integer so that a None tag cannot be a leftover initial value.
    TypedValue out = TypedValue::MakeInt(9);
    EXPECT_EQ(Character::CreateSettingsRecord(&c, &out, &params, 0)->tag, ValueTag::None);
    EXPECT_EQ(c.settingsRecord, nullptr) << "no settings value";

    ASSERT_TRUE(SpawnParameterSet::Set(&params, 0x184aa5a4f2348b87, TypedValue::MakeKey(0x5e77)));
    // Both passes use one character, so the first makes the record and the second meets an
    // existing one. Flag 0x02 selects the mode key: 0x00 gives 0xd66744488158b9c1, 0x02 gives
    // 0x1e29afb8c73b92d0. The record's value is 1 after each pass; it does not climb to 2.
    for (const bool fullParts : {false, true}) {
        c.flags = fullParts ? 0x02 : 0x00;
        Character::CreateSettingsRecord(&c, &out, &params, 0);
        ASSERT_NE(c.settingsRecord, nullptr);
        EXPECT_EQ(out.GetKey(), 0x5e77u) << "the set-up's result";
        EXPECT_EQ(c.settingsRecord->valid, 1);
        EXPECT_EQ(c.settingsRecord->value, 1);
        EXPECT_EQ(c.settingsRecord->finished, 1);
        EXPECT_EQ(c.settingsRecord->modeKey, fullParts ? 0x1e29afb8c73b92d0u : 0xd66744488158b9c1u);
    }
}

TEST_F(AttachedEntity, AnActiveHelperIsSpawnedOnceAndShowsTheScalarSourceEveryUpdate) {
    CharacterVariantA c;
    ScalarSource source;
    source.value = 0.75f;
    c.scalarSource = &source;
    Character::UpdateAttachedHelper(&c);
    EXPECT_FALSE(c.attachedHelper.IsLive()) << "no template";

    static const EntityTemplate kTemplate{0x7d60700ebd027dcc, TemplateEntity::kTypeHash};
    TemplateService::RegisterTemplate(&kTemplate);
    Character::UpdateAttachedHelper(&c);
    WorldEntity* helper = c.attachedHelper.Resolve();
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->owner, &c);
    // Changing 0.75 to 0.5 and clearing the touched mark separates the second update from the
    // first: the 0.5 and the mark of 1 found below can only come from the later call.
    source.value = 0.5f;
    helper->touched.store(0);
    Character::UpdateAttachedHelper(&c);
    EXPECT_EQ(c.attachedHelper.Resolve(), helper) << "a live helper is kept, not replaced";
    EXPECT_EQ(helper->touched.load(), 1);
    PresentationValueRecord shown;
    ASSERT_TRUE(PresentationValues::Find(helper, &shown));
    EXPECT_EQ(shown.value, 0.5f);
    EXPECT_EQ(shown.second, 0.0f);
    EXPECT_EQ(shown.channel, 12);
    EXPECT_EQ(shown.flag, 0);
    // Two updates ran with a template present, and the count is 2. The earliest update, without a
    // template, left no helper to hold a value.
    EXPECT_EQ(shown.valueSets, 2u);
    EXPECT_NE(shown.vector.x, 0.0f) << "the spawn wrote its vector";

    // Copied first because the next update overwrites the character's handle, and the old id is
    // needed for the comparison.
    const EntityHandle gone = c.attachedHelper;
    Entity::Destroy(helper);
    Character::UpdateAttachedHelper(&c);
    EXPECT_TRUE(c.attachedHelper.IsLive()) << "a gone helper is made again";
    EXPECT_NE(c.attachedHelper.id, gone.id) << "a new entity, wherever its memory lies";
    Entity::Destroy(c.attachedHelper.Resolve());
    // The fixture's TearDown does not clear presentation values, so this test does it itself.
    PresentationValues::Reset();
}

TEST(AttachedEntityLookup, FindsTheAttachedEntityOrHelperByNameButNeverForKeyZero) {
    ScopedAssertThrow assertThrow;
    Character c;
    WorldEntity attached;
    WorldEntity helper;
    // A name hash of 0 would match key 0 in a plain comparison, so the null result below shows
    // that the lookup refuses the zero key itself.
    attached.nameHash = 0;
    helper.nameHash = 0x77;
    c.attachedEntity = attached.GetHandle();
    c.attachedHelper = helper.GetHandle();
    EXPECT_EQ(Character::FindAttachedEntity(&c, 0x77), &helper);
    EXPECT_EQ(Character::FindAttachedEntity(&c, 0), nullptr) << "an unnamed entity answers no key";
    EXPECT_EQ(Character::FindAttachedEntity(&c, 0x78), nullptr);
    // Locals are destroyed in reverse order, so the character outlives both entities. Emptying its
    // handles first keeps it from referring to entities that are already gone.
    c.attachedEntity = EntityHandle{};
    c.attachedHelper = EntityHandle{};
}

}  // namespace
