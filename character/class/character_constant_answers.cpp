// The operations of the character's table whose answer is fixed: a plain character answers
// these constants, and a character class that knows better overrides them.

#include "character/class/character.h"

// Writes through out unconditionally, so it must point to a real vector; the same pointer comes
// back, so the call can be used directly in an expression.
Vec4* Character::RegistrationZeroVector(Vec4* out) const {
    *out = Vec4{};
    return out;
}

// Reads no character state, so the answer is the same at any point in the character's life.
bool Character::RegistrationAnswersFalseA() const {
    return false;
}

bool Character::RegistrationAnswersFalseB() const {
    return false;
}

void Character::RegistrationNoEffect() {}

// The true and false predicates differ only in their constant, so moving a caller from one group
// to the other inverts its default.
bool Character::PredicateAnswersTrueA() const {
    return true;
}

bool Character::PredicateAnswersTrueB() const {
    return true;
}

bool Character::PredicateAnswersTrueC() const {
    return true;
}

bool Character::PredicateAnswersTrueD() const {
    return true;
}

bool Character::PredicateAnswersTrueE() const {
    return true;
}

bool Character::PredicateAnswersTrueF() const {
    return true;
}

bool Character::PredicateAnswersFalseA() const {
    return false;
}

bool Character::PredicateAnswersFalseB() const {
    return false;
}

bool Character::PredicateAnswersFalseC() const {
    return false;
}

bool Character::PredicateAnswersFalseD() const {
    return false;
}

bool Character::PredicateAnswersFalseE() const {
    return false;
}

// The argument is never read, so even a null pointer gives 0.
int32_t Character::PredicateCallbackZero(const Character* /*character*/) {
    return 0;
}

// The empty bodies leave the character untouched, so calling them repeatedly or in any order makes
// no difference here.
void Character::PredicateNoEffectA() {}

void Character::PredicateNoEffectB() {}

void Character::PredicateNoEffectC() {}

void Character::PredicateNoEffectD() {}

void Character::PredicateNoEffectE() {}

void Character::PredicateNoEffectF() {}

void Character::PredicateNoEffectG() {}

void Character::PredicateNoEffectH() {}

void Character::PredicateNoEffectI() {}

void Character::PredicateNoEffectJ() {}

void Character::PredicateNoEffectK() {}

void Character::SetterNoEffectA() {}

void Character::SetterNoEffectB() {}

// False is the default for this group, so a caller sees true only where a class overrides the
// operation.
bool Character::RuleAnswersFalseA() const {
    return false;
}

bool Character::RuleAnswersFalseB() const {
    return false;
}

bool Character::RuleAnswersFalseC() const {
    return false;
}

bool Character::RuleAnswersFalseD() const {
    return false;
}

void Character::RuleNoEffectA() {}

void Character::RuleNoEffectB() {}
