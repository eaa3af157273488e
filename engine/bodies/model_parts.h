#pragma once

// Adding a part to an entity's model to match a part of another: the model takes the part
// into its first part of the same name, else into its first unnamed part.

#include <cstdint>

#include "engine/bodies/entity_parts.h"

namespace ModelParts {

// What a new part is made from: the name the definition gives it.
struct Description {
    const char* name;
};

// Code 0 and the part's index, or a positive code (the model is null or has no part to take it).
constexpr int32_t kNoPartFree = 1;
int32_t AddMatching(ModelComponent* model, const Description& description, int32_t* index);

}  // namespace ModelParts
