#pragma once

// The event post's questions that knowledge entries ask. Its records are not kept yet, so it
// knows of no subject.

class KnowledgeEntry;

namespace EventPost {

// Whether the team of the entry's owner already knows the entry's subject.
inline bool IsSubjectKnownToTeam(const KnowledgeEntry* /*entry*/) {
    return false;
}

}  // namespace EventPost
