#pragma once
// The game's four sounds, each played at its own fixed volume. Never instantiated.
#include <memory>
#include <string_view>

#include "engine/sfx.hpp"

class SoundManager {
public:
    SoundManager() = delete;
    static constexpr std::string_view kClassName = "SoundManager";

    /// Drops the sounds (process start; tests start clean with it).
    static void staticInit();

    /// The return to the parent universe.
    static inline std::shared_ptr<vantrel::Sfx> back;
    /// The background music, looped.
    static inline std::shared_ptr<vantrel::Sfx> zik;
    /// A zoom opens the linked universe.
    static inline std::shared_ptr<vantrel::Sfx> on;
    /// The start of the game.
    static inline std::shared_ptr<vantrel::Sfx> fy;

    /// Creates the four sounds. A missing or unreadable file leaves that sound silent (with
    /// its diagnostic at once, the music's too, though the music is decoded on a worker
    /// thread so that the first frame does not wait for it).
    static void initSounds();
    static void playFY();
    static void playBack();
    static void playOn();
    /// Loops the music unless it is already playing.
    static void music();
};
