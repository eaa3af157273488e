// The character core's answers on a character's state: its state key and whether it may start a
// module reaction.

#include "character/class/character.h"

namespace {

constexpr int32_t kReactionModules[2] = {31, 34};

}  // namespace

uint64_t Character::FillStateKey(StateKeyRecord* record, int32_t /*a*/, int32_t /*b*/) {
    if (!ActionGate()) record->key = kRuleKey;
    return record->key;
}

bool Character::ModuleReactionTest(const Character* character, const Character* /*other*/, int32_t /*a*/,
                                   int32_t /*p*/) {
    const bool enabled =
        IsModuleEnabled(character, kReactionModules[0]) || IsModuleEnabled(character, kReactionModules[1]);
    return enabled && character->ActionGate() && !character->IsActionBlocked();
}
