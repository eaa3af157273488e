#include "behaviour/default_states/default_module_state.h"

#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "character/class/character_records.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tracked_record.h"
#include "world/world_entity_manager.h"

namespace DefaultModuleStates {
namespace {

// The kind of the record the waited-for character's knowledge is handed.
constexpr int32_t kHandedOverRecordKind = 3;
// How near the named character must be to the request's place.
constexpr float kNamedEntityReach = 2.0f;

// 16 (kind 20): waits for the named character. Near the request's place and free to act, it
// no longer needs waiting for; a name that names no character ends the request.
class NamedCharacterState : public DefaultModuleState {
public:
    bool Tick() override {
        Character* character = GetCharacter();
        WorldEntityManager* manager = GetWorldEntityManager();
        WorldEntity* found = manager != nullptr ? WorldEntityManager::FindEntityByNameHash(
                                                      manager, ControlOf(character)->nameId, 7)
                                                : nullptr;
        const Character* named = CastAnyToCharacter(found);
        if (named == nullptr) {
            EndRequest();
            return false;
        }
        const Vec4 d = EntityOf(named)->transform.position - ControlOf(character)->placement.position;
        const bool near = Dot3(d, d) <= kNamedEntityReach * kNamedEntityReach;
        const bool free = !IsCharacterActBlocked(named) && !IsCharacterBusy(named);
        if (!free) return true;
        if (near) {
            Module::ReturnToDefault(GetModule(), character);
        } else {
            TellOfWaiter(named, character);
        }
        return true;
    }

private:
    // The named character's knowledge learns of the character that waits for it: a record
    // handed over (kind 3) as heard, stamped now.
    void TellOfWaiter(const Character* named, Character* waiter) const {
        if (KnowledgeOf(named) == nullptr) return;
        TrackedRecordB record;
        record.perception.subjectHandle = EntityOf(waiter)->GetHandle();
        record.perception.sourceHandle = EntityOf(waiter)->GetHandle();
        record.kind = kHandedOverRecordKind;
        record.flags = TrackedRecordB::kHeard;
        record.Stamp(Now());
        KnowledgeOf(named)->Perceive(&record);
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<NamedCharacterState>("named character");
const DefaultStateRegistration kFiled{16, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
