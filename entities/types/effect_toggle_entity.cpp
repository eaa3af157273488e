/*
 * Switches a pair of display effects on a prop and, separately, builds and destroys a fixed set of
 * temporary objects. The prop's two classes are registered during static initialisation, and each
 * constructor stamps its own type record. The off message arrives through HandleMessage, direct
 * calls come through SetEffects, and both act on the same two effects. InstantiateClassSet runs
 * the engine's set-up steps first, then builds the set on the heap, takes it down in reverse and
 * counts the run for the run summary.
 */
#include "entities/types/effect_toggle_entity.h"

#include <atomic>
#include <iterator>
#include <string>

#include "engine/core/run_summary.h"
#include "engine/effects/display_effects.h"
#include "engine/effects/effect_system.h"
#include "engine/memory/memory.h"
#include "engine/memory/zeroed_object.h"
#include "engine/spatial/spatial.h"
#include "engine/startup/class_set_bases.h"
#include "engine/startup/startup_texts.h"
#include "engine/world/relocate_pointer.h"
#include "entities/base/registered_object.h"
#include "entities/types/breakable_entity.h"

ClassDescriptor EffectToggleBase::descriptor{};
ClassDescriptor EffectToggleEntity::descriptor{};
uint8_t g_startupTextBytes[3] = {};

namespace {

// Initialisers in one source file run in the order they are written, so the base's hash is
// registered before the toggle names it as its parent. Keep the two in this order.
const bool kBaseRegistered =
    RegisterClass<EffectToggleBase>(EffectToggleBase::kTypeHash, kEntityBaseType, 0x10000, AbstractFactory);
const bool kToggleRegistered =
    RegisterClass<EffectToggleEntity>(EffectToggleEntity::kTypeHash, EffectToggleBase::kTypeHash,
                                      EffectToggleEntity::kSizeWord, &EffectToggleEntity::Create);

std::atomic<int32_t> g_instantiations{0};

std::string DescribeClassSet() {
    return std::to_string(ClassSetInstantiations()) + " instantiations, " +
           std::to_string(ClassSetLog::Live()) + " objects left";
}

const RunSummary::Registration kClassSetSummary{"start-up class set", &DescribeClassSet};

// ---- the class set ----

// The global setting the first camera mode points to.
uint8_t g_cameraModeSetting = 0;

// Notes a game-based object of the set in the engine's log, after its base is built and before
// its base goes.
struct SetSlotNote {
    // As the first member of its class, the note is built before the members declared after it and
    // destroyed after them. Moving it down the class would change when both notes are made.
    explicit SetSlotNote(int32_t slot) : slot(slot) { ClassSetLog::NoteConstructed(slot); }
    ~SetSlotNote() { ClassSetLog::NoteDestroyed(slot); }
    int32_t slot;
};

// The slot number, given to the base here and to a SetSlotNote elsewhere, is the object's place in
// the list InstantiateClassSet builds, counted from 1: this class is 1 and SlotTableEntity is 21.
class CameraModeWithSetting : public CameraModeBase {
public:
    CameraModeWithSetting() : CameraModeBase(1) {}
    uint64_t word = 0;
    float a = 0.25f;
    float b[2] = {0.5f, 0.5f};
    uint64_t words[2] = {};
    const uint8_t* setting = &g_cameraModeSetting;
};

class CameraModeWithTransform : public CameraModeBase {
public:
    CameraModeWithTransform() : CameraModeBase(2) {}
    uint64_t word = 0;
    float a = 0.25f;
    float b[2] = {0.5f, 0.5f};
    Transform identity;
};

class DamageRecordEntity : public DamageParentEntity {
public:
    SetSlotNote note{3};
};

class ProbingComponent : public ComponentBaseA {
public:
    ProbingComponent() : ComponentBaseA(4) {}
    uint64_t words[2] = {};
    uint64_t one = 1;
    ProbeQuery probe{};
};

class RegisteredSetObject : public RegisteredObject {
public:
    SetSlotNote note{5};
};

class InterfaceEntity : public PropEntity {
public:
    SetSlotNote note{6};
    uint64_t words[2] = {};
};

class RegisteredEffectObject : public RegisteredObject {
public:
    SetSlotNote note{7};
    uint64_t words[2] = {};
    uint64_t one = 1;
    Transform identity;
    EffectParameter parameter{};
};

class RegisteredTripleObject : public RegisteredObject {
public:
    SetSlotNote note{8};
    uint64_t words[2] = {};
    uint64_t one = 1;
    Transform identity;
    uint64_t members[3] = {};
};

// The slot is a template argument, so each number makes a class of its own: PlainSetObject<9> and
// PlainSetObject<10> are different types.
template <int32_t Slot>
class PlainSetObject : public PlainEngineObject {
public:
    PlainSetObject() : PlainEngineObject(Slot) {}
};

class IdComponent : public ComponentBaseA {
public:
    IdComponent() : ComponentBaseA(13) {}
    uint64_t fields[2] = {};
    int32_t moreIds[2] = {-1, -1};
};

template <int32_t Slot>
class PlainComponentB : public ComponentBaseB {
public:
    PlainComponentB() : ComponentBaseB(Slot) {}
};

class ClearedComponentC : public ComponentBaseC {
public:
    ClearedComponentC() : ComponentBaseC(19) {}
    uint64_t cleared[2] = {};
};

class ClearedRegisteredObject : public RegisteredObject {
public:
    SetSlotNote note{20};
    uint64_t fields[2] = {};
};

class SlotTableEntity : public PropEntity {
public:
    struct Slot {
        int32_t index = -1;
        uint8_t flag = 0;
    };
    SetSlotNote note{21};
    uint64_t fields[2] = {};
    Slot slots[16];
};

// A built object of the set and how it goes again.
struct BuiltObject {
    void* block;
    size_t size;
    void (*destroy)(void*);
};

// The objects live in zero-filled heap blocks rather than on the stack: the set is built on a
// job's fiber, whose stack is small.
template <typename T>
BuiltObject Build() {
    // The size and the alignment of 32 must be given again when the block is freed, which is why
    // the size travels in the result.
    void* block = MemAllocAligned(sizeof(T), 32);
    if (block == nullptr) return {nullptr, 0, nullptr};
    ConstructZeroed<T>(block);
    // The lambda captures nothing, so it converts to a plain function pointer that still knows T
    // once the block is only a void pointer. It runs the destructor and leaves the memory to the
    // caller.
    return {block, sizeof(T), [](void* object) { static_cast<T*>(object)->~T(); }};
}

}  // namespace

