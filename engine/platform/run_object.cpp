/*
 * Owns the single measurement run and the engine state around it. Create builds the run through
 * the registered factory, and the run then hands out counted memory blocks and opens its file
 * storage on first use. Readiness, options and the notification count are separate globals that
 * outlive any run.
 */
#include "engine/platform/run_object.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/data/file_storage.h"
#include "engine/platform/user_data.h"

namespace {

// Constant-initialised, so a factory registered during another file's static initialisation is not
// overwritten.
RunObject::Factory g_factory = nullptr;
RunObjectBase* g_run = nullptr;
RunReadiness g_readiness = {};
RunEngineOptions g_options = {};
std::atomic<int64_t> g_notifications{0};

}  // namespace

RunObjectBase::RunObjectBase() {
    const std::string home = UserDataDirectory();
    if (!home.empty()) basePath_ = home + "/" + OutputFolder();
}

RunObjectBase::~RunObjectBase() {
    if (files_ != nullptr) delete files_;
}

void* RunObjectBase::Allocate(size_t size) {
    // malloc(0) may return null, which callers would take for failure, so an empty request asks
    // for one byte.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) ++liveBlocks_;
    return block;
}

void RunObjectBase::Release(void* block) {
    // Null returns early, so liveBlocks_ falls only for real blocks.
    if (block == nullptr) return;
    std::free(block);
    --liveBlocks_;
}

FileStorage* RunObjectBase::Files() {
    if (files_ != nullptr) return files_;
    if (basePath_.empty()) return nullptr;
    std::error_code error;
    std::filesystem::create_directories(basePath_, error);
    if (error) return nullptr;
    files_ = new FileStorage();
    // A failed set-up drops the object, so the next call tries again.
    if (!FileSucceeded(files_->SetUp(basePath_.c_str()))) {
        delete files_;
        files_ = nullptr;
    }
    return files_;
}

namespace RunObject {

void SetFactory(Factory factory) {
    g_factory = factory;
}

RunObjectBase* Create() {
    // The old run is gone before the factory is called, and without a factory no run remains.
    Destroy();
    if (g_factory != nullptr) g_run = g_factory();
    return g_run;
}

void Destroy() {
    delete g_run;
    g_run = nullptr;
}

RunObjectBase* Get() {
    return g_run;
}

}  // namespace RunObject

RunReadiness* GetRunReadiness() {
    return &g_readiness;
}

RunEngineOptions* GetRunEngineOptions() {
    return &g_options;
}

void NotifyRunStateChanged() {
    ++g_notifications;
}

int64_t RunStateNotifications() {
    return g_notifications.load();
}

void ResetRunEngineForTests() {
    g_readiness = {};
    g_options = {};
    g_notifications = 0;
}
