#include "engine/data/named_definitions.h"

#include "engine/data/registry_entries.h"

namespace {

// Definitions share the registry's default group; their type keeps them apart.
constexpr uint64_t kDefinitionGroup = 0;

}  // namespace

void NamedDefinition::File(uint64_t name, NamedDefinition* definition) {
    NameRegistry::RegisterTagged(kDefinitionGroup, name, definition, kNamedDefinitionType);
}

const NamedDefinition* NamedDefinition::Find(uint64_t name) {
    return RegistryRecord::As<NamedDefinition>(NameRegistry::FindIn(name, kDefinitionGroup, 0),
                                               kNamedDefinitionType);
}
