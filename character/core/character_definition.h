#pragma once

// The part of a character's definition record that the core accessors and gates read.

#include <cstdint>

#include "engine/core/value_source.h"

struct CharacterDefinition {
    uint64_t key;
    uint8_t flagBytes[8];  // bytes 3 and 4 are read by the team rule and the feature test
    uint8_t auxOption;
    uint8_t debugEvents;      // a developer event for each stimulus the character perceives
    uint32_t secondFlagWord;  // non-zero: the item action may go on without a fresh record
    // How long the special and normal states last before they count as stale (seconds), and
    // the squared distance within which the distinguished character counts as near.
    float specialStateTimeout;
    float nearPlayerDistanceSq;
    // The primary record's value below which the action rules refuse.
    float minimumRecordValue;
    // What the watcher query and module 55 scale by their factor: how near a watcher stands,
    // tracks the character, or spots a point; the react, inner and outer watch radii.
    float nearPointRadius;
    float trackingRadius;
    float spotRadius;
    float reactNearRadius;
    float watchInnerRadius;
    float watchOuterRadius;
    // Investigations of one subject within this many seconds count as repeats (0: the
    // module's own window).
    float investigationRepeatWindow;
    // Group investigation: whether a search only looks, whether the character announces what
    // it found, whether an allied subject leaves the visit unwatched; how many points a search
    // visits, how long (s) an escalated search lingers, and from how far an announcer draws.
    uint8_t investigationLooksOnly;
    uint8_t investigationAnnounces;
    uint8_t investigationSparesAllies;
    int32_t investigationVisitLimit;
    float investigationLingerTime;
    float investigationFarDistance;
    // Acting on the primary record: always allowed; only on an alertable record; and the
    // target rule (0: no rule, the record's subject need not pass CanActOnTarget).
    uint8_t actsAlways;
    uint8_t freshRecordOnly;
    uint8_t targetRule;
    // The action amount below which a character does not press this one.
    int32_t pressureAmountLimit;
    // Reactions to a subject ahead: whether the character has them, the least time between
    // two (seconds), and how long a subject must stay ahead first by each of the two
    // relevance tests that found it (seconds, drawn each time).
    uint8_t subjectReactions;
    float subjectReactionInterval;
    ValueSource subjectScanDelays[2];
    // Reactions to a threat coming at the character: whether it has them, the least time
    // between two (seconds), and how far ahead a threat's motion is followed (seconds of it).
    uint8_t threatReactions;
    float threatReactionInterval;
    float threatLookahead;
    // Attention reactions: whether the character has them. Pursuit of the primary target:
    // whether it pursues at all, and the squared distance within which a record is worth it.
    uint8_t attention;
    uint8_t attentionFastSteps = 0;  // attention paths advance 100 steps an update, not one
    uint8_t pursues;
    float pursuitDistanceSq;
    // The hit reaction tables the slot-3 component reads for hits and for its key-list entry
    // (0: its own fallback tables).
    uint64_t hitReactionTable;
    uint64_t keyListReactionTable;
    // The key of the character's table of clips for using kind-11 objects (0: none).
    uint64_t useTableKey;
    // Group engagement: a lone member of its group holds its engagement by itself (module 31);
    // cover waits and firing spans in seconds (module 14); a role point's destination is turned
    // toward the target, and how long the character must have stood engaged (module 37).
    uint8_t loneMember;
    float coverWaitTime;
    float fireTimeA;
    float fireTimeB;
    uint8_t positionsTowardTarget;
    // Module 15 uses the points it moves to (0: it only reaches them) and the primary
    // record's value below which a vetoed character does not take its role; module 18 gives
    // the character a short task toward its secondary record; module 19 waits at points.
    uint8_t positionPointUseFlag = 1;
    float positionMinValue = 0.0f;
    uint8_t placesSecondaryTask = 0;
    uint8_t waitsAtPoints = 0;
    float engageDuration;
    // The character may take part in a paired action (module 45).
    uint8_t mayPair;
    // The character's category key (0: the type record's).
    uint64_t categoryKey;
    // The timed component's two actions: which the character may fire (bit 0 the first, bit 1
    // the second) and the least time between two of each (seconds).
    uint8_t timedActionFlags;
    float timedActionDelays[2];
    // The character takes the alternate difficulty: the tier's chance factor applies to it only
    // while the tier's switch says so.
    uint8_t alternateDifficulty;
    // Combat: seconds before the first close action and evasion, and whether the character acts
    // and evades at close range.
    float actionDelay;
    float evadeDelay;
    uint8_t allowsActions;
    uint8_t allowsEvades;
    // The values the object-use component binds for the owner's animation under its two
    // override keys.
    uint64_t useOverrideValues[2];
    // The held item's reactions: A is forbidden, the least time between two A (seconds), B is
    // allowed.
    uint8_t reactionAForbidden = 0;
    float reactionADelay = 0.0f;
    uint8_t reactionB = 0;
    // Concern for a known entity: how long it may go unseen before it no longer counts (seconds,
    // negative: no limit), and how long a new one must have been known first, by the
    // character's two reaction measures (seconds).
    float lookDelay = -1.0f;
    float reactionDelays[2] = {};
    // Engaging from interaction points: whether the character always may; how far a flagged
    // subject may be, beyond which distance an active record's point is not taken, and within
    // which distance the close rules hold (m); how long a record is worth it without news (s);
    // whether it takes kind-11 points, takes points with no fallback target of the target
    // class, and ignores the point distance.
    uint8_t alwaysEngage = 0;
    float farSubjectDistance = 50.0f;
    float pointDistance = 30.0f;
    float closeDistance = 5.0f;
    float memoryTime = 10.0f;
    uint8_t kindElevenPoints = 0;
    uint8_t pointWithoutTarget = 0;
    uint8_t ignorePointDistance = 0;
    // Nonzero: the character may roam between interaction points of kind 3.
    int32_t roamCount = 0;
    // Leader following: no tracked events nor engaging the leader; never joins another
    // follower; may be joined by one.
    uint8_t noEventByte = 0;
    uint8_t noJoinByte = 0;
    uint8_t joinByte = 0;
    // Module 29: the character waits at a kind-3 point, then moves to its destination.
    uint8_t movesToDestination = 0;
    // Module 27: a target outside the character's area keeps it at its posts; the two
    // move-mode fields that choose a quick move to a post.
    uint8_t engagesOutsideArea = 0;
    int32_t moveModeA = 0;
    int32_t moveModeB = 0;
    // Module 30: whether a near target counts as a reason to move on (the close check), and
    // whether a move without hurry walks in mode 2.
    uint8_t closeCheck = 0;
    uint8_t hurryMode = 0;
    // Module 46: the character places markers; the primary value below which it leaves a
    // point, how long it uses one, and how long after a use it may go to a marker (seconds).
    uint8_t placesMarkers = 0;
    float minPrimaryValue = 0.0f;
    float pointUseSeconds = 60.0f;
    float markerIntervalSeconds = 120.0f;
    // How long after a change of its hit responses the character counts it as recent (time units).
    float responseWindow = 5.0f;
    // Read through the character while its slot-2 (the slot-10) component exists.
    uint8_t slot2Flag = 0;
    uint8_t slot10Flag = 0;
    // The character refreshes the paired interactions its group offers it (slot 23).
    uint8_t pairedInteraction = 0;
    // Reactions to points and shots passing near (variant C): whether the character has them,
    // and the two cooldowns drawn at each reaction (seconds).
    uint8_t pointReactions = 0;
    ValueSource pointReactionCooldowns[2] = {};
    // The named record some final classes bind as their definition reference (0: none).
    uint64_t namedRecordId = 0;
};
