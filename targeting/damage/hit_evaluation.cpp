/*
 * Works out what one hit does to a damageable body and applies it. ProcessHitDamage gathers the
 * touched locations, and EvaluateHitLocation turns each into candidates from the fitting rules of
 * the body and its attachments, trying each rule on a reset zone table through PreviewZoneChange.
 * The candidates are then thinned by rule flags, repeats, anchor region and rule weight before
 * ApplyDamageCandidates applies the rest. The thinning needs the flags gathered over the
 * locations, so nothing is applied until the evaluation loop has ended.
 */
#include "targeting/damage/hit_evaluation.h"

#include <cfloat>

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/core/hit_result.h"
#include "components/hit_reaction_component.h"
#include "engine/core/log.h"
#include "engine/memory/zone_scope.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "targeting/character_reads.h"
#include "targeting/damage/damage_application.h"
#include "targeting/damage/damage_body.h"
#include "targeting/damage/damage_lookup.h"
#include "targeting/damage/damage_page.h"
#include "targeting/damage/debug_text.h"
#include "targeting/damage/hit_event_message.h"
#include "targeting/damage/hit_locations.h"

namespace {

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr int32_t kMaxRuleKeys = 4;
// A region of zone 9 or 10 scoring below this anchors the hit for good.
constexpr float kPriorityScore = 1.0f;
constexpr float kInitialAnchorScore = FLT_MAX;
constexpr uint64_t kPriorityRegions[2] = {0x48372f989dc9d75a, 0x45ceb2f2ba814c22};
// Bits 1, 2 and 3, the union of the three flags below; another flag would have to be added here to
// reach ProcessHitDamage from a body rule.
constexpr uint32_t kReportedFlags = 0x0e;
constexpr uint32_t kFlagSpecialRegion = 1u << 1;
constexpr uint32_t kFlagIdle = 1u << 2;
constexpr uint32_t kFlagActive = 1u << 3;

bool IsHeavy(const DamageRule* rule) {
    return !DamageRule::IsLight(rule);
}

// An anchored light rule needs the body to accept the amount.
bool Consents(const DamageRule* rule, const DamageBody* body, const WorldEntity* target, float amount) {
    if (rule->anchored == 0 || IsHeavy(rule)) return true;
    return body->acceptsAmount == nullptr || body->acceptsAmount(target, amount);
}

void WriteCandidate(DamageCandidate* out, const DamageRule* rule, const DamageCandidate* location,
                    uint64_t source, const BodyZoneTable& preview) {
    // Reset first so that fields not set here, such as canAct, hold their reset values;
    // ProcessHitDamage fills canAct later. The score is the location's, so rules at one location
    // tie when the anchor is chosen.
    DamageCandidate::Reset(out);
    out->rule = rule;
    out->region = location->region;
    out->bone = location->bone;
    out->sourceKey = source;
    out->zones = preview;
    out->score = location->score;
    out->directional = location->directional;
}

// The character works the hit out, and its hit-reaction component says whether the amount
// would take it out of action.
bool IsDecisiveFor(Character* character, const HitEventMessage* hit) {
    HitResult outcome;
    ProcessHitEventFor(character, hit, &outcome);
    const auto* reaction = static_cast<const CharacterComponent3*>(
        ComponentTable::Get(EntityOf(character)->componentTable, CharacterComponentTable::kHitReactionSlot));
    return reaction != nullptr &&
           HitReactionComponent::TestAmount(reaction, outcome.amount, 0, 0, hit->hitKind == 0);
}

bool IsPriorityAnchor(const DamageCandidate& candidate) {
    if (candidate.score >= kPriorityScore) return false;
    return candidate.region->key == kPriorityRegions[0] || candidate.region->key == kPriorityRegions[1];
}

}  // namespace

