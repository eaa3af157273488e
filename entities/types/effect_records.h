#pragma once

// The effect records of the data files: the bone effect tables characters carry effects on
// their bones from, filed in the name registry under their key; the exposure volumes of the
// level, added to the engine's volume service; the impact rules hits choose their effect type
// by, filed in the name registry; and the definitions of the sources of hits, filed with the
// impact sources. All stay until Reset.

#include <cstdint>

class PropertyTree;

namespace EffectRecords {

// A `boneEffectTables` record: `entries`, 1 to 32 objects of `effect` and `bone` (keys),
// `offset` ([x, y, z], metres on the bone, 0 by default) and `angles` ([x, y, z], radians,
// 0 by default). False, with the reason, for a record that cannot be used; nothing is filed.
bool AddBoneEffectTableFromData(uint64_t key, const PropertyTree* record, const char** whyRefused);
// An `exposureVolumes` record: `box`, [min x, min y, min z, max x, max y, max z] with each
// maximum above its minimum, and `intensity` (0 to 1000), the rate it exposes what stands in
// it to. The volume acts from the centre of its box.
bool AddExposureVolumeFromData(uint64_t key, const PropertyTree* record, const char** whyRefused);
// An `impactRules` record: `window` (seconds, above 0 and at most 3600), `limit` (0 to 1000
// hits of the default type in a row) and `defaultType` (key).
bool AddImpactRuleFromData(uint64_t key, const PropertyTree* record, const char** whyRefused);
// An `impactSources` record, the definition of the source of hits whose id is its key:
// `table` ("source" by default, "item" or "other"), `noEffects` (false by default),
// `firstValue` and `secondValue` (numbers within 1000 of 0, 0 by default) and `values`, a
// list of up to 16 [key, key] pairs; without `values` the definition has no named values.
bool AddImpactSourceFromData(uint64_t key, const PropertyTree* record, const char** whyRefused);
// Unfiles the tables, rules and source definitions, and takes the volumes the data added out of the volume
// service.
void Reset();

}  // namespace EffectRecords
