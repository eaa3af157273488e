/*
 * Checks how a variant E character finds its entry origin, keeps its linked entities, spawns entry
 * objects inside carriers, and creates, releases and launches its entry item. The shared entry_
 * record decides what gets spawned, so a test changes its fields before the call that reads them.
 * A probe class, filed under its type hash, is what these spawns create, and it copies its request
 * so that the test can inspect it later. Results are often found by walking the live entities, so
 * the fixture destroys leftover probes and resets the shared queues after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "character/class/query_components.h"
#include "character/variants/tests/variant_e_fixture.h"
#include "components/character_component22.h"
#include "engine/actors/component_table.h"
#include "engine/interaction/item_entity.h"
#include "engine/interaction/item_launch.h"
#include "engine/interaction/object_carrier.h"
#include "engine/platform/session.h"
#include "engine/players/command_broadcast.h"
#include "engine/world/messages.h"
#include "engine/world/registered_class.h"
#include "entities/events/spawn_from_definition.h"

namespace {

constexpr uint64_t kItemId = 0x17e3;
constexpr uint64_t kLaunchDefinitionId = 0x17e4;

// The entry objects of these tests: each keeps the request it was spawned from.
class EntryObjectProbe : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = HashTypeName("EntryObjectProbe");
    // Class tests such as the one in CountLive go by typeRecord, so the probe has to replace the
    // record its base constructor leaves there.
    EntryObjectProbe() { typeRecord = TypeRegistry::RecordOf(Descriptor()); }
    // Files the class under its own hash with WorldEntity as parent. The size must be the probe's
    // own, because Create builds the object in memory that is handed to it.
    static ClassDescriptor* Descriptor() {
        return FiledDescriptor<EntryObjectProbe, WorldEntity>(
            {kTypeHash, kWorldEntityTypeHash, &EntryObjectProbe::Create, sizeof(EntryObjectProbe)});
    }
    static EntryObjectProbe* Cast(WorldEntity* entity) {
        return CastByClass<EntryObjectProbe>(entity, Descriptor());
    }
    static void* Create(void* /*context*/, void* memory) { return FactoryCreate<EntryObjectProbe>(memory); }
    // The base runs first because its result code decides whether to go on: a code of 1 or more
    // returns early. Without parameters or a creation record, request simply stays zeroed.
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override {
        WorldEntity::SpawnInit(out, params);
        if (out->code >= 1 || params == nullptr || params->creationRecord == nullptr) return;
        // The creation record is an untyped pointer and this cast is unchecked, so the probe may
        // only be spawned through a definition request. The request is copied because the tests
        // read it after the spawn has returned.
        request = *static_cast<const SpawnFromDefinitionRequest*>(params->creationRecord);
    }
    SpawnFromDefinitionRequest request{};
};
// Runs Descriptor() during static initialisation, so the class is filed before the first test. A
// spawn definition names it by hash alone and has no other way to reach it.
const ClassDescriptor* const kProbeDescriptor = EntryObjectProbe::Descriptor();

// Counts what is alive at the moment of the call, including objects left by earlier steps of the
// same test. A caller that loops over cases must therefore compare with a count taken beforehand.
int32_t CountLive(uint64_t typeHash) {
    // The callback captures nothing, so the wanted type goes in and the count comes out through
    // this one context object.
    struct Tally {
        uint64_t type;
        int32_t count;
    } tally{typeHash, 0};
    ForEachEntity(
        [](WorldEntity* entity, void* context) {
            auto* t = static_cast<Tally*>(context);
            if (IsOfClass(entity->typeRecord, TypeRegistry::Find(t->type))) ++t->count;
            return true;
        },
        &tally);
    return tally.count;
}

