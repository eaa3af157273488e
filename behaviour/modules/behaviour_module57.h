#pragma once

// Module 57 searches for an entity its character has lost. Its report of a lost search is the
// part other modules send: module 25 sends it when a stand-in's pair starts moving.

#include <cstdint>

class CharacterVariantA;

// The report's two events: the group has seen the entity or more than one member has yet to
// report, else the stand-in alone lost it.
constexpr uint64_t kSearchLostSeenEvent = 0x3adadf8b1fb50541;
constexpr uint64_t kSearchLostAloneEvent = 0x19f46f571bcd7dcb;
// The coordinator's keyed entity that has seen the searched-for entity.
constexpr uint64_t kSearchSeenKey = 0xbec56a70b44ecd76;
// The keyed values of the report: the reporter's second id, and the seen mark.
constexpr uint64_t kSearchReporterKey = 0xb7417be8e9acb07;
constexpr uint64_t kSearchSeenValueKey = 0xb263e16ac9000116;

// For a stand-in whose bound character is live and whose report byte is set: clears the byte
// and queues the lost-search event about the bound character. Null is ignored.
void ReportSearchLost(CharacterVariantA* character);
