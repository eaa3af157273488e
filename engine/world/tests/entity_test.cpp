/*
 * Checks the base of the entity system: handles, ids, relocation, the class registry and the
 * marking of an entity by its attached state. A handle pairs a slot with an id and resolves only
 * while the slot still holds that id, so destroying an entity or reusing its slot makes old
 * handles stale. The registry gives each class a bit and each type record the bits of its bases,
 * which turns a class test into a bit test. Two tests run reader threads against changes, since
 * handles and type lookups are used without the caller locking.
 */
#include "engine/world/entity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/assert.h"
#include "engine/interaction/action_report.h"
#include "engine/interaction/contact_registry.h"
#include "engine/interaction/interaction_tracker.h"
#include "engine/players/player_context.h"
#include "engine/world/world_groups.h"

namespace {

class Plain : public WorldEntity {};

TEST(EntityHandleTest, ResolvesOnlyWhileSlotHoldsTheSameId) {
    Plain entity;
    const EntityHandle good = EntityHandle::FromEntity(&entity);
    EXPECT_EQ(good.slot, entity.handleSlot);
    EXPECT_EQ(good.id, entity.id);

    struct Case {
        const char* name;
        EntityHandle handle;
        bool resolves;
    };
    const Case cases[] = {
        {"empty", EntityHandle{}, false},
        {"id 0 on a live slot", EntityHandle{entity.handleSlot, 0}, false},
        {"null slot with an id", EntityHandle{nullptr, entity.id}, false},
        {"other id", EntityHandle{entity.handleSlot, entity.id + 1}, false},
        {"own handle", good, true},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the count after ResolveAndTouch is exactly 1 or 0.
        entity.touched = 0;
        EXPECT_EQ(c.handle.Resolve() != nullptr, c.resolves) << c.name;
        EXPECT_EQ(c.handle.IsValid(), c.resolves) << c.name;
        EXPECT_EQ(entity.touched.load(), 0) << c.name << ": Resolve must not touch";
        EXPECT_EQ(c.handle.ResolveAndTouch() != nullptr, c.resolves) << c.name;
        EXPECT_EQ(entity.touched.load(), c.resolves ? 1 : 0) << c.name;
    }
    EXPECT_EQ(EntityHandle::FromEntity(nullptr), EntityHandle{});
}

TEST(EntityHandleTest, GoesStaleWhenEntityDiesOrSlotIsReused) {
    EntityHandle handle;
    {
        Plain first;
        handle = first.GetHandle();
        ASSERT_EQ(handle.Resolve(), &first);
    }
    EXPECT_EQ(handle.Resolve(), nullptr);
    // The freed slot goes to the next entity: the old handle must not find it.
    Plain second;
    // The slot is the same again, so the id alone tells the two entities apart.
    EXPECT_EQ(second.handleSlot, handle.slot);
    EXPECT_NE(second.id, handle.id);
    EXPECT_EQ(handle.Resolve(), nullptr);
    EXPECT_EQ(second.GetHandle().Resolve(), &second);
}

// Handles resolve without a lock. A reader keeps resolving the handle of an entity just
// destroyed while the next entity is built in the same memory and takes the same slot: the
// old handle must never lead to the new entity, whose memory still holds the old id until
// its constructor sets the new one.
TEST(EntityHandleTest, StaleHandleNeverResolvesWhileItsSlotIsReused) {
    constexpr int32_t kRounds = 20000;
    constexpr int32_t kTriesPerRound = 500;
    // All entities of the test are built here, so the old and the new one share an address as well
    // as a slot.
    alignas(32) unsigned char block[sizeof(Plain)];
    EntityHandle stale;
    std::atomic<int32_t> started{0};
    std::atomic<int32_t> finished{0};
    std::atomic<int32_t> wrong{0};
    std::thread reader([&] {
        for (int32_t round = 1; round <= kRounds; ++round) {
            // The acquire pairs with the release store in the main thread, so the handle written
            // before that store is seen whole.
            while (started.load(std::memory_order_acquire) != round) {
            }
            for (int32_t i = 0; i < kTriesPerRound; ++i) {
                if (stale.Resolve() != nullptr) wrong.fetch_add(1, std::memory_order_relaxed);
            }
            finished.store(round, std::memory_order_release);
        }
    });
    int32_t otherSlot = 0;
    Plain* current = new (block) Plain;
    for (int32_t round = 1; round <= kRounds; ++round) {
        // Written only while the reader waits for the next round, so this plain variable needs no
        // lock.
        stale = current->GetHandle();
        current->~Plain();
        // Raised after the destructor and before the next constructor, so the reader's tries
        // overlap the building of the new entity.
        started.store(round, std::memory_order_release);
        current = new (block) Plain;
        if (current->handleSlot != stale.slot) ++otherSlot;
        // The reader must be done with the handle before the next round overwrites it.
        while (finished.load(std::memory_order_acquire) != round) {
        }
    }
    reader.join();
    current->~Plain();
    // Had the slot not been reused in every round, the test would not have tried the case it is
    // meant for.
    EXPECT_EQ(otherSlot, 0) << "the freed slot goes to the next entity";
    EXPECT_EQ(wrong.load(), 0) << "the old handle reached the new entity";
}

TEST(EntityHandleTest, ClearMakesTheEmptyHandle) {
    Plain entity;
    EntityHandle handle = entity.GetHandle();
    handle.Clear();
    EXPECT_EQ(handle.slot, nullptr);
    EXPECT_EQ(handle.id, 0);
}

TEST(EntityTest, IdsAreDistinctAndNeverZero) {
    // All 300 live at the same time, more than a few slots could serve.
    std::vector<Plain> many(300);
    for (size_t i = 0; i < many.size(); ++i) {
        EXPECT_GT(many[i].id, 0);
        if (i > 0) {
            EXPECT_NE(many[i].id, many[i - 1].id);
        }
    }
}

// What the engine keeps beside an entity by its address goes with it, so an entity built
// later at the same address finds none of it.
TEST(EntityTest, DestructionForgetsTheTablesKeyedByTheEntity) {
    // Fixed storage makes sure that the second entity gets the very address the first one had.
    alignas(Plain) unsigned char memory[sizeof(Plain)];
    ContactRegistry registry{};
    ActiveInteraction interaction{};
    const Transform kept[3] = {};
    Plain* first = new (memory) Plain;
    Entity::SetContactRegistry(first, &registry);
    Entity::SetActiveInteraction(first, &interaction);
    Entity::SetHeldObjectUse(first, HeldObjectUse{first->GetHandle(), 7});
    Entity::SetKeyedTransforms(first, 0x51, kept);
    Entity::PostActionRecord(first, ActionReport{});
    // Shows that an entry was really filed, so its absence later comes from the destructor.
    ASSERT_EQ(Entity::GetContactRegistry(first), &registry);
    first->~Plain();
    Plain* second = new (memory) Plain;
    EXPECT_EQ(Entity::GetContactRegistry(second), nullptr);
    EXPECT_EQ(Entity::GetActiveInteraction(second), nullptr);
    EXPECT_EQ(Entity::GetHeldObjectUse(second).kind, 0u);
    EXPECT_EQ(Entity::GetKeyedTransforms(second, 0x51), nullptr);
    ActionReport report;
    EXPECT_FALSE(Entity::GetLastActionRecord(second, &report));
    second->~Plain();
}

TEST(EntityTest, RelocateRepointsSlotAndInnerPointers) {
    struct Owning : WorldEntity {
        AttachedState state;
    };
    alignas(32) unsigned char from[sizeof(Owning)];
    alignas(32) unsigned char to[sizeof(Owning)];
    auto* entity = new (from) Owning();
    // Points into the entity's own block, so it must follow the move.
    entity->attachedState = &entity->state;
    void* outside = &to;  // a pointer outside the moved block stays as it is
    entity->owner = outside;
    // Taken before the move; it must lead to the new address afterwards, as it refers to the slot
    // and not to the entity.
    const EntityHandle handle = entity->GetHandle();

    std::memcpy(static_cast<void*>(to), static_cast<void*>(from), sizeof(Owning));
    auto* moved = reinterpret_cast<Owning*>(to);
    moved->Relocate(to - from, from, from + sizeof(Owning));

    EXPECT_EQ(handle.Resolve(), moved);
    EXPECT_EQ(moved->attachedState, &moved->state);
    EXPECT_EQ(moved->owner, outside);
    // Only the moved entity is destroyed: the old bytes name the same slot, and a second
    // destructor would release it again.
    moved->~Owning();
}

// ---- class registry ----

ClassDescriptor rootDescriptor{};
// The descriptors are globals shared by the registry tests; each SetUp registers them and each
// TearDown withdraws them.
ClassDescriptor midDescriptor{};
ClassDescriptor leafDescriptor{};
ClassDescriptor otherDescriptor{};

constexpr uint64_t kRoot = 0x1000000000000001;
constexpr uint64_t kMid = 0x1000000000000002;
constexpr uint64_t kLeaf = 0x1000000000000003;
constexpr uint64_t kOther = 0x1000000000000004;

// A factory for the classes that these tests register but never create.
void* MakeNothing(void*, void*) {
    return nullptr;
}

// Registers a small tree for each test: leaf under mid under root, and other directly under root
// beside mid.
class TypeRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered child first: parents are resolved when the registry is built.
        TypeRegistry::Register(&leafDescriptor, nullptr, kLeaf, MakeNothing, 0x30000, kMid);
        TypeRegistry::Register(&midDescriptor, nullptr, kMid, MakeNothing, 0x20000, kRoot);
        TypeRegistry::Register(&rootDescriptor, nullptr, kRoot, MakeNothing, 0x10000, 0);
        TypeRegistry::Register(&otherDescriptor, nullptr, kOther, MakeNothing, 0x10000, kRoot);
    }
    void TearDown() override {
        // Descriptors left registered would make the next SetUp fail, since a type hash can be
        // registered only once.
        for (ClassDescriptor* d : {&leafDescriptor, &midDescriptor, &rootDescriptor, &otherDescriptor})
            d->Destroy();
    }
};