class VariantEEntryTest : public VariantEFixture {
public:
    // The base fixture is set up first, then entry_ is filled. Both definitions point at the same
    // member, so the entry object and the secondary object are of one class, and tests must tell
    // them apart by handle, carrier or flag.
    void SetUp() override {
        VariantEFixture::SetUp();
        ItemLaunches::Reset();
        CommandBroadcast::Reset();
        GetGlobalMessageQueue()->Clear();
        objectDefinition_ = SpawnDefinition{EntryObjectProbe::kTypeHash, 0.0f};
        entry_.entryObjectDefinition = &objectDefinition_;
        entry_.secondaryObjectDefinition = &objectDefinition_;
        // An arbitrary mark that the carrier test expects to find again as the carrier's
        // spawnData.
        entry_.entryObjectCarrierData = 0x5a;
    }
    void TearDown() override {
        // Handles are gathered first and the probes destroyed after the walk, so that the set of
        // live entities does not change while it is being walked.
        std::vector<EntityHandle> probes;
        ForEachEntity(
            [](WorldEntity* entity, void* context) {
                if (EntryObjectProbe::Cast(entity) != nullptr)
                    static_cast<std::vector<EntityHandle>*>(context)->push_back(entity->GetHandle());
                return true;
            },
            &probes);
        for (const EntityHandle& probe : probes) Entity::Destroy(probe.Resolve());
        // The broadcast test switches this process-wide flag on. Putting it back here keeps later
        // tests out of a network session.
        NetworkSessionFlag = 0;
        GetGlobalMessageQueue()->Clear();
        ItemLaunches::Reset();
        VariantEFixture::TearDown();
    }
    // Each entity has its own heap allocation, so its address holds while others_ grows. The
    // fixture owns them, and popping the last element destroys the newest one, which a test uses
    // to make a handle stale.
    WorldEntity* MakeEntity(const Vec4& at) {
        auto owned = std::make_unique<WorldEntity>();
        owned->transform.position = at;
        others_.push_back(std::move(owned));
        return others_.back().get();
    }

    SpawnDefinition objectDefinition_{};
    std::vector<std::unique_ptr<WorldEntity>> others_;
};

// Walks the three sources of the origin. The linked entities are added to the second character
// only after its plain offset has been checked, so each step shows the stronger source taking
// over.
TEST_F(VariantEEntryTest, TheOriginIsTheBoneElseTheLinkedEntitiesMeanElseAnOffsetFromItself) {
    const uint64_t boneName = CharacterVariantE::kEntryOriginBone;
    Transform boneAt{};
    Transform::InitIdentity(&boneAt);
    boneAt.position = {1.0f, 2.0f, 3.0f, 1.0f};
    // The skeleton is given the addresses of the two locals above, so both must stay alive for as
    // long as the character uses it.
    const Skeleton withBone{1, &boneName, &boneAt};

    GatedVariantE* boned = SpawnE(&withBone);
    // Linked at x = 9, so an origin at x = 1 can only have come from the bone.
    boned->AddLinked(MakeEntity({9.0f, 0.0f, 0.0f, 1.0f})->GetHandle());
    Vec4 origin;
    CharacterVariantE::ComputeEntryOrigin(boned, &origin);
    EXPECT_FLOAT_EQ(origin.x, 1.0f) << "the bone wins over linked entities";
    EXPECT_FLOAT_EQ(origin.z, 3.0f);

    GatedVariantE* e = SpawnE();
    e->transform.position = {5.0f, 0.0f, 5.0f, 1.0f};
    CharacterVariantE::ComputeEntryOrigin(e, &origin);
    EXPECT_FLOAT_EQ(origin.x, 5.0f + CharacterVariantE::kEntryOriginOffset.x);
    EXPECT_FLOAT_EQ(origin.y, CharacterVariantE::kEntryOriginOffset.y);

    e->AddLinked(MakeEntity({4.0f, 0.0f, 8.0f, 1.0f})->GetHandle());
    CharacterVariantE::ComputeEntryOrigin(e, &origin);
    EXPECT_FLOAT_EQ(origin.x, 4.0f) << "one linked entity is the origin itself";
    e->AddLinked(MakeEntity({100.0f, 0.0f, 100.0f, 1.0f})->GetHandle());
    // The stale handle still fills its slot. The sum then holds only the live position (4, 0, 8),
    // but it is divided by the two filled slots, which gives x = 4 / 2 = 2 and z = 8 / 2 = 4.
    others_.pop_back();  // the second linked entity is gone: its handle no longer resolves
    CharacterVariantE::ComputeEntryOrigin(e, &origin);
    EXPECT_FLOAT_EQ(origin.x, 2.0f) << "half the live one's position";
    EXPECT_FLOAT_EQ(origin.z, 4.0f);
}

