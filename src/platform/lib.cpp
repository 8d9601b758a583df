/*
 * Lib's static entry points keep the package, the backend and the last window flags in file-level
 * state. create opens the backend, SdlBackend unless useBackend supplied one first. It then sets
 * up the Runtime with that backend, runs onReady, delivers added-to-stage and hands control to the
 * backend's loop. shutdown undoes this in reverse.
 */
#include "platform/lib.hpp"

#include <utility>

#include "platform/audio/main_thread.hpp"
#include "platform/backend/sdl_backend.hpp"
#include "platform/internal/broken_pipe.hpp"
#include "platform/internal/quit_signal.hpp"
#include "platform/internal/runtime.hpp"

namespace platform {
namespace {
PackageInfo packageInfo;
std::unique_ptr<Backend> currentBackend;
int flagsGiven = 0;
}  // namespace

std::shared_ptr<LoaderInfo> Lib::currentLoaderInfo;

std::shared_ptr<LoaderInfo> LoaderInfo::create(std::optional<std::string> url) {
    auto info = std::make_shared<LoaderInfo>();
    info->url = std::move(url);
    return info;
}

void Lib::setPackage(const std::string& company, const std::string& file, const std::string& appId,
                     const std::string& version) {
    packageInfo = PackageInfo{company, file, appId, version};
}

const PackageInfo& Lib::package() { return packageInfo; }

void Lib::quitOnSignals() {
    broken_pipe::ignore();
    quit_signal::install();
}

void Lib::create(const std::function<void()>& onReady, int width, int height, double frameRate, std::uint32_t color,
                 int flags, const std::string& title, BitmapDataPtr) {
    broken_pipe::ignore();
    // If a quit was already requested, create returns before any window opens.
    if (quit_signal::requested()) return;
    if (!currentBackend) currentBackend = std::make_unique<SdlBackend>();
    WindowRequest request{width, height, frameRate, color, flags, title};
    // Recorded for windowFlags, which returns the flags of the last create and 0 before any
    // create.
    flagsGiven = flags;
    currentBackend->open(request);
    Runtime& rt = Runtime::instance();
    rt.setup(request, currentBackend.get());
    // onReady runs before added-to-stage is delivered and before the loop starts.
    rt.guarded(onReady);
    rt.deliverAddedToStage();
    currentBackend->run(rt);
}

const SpritePtr& Lib::current() { return Runtime::instance().root(); }

int Lib::windowFlags() { return flagsGiven; }

// With no backend, 0 is returned instead of a timer value.
int Lib::getTimer() { return currentBackend ? currentBackend->getTimer() : 0; }

double Lib::stamp() { return currentBackend ? currentBackend->stamp() : 0; }

bool Lib::isMainThread() { return audio::isMainThread(); }

void Lib::runOnMainThread(std::function<void()> work) { Runtime::instance().postToMainThread(std::move(work)); }

void Lib::useBackend(std::unique_ptr<Backend> backend) { currentBackend = std::move(backend); }

Backend* Lib::backend() { return currentBackend.get(); }

void Lib::shutdown() {
    // The Runtime holds the raw backend pointer from setup, so it is torn down before the backend
    // is freed.
    Runtime::instance().teardown();
    currentLoaderInfo.reset();
    currentBackend.reset();
}

}  // namespace platform
