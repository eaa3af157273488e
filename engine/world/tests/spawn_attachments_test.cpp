/*
 * Spawns entities with a stand-alone application registered as service 0 and watches what the
 * engine asks it for. A spawn asks for a modifier, and for an attachment too when its parameters
 * carry kSpawnAttachmentKey. The modifier and the host entity write to one shared log, so the
 * order of spawn, message and removal can be compared as text. Service 0 has to be registered
 * before the spawn, and the entity's end has to take its modifier and its registry entry with it.
 */
#include "engine/world/spawn_attachments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/world/app_questions.h"
#include "engine/world/attachment_object.h"
#include "engine/world/modifier_base.h"
#include "engine/world/owner_registry.h"
#include "engine/world/world.h"

namespace {

constexpr uint64_t kHostType = 0x4000000000000201;
constexpr uint64_t kHostMessage = 0x4242;

std::vector<std::string> g_log;
// SetUp does not reset this count, so a modifier that outlives its entity also upsets the checks
// for 0 in later tests of the same run.
int32_t g_liveModifiers = 0;

class Host : public WorldEntity {
public:
    static ClassDescriptor descriptor;
    Host() { typeRecord = TypeRegistry::RecordOf(&descriptor); }
    void HandleMessage(NamedMessage* message) override {
        g_log.push_back("entity " + std::to_string(message->id));
    }
};
ClassDescriptor Host::descriptor{};
// Registration runs during static initialisation, after Host::descriptor because that is defined
// above it in the same file. SetUp asserts the flag before a test can spawn kHostType.
const bool g_hostRegistered = [] {
    TypeRegistry::Register(
        &Host::descriptor, nullptr, kHostType, [](void*, void* place) { return FactoryCreate<Host>(place); },
        0, kWorldEntityTypeHash);
    return true;
}();

class RecordingModifier : public ModifierBase {
public:
    RecordingModifier() { ++g_liveModifiers; }
    ~RecordingModifier() override { --g_liveModifiers; }
    // Logs the integer under 0x11, or -1 when the spawn gave none. The owner's handle added here
    // is the one RemoveFromOwner takes out again, so the registry count returns to 0 only if both
    // run.
    void SpawnInit(SpawnResult* out, WorldEntity* owner, const SpawnParameterSet* params) override {
        *out = SpawnResult{};
        g_log.push_back("spawn " + std::to_string(SpawnParameterSet::GetInt(params, 0x11, -1)));
        if (owner != nullptr) OwnerRegistry::Add(owner->GetHandle());
    }
    void RemoveFromOwner(WorldEntity* owner) override {
        g_log.push_back("removed");
        OwnerRegistry::Remove(owner->GetHandle());
    }
    // The id returned is not zero, and the host still logs the same message afterwards: this
    // result does not stop delivery to the entity.
    uint64_t HandleMessage(WorldEntity*, NamedMessage* message) override {
        g_log.push_back("modifier " + std::to_string(message->id));
        return message->id;
    }
};

// The application as the engine asks it at spawn.
class SpawningApplication : public AppInterface {
public:
    // Records the entity before deciding, so asked counts questions, including those answered with
    // null.
    ModifierBase* CreateEntityModifier(WorldEntity* entity) override {
        asked.push_back(entity);
        return giveModifier ? new RecordingModifier : nullptr;
    }
    AttachmentObject* CreateAttachment(WorldEntity* entity, uint64_t key) override {
        // A refused entity or key gives null before anything is allocated.
        if (!AttachmentObject::Accepts(entity, key)) return nullptr;
        auto* object = new AttachmentObject;
        object->SetUp(entity->GetHandle(), key);
        return object;
    }
    std::vector<WorldEntity*> asked;
    bool giveModifier = true;
};

class SpawnAttachmentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_hostRegistered);
        g_log.clear();
        AppQuestions::Reset();
        ServiceLocator::Register(0, static_cast<AppInterface*>(&app_), sizeof(app_));
    }
    void TearDown() override {
        // app_ is a member of the fixture and dies after TearDown, so the service entry is cleared
        // while the object still exists.
        ServiceLocator::Register(0, nullptr, 0);
        OwnerRegistry::Reset();
    }

    WorldEntity* Spawn(std::initializer_list<std::pair<uint64_t, TypedValue>> values = {}) {
        SpawnParams params;
        SpawnParams::InitForType(&params, kHostType, nullptr, 0);
        for (const auto& [key, value] : values) SpawnParameterSet::Set(&params.parameters, key, value);
        return SpawnEntity(&params);
    }

    // A failed engine check throws while this lives, so it ends the test with a reported
    // exception.
    ScopedAssertThrow assertThrow_;
    SpawningApplication app_;
};

