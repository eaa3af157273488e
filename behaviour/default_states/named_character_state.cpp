#include "behaviour/default_states/default_module_state.h"

#include "character/class/character.h"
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
                                                      manager, character->control.nameId, 7)
                                                : nullptr;
        const Character* named = Character::CastAny(found);
        if (named == nullptr) {
            EndRequest();
            return false;
        }
        const Vec4 d = named->transform.position - character->control.placement.position;
        const bool near = Dot3(d, d) <= kNamedEntityReach * kNamedEntityReach;
        const bool free = !named->IsActBlocked() && !named->IsBusy();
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
        if (named->knowledge == nullptr) return;
        TrackedRecordB record;
        record.perception.subjectHandle = waiter->GetHandle();
        record.perception.sourceHandle = waiter->GetHandle();
        record.kind = kHandedOverRecordKind;
        record.flags = TrackedRecordB::kHeard;
        record.Stamp(Now());
        named->knowledge->Perceive(&record);
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<NamedCharacterState>("named character");
const DefaultStateRegistration kFiled{16, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