TEST_F(TypeRegistryTest, MembershipHoldsOwnAndBaseBits) {
    const TypeRecord* leaf = TypeRegistry::RecordOf(&leafDescriptor);
    const TypeRecord* mid = TypeRegistry::RecordOf(&midDescriptor);
    EXPECT_TRUE(IsOfClass(leaf, &leafDescriptor));
    EXPECT_TRUE(IsOfClass(leaf, &midDescriptor));
    EXPECT_TRUE(IsOfClass(leaf, &rootDescriptor));
    EXPECT_FALSE(IsOfClass(mid, &leafDescriptor)) << "a base is not its derived class";
    EXPECT_FALSE(IsOfClass(leaf, &otherDescriptor)) << "a sibling is foreign";
    EXPECT_FALSE(IsOfClass(nullptr, &rootDescriptor));
    // It was never given a bit of its own, and its default bit must not be taken for that of a
    // registered class.
    ClassDescriptor never{};
    EXPECT_FALSE(IsOfClass(leaf, &never)) << "an unregistered class matches nothing";
    EXPECT_EQ(TypeRegistry::Find(kMid), &midDescriptor);
    EXPECT_EQ(TypeRegistry::Find(0x1000000000000009), nullptr);
}

TEST_F(TypeRegistryTest, DuplicateTypeHashIsRefused) {
    ScopedAssertThrow throwing;
    ClassDescriptor twin{};
    EXPECT_THROW(TypeRegistry::Register(&twin, nullptr, kMid, MakeNothing, 0, kRoot), AssertionFailure);
    // The refused registration must not have replaced the first holder of the hash.
    EXPECT_EQ(TypeRegistry::Find(kMid), &midDescriptor);
}

