// Small character operations the interaction, aim and action code relies on: the base record
// and the facing pose, the slot-2 component's toggle and the category key.

#include <cstring>

#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "character/core/direction_math.h"
#include "character/core/spawn_flag.h"
#include "components/character_component2.h"
#include "engine/core/random.h"

namespace {

constexpr int32_t kToggleStatusByte = 4;
constexpr uint8_t kToggleBit = 0x01;
constexpr uint8_t kRandomToggleBits = 0x03;
constexpr int32_t kToggleSlot = 2;
constexpr uint64_t kTeamRuleCategory = 0x964499f29caf6756;
constexpr uint64_t kOtherCategory = 0x9b404d6f1903d94c;

constexpr Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
constexpr int32_t kYawAboutUp = 1;
static_assert(sizeof(Transform) == 32, "the base record is a transform");

}  // namespace

// The position is the character's own in either case; only the rotation depends on the target.
// Without one, the view direction is turned by the character's transform, so it is taken as a
// direction in local space.
void Character::UpdateBaseRecord(Character* character) {
    Transform base;
    base.position = character->transform.position;
    Vec4 forward{};
    if (const auto* target = static_cast<const WorldEntity*>(character->GetCurrentTarget())) {
        const Vec4& at = target->transform.position;
        forward = Vec4{at.x - base.position.x, at.y - base.position.y, at.z - base.position.z, 0.0f};
    } else {
        Vec4 view{};
        forward = Transform::Rotate(&character->transform, *character->GetViewDirection(&view));
    }
    // A target standing on the character (or no view) keeps the character's own rotation.
    const float length = forward.x * forward.x + forward.y * forward.y + forward.z * forward.z;
    if (length > 0.0f)
        Quat::FromDirection(&base.rotation, forward, kUp, Quat::kLookAlong);
    else
        base.rotation = character->transform.rotation;
    std::memcpy(character->baseRecord, &base, sizeof(base));
}

// Refreshes the base record first, so the pose starts from the current transform. Dropping y and
// normalising keeps the pose level however steeply the character looks: a forward of (0.6, 0.8, 0)
// becomes (1, 0, 0).
void Character::UpdateFacingPose(Character* character) {
    UpdateBaseRecord(character);
    Transform base;
    std::memcpy(&base, character->baseRecord, sizeof(base));
    const Vec4 forward = ForwardAxis(base.rotation);
    const Vec4 flat = Normalise(Vec4{forward.x, 0.0f, forward.z, 0.0f}, forward);
    character->facingPose.position = base.position;
    Quat::FromDirection(&character->facingPose.rotation, flat, kUp, kYawAboutUp);
}

// Bits 0 and 1 of the status byte choose the outcome: 0x01 alone switches the toggle on, 0x00 or
// 0x02 switches it off, and 0x03 leaves it to chance.
void Character::UpdateComponent2Toggle(Character* character) {
    auto* component = static_cast<CharacterComponent2*>(GetComponentOfOwner(character, kToggleSlot));
    if (component == nullptr) return;
    const uint8_t bits = character->statusFlags[kToggleStatusByte];
    if ((bits & kRandomToggleBits) != kRandomToggleBits) {
        CharacterComponent2::SetToggle(component, (bits & kToggleBit) != 0);
        return;
    }
    // A character with the spawn flag gets the toggle off, and the short circuit then draws no
    // random number for it.
    const bool on = !HasSpawnFlagOne(character) && (RandomUInt() & 1u) != 0;
    CharacterComponent2::SetToggle(component, on);
}

// Zero counts as no key at each step, so a definition whose key is 0 still falls through to the
// type record. Both team rule keys are nonzero, so the caller never gets 0.
uint64_t* Character::GetCategoryKey(const Character* character, uint64_t* out) {
    const CharacterDefinition* definition = GetDefinitionRecord(character);
    *out = definition != nullptr ? definition->categoryKey : 0;
    if (*out == 0 && character->typeRef.typeRecord != nullptr)
        *out = character->typeRef.typeRecord->categoryKey;
    if (*out == 0) *out = character->PassesTeamRule() ? kTeamRuleCategory : kOtherCategory;
    return out;
}
