/*
 * Tallies how characters answer questions about three of their component slots and turns the tally
 * into one summary line. A static registration hands DescribeSlotQuestions to the run summary
 * under a fixed title. When called, it gathers world handles, keeps those that resolve and cast to
 * a character, and passes them to SurveySlotQuestions, which counts into a plain struct returned
 * by value. No state is kept from one call to the next.
 */
#include "character/class/slot_question_survey.h"

#include "character/class/character.h"
#include "character/class/query_components.h"
#include "components/character_component15.h"
#include "components/character_component17.h"
#include "components/character_component19.h"
#include "engine/core/run_summary.h"

namespace {

// Sizes both stack arrays in DescribeSlotQuestions and is the limit given to GatherWorldHandles,
// so the three must change together. It bounds the handles gathered, before the cast picks out the
// characters.
constexpr int32_t kMostCharacters = 256;

const RunSummary::Registration kSlotQuestionSummary{"character slot questions", &DescribeSlotQuestions};

}  // namespace

SlotQuestionSurvey SurveySlotQuestions(const Character* const* characters, int32_t count) {
    SlotQuestionSurvey survey;
    for (int32_t i = 0; i < count; ++i) {
        const Character* c = characters[i];
        // Null entries are skipped before the count, so survey.characters can end up lower than
        // count.
        if (c == nullptr) continue;
        ++survey.characters;
        const CharacterComponentTable* table = c->GetComponentTable();
        // The questions below are asked only of a filled slot 15, so none of their counts can
        // exceed rides, though one ride may add to several of them.
        if (GetSlotComponent<CharacterComponent15>(table) != nullptr) {
            ++survey.rides;
            if (c->QueryComponent15(0, 1)) ++survey.ridesHolding;
            if (c->IsComponent15EngagedKind0(1, 1, 0)) ++survey.frontSeatRides;
            // The answer is negated: a veto is counted when the module's actions are not allowed.
            if (!Character::ActiveModuleAllows(c, 0, 0, 0)) ++survey.rideVetoes;
        }
        if (const auto* stepAside = GetSlotComponent<CharacterComponent17>(table)) {
            ++survey.stepAsides;
            // This adds up a total held by each component, so unlike the other fields it is not a
            // number of characters.
            survey.forwardedWords += stepAside->forwardedCount;
        }
        if (GetSlotComponent<CharacterComponent19>(table) != nullptr) {
            ++survey.usePoints;
            if (c->IsModuleOrComponent19Ready(0, 0, 0)) ++survey.usesHeldOff;
        }
    }
    return survey;
}

std::string DescribeSlotQuestions() {
    EntityHandle handles[kMostCharacters];
    const int32_t found = GatherWorldHandles(handles, kMostCharacters);
    const Character* characters[kMostCharacters];
    int32_t count = 0;
    // Characters are packed to the front of the array, so count never passes found and the survey
    // sees no gaps.
    for (int32_t i = 0; i < found; ++i)
        if (const Character* c = Character::Cast(handles[i].Resolve())) characters[count++] = c;
    if (count == 0) return "";
    const SlotQuestionSurvey s = SurveySlotQuestions(characters, count);
    return std::to_string(s.characters) + " characters asked; slot 15: " + std::to_string(s.rides) +
           " ride components, " + std::to_string(s.ridesHolding) + " holding their character, " +
           std::to_string(s.frontSeatRides) + " engaged from the front seat, " +
           std::to_string(s.rideVetoes) +
           " holding the module's actions back; slot 17: " + std::to_string(s.stepAsides) +
           " step-aside components, " + std::to_string(s.forwardedWords) +
           " words forwarded; slot 19: " + std::to_string(s.usePoints) + " use point components, " +
           std::to_string(s.usesHeldOff) + " kept from the next use";
}
