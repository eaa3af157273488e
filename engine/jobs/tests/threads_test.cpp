/*
 * Runs small entry functions on real threads and checks what CreateThread, Join, Close and Release
 * leave in the handle. The entries report through an object on the test's own stack, so the thread
 * has to end before the test returns.
 */
#include "engine/jobs/threads.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

struct Probe {
    std::atomic<int> ran{0};
    // Larger than the 16 bytes Linux allows a thread name with its terminator, so a cut to 15
    // characters cannot come from this buffer.
    char name[32] = {};
};

void RecordRun(void* argument) {
    Probe* probe = static_cast<Probe*>(argument);
    pthread_getname_np(pthread_self(), probe->name, sizeof(probe->name));
    probe->ran = 1;
}

TEST(ThreadsTest, CreateRunsTheEntryWithItsNameCutTo15) {
    Probe probe;
    ThreadHandle handle{};
    ThreadParams params{64 * 1024, 0, 0, 0, "renderer-worker-long"};
    ASSERT_TRUE(CreateThread(&handle, params, &RecordRun, &probe));
    EXPECT_NE(handle.impl, nullptr);
    Thread::Join(&handle);
    Thread::Join(&handle);  // joining twice is harmless
    EXPECT_EQ(probe.ran.load(), 1);
    EXPECT_EQ(std::string(probe.name), "renderer-worker");
    Thread::Close(&handle);
    EXPECT_EQ(handle.impl, nullptr);
    Thread::Close(&handle);
}

TEST(ThreadsTest, CloseJoinsAThreadNotYetJoined) {
    Probe probe;
    ThreadHandle handle{};
    ASSERT_TRUE(CreateThread(&handle, ThreadParams{0, 0, 0, 0, nullptr}, &RecordRun, &probe));
    // With no Join before it, Close itself must wait for the entry, or `ran` could still be 0
    // below.
    Thread::Close(&handle);
    EXPECT_EQ(probe.ran.load(), 1);
}

TEST(ThreadsTest, MissingEntryFailsWithANullHandle) {
    // Starts with made-up values, so the checks below show that a failed create clears the handle.
    ThreadHandle handle{reinterpret_cast<void*>(1), 5};
    EXPECT_FALSE(CreateThread(&handle, ThreadParams{}, nullptr, nullptr));
    EXPECT_EQ(handle.impl, nullptr);
    EXPECT_EQ(handle.id, 0u);
}

}  // namespace

namespace {

void WaitForRelease(void* argument) {
    auto* release = static_cast<std::atomic<bool>*>(argument);
    while (!release->load()) std::this_thread::yield();
}

TEST(ThreadsTest, RunningUntilTheEntryReturnsThenReleaseClearsTheHandle) {
    std::atomic<bool> release{false};
    ThreadHandle handle{};
    EXPECT_FALSE(Thread::IsRunning(&handle));
    ASSERT_TRUE(CreateThread(&handle, ThreadParams{}, &WaitForRelease, &release));
    EXPECT_TRUE(Thread::IsRunning(&handle));
    // Must come before Join, which would otherwise wait forever on the spinning entry.
    release = true;
    Thread::Join(&handle);
    EXPECT_FALSE(Thread::IsRunning(&handle));
    Thread::Release(&handle);
    EXPECT_EQ(handle.impl, nullptr);
    EXPECT_FALSE(Thread::IsRunning(&handle));
}

}  // namespace

namespace {

// Uses most of a 32 KB stack, as a thread asked for with that size may.
void UseStack(void* argument) {
    volatile char frame[24 * 1024];
    // Steps of 512 bytes touch each 4 KB page of the frame, and volatile keeps the writes. 512 cut
    // to a char is 0, so an intact frame reports 1.
    for (size_t i = 0; i < sizeof(frame); i += 512) frame[i] = static_cast<char>(i);
    static_cast<std::atomic<int>*>(argument)->store(frame[512] == 0 ? 1 : 2);
}

TEST(ThreadsTest, ASmallStackKeepsItsRoomBesideTheThreadLocalStorage) {
    std::atomic<int> used{0};
    ThreadHandle handle{};
    // glibc takes static thread-local storage out of the thread's stack, so 24 KB of frame fits
    // only if that storage leaves enough of the 32 KB.
    ASSERT_TRUE(CreateThread(&handle, ThreadParams{32 * 1024, 0, 0, 0, "small stack"}, &UseStack, &used));
    Thread::Release(&handle);
    EXPECT_EQ(used.load(), 1);
}

}  // namespace
