// The character's display name, and the script hooks the variants' updates invoke when the
// local player's team relation to the character is asked for.

#include <cstdio>

#include "character/class/character.h"
#include "engine/platform/session.h"
#include "engine/script/script_hook.h"
#include "engine/world/world.h"
#include "options/local_player_team.h"

namespace {

constexpr uint64_t kNameHookSeed = 0xd8f7ab8dc356d5dc;
constexpr char kNameHookSuffix[] = ".relation";
constexpr uint64_t kHostileHook = 0x3a2f6c25be7ff880;
constexpr uint64_t kAlliedHook = 0x439dd90da8840816;

// FNV-1a continued from `seed` over the text, as the engine hashes a name under a prefix.
uint64_t HashOnto(uint64_t seed, const char* text) {
    uint64_t hash = seed;
    for (const char* p = text; *p != '\0'; ++p) {
        hash ^= static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(*p)));
        hash *= kNameHashPrime;
    }
    return hash;
}

void InvokeHook(const Character* character, uint64_t name) {
    ScriptHook* hook = ScriptHook::Find(name);
    if (hook == nullptr || !ScriptHook::MayUse(hook, name)) return;
    ScriptHook::Invoke(hook, character->scriptId, Session::IsAuthority());
}

}  // namespace

const char* Character::GetDisplayName() const {
    return displayName;
}

void Character::PostTeamRelationEvents(Character* character, uint8_t hostile, uint8_t allied) {
    if ((character->auxFlags & kTeamRelationHooksFlag) == 0 || IsNetworkedSession()) return;
    InvokeHook(character, HashOnto(HashOnto(kNameHookSeed, character->GetDisplayName()), kNameHookSuffix));
    if (GetLocalPlayerRecord() == nullptr) return;
    uint8_t playerTeam = 0;
    GetLocalPlayerTeam(&playerTeam);
    if (hostile != 0 && TeamRelations::Test(playerTeam, character->team)) InvokeHook(character, kHostileHook);
    if (allied != 0 && TeamRelations::AreAllied(playerTeam, character->team))
        InvokeHook(character, kAlliedHook);
}
