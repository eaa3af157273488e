#pragma once

// An entity the engine makes beside another as its companion: a presentation object with the
// other entity as its parent, a fixed name, the configuration the engine was last given for
// it, named values, the last state message it took, one
// part of its own under a name, and what its age operation was last told. It leaves the world
// at the engine's next removal flush once it is handed back.

#include <cstdint>

#include "engine/data/named_value_object.h"
#include "engine/world/entity.h"

class CompanionEntity : public WorldEntity {
public:
    // The part a companion carries, found by its name.
    struct Part {
        uint64_t name = 0;
        NamedValueObject values;
    };

    // A state message is any message with a float argument first; the companion keeps it as
    // its state.
    void HandleMessage(NamedMessage* message) override;
    // Told each frame whether its parent's mark is old (more than ten seconds).
    virtual void NoteMarkAge(bool old) {
        markOld = old ? 1 : 0;
        ageNotes++;
    }

    EntityHandle parent;
    uint32_t configuration = 0;
    NamedValueObject values;
    uint64_t state = 0;
    float stateArgument = 0.0f;
    Part part;
    uint8_t markOld = 0;
    uint32_t ageNotes = 0;

    // A companion of `parent` named `name`, carrying a part named `partName`; null without a
    // parent.
    static CompanionEntity* Create(WorldEntity* parent, uint64_t name, uint64_t partName);
    // The engine's configuration call on a made companion: the latest mode stands.
    static void Configure(CompanionEntity* companion, uint32_t mode);
    // The companion's part when it has that name, else null.
    static Part* FindPart(CompanionEntity* companion, uint64_t name);
};