TEST_F(SpawnAttachmentsTest, EachSpawnAsksForAModifierAndRunsItsInitialise) {
    WorldEntity* entity = Spawn({{0x11, TypedValue::MakeInt(4)}});
    ASSERT_NE(entity, nullptr);
    ASSERT_EQ(app_.asked.size(), 1u);
    EXPECT_EQ(app_.asked[0], entity);
    ASSERT_NE(entity->modifier, nullptr);
    EXPECT_EQ(g_log, std::vector<std::string>{"spawn 4"});
    EXPECT_EQ(SpawnAttachments::ModifiersMade(), 1u);
    EXPECT_EQ(AppQuestions::Asked(), 1u);
    EXPECT_EQ(SpawnAttachments::GetAttachment(entity), nullptr) << "none was asked for";
    EXPECT_EQ(OwnerRegistry::Count(), 1);

    // The modifier sees each message before the entity.
    TypedValue reply;
    SendNamedMessage(&reply, entity->GetHandle(), kHostMessage, EntityHandle{});
    // 16962 is kHostMessage, 0x4242, in decimal.
    EXPECT_EQ(g_log, (std::vector<std::string>{"spawn 4", "modifier 16962", "entity 16962"}));

    // The entity leaves: the modifier's removal runs, and the modifier goes with it.
    Entity::Destroy(entity);
    EXPECT_EQ(g_log.back(), "removed");
    EXPECT_EQ(g_liveModifiers, 0);
    EXPECT_EQ(OwnerRegistry::Count(), 0);
}

TEST_F(SpawnAttachmentsTest, AnAttachmentIsMadeWhenTheSpawnNamesOne) {
    WorldEntity* entity = Spawn({{kSpawnAttachmentKey, TypedValue::MakeKey(0x77)}});
    ASSERT_NE(entity, nullptr);
    const AttachmentObject* attachment = SpawnAttachments::GetAttachment(entity);
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(attachment->owner, entity->GetHandle());
    EXPECT_EQ(attachment->key, 0x77u);
    EXPECT_EQ(SpawnAttachments::AttachmentsMade(), 1u);
    // One question was for the modifier and one for the attachment; without the key the count in
    // the test above stays at 1.
    EXPECT_EQ(AppQuestions::Asked(), 2u);
    Entity::Destroy(entity);
    EXPECT_EQ(SpawnAttachments::GetAttachment(entity), nullptr);
}

TEST_F(SpawnAttachmentsTest, NothingIsAskedWithoutServiceZeroAndNoModifierIsKeptWhenNoneIsGiven) {
    app_.giveModifier = false;
    WorldEntity* bare = Spawn();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->modifier, nullptr);
    EXPECT_EQ(SpawnAttachments::ModifiersMade(), 0u);
    Entity::Destroy(bare);

    ServiceLocator::Register(0, nullptr, 0);
    // The application would now give a modifier, so a null one can only come from the missing
    // service. The count of 1 below is left from the first spawn.
    app_.giveModifier = true;
    WorldEntity* alone = Spawn();
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->modifier, nullptr);
    EXPECT_EQ(app_.asked.size(), 1u);
    Entity::Destroy(alone);
}

TEST_F(SpawnAttachmentsTest, AnEntityDestroyedOutsideTheEngineStillGivesItsModifierBack) {
    WorldEntity* entity = Spawn();
    ASSERT_NE(entity, nullptr);
    // The steps are taken by hand in place of Entity::Destroy: the handle slot lets go first, then
    // Remove runs, then the object is deleted.
    ASSERT_TRUE(HandleSlot::ReleaseFrom(entity->handleSlot, entity));
    entity->Remove();
    delete entity;
    EXPECT_EQ(g_liveModifiers, 0);
    EXPECT_EQ(OwnerRegistry::Count(), 0);
}

}  // namespace