// Covers the bound of four and the unordered removal: the filled slots stay contiguous, but their
// order may change.
TEST_F(VariantEEntryTest, LinkedEntitiesFillFourSlotsAndRemovalMovesTheLastIntoTheGap) {
    GatedVariantE* e = SpawnE();
    EntityHandle handles[5];
    for (int32_t i = 0; i < 5; ++i) handles[i] = MakeEntity({static_cast<float>(i), 0, 0, 1})->GetHandle();
    for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(e->AddLinked(handles[i]));
    EXPECT_FALSE(e->AddLinked(handles[4])) << "a fifth has no slot";
    EXPECT_EQ(e->linkedCount, 4u);
    EXPECT_EQ(e->linked[3], handles[3]);

    // Removing the last slot moves nothing and leaves 0, 1, 2. Removing handle 0 then moves handle
    // 2 into the first slot, which leaves 2, 1 and a count of 2.
    e->RemoveLinked(handles[3]);
    e->RemoveLinked(handles[0]);
    EXPECT_EQ(e->linkedCount, 2u);
    EXPECT_EQ(e->linked[0], handles[2]) << "the former third is now first";
    EXPECT_EQ(e->linked[1], handles[1]);
    e->RemoveLinked(handles[4]);
    EXPECT_EQ(e->linkedCount, 2u) << "an absent handle changes nothing";
}

// Spawns the secondary object first and the entry object second. Only the second call may end the
// permission to spawn, which is why CanSpawnEntryObject is checked between the two.
TEST_F(VariantEEntryTest, TheEntryObjectStandsInANewCarrierAndMarksTheLife) {
    GatedVariantE* e = SpawnE();
    e->gateOpen = true;
    clock_.now = Units(1200);
    std::vector<EntityHandle> heard;
    // The same id, function and context are needed again to unregister. The context is a local
    // vector, so the listener must be gone before the test returns.
    auto listen = [](void* context, NamedMessage* message) {
        static_cast<std::vector<EntityHandle>*>(context)->push_back(message->sender);
    };
    RegisterNamedMessageListener(CharacterVariantE::kEntryObjectSpawnedEvent, listen, &heard);

    CharacterVariantE::EntrySpawnResult result;
    CharacterVariantE::SpawnSecondaryObject(e, &result, Vec4{0.0f, 0.0f, 2.0f, 0.0f}, false);
    ASSERT_EQ(result.status, 0);
    EXPECT_TRUE(e->CanSpawnEntryObject()) << "the secondary object leaves the entry object to come";
    CharacterVariantE::SpawnEntryObject(e, &result, false);
    ASSERT_EQ(result.status, 0);
    EXPECT_FALSE(e->CanSpawnEntryObject());
    EXPECT_EQ(e->lastEntryObjectStamp, Units(1200));

    // Both spawns wrote to the same result, so by now it holds the handle of the entry object and
    // no longer that of the secondary one.
    const EntryObjectProbe* object = EntryObjectProbe::Cast(result.handle.Resolve());
    ASSERT_NE(object, nullptr);
    // What the object was spawned from: one instance for the character, at the origin.
    const SpawnFromDefinitionRequest& request = object->request;
    EXPECT_EQ(request.instanceCount, 1);
    // In a zeroed transform w would be 0, which is no valid rotation, so a w of 1 shows that the
    // part frames were initialised.
    for (const Transform& frame : request.partFrames) {
        EXPECT_FLOAT_EQ(frame.position.w, 1.0f);
        EXPECT_FLOAT_EQ(frame.rotation.w, 1.0f);
    }
    EXPECT_FLOAT_EQ(request.extraValue, 0.0f);
    for (const EntityHandle* owner : {&request.source, &request.instigator, &request.entries[0]})
        EXPECT_EQ(*owner, e->GetHandle());
    EXPECT_EQ(request.flags & kSpawnReplicated, 0);
    // This character has neither an origin bone nor linked entities, so the origin is its own
    // position plus the fixed offset.
    EXPECT_FLOAT_EQ(request.transform.position.y,
                    e->transform.position.y + CharacterVariantE::kEntryOriginOffset.y);
    EXPECT_EQ(CountLive(ObjectCarrier::kTypeHash), 2);
    // Two carriers are alive, one per object, so the right one has to be picked by the object
    // handle it holds.
    struct Found {
        EntityHandle object;
        const ObjectCarrier* carrier = nullptr;
    } found{result.handle};
    ForEachEntity(
        [](WorldEntity* entity, void* context) {
            auto* f = static_cast<Found*>(context);
            const ObjectCarrier* carrier = ObjectCarrier::Cast(entity);
            if (carrier != nullptr && carrier->object == f->object) f->carrier = carrier;
            return true;
        },
        &found);
    ASSERT_NE(found.carrier, nullptr);
    EXPECT_EQ(found.carrier->owner, e->GetHandle());
    EXPECT_EQ(found.carrier->spawnData, 0x5au);

    // Spawn events wait in the global queue, and the listener hears nothing before this call. Two
    // arrive, one per spawn, and the second belongs to the entry object.
    GetGlobalMessageQueue()->Pump();
    UnregisterNamedMessageListener(CharacterVariantE::kEntryObjectSpawnedEvent, listen, &heard);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], e->GetHandle());
}

