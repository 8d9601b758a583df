#pragma once

namespace platform::audio {

/// True on the program's main thread (the one that ran static initialisation, which is
/// also the one that runs the frame loop).
bool isMainThread();

}  // namespace platform::audio
