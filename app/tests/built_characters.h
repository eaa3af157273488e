#pragma once

// The characters the last world build made from the data, for run tests that count per
// character instead of assuming how many characters the default data holds.

#include <cstdint>
#include <vector>

#include "character/class/character.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"

// The characters of the last world build still in the world, in build order.
inline std::vector<Character*> BuiltCharacters() {
    std::vector<Character*> characters;
    for (const EntityHandle& handle : WorldBuild::LastReport().entities)
        if (Character* character = Character::Cast(handle.Resolve())) characters.push_back(character);
    return characters;
}

inline int64_t BuiltCharacterCount() {
    return static_cast<int64_t>(BuiltCharacters().size());
}

// How many of them their placement holds: a held character takes no action of its own, so
// its per-frame steps do not run.
inline int64_t HeldCharacterCount() {
    int64_t count = 0;
    for (const Character* character : BuiltCharacters()) count += character->IsActionBlocked() ? 1 : 0;
    return count;
}

// How many of them are bound to the data's type record of that key text.
inline int64_t BuiltCharactersOfType(const char* key) {
    const uint64_t wanted = WorldBuild::ParseKeyText(key);
    int64_t count = 0;
    for (const Character* character : BuiltCharacters()) count += character->typeRef.key == wanted ? 1 : 0;
    return count;
}

// How many of them have a hostile among the others.
inline int64_t CharactersWithHostiles() {
    const std::vector<Character*> characters = BuiltCharacters();
    int64_t count = 0;
    for (const Character* a : characters) {
        bool any = false;
        for (const Character* b : characters) any = any || (a != b && TeamRelations::Test(a->team, b->team));
        count += any ? 1 : 0;
    }
    return count;
}

// Those of them with another character in their sight lists: one of a team hostile to theirs,
// or of a team allied with theirs.
inline int64_t CharactersWithSightTargets() {
    const std::vector<Character*> characters = BuiltCharacters();
    int64_t count = 0;
    for (const Character* a : characters) {
        bool any = false;
        for (const Character* b : characters)
            any = any || (a != b && (TeamRelations::Test(a->team, b->team) ||
                                     TeamRelations::AreAllied(a->team, b->team)));
        count += any ? 1 : 0;
    }
    return count;
}

// Ordered pairs (a, b) of them in which a's team is hostile to b's: what each can come to know
// about the others when all stand in sight of each other.
inline int64_t HostilePairs() {
    const std::vector<Character*> characters = BuiltCharacters();
    int64_t pairs = 0;
    for (const Character* a : characters)
        for (const Character* b : characters)
            pairs += a != b && TeamRelations::Test(a->team, b->team) ? 1 : 0;
    return pairs;
}