TEST_F(VariantEEntryTest, AFailedObjectGivesTheEmptyResultAndTheCarrierGoes) {
    GatedVariantE* e = SpawnE();
    // Taken after the character's own spawn, so that whatever that spawn may have queued is not
    // mistaken for an event of the failed objects.
    const size_t queued = GetGlobalMessageQueue()->Size();
    const SpawnDefinition unknownType{0xdeadbeef, 0.0f};
    // Two ways to fail: no definition at all, and one whose type hash belongs to no filed class.
    // The cast gives both list elements the same type, without which the list would not compile.
    for (const SpawnDefinition* definition : {static_cast<const SpawnDefinition*>(nullptr), &unknownType}) {
        entry_.entryObjectDefinition = definition;
        entry_.secondaryObjectDefinition = definition;
        CharacterVariantE::EntrySpawnResult result;
        CharacterVariantE::SpawnSecondaryObject(e, &result, Vec4{}, false);
        EXPECT_EQ(result.status, 1);
        CharacterVariantE::SpawnEntryObject(e, &result, false);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.handle, EntityHandle{});
        EXPECT_EQ(CountLive(ObjectCarrier::kTypeHash), 0);
        // The mark must stay clear after a failure, since it would otherwise count as this life's
        // entry object and stop a later attempt.
        EXPECT_EQ(e->variantFlagsB & CharacterVariantE::kEntryObjectSpawned, 0);
    }
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), queued) << "no spawn event";
}

TEST_F(VariantEEntryTest, ANetworkedBlockedSpawnIsBroadcastOnceAndItsEchoIsNot) {
    // The blocker is a local while the character lives on until the fixture is torn down, so it
    // has to be detached at the end of the test.
    ActionBlocker blocker;
    GatedVariantE* e = SpawnE();
    e->SetActionBlocker(&blocker);
    NetworkSessionFlag = 1;
    CharacterVariantE::EntrySpawnResult result;
    CharacterVariantE::SpawnSecondaryObject(e, &result, Vec4{}, false);
    CommandBroadcast::Sent sent = CommandBroadcast::Read();
    EXPECT_EQ(sent.count, 1u);
    EXPECT_EQ(sent.commandId, CharacterVariantE::kSpawnSecondaryObjectMessage);
    EXPECT_EQ(sent.target, CommandBroadcast::kAllPeers);
    EXPECT_EQ(sent.entity, e->GetHandle());

    // The peer's echo arrives as the command's message, replicated.
    NamedMessage echo;
    echo.id = CharacterVariantE::kSpawnEntryObjectMessage;
    e->HandleMessage(&echo);
    // Still one broadcast. If handling an echo sent the command again, peers would keep answering
    // each other.
    EXPECT_EQ(CommandBroadcast::Read().count, 1u);
    // Two probes are alive here, the locally spawned one and the echo's, and only the latter may
    // carry the replicated flag.
    int32_t replicated = 0;
    ForEachEntity(
        [](WorldEntity* entity, void* context) {
            const EntryObjectProbe* probe = EntryObjectProbe::Cast(entity);
            if (probe != nullptr && (probe->request.flags & kSpawnReplicated) != 0)
                ++*static_cast<int32_t*>(context);
            return true;
        },
        &replicated);
    EXPECT_EQ(replicated, 1) << "only the echo's object is spawned as a replicated one";
    EXPECT_NE(e->variantFlagsB & CharacterVariantE::kEntryObjectSpawned, 0);
    e->SetActionBlocker(nullptr);
}