TEST_F(TypeRegistryTest, BitsBeyondTheFirstWordAreTested) {
    // With the four classes of the fixture this makes at least 74, enough to pass the 64 bits of
    // one word. The vector gets its full size at once because the registry keeps the descriptors'
    // addresses.
    std::vector<ClassDescriptor> filler(70);
    for (size_t i = 0; i < filler.size(); ++i) {
        TypeRegistry::Register(&filler[i], nullptr, 0x2000000000000000 + i, MakeNothing, 0, kLeaf);
    }
    const ClassDescriptor& last = filler.back();
    // Makes sure the checks below really use a bit outside the first word.
    ASSERT_GE(last.record.bitIndex, 64u);
    const TypeRecord* record = TypeRegistry::RecordOf(&filler.back());
    EXPECT_TRUE(IsOfClass(record, &filler.back()));
    // The root is three steps up, through leaf and mid, and its bit must still be in the record.
    EXPECT_TRUE(IsOfClass(record, &rootDescriptor));
    EXPECT_FALSE(IsOfClass(record, &filler.front()));
    // If the word index were dropped, a bit such as 70 would be read as bit 6 of the first word
    // and could match a wrong class.
    EXPECT_FALSE(IsOfClass(TypeRegistry::RecordOf(&leafDescriptor), &filler.back()));
    for (ClassDescriptor& d : filler) d.Destroy();
}

