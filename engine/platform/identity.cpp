/*
 * Answers identity queries from two globals, which start as 0 and "local" and change only through
 * the test setter.
 */
#include "engine/platform/identity.h"

#include <string>

namespace {
int32_t g_identityAnswer = 0;
std::string g_identityText = "local";
}  // namespace

namespace EngineIdentity {

int32_t Open(int32_t, bool) {
    return g_identityAnswer;
}

const char* Text() {
    // The pointer holds only until the next SetAnswerForTests, which may move or rewrite the text.
    return g_identityText.c_str();
}

void SetAnswerForTests(int32_t answer, const char* text) {
    g_identityAnswer = answer;
    // A std::string cannot be assigned from a null pointer, so null becomes empty text.
    g_identityText = text != nullptr ? text : "";
}

}  // namespace EngineIdentity
