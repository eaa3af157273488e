// The static-record lookups of the prop classes of fragile, detached, tethered and linked parts.

#include <gtest/gtest.h>

#include "engine/world/world.h"
#include "entities/types/detached_part.h"
#include "entities/types/fragile_prop.h"
#include "entities/types/linked_clip_prop.h"
#include "entities/types/tethered_parts_prop.h"

namespace {

// The records are compared by address, so a class that answers another class's record fails even
// if both hold equal contents.
TEST(PropStaticLookup, EachClassAnswersItsOwnRecord) {
    struct Case {
        uint64_t type;
        const void* record;
    };
    const Case cases[] = {
        {FragileProp::kTypeHash, &FragileProp::descriptor},
        {DetachedPartEntity::kTypeHash, &DetachedPartEntity::descriptor},
        {DetachWatcher::kTypeHash, &DetachWatcher::descriptor},
        {TetheredPartsProp::kTypeHash, &TetheredPartsProp::descriptor},
        {LinkedClipProp::kTypeHash, &LinkedClipProp::descriptor},
    };
    for (const Case& c : cases) {
        auto* entity = static_cast<WorldEntity*>(TypeRegistry::Create(c.type));
        // A failed ASSERT returns from the whole test, so a type the registry cannot create also
        // leaves the later cases unchecked. A wrong record fails only an EXPECT, and the entity is
        // still destroyed before the next case.
        ASSERT_NE(entity, nullptr) << std::hex << c.type;
        entity->engineOwned = 1;
        EXPECT_EQ(entity->StaticLookup(nullptr), c.record) << std::hex << c.type;
        Entity::Destroy(entity);
    }
}

}  // namespace
