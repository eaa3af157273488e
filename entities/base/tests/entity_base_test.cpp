/*
 * Checks how prop classes are made, cast, spawned, relocated and ticked. A test class with fields
 * its constructor leaves unset is registered during static initialisation, and the factory, cast
 * and relocation tests build on it. A counting heap, made current for a scope, shows whether the
 * factory asked for memory and what it did with the bytes. The component test logs two overridden
 * calls in a shared vector to check their order.
 */
#include "entities/base/entity_base.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/memory/memory.h"
#include "entities/base/class_registry.h"
#include "entities/base/component_base.h"
#include "entities/base/registered_object.h"

namespace {

constexpr uint64_t kTestPropType = 0x5000000000000001;

// A prop class with fields its constructor leaves alone, so fills can be observed.
class TestProp : public PropEntity {
public:
    static ClassDescriptor descriptor;
    // The base constructor runs first, so this assignment is the one that stays. Casts go by it to
    // tell a TestProp from a plain PropEntity.
    TestProp() { typeRecord = ClassRecord<TestProp>(); }
    uint32_t raw;
    uint64_t words[3];
};
ClassDescriptor TestProp::descriptor{};
const bool kTestPropRegistered =
    RegisterClass<TestProp>(kTestPropType, kPropEntityType, 0x10000, ClassFactoryOf<TestProp>);

// A heap that hands out blocks filled with 0xcd, or nothing at all.
class FillingHeap : public Allocator {
public:
    explicit FillingHeap(bool give) : give_(give) {}
    void* Alloc(size_t size, size_t alignment) override {
        // Refused requests count too, so a count of zero proves that the heap was not asked at
        // all.
        ++allocs;
        if (!give_) return nullptr;
        // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100
        // bytes at alignment 32 become 131 / 32 * 32 = 128.
        void* block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        std::memset(block, 0xcd, size);
        return block;
    }
    void Free(void* block, size_t, size_t) override { std::free(block); }
    int allocs = 0;

private:
    bool give_;
};

// Makes the heap current for a scope.
class UseHeap {
public:
    // The heap is only pointed to, so it must be declared before the UseHeap that names it and so
    // outlive it.
    explicit UseHeap(Allocator* heap) {
        HeapRegistry::Register(&kId, heap);
        HeapScope::Push(&kId);
    }
    ~UseHeap() {
        // Undone in reverse order: the id stops being current before its heap is unregistered, so
        // the current id does not name a missing heap.
        HeapScope::Pop();
        HeapRegistry::Register(&kId, nullptr);
    }

private:
    static constexpr int32_t kId = 90;
};

// What the constructor leaves alone in a given place is the caller's to set, so only the
// place and the construction are checked there.
TEST(FactoryTest, GivenAPlaceBuildsThereWithoutAllocating) {
    FillingHeap none(false);
    UseHeap scope(&none);
    // Whoever supplies the place supplies its alignment as well, hence the alignas.
    alignas(32) unsigned char block[sizeof(TestProp)];
    void* made = ClassFactoryOf<TestProp>(nullptr, block);
    ASSERT_EQ(made, block);
    auto* prop = static_cast<TestProp*>(made);
    EXPECT_EQ(prop->typeRecord, ClassRecord<TestProp>());
    EXPECT_EQ(none.allocs, 0);
    // This has to follow the count check, since without a place the factory turns to the heap.
    EXPECT_EQ(ClassFactoryOf<TestProp>(nullptr, nullptr), nullptr) << "a failed allocation gives null";
    // The object lives in a stack array, so its destructor is called by hand and nothing is freed.
    prop->~TestProp();
}

// The heap hands out 0xcd bytes; the members no constructor sets must still read zero, in
// the optimised build too (a fill before the constructor is dropped there).
TEST(FactoryTest, WithoutAPlaceAllocatesZeroFilledAndAligned) {
    FillingHeap heap(true);
    UseHeap scope(&heap);
    auto* prop = static_cast<TestProp*>(ClassFactoryOf<TestProp>(nullptr, nullptr));
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(heap.allocs, 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(prop) % 32, 0u);
    EXPECT_EQ(prop->raw, 0u);
    for (uint64_t word : prop->words) EXPECT_EQ(word, 0u);
    EXPECT_EQ(PropEntity::Cast(prop), prop) << "still the registered class";
    delete prop;
}

TEST(FactoryTest, AbstractFactoryGivesNullWhateverItIsGiven) {
    alignas(32) unsigned char block[64];
    EXPECT_EQ(AbstractFactory(nullptr, nullptr), nullptr);
    // A usable place makes no difference: the factory still builds nothing.
    EXPECT_EQ(AbstractFactory(block, block), nullptr);
    EXPECT_EQ(TypeRegistry::Create(kEntityBaseType), nullptr);
    EXPECT_EQ(TypeRegistry::Create(kRegisteredObjectType), nullptr);
}

// A cast succeeds when the asked class is the object's own or one of its ancestors. A TestProp
// therefore passes as PropEntity, EntityBase and WorldEntity, while a RegisteredObject, on another
// branch, does not pass as PropEntity.
TEST(CheckedCastTest, FollowsTheClassChain) {
    PropEntity plain;
    TestProp derived;
    RegisteredObject registered;
    EXPECT_EQ(PropEntity::Cast(nullptr), nullptr);
    EXPECT_EQ(CheckedCast<TestProp>(&plain), nullptr) << "a base is not the derived class";
    EXPECT_EQ(PropEntity::Cast(&derived), &derived);
    EXPECT_EQ(PropEntity::CastAny(static_cast<WorldEntity*>(&derived)), &derived);
    EXPECT_EQ(CheckedCast<EntityBase>(&derived), &derived);
    EXPECT_EQ(PropEntity::Cast(&registered), nullptr) << "a foreign class";
    EXPECT_EQ(RegisteredObject::Cast(&registered), &registered);
    EXPECT_TRUE(IsOfClass(derived.typeRecord, WorldEntity::Descriptor()));
}

TEST(PropEntityTest, InlinePartStartsZeroAndInterfaceIsReachable) {
    PropEntity prop;
    EXPECT_EQ(prop.interfaceId, 0u);
    EXPECT_EQ(prop.interfaceFlags, 0u);
    EXPECT_EQ(prop.GetInterfaceValue(), 0);
    EXPECT_EQ(prop.GetInterfaceObject(), nullptr);
    EntityInterface* iface = prop.GetInterface();
    // The cast back adjusts for where the interface base lies in the object, so equality shows
    // that GetInterface returned the part belonging to this very prop.
    EXPECT_EQ(static_cast<PropEntity*>(iface), &prop);
    // The code starts at 9 so that the 0 below must have been written by SpawnInit.
    SpawnResult result{9, nullptr};
    prop.SpawnInit(&result, nullptr);
    EXPECT_EQ(result.code, 0);
}

TEST(PropEntityTest, SpawnableUnderItsOwnTypeHash) {
    SpawnParams params;
    SpawnParams::ConstructAt(&params, kPropEntityType, nullptr, Transform{});
    SpawnParams::Init(&params, 0);
    WorldEntity* entity = SpawnEntity(&params);
    ASSERT_NE(entity, nullptr);
    EXPECT_NE(PropEntity::Cast(entity), nullptr);
    Entity::Destroy(entity);
}

TEST(PropEntityTest, RelocateMovesTheInterfaceObjectWhenInside) {
    alignas(32) unsigned char from[sizeof(TestProp)];
    alignas(32) unsigned char to[sizeof(TestProp)];
    auto* prop = new (from) TestProp;
    // The pointer aims into the object itself, the case where a plain byte copy would leave it
    // aimed at the old storage.
    prop->interfaceObject = &prop->raw;
    // Taken before the move, so resolving it afterwards shows that existing handles follow the
    // entity to its new address.
    const EntityHandle handle = prop->GetHandle();
    auto* moved = static_cast<TestProp*>(RelocateEntity(prop, sizeof(TestProp), to));
    EXPECT_EQ(moved->interfaceObject, &moved->raw);
    EXPECT_EQ(handle.Resolve(), moved);
    moved->~TestProp();
}

TEST(RegisteredObjectTest, SpawnInitWithoutRecordFails) {
    RegisteredObject object;
    SpawnResult result;
    // PropEntity accepts a null record with code 0, but this class reports an error.
    object.SpawnInit(&result, nullptr);
    EXPECT_EQ(result.code, kMissingSpawnRecordCode);
    SpawnParameterSet record;
    object.SpawnInit(&result, &record);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&object) % 32, 0u);
}

// Served and Ordered append to this as they are called, so it holds the call order. It is cleared
// just before the tick under test.
std::vector<const char*> order;

class Served : public PropEntity {
public:
    void RunEngineStep() override { order.push_back("engine step"); }
};

class Ordered : public ComponentBase {
public:
    void FrameWork() override { order.push_back("frame work"); }
    uint8_t flag = 0;
};

TEST(ComponentBaseTest, CreateStoresTheArgumentAndTickRunsWorkThenEngineStep) {
    int argument = 0;
    Ordered* component = ComponentBase::Create<Ordered>(&argument);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->argument, &argument);
    EXPECT_EQ(component->entity, nullptr);
    Served entity;
    // Create leaves the entity null, so it is attached by hand before Tick, which has to reach
    // RunEngineStep through it.
    component->entity = &entity;
    order.clear();
    component->Tick();
    EXPECT_EQ(order, (std::vector<const char*>{"frame work", "engine step"}));
    delete component;

    FillingHeap none(false);
    UseHeap scope(&none);
    EXPECT_EQ(ComponentBase::Create<Ordered>(&argument), nullptr);
}

}  // namespace
