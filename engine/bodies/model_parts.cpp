/*
 * Finds the part of a model that carries a given name, or claims an unnamed part for it.
 */
#include "engine/bodies/model_parts.h"

#include <cstring>

namespace ModelParts {

int32_t AddMatching(ModelComponent* model, const Description& description, int32_t* index) {
    if (model == nullptr || description.name == nullptr) return kNoPartFree;
    int32_t unnamed = -1;
    for (int32_t i = 0; i < model->partCount; ++i) {
        const char* name = model->parts[i].name;
        if (name != nullptr && std::strcmp(name, description.name) == 0) {
            *index = i;
            return 0;
        }
        // The scan goes on past a free part because a later one may carry the name: with an
        // unnamed part 0 and "arm" as part 1, asking for "arm" gives 1.
        if (name == nullptr && unnamed < 0) unnamed = i;
    }
    if (unnamed < 0) return kNoPartFree;
    // Only the pointer is stored, so the text must live as long as the part uses it.
    model->parts[unnamed].name = description.name;
    *index = unnamed;
    return 0;
}

}  // namespace ModelParts
