/*
 * Carries a behaviour module from construction through Init to destruction, with the request bits
 * and the state runner that the kinds share. The constructor leaves a module without an owner;
 * Init ties it to a character and slot, prepares the runner and lets OnAttach decide the result.
 * From then on the owner pointer marks an attached module: activation requests are set, and a
 * destruction is counted, only when it is non-null.
 */
#include "behaviour/behaviour_module.h"

#include <algorithm>
#include <limits>

#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "character/class/character_run_counts.h"
#include "engine/core/name_hash.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"

namespace {

// Clearing works at any time, but setting before Init has no effect, since there is no owner yet
// whose listing could be asked.
void SetRequestBit(BehaviourModule* module, uint8_t bit, bool on) {
    if (!on) {
        module->flags &= static_cast<uint8_t>(~bit);
        return;
    }
    if (module->owner != nullptr && ModuleListingOf(module->owner, module->slot) == 3) module->flags |= bit;
}

}  // namespace

BehaviourModule::BehaviourModule(const char* nameText)
    : name(nameText), nameId(HashName64(nameText)), flags(0) {}

BehaviourModule::~BehaviourModule() {
    StateRunner::Destroy(&runner);
    if (owner != nullptr) CharacterRunCounts::NoteModuleDestroyed(slot);
}

void* BehaviourModule::operator new(size_t size) {
    void* block = MemAlloc(size);
    // A throwing operator new must not return null, because the new expression would go on to
    // construct at that address.
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* BehaviourModule::operator new(size_t size, std::align_val_t alignment) {
    void* block = MemAllocAligned(size, static_cast<size_t>(alignment));
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void BehaviourModule::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

void BehaviourModule::operator delete(void* block, size_t size, std::align_val_t alignment) {
    MemFreeAligned(block, size, static_cast<size_t>(alignment));
}

void BehaviourModule::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    runner.Relocate(delta, oldBegin, oldEnd);
    // The old range is half-open: with a block from 0x1000 to 0x2000 and a delta of 0x500, an
    // owner at 0x1800 becomes 0x1d00, while one at 0x2000 stays as it is.
    const auto at = reinterpret_cast<uintptr_t>(owner);
    if (at >= reinterpret_cast<uintptr_t>(oldBegin) && at < reinterpret_cast<uintptr_t>(oldEnd))
        owner = reinterpret_cast<Character*>(at + delta);
}

float BehaviourModule::GetValueCap(Character* character, uint64_t first, uint64_t second) {
    (void)character, (void)first, (void)second;
    return std::numeric_limits<float>::max();
}

bool BehaviourModule::Init(BehaviourModule* module, Character* character, int32_t slot) {
    module->slot = static_cast<int16_t>(slot);
    module->owner = character;
    // With the default bit set but a listing other than 3, request A keeps whatever it held.
    if ((module->flags & kRequestADefault) == 0)
        module->flags &= static_cast<uint8_t>(~kRequestA);
    else if (ModuleListingOf(character, slot) == 3)
        module->flags |= kRequestA;
    module->flags &= static_cast<uint8_t>(~kRequestB);
    const size_t argumentSize = module->GetLargestArgumentSize();
    // An override may report less than a RunnerState; the block still has room for one.
    const size_t stateSize = std::max(sizeof(RunnerState), module->GetLargestStateSize());
    StateRunner::Init(&module->runner, module, stateSize, argumentSize, module->GetTickPriority());
    return module->OnAttach(character);
}

const char* BehaviourModule::GetStateName() const {
    const StateDescriptor* state = runner.GetCurrentDescriptor();
    return state != nullptr && state->name != nullptr ? state->name : "no state";
}

bool BehaviourModule::IsIdle(BehaviourModule* module) {
    // Synced first, so the answer comes from a state switched to earlier in this tick and not from
    // the one it replaces.
    StateRunner::Sync(&module->runner);
    const RunnerState* state = module->runner.GetCurrent();
    return state == nullptr || state->IsIdle();
}

void BehaviourModule::StopRunner(BehaviourModule* module) {
    if (module->runner.GetCurrent() != nullptr) StateRunner::Stop(&module->runner);
    module->runner.ClearPendingSwitch();
}

void BehaviourModule::SetActivationRequestA(BehaviourModule* module, bool on) {
    SetRequestBit(module, kRequestA, on);
}

void BehaviourModule::SetActivationRequestB(BehaviourModule* module, bool on) {
    SetRequestBit(module, kRequestB, on);
}

const EntityClock* BehaviourModule::GetOwnerClock(const BehaviourModule* module) {
    return ClockOf(EntityOf(module->owner));
}

const char* GetRegisteredKeyText(int32_t key) {
    const auto* table = static_cast<const KeyTextTable*>(NameRegistry::Get(kKeyTextsId));
    if (table == nullptr) return kKeyTextsMissing;
    // With duplicate keys the entry nearest the start of the table wins.
    for (uint32_t i = 0; i < table->count; ++i) {
        if (table->entries[i].key == key) return table->entries[i].text;
    }
    return kKeyTextUnknown;
}
