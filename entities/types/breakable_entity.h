#pragma once

// A prop that breaks apart when the player's character hits it or a break message reaches it:
// it leaves the world, spawns debris that takes its motion, spawns a break effect and, for a
// break by the player's character, reports it as a statistic and an event. It breaks once.

#include <cstdint>

#include "engine/spatial/entity_damage_record.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "entities/base/entity_base.h"
#include "entities/events/event_message.h"

// The break definition an owner's definition id names in the name registry: the debris's
// spawn variant, the word the debris is handed, flags (bit 2 set once used) and the effect.
struct BreakDefinition {
    uint32_t variant;
    uint64_t extra;
    uint32_t flags;
    uint64_t effect;  // the definition the break effect spawns from; 0 for none
};

// The damage parent: an entity base with a damage record of its own.
class DamageParentEntity : public EntityBase {
public:
    static constexpr uint64_t kTypeHash = 0x7c6e83c8a5280abd;
    static ClassDescriptor descriptor;

    DamageParentEntity();
    ~DamageParentEntity() override;
    // The parent's message handling: it takes what its classes leave (counted).
    void HandleMessage(NamedMessage* message) override;
    // The parent's step of a component's frame: the engine's base step.
    static void Step(LogicComponent* component);

    uint64_t word = 0;
    EntityDamageRecord damage;
    uint8_t flag = 0;
    uint32_t messagesTaken = 0;
};

class BreakableEntity : public DamageParentEntity {
public:
    static constexpr uint64_t kTypeHash = 0x67087fd098605506;
    static ClassDescriptor descriptor;

    // Spawn parameters and their defaults.
    static constexpr uint64_t kBreakKindKey = 0xf7048b2cc55472ca;
    static constexpr uint64_t kDefaultBreakKind = 0x4508623e169bd98d;
    static constexpr uint64_t kDebrisKey = 0x766e711cbb7a5c81;
    static constexpr uint64_t kDefaultDebris = 0xa6f9ed6d01e5ccca;
    static constexpr uint64_t kSessionModeKey = 0xaeb409260f800624;
    static constexpr uint64_t kTargetableKey = 0x96d39c9bf6dc9ef9;
    static constexpr uint64_t kPointKey = 0x51135e2ed62c85c3;
    static constexpr uint64_t kEffectKey = HashTypeName("breakEffect");
    // Messages and the instigator class a hit must come from.
    static constexpr uint64_t kNetworkedBreak = 0x2b4d3566ad001c4d;
    static constexpr uint64_t kQuery = 0x98ee4e3b47b423df;
    static constexpr uint64_t kBreak = 0xdcae2d6dfacb9746;
    static constexpr uint64_t kPlayerType = 0x333dc56ddffd8ea0;
    static constexpr uint64_t kBrokenEvent = 0x3f424137c551fca0;
    // Effect kinds and class constants.
    static constexpr uint64_t kPlainEffectKind = 0x7ae9990d2d3dfbb9;
    static constexpr float kScatter = 0.5f;
    static constexpr float kImpulse = 4.0f;
    static constexpr float kSpinScale = 2.0f;

    BreakableEntity();
    static BreakableEntity* Cast(WorldEntity* entity);

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    void HandleMessage(NamedMessage* message) override;
    uint64_t GetBreakKind() const { return breakKind; }

    // Breaks apart once: debris, the statistic and event for the player's character, the
    // removal and the effect; a second call does nothing.
    void BreakApart(WorldEntity* instigator, const InstigatorSnapshot& snapshot);
    // The effect's place: the point scattered by three draws (r1, r2, r3 in that order), never
    // below it.
    Transform EffectTransform(const Vec4& point) const;

    const void* ownerDefinition = nullptr;
    uint64_t debrisDefinition = 0;
    uint64_t breakKind = 0;
    uint8_t breakable = 0;
    uint64_t effectDefinition = 0;
    EntityHandle debris;
    EntityHandle effect;
};

struct BreakCounts {
    int32_t breaks;
    int32_t debris;
    int32_t effects;
    int32_t reported;
    int32_t ignored;  // networked break messages that could not be honoured
};
BreakCounts GetBreakCounts();
void ResetBreakCounts();
