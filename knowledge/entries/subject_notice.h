#pragma once

// Whether a character can notice the subject of one of its knowledge entries: shortly after it
// perceived something, a subject inside its notice radius and inside the area its knowledge
// keeps about the subject; a little later only by the subject's facing.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/core/game_time.h"
#include "engine/world/entity.h"

class Character;
class KnowledgeEntry;

// How far a character notices: the record its type key names in the notice group.
struct NoticeRecord {
    float radius;

    static constexpr uint64_t kGroup = 0x5e1d0c4b7a2f9361;
    // The record filed for the character's type key, or null.
    static const NoticeRecord* For(const Character* character);
};

// What a character's perception keeps of noticing: the two stamps of its last perceptions.
// It sits in the character's component table.
class NoticePerception : public TableComponent {
public:
    GameTime firstStamp = kNeverTime;
    GameTime secondStamp = kNeverTime;

    // The record in the character's component table, or null.
    static NoticePerception* Of(const Character* character);
};

// The controller a subject carries while others may notice it by where it faces.
class NoticeController : public AttachedState {
public:
    static constexpr uint8_t kFacing = 0x01;

    NoticeController();
    static const TypeRecord* StaticType();
    static ClassDescriptor* Descriptor();
    // The entity's attached controller when it is a valid NoticeController, else null.
    static const NoticeController* Of(const WorldEntity* entity);

    uint8_t flags = 0;
};

// With `followPlayer`, a variant-D subject is noticed when the owner's entry about the player
// is.
bool IsSubjectNoticeable(const Character* owner, const KnowledgeEntry* entry, bool followPlayer);