TEST_F(VariantEEntryTest, CreatingTheItemAgainReleasesTheFirstBeforeTheSecondIsMade) {
    GatedVariantE* e = SpawnE();
    EXPECT_FALSE(CharacterVariantE::HasEntryItem(e));
    EXPECT_FALSE(CharacterVariantE::CreateEntryItem(e, 1)) << "no item id in the entry";
    EXPECT_FALSE(CharacterVariantE::LaunchEntryItem(e, {}, {}, {}, false));
    EXPECT_EQ(e->entryItemHandle, EntityHandle{});
    entry_.entryItem = kItemId;
    EXPECT_TRUE(CharacterVariantE::HasEntryItem(e));

    // This default is shared by the whole process, so it is raised for a single creation and put
    // back to 0 at once.
    ObjectRequest::defaultFlags = 0x24;
    ASSERT_TRUE(CharacterVariantE::CreateEntryItem(e, 7));
    ObjectRequest::defaultFlags = 0;
    // Copied now because the next creation overwrites entryItemHandle, and the test still has to
    // ask whether the first item is gone.
    const EntityHandle first = e->entryItemHandle;
    const ItemEntity* item = ItemEntity::Cast(first.Resolve());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->requestType, CharacterVariantE::kEntryItemRequestKind);
    EXPECT_EQ(item->requestOwner, e->GetHandle());
    EXPECT_EQ(item->requestValue, 7u);
    EXPECT_EQ(item->requestFlags, 0x24) << "the process's default flag byte";
    EXPECT_EQ(item->component.itemId, kItemId);

    ASSERT_TRUE(CharacterVariantE::CreateEntryItem(e, 8));
    EXPECT_EQ(first.Resolve(), nullptr) << "the first item was let go";
    EXPECT_NE(e->entryItemHandle, first);
    EXPECT_NE(e->entryItemHandle.Resolve(), nullptr);
    EXPECT_EQ(CountLive(ItemEntity::kTypeHash), 1);
}

TEST_F(VariantEEntryTest, ANewItemLearnsTheLaunchBindingOnlyWhileTheComponentAnswersWithAValue) {
    constexpr uint64_t kBindingMessage = 0x55359e1822896248;
    entry_.entryItem = kItemId;
    GatedVariantE* e = SpawnE();
    // The cast relies on slot 22 of the component table holding this class; nothing checks it at
    // run time.
    auto* actions = static_cast<CharacterComponent22*>(ComponentTable::Get(e->componentTable, 22));
    ASSERT_NE(actions, nullptr);
    const int32_t playRecord = 0;
    struct Case {
        const char* name;
        uint8_t answers;
        const void* value;
        bool told;
    };
    const Case cases[] = {
        {"binding with a value", 1, &playRecord, true},
        {"binding without a value", 1, nullptr, false},
        {"a value without the binding", 0, &playRecord, false},
    };
    // One character serves all three cases. Each creation replaces the held item with a new one,
    // so the message count starts from zero every time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        actions->launchBinding = c.answers;
        actions->bindingValue = c.value;
        ASSERT_TRUE(CharacterVariantE::CreateEntryItem(e, 0));
        const ItemEntity* item = ItemEntity::Cast(e->entryItemHandle.Resolve());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->messages, c.told ? 1 : 0);
        EXPECT_EQ(item->lastMessage, c.told ? kBindingMessage : 0u);
    }
}

