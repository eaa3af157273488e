/*
 * Files the ActorEntity class in the type registry as a child of WorldEntity and casts entities by
 * it. The first Descriptor call registers the class, the constructor stamps the instance with the
 * resulting record, and Cast tests that stamp.
 */
#include "engine/actor_entity.h"

namespace {

// 64-bit FNV-1a of the class name, each byte widened through int8_t.
constexpr uint64_t NameHash(const char* text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (; *text != '\0'; ++text) {
        // Sign extension matters only from 0x80 up: such a byte also flips the upper 56 bits,
        // while ASCII names hash as in plain FNV-1a.
        hash ^= static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(*text)));
        hash *= 0x100000001b3ull;
    }
    return hash;
}

constexpr uint64_t kActorEntityTypeHash = NameHash("ActorEntity");

}  // namespace

ClassDescriptor* ActorEntity::Descriptor() {
    static ClassDescriptor descriptor{};
    static const bool registered = [] {
        WorldEntity::Descriptor();
        TypeRegistry::Register(&descriptor, nullptr, kActorEntityTypeHash, nullptr, 0, kWorldEntityTypeHash);
        return true;
    }();
    (void)registered;
    return &descriptor;
}

ActorEntity::ActorEntity() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ActorEntity* ActorEntity::Cast(WorldEntity* entity) {
    if (entity == nullptr || !IsOfClass(entity->typeRecord, Descriptor())) return nullptr;
    return static_cast<ActorEntity*>(entity);
}

ActorEntity* ActorEntity::CastAny(void* entity) {
    return Cast(static_cast<WorldEntity*>(entity));
}
