#pragma once

// The attached state object of a character: a copy of its state that readers elsewhere in
// the game use. Derived snapshot classes register with this class as their parent.

#include "engine/entity.h"

class CharacterSnapshot : public AttachedState {
public:
    CharacterSnapshot();

    static const TypeRecord* StaticType();
    static ClassDescriptor* Descriptor();
    // The object when its TypeRecord carries the snapshot class bit; null for null.
    static CharacterSnapshot* Cast(AttachedState* object);
};
