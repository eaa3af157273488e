/*
 * Maps entities to the damage bodies attached to them through one fixed table, and does the small
 * key-set and lookup work on a body. One mutex guards the table's rows and count, but only during
 * a call: work on a body that Find returned runs without it. The table holds plain pointers and
 * frees nothing, so a body has to be detached before its storage ends.
 */
#include "targeting/damage/damage_body.h"

#include <mutex>

namespace {

struct BodyEntry {
    const WorldEntity* entity;
    DamageBody* body;
};

std::mutex bodiesMutex;
BodyEntry bodies[DamageBodies::kCapacity];
int32_t bodyCount = 0;

}  // namespace

bool DamageBody::KeySet::Contains(const KeySet* set, uint64_t key) {
    for (uint32_t i = 0; i < set->count; ++i) {
        if (set->keys[i] == key) return true;
    }
    return false;
}

bool DamageBody::KeySet::Add(KeySet* set, uint64_t key) {
    if (Contains(set, key)) return true;
    if (set->count >= kMaxMarks) return false;
    set->keys[set->count++] = key;
    return true;
}

void DamageBody::KeySet::Remove(KeySet* set, uint64_t key) {
    for (uint32_t i = 0; i < set->count; ++i) {
        if (set->keys[i] != key) continue;
        // The last key fills the gap, so order is not kept: taking 5 out of {5, 7, 9} leaves {9,
        // 7}. One match is enough, as Add stores no key twice.
        set->keys[i] = set->keys[--set->count];
        return;
    }
}

void DamageBody::Init(DamageBody* body) {
    *body = DamageBody{};
    // Has to follow the clearing above, which would overwrite whatever it sets up.
    BodyZoneTable::Reset(&body->zones);
}

const DamageAnchorParameter* DamageBody::FindParameter(const DamageBody* body, uint64_t name) {
    for (int32_t i = 0; i < body->parameterCount; ++i) {
        if (body->parameters[i].name == name) return &body->parameters[i];
    }
    return nullptr;
}

bool DamageBody::MeshHasPart(const DamageBody* body, uint64_t key) {
    for (int32_t i = 0; i < body->meshPartCount; ++i) {
        if (body->meshParts[i] == key) return true;
    }
    return false;
}

namespace DamageBodies {

bool Attach(const WorldEntity* entity, DamageBody* body) {
    if (entity == nullptr || body == nullptr) return false;
    std::lock_guard<std::mutex> hold(bodiesMutex);
    for (int32_t i = 0; i < bodyCount; ++i) {
        if (bodies[i].entity != entity) continue;
        // A known entity gets its body replaced in place, so it keeps a single row and this works
        // even with a full table.
        bodies[i].body = body;
        return true;
    }
    if (bodyCount >= kCapacity) return false;
    bodies[bodyCount++] = BodyEntry{entity, body};
    return true;
}

void Detach(const WorldEntity* entity) {
    std::lock_guard<std::mutex> hold(bodiesMutex);
    for (int32_t i = 0; i < bodyCount; ++i) {
        if (bodies[i].entity != entity) continue;
        bodies[i] = bodies[--bodyCount];
        return;
    }
}

DamageBody* Find(const WorldEntity* entity) {
    std::lock_guard<std::mutex> hold(bodiesMutex);
    for (int32_t i = 0; i < bodyCount; ++i) {
        if (bodies[i].entity == entity) return bodies[i].body;
    }
    return nullptr;
}

void Reset() {
    std::lock_guard<std::mutex> hold(bodiesMutex);
    bodyCount = 0;
}

}  // namespace DamageBodies

void DamageBody::SetEffectSlot(DamageBody* body, uint32_t index, float weight, uint32_t value) {
    if (index >= static_cast<uint32_t>(kEffectSlotCount)) return;
    // The 1 marks the slot as set even when weight and value are both 0.
    body->effectSlots[index] = EffectSlot{weight, value, 1};
}