// Writes the zones the rule would leave into preview and compares the rule's own state g with
// prev, the state already reached in the zones it touches. The preview is filled before the
// rejecting tests, so after a false result it can hold changes that must not be used; callers
// reset it before each try.
bool PreviewZoneChange(uint64_t ruleKey, const BodyZoneTable* current, const DamageRule* rule,
                       const HitRegion* region, BodyZoneTable* preview, uint8_t level, uint8_t lightAllowed) {
    if (rule == nullptr || region == nullptr) {
        LogWarning("damage preview without a rule or a region");
        return true;
    }
    const bool heavy = IsHeavy(rule);
    const bool severing = heavy && (rule->severKey != 0 || region->severDefinition != 0);
    // A heavy rule severs at level 0 and takes the zone at level 1; nothing is worse than gone.
    const uint16_t heavyState = static_cast<uint16_t>(level) + 2;
    const ZoneState g = !heavy ? ZoneState::Wounded
                               : (heavyState >= static_cast<uint16_t>(ZoneState::Missing)
                                      ? ZoneState::Missing
                                      : static_cast<ZoneState>(heavyState));
    ZoneState prev = ZoneState::None;
    if (rule->missingMask == 0 && rule->severedMask == 0 && rule->woundedMask == 0) {
        // Kind-0 regions stand for zone 0 whatever their key; other keys must map to a zone, or
        // the rule is refused.
        const int32_t zone = region->kind == 0 ? 0 : BodyZones::ZoneOfKey(region->key);
        if (zone < 0) {
            LogWarning("damage region %016llx names no zone", static_cast<unsigned long long>(region->key));
            return false;
        }
        prev = current->zones[zone].state;
        preview->zones[zone].state = g;
        BodyZoneTable::AddKey(preview, zone, ruleKey);
        const int32_t lower = BodyZones::kLowerZone[zone];
        if (severing && lower >= 0) preview->zones[lower].state = ZoneState::Missing;
    } else {
        for (int32_t zone = 0; zone < BodyZoneTable::kZoneCount; ++zone) {
            const uint32_t bit = 1u << zone;
            ZoneState state = ZoneState::None;
            // Masks are read worst first, so a zone listed in several gets the gravest state: a
            // bit in both the missing and the wounded mask gives Missing.
            if ((rule->missingMask & bit) != 0) {
                state = ZoneState::Missing;
            } else if ((rule->severedMask & bit) != 0) {
                state = ZoneState::Severed;
            } else if ((rule->woundedMask & bit) != 0) {
                state = ZoneState::Wounded;
            } else {
                continue;
            }
            preview->zones[zone].state = state;
            BodyZoneTable::AddKey(preview, zone, ruleKey);
            const ZoneState now = current->zones[zone].state;
            // Only zones already at or past the mask's state raise prev. A zone that is Wounded
            // while the mask asks for Severed leaves prev at None, so a heavy level-0 rule still
            // counts as a change.
            if (now >= state && now > prev) prev = now;
        }
    }
    // Higher levels follow up on earlier damage. A level-1 heavy rule on an untouched zone is
    // refused, while on a Severed zone g is Missing, which exceeds prev, and the rule goes through
    // unless its key is already held.
    if (level != 0 && prev != ZoneState::Severed && !(lightAllowed != 0 && prev == ZoneState::Wounded))
        return false;
    // A key the body already holds is refused a second time, whatever the states say.
    for (uint64_t held : current->ruleKeys) {
        if (held == ruleKey) return false;
    }
    // Equal states otherwise mean no change, but wounds may pile up under different rule keys.
    if (g == ZoneState::Wounded && prev == ZoneState::Wounded) return true;
    return g > prev;
}

