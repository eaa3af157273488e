#pragma once

// The objects that name hashes denote for service 0 and the entity interface: the world's six
// static team entity sets and entity family A's three records. Two further names send the
// question on to the engine: its own lookup, and its base answer.

#include <cstdint>

constexpr uint64_t kFamilyARecordKeys[] = {0x5987975eabb3c539, 0x8deacf0b5f60c940, 0x937435be588f9164};
constexpr uint64_t kEngineLookupService = 0x197e5a4b21678980;
constexpr uint64_t kEngineBaseService = 0xd84e9d9d6a30356f;

// The team set or family-A record of the name, or null for any other name.
void* FindNamedService(uint64_t nameHash);
