/*
 * Keeps a per-thread chain of bound reply lists, linked from the innermost scope outwards. An
 * append walks the chain to the first scope bound to its message, so scopes must end in the
 * reverse order of their construction, on the thread that made them.
 */
#include "engine/world/message_replies.h"

namespace {

thread_local NamedMessageReplyScope* t_innermost = nullptr;

}  // namespace

NamedMessageReplyScope::NamedMessageReplyScope(const NamedMessage* message, NamedMessageReplies* replies)
    : message_(message), replies_(replies), outer_(t_innermost) {
    t_innermost = this;
}

NamedMessageReplyScope::~NamedMessageReplyScope() {
    t_innermost = outer_;
}

bool AppendNamedMessageReply(const NamedMessage* message, WorldEntity* entity) {
    for (NamedMessageReplyScope* scope = t_innermost; scope != nullptr; scope = scope->outer_) {
        // Matched by address: a copy of the message, such as a queued one, finds no list.
        if (scope->message_ != message) continue;
        NamedMessageReplies* replies = scope->replies_;
        if (replies->count >= NamedMessageReplies::kCapacity) {
            ++replies->dropped;
            return false;
        }
        replies->entities[replies->count++] = entity;
        return true;
    }
    return false;
}