TEST_F(VariantEEntryTest, ALaunchTakesThePointRecordTheEntryAsksForAndLetsTheItemGo) {
    // The item's own definition has speed 0 and names a second definition with speed 14. A profile
    // speed of 14 therefore shows that the link was followed.
    ASSERT_TRUE(ItemLaunches::FileDefinition({kItemId, kLaunchDefinitionId, 0.0f}));
    ASSERT_TRUE(ItemLaunches::FileDefinition({kLaunchDefinitionId, 0, 14.0f}));
    entry_.entryItem = kItemId;
    GatedVariantE* e = SpawnE();
    WorldEntity* tracked = MakeEntity({0.0f, 0.0f, 9.0f, 1.0f});
    // Makes the character track this entity. It should turn up in the launch's point record, but
    // only when the entry asks for a named point.
    e->overrideHandle = tracked->GetHandle();
    e->overrideFlags[0] = 1;

    CharacterVariantE::LaunchProfile profile;
    e->GetLaunchProfile(&profile);
    EXPECT_FLOAT_EQ(profile.speed, 14.0f) << "the speed of the launch definition";
    EXPECT_EQ(profile.launcher, ComponentTable::Get(e->componentTable, 22));

    for (const uint8_t fromPoint : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(fromPoint);
        entry_.launchFromNamedPoint = fromPoint;
        ASSERT_TRUE(CharacterVariantE::CreateEntryItem(e, 0));
        const EntityHandle item = e->entryItemHandle;
        const Vec4 motion{0.0f, 3.0f, 4.0f, 0.0f};
        // The clock does not move between the two passes, so without this reset the second pass
        // would succeed on the stamp left by the first.
        e->throwStamp = kNeverTime;
        ASSERT_TRUE(CharacterVariantE::LaunchEntryItem(e, {0, 0, 8, 1}, {0, 1, 0, 1}, motion, true));
        EXPECT_EQ(e->throwStamp, clock_.now) << "the launch is the character's latest throw";
        EXPECT_EQ(e->entryItemHandle, EntityHandle{});
        EXPECT_EQ(item.Resolve(), nullptr);

        struct Last {
            const LaunchedItem* launched = nullptr;
        } last;
        ForEachEntity(
            [](WorldEntity* entity, void* context) {
                if (const LaunchedItem* l = LaunchedItem::Cast(entity))
                    static_cast<Last*>(context)->launched = l;
                return true;
            },
            &last);
        ASSERT_NE(last.launched, nullptr);
        const ItemLaunch& launch = last.launched->launch;
        EXPECT_EQ(launch.launchId, kLaunchDefinitionId);
        EXPECT_EQ(launch.thrower, e->GetHandle());
        EXPECT_EQ(launch.itemId, kItemId);
        EXPECT_EQ(launch.keyGiven, 1);
        // The motion has length 5 and the profile speed is 14. Scaling to that speed would give z
        // = 11.2, so a z of 4 shows that the motion is used as given.
        EXPECT_FLOAT_EQ(last.launched->velocity.z, 4.0f);
        if (fromPoint == 0) {
            EXPECT_EQ(launch.point.entity, EntityHandle{});
            EXPECT_EQ(launch.point.pointName, 0u);
        } else {
            EXPECT_EQ(launch.point.entity, tracked->GetHandle());
            EXPECT_EQ(launch.point.pointName, CharacterVariantE::kEntryItemLaunchPoint);
        }
        // Destroyed so that the walk in the next pass can find only that pass's own launch.
        Entity::Destroy(const_cast<LaunchedItem*>(last.launched));
    }
}

TEST_F(VariantEEntryTest, LeavingTheWorldSpawnsTheEntryObjectOnlyWhenItsLifeHasNoneYet) {
    struct Case {
        const char* name;
        bool gateOpen, blocked, spawnedBefore;
        float respawnSeconds;
        int32_t objects;
    };
    // The first row meets every condition and each later row breaks exactly one of them. A respawn
    // time of 0 still allows the object, while a negative one rules it out.
    const Case cases[] = {
        {"blocked with the gate open", true, true, false, 0.0f, 1},
        {"the gate closed", false, true, false, 0.0f, 0},
        {"not blocked", true, false, false, 0.0f, 0},
        {"already spawned on this life", true, true, true, 0.0f, 0},
        {"no respawn", true, true, false, -1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionBlocker blocker;
        entry_.entryObjectRespawnSeconds = c.respawnSeconds;
        GatedVariantE* e = SpawnE();
        e->gateOpen = c.gateOpen;
        if (c.blocked) e->SetActionBlocker(&blocker);
        if (c.spawnedBefore) e->variantFlagsB |= CharacterVariantE::kEntryObjectSpawned;
        // Probes from earlier cases stay alive until TearDown, so only the difference belongs to
        // this case.
        const int32_t before = CountLive(EntryObjectProbe::kTypeHash);
        e->OnRemoveFromWorld(0, 0, 0);
        EXPECT_EQ(CountLive(EntryObjectProbe::kTypeHash) - before, c.objects);
        e->SetActionBlocker(nullptr);
    }
}

}  // namespace
