#pragma once

namespace platform {

enum class MultitouchInputMode { NONE, GESTURE, TOUCH_POINT };

/// Whether the screen reports fingers, and how they are delivered.
class Multitouch {
public:
    /// The backend's answer: a touch device on the real window; the test's setting on the
    /// offscreen one; false without a window.
    static bool supportsTouchEvents();
    /// Stored: fingers always arrive as touch points.
    static inline MultitouchInputMode inputMode = MultitouchInputMode::NONE;
};

}  // namespace platform