EffectToggleBase::EffectToggleBase() {
    typeRecord = ClassRecord<EffectToggleBase>();
}

EffectToggleEntity::EffectToggleEntity() {
    // The base constructor has already stored its own record here; this overwrites it with the
    // record of the finished class.
    typeRecord = ClassRecord<EffectToggleEntity>();
    link = nullptr;
}

EffectToggleEntity::~EffectToggleEntity() {
    // This runs before the base destructors, while the entity is still whole.
    Entity::ReleaseDisplayEffects(this);
}

void* EffectToggleEntity::Create(void* /*argument*/, void* place) {
    return FactoryCreate<EffectToggleEntity>(place);
}

void EffectToggleEntity::HandleMessage(NamedMessage* message) {
    // Only switching off has a message here; switching on goes through SetEffects. The message is
    // passed to the base whether or not it matched, so the base sees the off message too.
    if (message->id == kEffectsOff) {
        Entity::SetDisplayEffect(this, kFirstEffect, false);
        Entity::SetDisplayEffect(this, kSecondEffect, false);
    }
    EffectToggleBase::HandleMessage(message);
}

void EffectToggleEntity::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    EffectToggleBase::Relocate(delta, oldBegin, oldEnd);
    // The base deals with its own pointers, so a pointer field added to this class needs its own
    // line here.
    MoveIfInside(link, delta, oldBegin, oldEnd);
}

void EffectToggleEntity::SetEffects(bool on) {
    Entity::SetDisplayEffect(this, kFirstEffect, on);
    Entity::SetDisplayEffect(this, kSecondEffect, on);
}

int32_t EffectToggleEntity::StartupTextIndex() {
    // The lowest set byte wins: bytes 0, 4, 9 give 1. No byte set gives 0, the same answer as the
    // first byte set.
    if (g_startupTextBytes[0] != 0) return 0;
    if (g_startupTextBytes[1] != 0) return 1;
    if (g_startupTextBytes[2] != 0) return 2;
    return 0;
}

const char* EffectToggleEntity::GetStartupText() {
    return StartupTexts::Get(StartupTextIndex());
}

void InstantiateClassSet() {
    // The engine's set-up steps, in their order; the two steps of other units between them
    // have nothing to do here.
    for (int32_t step = 0; step < 4; ++step) RunEngineSetUpStep(step);
    // A braced list is evaluated from left to right, so the objects are built in the order
    // written, and they all exist together before the first one goes.
    BuiltObject built[] = {
        Build<CameraModeWithSetting>(),
        Build<CameraModeWithTransform>(),
        Build<DamageRecordEntity>(),
        Build<ProbingComponent>(),
        Build<RegisteredSetObject>(),
        Build<InterfaceEntity>(),
        Build<RegisteredEffectObject>(),
        Build<RegisteredTripleObject>(),
        Build<PlainSetObject<9>>(),
        Build<PlainSetObject<10>>(),
        Build<PlainSetObject<11>>(),
        Build<PlainSetObject<12>>(),
        Build<IdComponent>(),
        Build<PlainSetObject<14>>(),
        Build<PlainSetObject<15>>(),
        Build<PlainSetObject<16>>(),
        Build<PlainComponentB<17>>(),
        Build<PlainComponentB<18>>(),
        Build<ClearedComponentC>(),
        Build<ClearedRegisteredObject>(),
        Build<SlotTableEntity>(),
    };
    // The index is signed so that the loop can end at -1; an unsigned one would never fall below
    // 0.
    for (int32_t i = static_cast<int32_t>(std::size(built)) - 1; i >= 0; --i) {
        // A failed allocation leaves a null destroy pointer as well, so the entry is passed over
        // and the rest of the set still goes.
        if (built[i].block == nullptr) continue;
        built[i].destroy(built[i].block);
        MemFreeAligned(built[i].block, built[i].size, 32);
    }
    // Counted after the teardown, so the number covers finished runs only. Relaxed order is enough
    // for a bare count, but a reader can't conclude from it that other data is visible.
    g_instantiations.fetch_add(1, std::memory_order_relaxed);
}

int32_t ClassSetInstantiations() {
    return g_instantiations.load(std::memory_order_relaxed);
}
