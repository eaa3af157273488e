// The rule checks behaviour modules ask before a character acts, and the loading of its keyed
// parameters at spawn.

#include "character/class/character.h"
#include "character/class/character_run_counts.h"
#include "engine/actors/channel_set.h"
#include "engine/animation/animation_channels.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/core/phase_result.h"
#include "engine/data/named_ref.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/world.h"
#include "options/local_player_team.h"

namespace {

// Loading turns a bit mask into channels: a reduced character takes its mask from a named record,
// any other takes all fifteen, and each selected key is resolved to a byte and added to the target
// under its index. The first key that fails to resolve ends the load with an error code in the
// result. The remaining functions are plain yes-or-no checks that take their character or entity
// as const and keep no state between calls, so they can be asked in any order.
constexpr int32_t kParameterCount = 15;
constexpr uint32_t kAllParameters = (1u << kParameterCount) - 1;
// Position matters: bit i of the mask selects entry i, and i is also the index given to
// ChannelSet::Add, so reordering the keys would file values under other channels.
constexpr uint64_t kParameterKeys[kParameterCount] = {HashName64(std::string_view("character.channel.0")),
                                                      HashName64(std::string_view("character.channel.1")),
                                                      HashName64(std::string_view("character.channel.2")),
                                                      HashName64(std::string_view("character.channel.3")),
                                                      HashName64(std::string_view("character.channel.4")),
                                                      HashName64(std::string_view("character.channel.5")),
                                                      HashName64(std::string_view("character.channel.6")),
                                                      HashName64(std::string_view("character.channel.7")),
                                                      HashName64(std::string_view("character.channel.8")),
                                                      HashName64(std::string_view("character.channel.9")),
                                                      HashName64(std::string_view("character.channel.10")),
                                                      HashName64(std::string_view("character.channel.11")),
                                                      HashName64(std::string_view("character.channel.12")),
                                                      HashName64(std::string_view("character.channel.13")),
                                                      HashName64(std::string_view("character.channel.14"))};
// A reduced character loads only the parameters this record's first word selects.
constexpr uint64_t kReducedMaskRecord = 0x65e14a7c716e65aa;
constexpr uint64_t kRecordGroup = 0x89c3b07b545891f;
constexpr int32_t kMissingParameter = 0xcf10000;
constexpr const char* kMissingParameterText = "a keyed parameter of the character is missing";

constexpr uint8_t kAnchorLatchBit = 0x04;  // latchFlags
// How near (squared, m) the character must stand to its anchor to count as at it.
constexpr float kAnchorDistanceSq = 4.0f;
constexpr uint8_t kAnnouncerLifeBit = 0x10;  // lifeFlags

// A reduced character whose record cannot be found gets the full set, so a failed lookup loads
// everything rather than nothing.
uint32_t ParameterMask(const Character* character) {
    if (!character->IsReduced()) return kAllParameters;
    NamedRef named{};
    NamedRef::Init(&named, kReducedMaskRecord, kRecordGroup);
    const auto* record = static_cast<const uint32_t*>(NamedRef::Get(&named));
    return record != nullptr ? *record : kAllParameters;
}

}  // namespace

// Returns out in both outcomes. On a missing parameter the channels already added to target stay
// there, and later ones are not tried.
PhaseResult* Character::LoadKeyedParameters(Character* character, PhaseResult* out, ChannelSet* target) {
    *out = PhaseResult{};
    const uint32_t mask = ParameterMask(character);
    for (int32_t i = 0; i < kParameterCount; ++i) {
        // The shift binds before the &, so this tests bit i alone: a mask of 0x5 loads parameters
        // 0 and 2.
        if ((mask >> i & 1u) == 0) continue;
        uint8_t value = 255;
        if (!ResolveAnimationChannel(character, kParameterKeys[i], &value)) {
            AssertReport("keyed parameter", kMissingParameterText);
            CharacterRunCounts::NoteKeyedParameterMissing();
            out->code = kMissingParameter;
            return out;
        }
        // With a null target the parameters are still resolved and counted, so the call only
        // checks that they are present.
        if (target != nullptr) ChannelSet::Add(target, i, value);
        CharacterRunCounts::NoteKeyedParameterLoaded();
    }
    return out;
}

bool Character::BaseTest(const Character* character, int32_t which) {
    return Entity::BaseTest(character, which) != 0;
}

// False while the latch bit is clear, wherever the anchor is. Comparing squares avoids a root: an
// offset of (1, 1, 1) gives 3 and passes, (2, 1, 0) gives 5 and fails, and exactly 2 m passes.
bool Character::IsNearAnchor(const Character* character) {
    if ((character->latchFlags & kAnchorLatchBit) == 0) return false;
    const Vec4 d = character->anchorTransform.position - character->transform.position;
    return Dot3(d, d) <= kAnchorDistanceSq;
}

bool Character::IsAlliedAnnouncer(const Character* character) {
    if ((character->lifeFlags & kAnnouncerLifeBit) == 0 || GetPlayerCharacter() == nullptr) return false;
    if (!IsAnnounced(character)) return false;
    // Storage for GetLocalPlayerTeam that outlives the comparison; the team compared is read
    // through the pointer it returns.
    uint8_t playerTeam = 0;
    return TeamRelations::AreAllied(character->team, *GetLocalPlayerTeam(&playerTeam));
}

bool Character::IsTimedModeOn(const Character* character) {
    return (character->modeFlags & kTimedMode) != 0;
}

bool Character::MatchesIdPairs(const WorldEntity* entity, const IdPair* pairs, int32_t count) {
    // The list ends at count or at the first null object, whichever comes first. An id match whose
    // object fails the cast does not end the search; the next pair is tried.
    for (int32_t i = 0; i < count && pairs[i].object != nullptr; ++i)
        if (pairs[i].id == entity->id &&
            Character::CastAny(const_cast<WorldEntity*>(pairs[i].object)) != nullptr)
            return true;
    return false;
}