int32_t EvaluateHitLocation(DamageCandidate* out, int32_t capacity, uint32_t damageTypes, float distance,
                            float amount, uint32_t bodyBits, WorldEntity* target,
                            const DamageCandidate* location, uint32_t* ruleFlags, DebugText* cursor) {
    const HitRegion* region = location->region;
    const DamageBody* body = DamageBodies::Find(target);
    if (body == nullptr) return 0;
    const BodyZoneTable current = body->zones;
    // While active2 holds, level-0 keys are skipped at regions whose kind is not 0. For a
    // character it needs the out-of-action state; for other targets the page switch alone decides.
    const bool active2 = CastToCharacter(target) != nullptr
                             ? target->IsOutOfAction() && DamagePage::ignoreActivity == 0
                             : DamagePage::ignoreActivity == 0;
    const uint32_t bodyType = body->bodyType;
    if (bodyType == 0 || region == nullptr || body->modelId == 0 || damageTypes == 0) return 0;
    const uint8_t lightAllowed = bodyType == 4 && region->kind == 0 ? 1 : 0;
    if (DamagePage::damageTypeOverride != -1)
        damageTypes = static_cast<uint32_t>(DamagePage::damageTypeOverride);
    if (cursor != nullptr) DebugText::Printf(cursor, kWhite, "damage types %08x", damageTypes);

    ZoneRecord zone{"hit rules", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    auto* keys = static_cast<uint64_t*>(TempAlloc(kMaxRuleKeys * sizeof(uint64_t)));
    auto* levels = static_cast<uint8_t*>(TempAlloc(kMaxRuleKeys));
    // Without room for the rule keys the location fits no rule.
    const int32_t found = keys != nullptr && levels != nullptr
                              ? FindMatchingDamageRules(damageTypes, region->key, distance, amount, bodyType,
                                                        keys, kMaxRuleKeys, levels)
                              : 0;
    int32_t written = 0;
    BodyZoneTable preview;
    for (int32_t k = 0; k < found && written < capacity; ++k) {
        const uint64_t key = keys[k];
        if (active2 && levels[k] == 0 && region->kind != 0) continue;
        uint64_t source = 0;
        if (const DamageRule* rule = DamageRules::FindForBody(key, bodyBits, &source)) {
            if (!Consents(rule, body, target, amount)) continue;  // the attachments go with it
            BodyZoneTable::Reset(&preview);
            if (PreviewZoneChange(key, &current, rule, region, &preview, levels[k], lightAllowed)) {
                WriteCandidate(&out[written++], rule, location, source, preview);
                *ruleFlags |= rule->flags & kReportedFlags;
                if (cursor != nullptr)
                    DebugText::Printf(cursor, kWhite, "rule %016llx", static_cast<unsigned long long>(key));
            }
        }
        for (int32_t list = 0; list < 2; ++list) {
            for (int32_t a = 0; a < body->attachmentCounts[list] && written < capacity; ++a) {
                const ModelAttachment& attachment = body->attachments[list][a];
                if (attachment.kind != 0 || attachment.sourceKey == 0) continue;
                const DamageRule* rule = DamageRules::FindForSource(key, attachment.sourceKey);
                if (rule == nullptr) continue;
                // Only list 0 needs the body's consent; attachments in list 1 go ahead without it.
                if (list == 0 && !Consents(rule, body, target, amount)) continue;
                // ProcessHitDamage sets bit 0 of bodyBits when the target is not active, which
                // rules out heavy attachment rules here.
                if ((bodyBits & 1u) != 0 && IsHeavy(rule)) continue;
                // The flags restrict a rule only when both sides have bits: zero on either side
                // matches, otherwise they must share one.
                if (bodyBits != 0 && rule->flags != 0 && (bodyBits & rule->flags) == 0) continue;
                BodyZoneTable::Reset(&preview);
                if (!PreviewZoneChange(key, &current, rule, region, &preview, levels[k], lightAllowed))
                    continue;
                WriteCandidate(&out[written++], rule, location, attachment.sourceKey, preview);
                *ruleFlags |= rule->flags & kFlagSpecialRegion;
                if (cursor != nullptr) {
                    DebugText::Printf(cursor, kWhite, "attachment rule %016llx",
                                      static_cast<unsigned long long>(key));
                }
            }
        }
    }
    ZoneScope::End(&scope);
    return written;
}

DamageResult* ApplyDamageCandidates(DamageResult* out, const DamageCandidate* candidates, int32_t count,
                                    WorldEntity* target, const HitEventMessage* hit) {
    *out = DamageResult{};
    const DamageBody* body = DamageBodies::Find(target);
    if (target == nullptr || body == nullptr) return out;
    uint8_t changed[BodyZoneTable::kZoneCount] = {};
    uint16_t groupSlots[4] = {};
    bool allDirectional = count > 0;
    for (int32_t i = 0; i < count; ++i) {
        const DamageCandidate& candidate = candidates[i];
        bool heavyChange = false;
        // Copied before this candidate is applied, so the comparison below sees the zones as they
        // stand ahead of it.
        const BodyZoneTable current = body->zones;
        for (int32_t zone = 0; zone < BodyZoneTable::kZoneCount; ++zone) {
            if (candidate.region != nullptr && candidate.region->special != 0) {
                changed[0] = 1;
                continue;
            }
            const ZoneState s = candidate.zones.zones[zone].state;
            const ZoneState c = current.zones[zone].state;
            // A zone that is already cut counts once per call this way, but losing a Wounded or
            // Severed zone counts each time. Severed over Severed is bothCut, Missing over Wounded
            // is lost, and Missing over None is neither.
            const bool bothCut = s > ZoneState::Wounded && c > ZoneState::Wounded && changed[zone] == 0;
            const bool lost = s == ZoneState::Missing && (c == ZoneState::Wounded || c == ZoneState::Severed);
            if (!bothCut && !lost) continue;
            changed[zone] = 1;
            heavyChange = true;
        }
        DamageResult r;
        ApplyDamageRuleToBody(&r, &candidate, target, kApplyFull, hit, heavyChange, groupSlots);
        // The gravest single result wins and the first one stays on a tie; a lesser result can
        // still lend its ruleValue when the winner so far has none.
        if (r.severity > out->severity) {
            *out = r;
        } else if (r.ruleValue != 0 && out->ruleValue == 0) {
            out->ruleValue = r.ruleValue;
        }
        allDirectional = allDirectional && candidate.directional != 0;
    }
    // Set after the loop, because copying r over out would overwrite it.
    out->allDirectional = allDirectional ? 1 : 0;
    if (out->severity >= 2) {
        EventQueue::PostNamed(GetGlobalMessageQueue(), kBodyDamagedEvent,
                              TypedValue::MakeKey(target->scriptId, ValueTag::Key));
    }
    return out;
}

DamageResult* ProcessHitDamage(DamageResult* out, const HitEventMessage* hit, WorldEntity* target) {
    *out = DamageResult{};
    if (hit == nullptr || target == nullptr) return out;
    uint64_t profile = 0;
    if (hit->hitKind == 2) {
        profile = hit->profileName;
    } else if (const WeaponData* weapon = GetWeaponData(hit);
               weapon != nullptr && weapon->profileValid != 0) {
        profile = weapon->profileName;
    }
    // Only a profile that is found and has damagesBodies at 0 stops the hit; a missing name or
    // record lets it go on.
    if (profile != 0) {
        const auto* record = static_cast<const DamageProfile*>(NameRegistry::Get(profile));
        if (record != nullptr && record->damagesBodies == 0) return out;
    }
    const DamageBody* body = DamageBodies::Find(target);
    if (body == nullptr) return out;

    DamageCandidate locations[kMaxHitLocations];
    for (DamageCandidate& location : locations) DamageCandidate::Reset(&location);
    const uint32_t damageTypes = GetHitDamageTypes(hit);
    const int32_t locationCount = GatherHitLocations(locations, damageTypes, hit, target, nullptr);

    // Targets that are not characters stay active. A character is active when this hit is decisive
    // for it or it is already out of action.
    bool active = true;
    if (Character* character = CastToCharacter(target)) {
        if (CharacterModeOf(character) == 3) return out;
        active = IsDecisiveFor(character, hit) || EntityOf(character)->IsOutOfAction();
    }
    uint32_t bodyBits = body->bodyBits;
    if ((bodyBits & DamageBody::kUndamageable) != 0) return out;
    // Marks a target that is not active, so that EvaluateHitLocation refuses heavy attachment
    // rules; the page override lifts this.
    if (!active && DamagePage::lethalOverride == 0) bodyBits |= 1u;

    const float distance =
        hit->impactCount > 0 ? Distance3(hit->origin.position, hit->impacts[0].position) : 0.0f;
    DamageCandidate candidates[kMaxDamageCandidates];
    for (DamageCandidate& candidate : candidates) DamageCandidate::Reset(&candidate);
    int32_t count = 0;
    uint32_t ruleFlags = 0;
    for (int32_t i = 0; i < locationCount && count < kMaxDamageCandidates; ++i) {
        // Each call appends behind the earlier candidates and gets the room left: with 5 written,
        // 11 of the 16 remain.
        count += EvaluateHitLocation(&candidates[count], kMaxDamageCandidates - count, damageTypes, distance,
                                     hit->amount, bodyBits, target, &locations[i], &ruleFlags, nullptr);
    }

    DamageCandidate kept[kMaxDamageCandidates];
    int32_t keptCount = 0;
    uint64_t anchorKey = 0;
    bool anchored = false;
    bool priority = false;
    bool heavy = false;
    float best = kInitialAnchorScore;
    const bool canAct = active && !target->IsOutOfAction();
    for (int32_t i = 0; i < count; ++i) {
        DamageCandidate& candidate = candidates[i];
        candidate.canAct = canAct ? 1 : 0;
        // ruleFlags is the union over the evaluated locations, so a bit from one rule acts on
        // candidates of the others: with kFlagActive gathered and active true, every candidate is
        // dropped.
        if ((ruleFlags & kFlagSpecialRegion) != 0 && candidate.region->special != 0) continue;
        if ((ruleFlags & kFlagActive) != 0 && active) continue;
        if ((ruleFlags & kFlagIdle) != 0 && !active) continue;
        bool repeated = false;
        // Keeps the first candidate of each rule; a repeat is skipped before it can influence the
        // anchor.
        for (int32_t k = 0; k < keptCount && !repeated; ++k) repeated = kept[k].rule == candidate.rule;
        if (repeated) continue;
        if (!priority) {
            const bool isPriority = IsPriorityAnchor(candidate);
            // The lowest score wins, the earlier one on a tie. After a first score of 1000, scores
            // of 25 and 0.5 each move the anchor; if the last sits on a priority region, a later
            // 0.1 no longer moves it.
            if (best > candidate.score || isPriority) {
                anchorKey = candidate.region->key;
                anchored = true;
                best = candidate.score;
                priority = isPriority;
            }
        }
        kept[keptCount++] = candidate;
        heavy = heavy || IsHeavy(candidate.rule);
    }
    int32_t applied = 0;
    for (int32_t i = 0; i < keptCount; ++i) {
        // Keeps the anchor region's candidates, and only the heavy ones once any kept rule is
        // heavy, closing gaps in place without changing their order. If no score beat FLT_MAX and
        // no priority region came up, anchored is false and regions are not filtered.
        if (anchored && kept[i].region->key != anchorKey) continue;
        if (heavy && !IsHeavy(kept[i].rule)) continue;
        if (applied != i) kept[applied] = kept[i];
        ++applied;
    }
    return ApplyDamageCandidates(out, kept, applied, target, hit);
}
