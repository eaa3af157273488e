#pragma once

// The summary of a hit that an award posts and sends on: the script bindings make it from the
// event record and register their maker before main; without one no summary is made.

class EventMessage;

using HitSummaryMaker = const void* (*)(const EventMessage* event);

// Returns true so that a static initialiser can register.
bool SetHitSummaryMaker(HitSummaryMaker maker);
// The registered maker's summary of the event, or null.
const void* MakeHitSummaryOf(const EventMessage* event);
