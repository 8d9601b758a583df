/*
 * Checks two pieces of process-wide state: the G globals, and the SoundManager cues as recorded by
 * the offscreen audio backend. The G test sets the globals to off-start values with scramble. It
 * then shows that staticInit restores every one of them, while RESET clears only NEXT, ISZOOMING
 * and IDCLICKED. Each sound test starts an offscreen backend whose window-ready callback does
 * nothing, so the game is never built and SoundManager is driven directly. Before each test the
 * fixture resets the Sfx and SoundManager statics, and tests call initSounds before reading plays
 * by their index in the backend's record.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "engine/sfx.hpp"
#include "game/g.hpp"
#include "game/sound_manager.hpp"
#include "platform/audio/sound_fixtures.hpp"
#include "support/harness.hpp"

namespace {

using testing_support::OffscreenTest;

// Gives each listed global a value different from its start value, so both staticInit and RESET
// have something visible to undo; UNIVERSPRECEDENT is not touched, so its null checks only show it
// stays null.
void scramble() {
    G::MARGIN = 3;
    G::ISZOOMING = true;
    G::CLICKEDYPOSITION = 77;
    G::NEXT = true;
    G::IDCLICKED = 4;
    G::CURRENTUNIVERS = 9;
    G::NEXTUNIVERS = 12;
    G::FIRST = false;
}

TEST(GState, StartValuesAndResetTouchesOnlyThePress) {
    scramble();
    G::staticInit();
    EXPECT_EQ(G::MARGIN, 25.0);
    EXPECT_FALSE(G::ISZOOMING);
    EXPECT_EQ(G::CLICKEDYPOSITION, 0.0);
    EXPECT_FALSE(G::NEXT);
    EXPECT_EQ(G::IDCLICKED, -1);
    EXPECT_EQ(G::UNIVERSPRECEDENT, nullptr);
    EXPECT_EQ(G::CURRENTUNIVERS, -1);
    EXPECT_EQ(G::NEXTUNIVERS, -1);
    EXPECT_TRUE(G::FIRST);

    // With the globals scrambled again, RESET is shown to leave MARGIN 3, CLICKEDYPOSITION 77,
    // universes 9 and 12 and FIRST false exactly as scramble set them.
    scramble();
    G::RESET();
    EXPECT_FALSE(G::NEXT);
    EXPECT_FALSE(G::ISZOOMING);
    EXPECT_EQ(G::IDCLICKED, -1);
    // Everything else is left as it was.
    EXPECT_EQ(G::MARGIN, 3.0);
    EXPECT_EQ(G::CLICKEDYPOSITION, 77.0);
    EXPECT_EQ(G::CURRENTUNIVERS, 9);
    EXPECT_EQ(G::NEXTUNIVERS, 12);
    EXPECT_FALSE(G::FIRST);
    EXPECT_EQ(G::UNIVERSPRECEDENT, nullptr);
    // G is static for the whole test binary, so it is restored here for the tests that run after
    // this one.
    G::staticInit();
}

struct SoundManagerTest : OffscreenTest {
    platform::OffscreenBackend* backend = nullptr;
    void SetUp() override {
        // The callback is empty, so no scene or Main exists and nothing but the calls in each test
        // reaches the audio record.
        backend = &testing_support::startOffscreen([] {});
        vantrel::Sfx::staticInit();
        SoundManager::staticInit();
    }
    void TearDown() override {
        // Resets SoundManager's statics after each test as well, so sounds made in one test never
        // carry into the next.
        SoundManager::staticInit();
        OffscreenTest::TearDown();
    }
};

TEST_F(SoundManagerTest, EachCuePlaysItsOwnSoundOnceAtItsVolume) {
    SoundManager::initSounds();
    struct Case {
        void (*play)();
        const char* sound;
        double volume;
    };
    const Case cases[] = {
        {&SoundManager::playFY, "audio/fy.wav", 0.8},
        {&SoundManager::playBack, "audio/back.wav", 0.6},
        {&SoundManager::playOn, "audio/on.mp3", 0.7},
    };
    auto& audio = backend->audio();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sound);
        // Plays are appended in order, so the count before the cue is also the index of the play
        // the cue must add.
        const auto before = audio.count();
        c.play();
        ASSERT_EQ(audio.count(), before + 1);
        const auto info = audio.play(before).info;
        EXPECT_EQ(info.sound, c.sound);
        EXPECT_DOUBLE_EQ(info.transform.volume, c.volume);
        EXPECT_DOUBLE_EQ(info.transform.pan, 0);
        EXPECT_EQ(info.loops, 0);
        EXPECT_EQ(info.startMs, 0);
    }
}

TEST_F(SoundManagerTest, MusicStartsOneLoopHoweverOftenItIsCalled) {
    SoundManager::initSounds();
    auto& audio = backend->audio();
    // Called repeatedly, as a frame loop would; only the first call may start the loop.
    for (int frame = 0; frame < 200; ++frame) SoundManager::music();
    ASSERT_EQ(audio.count(), 1u);
    const auto info = audio.play(0).info;
    EXPECT_EQ(info.sound, "audio/music.wav");
    EXPECT_TRUE(info.music);
    EXPECT_EQ(info.loops, platform::Sound::ENDLESS);
    EXPECT_DOUBLE_EQ(info.transform.volume, 0.3);
    EXPECT_EQ(audio.playing(), 1u);
    // The one-shot cues around it neither stop nor restart it.
    SoundManager::playOn();
    SoundManager::playBack();
    SoundManager::music();
    // Three plays are music, on and back; the final music() call adds none because the loop is
    // still playing.
    EXPECT_EQ(audio.count(), 3u);
    EXPECT_TRUE(SoundManager::zik->get_playing());
}

// Missing files, no output device, or no sounds made yet: the game goes on silently.
TEST_F(SoundManagerTest, WithoutSoundsOrAnOutputEveryCueIsSilent) {
    auto& audio = backend->audio();
    auto everyCue = [] {
        SoundManager::playFY();
        SoundManager::playBack();
        SoundManager::playOn();
        for (int i = 0; i < 5; ++i) SoundManager::music();
    };
    // No sounds exist yet, so every cue, music included, must record nothing.
    everyCue();  // before initSounds
    EXPECT_EQ(audio.count(), 0u);

    sound_fixtures::SoundFolder folder;
    // The folder lists only the fy cue and gives it no file, so initSounds finds neither it nor
    // any other sound.
    folder.list("sound", "audio/fy.wav");  // listed, but no file
    folder.install();
    SoundManager::initSounds();
    everyCue();
    EXPECT_EQ(audio.count(), 0u);

    // Points the assets back at the installed files, so this initSounds makes real sounds and only
    // the unavailable output keeps them silent.
    platform::Assets::setRoot(VANTREL_BIN_DIR);
    SoundManager::initSounds();
    audio.setAvailable(false);
    everyCue();
    EXPECT_FALSE(SoundManager::zik->get_playing());
    audio.setAvailable(true);
    // Once the output is back, the next music() call starts the loop; the calls made while it was
    // off leave nothing that stops this.
    SoundManager::music();
    EXPECT_TRUE(SoundManager::zik->get_playing());
}

// The music is checked when the sounds are made, even though it is decoded on a worker
// thread: a missing or broken file is reported at once, naming it, and stays silent.
TEST_F(SoundManagerTest, AMissingOrBrokenMusicFileIsReportedWhenTheSoundsAreMade) {
    struct Row {
        const char* name;
        std::optional<std::string> bytes;  // none: missing
        const char* fault;
    } rows[] = {{"missing", {}, "cannot open"},
                {"broken", std::string("RIFF\x0b\0\0\0WAVEnothing", 19), "has no format chunk"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        sound_fixtures::SoundFolder folder;
        // The missing row writes no file, so the listed path does not exist; the broken row writes
        // a short file whose fault text says its format chunk is absent.
        if (r.bytes) std::ofstream(folder.file("audio/music.wav"), std::ios::binary) << *r.bytes;
        folder.list("music", "audio/music.wav");
        folder.install();
        ::testing::internal::CaptureStderr();
        SoundManager::initSounds();
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The report names the sound's listed path in quotes, then the full path it was read from,
        // then a colon before the fault.
        EXPECT_NE(err.find("\"audio/music.wav\" from " + folder.file("audio/music.wav").string() + ": "),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find(r.fault), std::string::npos) << err;
        SoundManager::music();
        EXPECT_FALSE(SoundManager::zik->get_playing());
        EXPECT_EQ(backend->audio().count(), 0u);
    }
}

// The game's own music, decoded on a worker thread, loops from its first sample: what the
// output hears across the seam is the end of the file followed by its beginning.
TEST_F(SoundManagerTest, TheGamesMusicLoopsAcrossItsSeamWithoutAGap) {
    SoundManager::initSounds();
    SoundManager::music();
    auto& audio = backend->audio();
    ASSERT_EQ(audio.count(), 1u);
    const auto voice = audio.play(0).voice;
    // Waits for the worker thread to finish decoding, so the samples read below are complete.
    voice->pcm->await();
    const auto& samples = voice->pcm->samples;
    const std::int64_t frames = voice->pcm->frames();
    EXPECT_NEAR(SoundManager::zik->get_length(), 40, 0.01);
    // 441 frames are 10 ms, so the rate is 44100 per second; rendering 20 ms then mixes 882 stereo
    // frames, 441 on each side of the seam.
    voice->frame.store(frames - 441);  // 10 ms before the seam
    audio.render(20);
    const auto heard = audio.lastMix();
    ASSERT_EQ(heard.size(), 2u * 882);
    for (std::size_t k = 0; k < 882; ++k) {
        // The index wraps at the file's end: for k = 441 it is frames % frames = 0, the file's
        // first frame.
        const std::size_t at = (static_cast<std::size_t>(frames) - 441 + k) % static_cast<std::size_t>(frames);
        // Only the left channel of each interleaved pair is compared; it must equal the source
        // sample scaled by the music volume 0.3.
        ASSERT_FLOAT_EQ(heard[2 * k], samples[2 * at] * 0.3f) << k;
    }
    EXPECT_TRUE(SoundManager::zik->get_playing());
    // Still a single play: the loop crossed its seam inside one voice instead of starting a new
    // play.
    EXPECT_EQ(audio.count(), 1u);
}

}  // namespace