// Finds run on other threads while classes are registered and withdrawn: each answers the
// registered descriptor or nothing, never another one.
TEST_F(TypeRegistryTest, FindsStayRightWhileClassesComeAndGo) {
    constexpr uint64_t kFirst = 0x4000000000000000;
    constexpr int kClasses = 40;
    // Never resized, so the readers can compare against these addresses while classes are
    // registered and withdrawn.
    std::vector<ClassDescriptor> classes(kClasses);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop.load(std::memory_order_acquire)) {
                // This class stays registered throughout, so here even a null answer is wrong.
                if (TypeRegistry::Find(kMid) != &midDescriptor) wrong.fetch_add(1);
                for (int i = 0; i < kClasses; ++i) {
                    const ClassDescriptor* found = TypeRegistry::Find(kFirst + i);
                    // Null is allowed, as the class may not be registered at this moment; another
                    // class's descriptor is not.
                    if (found != nullptr && found != &classes[i]) wrong.fetch_add(1);
                }
            }
        });
    }
    // The second round registers the same hashes again, which works only if the first withdrawal
    // was complete.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kClasses; ++i) {
            // Starts from a blank descriptor, so nothing of the previous round's registration is
            // carried over.
            classes[i] = ClassDescriptor{};
            TypeRegistry::Register(&classes[i], nullptr, kFirst + i, MakeNothing, 0, kRoot);
            EXPECT_EQ(TypeRegistry::Find(kFirst + i), &classes[i]);
        }
        for (ClassDescriptor& d : classes) d.Destroy();
        for (int i = 0; i < kClasses; ++i) EXPECT_EQ(TypeRegistry::Find(kFirst + i), nullptr);
    }
    // The readers loop until this is set, so it must come before the joins.
    stop.store(true, std::memory_order_release);
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(TypeRegistryTest, CreateRunsTheFactoryOfTheType) {
    // Static because the factory is a lambda without captures, passed as a plain function; both
    // are set again below so that a repeated run starts fresh.
    static int calls;
    static void* seenPlace;
    calls = 0;
    seenPlace = nullptr;
    ClassDescriptor made{};
    TypeRegistry::Register(
        &made, nullptr, 0x3000000000000001,
        [](void*, void* place) -> void* {
            ++calls;
            seenPlace = place;
            return place;
        },
        0, kRoot);
    int block = 0;
    // The place given to Create reaches the factory as its second argument, and what the factory
    // returns comes back unchanged.
    EXPECT_EQ(TypeRegistry::Create(0x3000000000000001, nullptr, &block), &block);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenPlace, &block);
    // An unknown type gives null and runs no factory.
    EXPECT_EQ(TypeRegistry::Create(0x3000000000000002), nullptr);
    // The fixture does not know this descriptor, and it is a local, so it must be withdrawn before
    // it goes out of scope.
    made.Destroy();
    EXPECT_EQ(TypeRegistry::Find(0x3000000000000001), nullptr);
}

TEST_F(TypeRegistryTest, CreateInStorageRefusesAClassLargerThanTheStorage) {
    // The cases lie around this limit: a class of 560 bytes just fits, one of 561 is refused, and
    // a small one is built.
    constexpr size_t kStorage = 560;
    const struct {
        uint64_t type;
        uint32_t size;
        bool built;
    } cases[] = {
        {0x3000000000000011, 560, true}, {0x3000000000000012, 561, false}, {0x3000000000000013, 32, true}};
    ClassDescriptor made[3]{};
    for (size_t i = 0; i < 3; ++i)
        TypeRegistry::Register(
            &made[i], nullptr, cases[i].type, [](void*, void* place) -> void* { return place; },
            cases[i].size, kRoot);
    alignas(32) unsigned char storage[kStorage];
    for (const auto& k : cases)
        EXPECT_EQ(TypeRegistry::Create(k.type, nullptr, storage, kStorage), k.built ? storage : nullptr)
            << k.size;
    // The class would fit, but without a place to build in nothing is created.
    EXPECT_EQ(TypeRegistry::Create(cases[0].type, nullptr, nullptr, kStorage), nullptr);
    for (ClassDescriptor& d : made) d.Destroy();
}

TEST(AttachedStateTest, StateBCarriesItsOwnClass) {
    AttachedStateB state;
    EXPECT_TRUE(IsOfClass(state.typeRecord, AttachedStateB::Descriptor()));
    EXPECT_EQ(state.typeRecord, AttachedStateB::StaticType());
}

// Only a valid controller state with its mark bit marks the entity it is attached to.
TEST(AttachedStateTest, AnEntityIsMarkedByAValidMarkingController) {
    // Has the mark byte like its base but always reports itself as invalid, which must outweigh
    // the mark.
    class Expired : public AttachedStateB {
    public:
        bool IsValid() const override { return false; }
    };
    WorldEntity entity;
    EXPECT_FALSE(WorldEntity::IsMarked(nullptr));
    EXPECT_FALSE(WorldEntity::IsMarked(&entity)) << "no attached state";
    AttachedStateB controller;
    Expired expired;
    AttachedStateC other;
    struct Case {
        AttachedState* state;
        uint8_t mark;
        bool marked;
    };
    // The value 0x7f sets the seven low bits and still does not mark, so other bits in the byte do
    // not count.
    for (const Case& k : {Case{&controller, AttachedStateB::kMarked, true}, Case{&controller, 0x7f, false},
                          Case{&expired, AttachedStateB::kMarked, false}, Case{&other, 0, false}}) {
        // Both controllers get the byte, so the expired one differs from the valid one by its
        // validity alone.
        controller.markByte = expired.markByte = k.mark;
        entity.attachedState = k.state;
        EXPECT_EQ(WorldEntity::IsMarked(&entity), k.marked) << int(k.mark);
    }
    // The states are declared after the entity and so are destroyed before it; the pointer must
    // not outlive them.
    entity.attachedState = nullptr;
}

}  // namespace
