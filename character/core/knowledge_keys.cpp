/*
 * Small static lookups on a character that hand back a key, a handle, a named record or one flag
 * bit. Those with an out parameter write it on each path, with zero or an empty handle when
 * nothing is found, and return the same pointer so that the call can stand inside an expression.
 */
#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "engine/data/named_records.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

constexpr uint64_t kRegisteredObjectName = 0x66963154948d77a0;
constexpr uint64_t kTargetHoldingModuleId = 0x200914eeea20dd39;
constexpr uint8_t kPathFlag7 = 0x80;

}  // namespace

uint64_t* Character::GetKnowledgeKey(const Character* character, uint64_t* out, uint64_t a, uint64_t b) {
    *out = 0;
    if (character->knowledge != nullptr) character->knowledge->GetKey(out, a, b);
    return out;
}

uint64_t* Character::GetPrimaryRecordKey(const Character* character, uint64_t* out) {
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(character);
    *out = record != nullptr ? record->Key : 0;
    return out;
}

void* Character::FindRegisteredObject6696(const Character* /*character*/, const void* /*unused*/) {
    NamedEntry entry;
    if (!NameRegistry::FindNamed(kNamedRecordNamespace, kRegisteredObjectName, &entry)) return nullptr;
    return entry.record;
}

EntityHandle* Character::GetModule2009TargetHandle(const Character* character, EntityHandle* out) {
    uint64_t id = 0;
    GetActiveModuleId(character, &id);
    // The pointer is tested apart from the id, so a matching id with a null activeModule still
    // gives an empty handle.
    const BehaviourModule* module = character->activeModule;
    *out = id == kTargetHoldingModuleId && module != nullptr ? module->heldHandle : EntityHandle{};
    return out;
}

bool Character::IsPathFlag7Set(const Character* character) {
    return (character->pathFlags & kPathFlag7) != 0;
}
