#pragma once

// The record types a graph's asset holds: users ask whether a graph carries a record of a
// type before they read what it stands for (a stepping locomotion, say).

#include <cstdint>

struct AnimGraph;

namespace AnimGraphRecordTypes {

// Files the type for the graph; false for a null graph or when the table is full.
bool Add(const AnimGraph* graph, uint64_t type);
// Whether the graph's asset holds a record of the type; false for a null graph.
bool Has(const AnimGraph* graph, uint64_t type);
// Forgets every type of the graph.
void Forget(const AnimGraph* graph);
void Reset();

}  // namespace AnimGraphRecordTypes
