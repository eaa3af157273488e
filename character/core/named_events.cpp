// Named events the animation and behaviour data raise on a character, and the character's
// notice of the player character.

#include "character/class/character.h"
#include "engine/platform/session.h"
#include "engine/world/named_event_params.h"
#include "engine/world/world.h"

namespace {

constexpr uint64_t kListedKeyParameter = 0xc4bcadba8e631b86;
constexpr uint64_t kSessionEvent = 0xc0d9313c7f55b23e;
constexpr uint64_t kSessionEventKey = 0x4b1e84fb0b3138b4;
constexpr uint64_t kStatusMarkEvent = 0x3f630964f37a4437;
constexpr uint8_t kStatusMarkBit = 0x20;  // statusFlags byte 8
constexpr int32_t kSignalCodeA = 11;
constexpr int32_t kSignalCodeB = 12;

// Names the character consumes without an effect of its own.
bool IsQuietEvent(uint64_t name) {
    switch (name) {
        case 0x38b2ec24a1b547ef:
        case 0x6da24cd76ca47f7e:
        case 0x7938406d362fc083:
        case 0x94244d2d5ca8b3ec:
        case 0xa39b5ea4f0aae2e4:
        case 0xa814f8a6e3d6864f:
            return true;
        default:
            return false;
    }
}

uint64_t ParameterName(const NamedEventParams* event, uint64_t key) {
    const NamedEventParams::Parameter* parameter = NamedEventParams::Find(event, key);
    return parameter != nullptr ? parameter->value : 0;
}

}  // namespace

void Character::HandleNamedEvent(Character* c, const NamedEventParams* event) {
    if (c->GetComponentTable() == nullptr) return;
    const uint64_t k = ParameterName(event, kListedKeyParameter);
    uint64_t name = 0;
    NamedEventParams::GetName(event, &name);
    if (IsQuietEvent(name)) return;
    switch (name) {
        case kStatusMarkEvent:
            c->statusFlags[8] |= kStatusMarkBit;
            return;
        case kSessionEvent:
            if (k == kSessionEventKey && NetworkSessionFlag != 0) return;
            break;
        default:
            break;
    }
    HandleNamedEventDefault(c, event);
}

void Character::HandleNamedEventDefault(Character* c, const NamedEventParams* /*event*/) {
    ++c->defaultNamedEvents;
}

void Character::ConsiderPlayer(Character* c, int32_t code) {
    if (c->IsActionBlocked()) return;
    const WorldEntity* player = GetPlayerCharacter();
    if (code == kSignalCodeA || code == kSignalCodeB) {
        // The player's team is read only with a player.
        if (player == nullptr) return;
        return;
    }
    (void)player;
}
