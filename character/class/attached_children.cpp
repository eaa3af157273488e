/*
 * Finds, spawns and messages the counted children in a character's child list. SignalAttachedChild
 * messages them, and SpawnOrUpdateAttachedChild updates or makes one; both look for the main type
 * alone. UpdateAttachedReaction goes through FindOrSpawnAttachedChild, which takes either type as
 * present and spawns the alternate one when there is none. Both spawning paths end in SpawnChild.
 * SetComputedNamedValue stands apart and touches no child.
 */
#include "character/class/attached_children.h"

#include "character/class/character.h"
#include "engine/actors/attached_children.h"
#include "engine/data/named_value_object.h"
#include "engine/world/messages.h"

namespace {

using namespace AttachedChildKeys;

bool IsCounted(const AttachedChild* child, bool alternateCounts) {
    // Tested first, so the definition record is read only for children of the spawned kind.
    if (child->kind != AttachedChild::kSpawnedKind) return false;
    const uint64_t type = child->GetDefinitionRecord()->typeKey;
    return type == kChildType || (alternateCounts && type == kAlternateChildType);
}

AttachedChild* FindCounted(const Character* character, bool alternateCounts) {
    for (AttachedChild* child = Entity::FirstChild(character); child != nullptr;
         child = Entity::NextSibling(child)) {
        if (IsCounted(child, alternateCounts)) return child;
    }
    return nullptr;
}

void Send(const AttachedChild* child, const Character* character, uint64_t message) {
    TypedValue reply;
    SendNamedMessage(&reply, child->GetHandle(), message, character->GetHandle());
}

bool SpawnChild(Character* character, uint64_t type, uint64_t value, float x) {
    AttachedChild* child = Entity::SpawnAttachedChild(character, type);
    if (child == nullptr) return false;
    AttachedChild::SetParameter(child, kFloatParameter, TypedValue::MakeFloat(x));
    AttachedChild::SetParameter(child, kFlagParameter, TypedValue::MakeInt(character->childFlag));
    AttachedChild::SetParameter(child, kValueParameter, TypedValue::MakeKey(value));
    // Sent last, so the child already holds its three parameters when it hears of its spawn.
    Send(child, character, kSpawnedMessage);
    return true;
}

}  // namespace

void Character::SignalAttachedChild(Character* character, bool flag) {
    const uint64_t message = flag ? kFlagSetMessage : kFlagClearMessage;
    for (AttachedChild* child = Entity::FirstChild(character); child != nullptr;
         child = Entity::NextSibling(child)) {
        if (IsCounted(child, false)) Send(child, character, message);
    }
}

bool Character::SpawnOrUpdateAttachedChild(Character* character, uint64_t value, float x) {
    // An alternate child does not count here, so a character that has only one of those still gets
    // a main child beside it.
    AttachedChild* child = FindCounted(character, false);
    if (child == nullptr) return SpawnChild(character, kChildType, value, x);
    // An existing child keeps its value and float: only the flag follows the character.
    AttachedChild::SetParameter(child, kFlagParameter, TypedValue::MakeInt(character->childFlag));
    Send(child, character, kUpdatedMessage);
    return true;
}

bool Character::UpdateAttachedReaction(Character* character, uint64_t side, float amount) {
    return FindOrSpawnAttachedChild(character, side, amount);
}

bool FindOrSpawnAttachedChild(Character* character, uint64_t value, float x) {
    // The value and x are dropped when a child exists, even if they differ from those it was
    // given.
    if (FindCounted(character, true) != nullptr) return true;
    return SpawnChild(character, kAlternateChildType, value, x);
}

NamedValueObject* SetComputedNamedValue(NamedValueObject* object, uint64_t a, uint64_t b, uint64_t c) {
    NamedValueObject::Set(object, kComputedValueKey, ComputeNamedValue(object, a, b, c), 1);
    return object;
}
