#pragma once

// Characters join and leave coordinators on the world's spawn jobs at once: the choice of the
// coordinator a character joins and each change of a coordinator's members hold this lock.

#include <mutex>

std::mutex& CoordinatorMembershipLock();
