/*
 * Exercises Sfx playback against a recording audio device on the offscreen backend. The fixture
 * registers three WAV files of known length and starts an engine. It resets Sfx's static state
 * before and after every test. Tests start sounds with play, loop or resume and stop them with
 * stop. They then push playback forward in three ways: mixing a number of milliseconds with
 * render, reporting a channel's end with finish, or advancing the clock with nextFrame so that
 * completions queued from other threads run. Most checks read the last recorded play, the voice it
 * controls, the completion count and the per-type list of playing sounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/failure.hpp"
#include "engine/engine.hpp"
#include "engine/sfx.hpp"
#include "platform/audio/sound.hpp"
#include "platform/audio/voice.hpp"
#include "platform/events/event.hpp"
#include "platform/audio/sound_fixtures.hpp"
#include "support/harness.hpp"

namespace {

using namespace vantrel;
using platform::audio::RecordingAudioDevice;
using testing_support::OffscreenTest;
using testing_support::startOffscreen;

constexpr const char* kFx = "audio/fy.wav";        // 1000 ms
constexpr const char* kShort = "audio/back.wav";   // 500 ms
constexpr const char* kMusic = "audio/music.wav";  // 2000 ms, reported from the output's thread

// Fixture state shared by every test; backend and audio point into the running offscreen session
// and are valid only between SetUp and TearDown.
struct SfxTest : OffscreenTest {
    sound_fixtures::SoundFolder folder;
    platform::OffscreenBackend* backend = nullptr;
    RecordingAudioDevice* audio = nullptr;
    std::shared_ptr<Engine> engine;
    // Incremented by the callbacks that counter() hands out, so tests compare it with the number
    // of passes or ends they expect.
    int completes = 0;

    void SetUp() override {
        folder.addWav("sound", kFx, 1000);
        folder.addWav("sound", kShort, 500);
        folder.addWav("music", kMusic, 2000);
        // The backend is kept as the address of the object startOffscreen returns; the engine is
        // created inside the start callback.
        backend = &startOffscreen([&] { engine = Engine::create<Engine>(); });
        folder.install();
        // Resets Sfx's statics; the volume-and-pan row loop relies on the same call to forget the
        // group settings of earlier rows.
        Sfx::staticInit();
        audio = &backend->audio();
    }
    void TearDown() override {
        OffscreenTest::TearDown();
        // Runs after the base teardown so group settings and playing lists do not reach the next
        // test.
        Sfx::staticInit();
    }
    // The callback captures this, so it must not outlive the fixture.
    std::function<void()> counter() {
        return [this] { ++completes; };
    }
    // Needs at least one recorded play, because count() - 1 is taken on an unsigned count.
    RecordingAudioDevice::Play last() const { return audio->play(audio->count() - 1); }
    // Reports the end from a separate, joined thread, as the output thread would; Sfx then defers
    // the completion to the next frame instead of running it inside finish.
    void finishOffTheMainThread(std::size_t index) {
        std::thread t([&] { audio->finish(index); });
        t.join();
    }
    // Advances the backend clock by 17 ms so that a frame comes due and deferred completions run.
    void nextFrame() { backend->advance(17); }
    // A type never entered in _typePlaying counts as zero playing sounds.
    static std::size_t listed(const std::string& type) {
        auto it = Sfx::_typePlaying.find(type);
        return it == Sfx::_typePlaying.end() ? 0 : it->second.size();
    }
};

// The three null sources (a null pointer, an empty SoundPtr and a null id) must all throw the same
// Failure text.
TEST_F(SfxTest, NullSourcesFailWithTheExactText) {
    const std::function<void()> makers[] = {
        [] { Sfx s(nullptr); },
        [] { Sfx s{Sfx::SoundPtr()}; },
        [] { Sfx s(static_cast<const char*>(nullptr)); },
    };
    for (const auto& make : makers) {
        try {
            make();
            ADD_FAILURE() << "no failure";
        } catch (const Failure& f) {
            EXPECT_STREQ(f.what(), "Invalid source Sound.");
        }
    }
    EXPECT_EQ(Sfx(kFx).className(), "com.vantrel.Sfx");
}

// An unknown id logs exactly one line at construction; afterwards every call is a no-op and every
// read is zero or false.
TEST_F(SfxTest, AnIdWithNoSoundNeverPlays) {
    ::testing::internal::CaptureStderr();
    Sfx s("audio/none.wav");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    s.play();
    s.loop();
    s.resume();
    EXPECT_EQ(audio->count(), 0u);
    EXPECT_FALSE(s.get_playing());
    EXPECT_FALSE(s.stop());
    EXPECT_EQ(s.get_length(), 0);
    EXPECT_EQ(s.get_position(), 0);
    // Sounds with no set_type belong to the type "" (the group tests confirm this), so nothing was
    // listed there.
    EXPECT_EQ(listed(""), 0u);
}

TEST_F(SfxTest, SoundObjectsAndIdsEachPlayTheirOwnSound) {
    auto pcm = std::make_shared<platform::audio::Pcm>();
    // Interleaved stereo samples: 8820 floats are 4410 frames, which is 0.1 s at 44100 Hz, the
    // length checked below.
    pcm->samples.assign(2 * 4410, 0.1f);
    auto first = std::make_shared<platform::Sound>(pcm, "first");
    auto second = std::make_shared<platform::Sound>(pcm, "second");
    // a and again share one Sound object, and each play must record the name of its own source.
    Sfx a(first), b(second), again(first), fx(kFx), shortFx(kShort);
    for (Sfx* s : {&a, &b, &again, &fx, &shortFx}) s->play();
    const char* expected[] = {"first", "second", "first", kFx, kShort};
    ASSERT_EQ(audio->count(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(audio->play(i).info.sound, expected[i]);
    EXPECT_DOUBLE_EQ(fx.get_length(), 1.0);
    EXPECT_DOUBLE_EQ(a.get_length(), 0.1);
    // Playing by id stores the loaded sound in the static _sounds table under that id.
    EXPECT_TRUE(Sfx::_sounds.at(kFx));
}

TEST_F(SfxTest, VolumeAndPanAreFilteredThroughTheTypeGroup) {
    // Each row gives the optional group settings, the arguments to play, what reaches the channel
    // and what the Sfx reads back afterwards.
    struct Row {
        std::optional<double> groupVolume, groupPan;
        double volume, pan;
        double channelVolume, channelPan, readVolume, readPan;
    } rows[] = {
        {{}, {}, 2.0, -3, 2, -1, 2, -1},       {{}, {}, -1, 0, 0, 0, 0, 0},
        {0.5, {}, 1, 0, 0.5, 0, 1, 0},         {{}, 0.8, 1, 0.5, 1, 1, 1, 0.5},
        {-2, -5, 1, 0.2, 0, -0.8, 1, 0.2},     {3, {}, 0.5, 0, 1.5, 0, 0.5, 0},
    };
    // Channel volume is the group volume times the sound's volume, clamped at 0 from below but not
    // from above (3 × 0.5 gives 1.5). Channel pan is the group pan, clamped to [-1, 1], plus the
    // sound's pan, with the result clamped again: group -5 becomes -1, and -1 + 0.2 gives -0.8.
    // The values read back are the sound's own, with a negative volume stored as 0 and the pan
    // clamped.
    for (const Row& r : rows) {
        Sfx::staticInit();
        if (r.groupVolume) Sfx::setVolume("fx", *r.groupVolume);
        if (r.groupPan) Sfx::setPan("fx", *r.groupPan);
        Sfx s(kFx);
        s.set_type("fx");
        // The type must be set before play so the sound joins the "fx" group that play filters
        // through.
        s.play(r.volume, r.pan);
        const auto p = last();
        EXPECT_DOUBLE_EQ(p.info.transform.volume, r.channelVolume) << r.volume << ", " << r.pan;
        EXPECT_DOUBLE_EQ(p.info.transform.pan, r.channelPan) << r.volume << ", " << r.pan;
        EXPECT_DOUBLE_EQ(s.get_volume(), r.readVolume);
        EXPECT_DOUBLE_EQ(s.get_pan(), r.readPan);
    }
}

TEST_F(SfxTest, GroupSettersReachPlayingMembersAtOnceAndLaterPlays) {
    Sfx a(kFx), b(kShort), c(kFx);
    c.set_type("ui");
    a.play(1);
    b.play(0.8, -0.2);
    c.play(1);
    auto voice = [&](std::size_t i) { return audio->play(i).voice; };

    Sfx::setVolume("", 0.5);
    Sfx::setPan("", 0.5);
    EXPECT_FLOAT_EQ(voice(0)->volume, 0.5f);
    EXPECT_FLOAT_EQ(voice(0)->pan, 0.5f);
    EXPECT_FLOAT_EQ(voice(1)->volume, 0.4f);
    EXPECT_FLOAT_EQ(voice(1)->pan, 0.3f);
    EXPECT_FLOAT_EQ(voice(2)->volume, 1.0f);
    EXPECT_FLOAT_EQ(voice(2)->pan, 0.0f);
    EXPECT_EQ(Sfx::getVolume(""), 0.5);
    EXPECT_EQ(Sfx::getVolume("never set"), 1);
    EXPECT_EQ(Sfx::getPan("never set"), 0);

    Sfx later(kShort);
    later.play(0.6);
    // A play that starts later picks up the stored group volume: 0.6 × 0.5 gives 0.3.
    EXPECT_DOUBLE_EQ(last().info.transform.volume, 0.3);
    EXPECT_DOUBLE_EQ(last().info.transform.pan, 0.5);

    // Moving a playing sound to another group applies that group at once.
    c.set_type("");
    EXPECT_FLOAT_EQ(voice(2)->volume, 0.5f);
    EXPECT_FLOAT_EQ(voice(2)->pan, 0.5f);
    // The four listed sounds are a, b, later and c, now moved out of "ui".
    EXPECT_EQ(listed(""), 4u);
    EXPECT_EQ(listed("ui"), 0u);
    Sfx::setVolume("ui", 0);
    EXPECT_FLOAT_EQ(voice(2)->volume, 0.5f);

    // A stopped sound has left its group's list.
    a.stop();
    Sfx::setVolume("", 1);
    EXPECT_FLOAT_EQ(voice(0)->volume, 0.5f);
    EXPECT_FLOAT_EQ(voice(1)->volume, 0.8f);
    EXPECT_EQ(listed(""), 3u);
}

TEST_F(SfxTest, VolumeAndPanSettersActOnlyWhilePlaying) {
    Sfx s(kFx);
    // While stopped, the setters change nothing and return the current values, 1 and 0, not their
    // arguments.
    EXPECT_EQ(s.set_volume(0.3), 1);
    EXPECT_EQ(s.set_pan(0.4), 0);
    s.play(0.7, 0.2);
    s.stop();
    s.set_volume(0.1);
    s.set_pan(-1);
    EXPECT_EQ(s.get_volume(), 0.7);
    EXPECT_EQ(s.get_pan(), 0.2);
    s.set_type("elsewhere");
    EXPECT_EQ(s.get_type(), "elsewhere");
    // Changing the type of a stopped sound does not list it.
    EXPECT_EQ(listed("elsewhere"), 0u);

    s.resume();
    EXPECT_DOUBLE_EQ(last().info.transform.volume, 0.7) << "resume keeps the transform of the last play";
    EXPECT_DOUBLE_EQ(last().info.transform.pan, 0.2);
    EXPECT_EQ(listed("elsewhere"), 1u);
    // A negative volume is stored and returned as 0, and the voice follows at once because the
    // sound is playing again.
    EXPECT_EQ(s.set_volume(-4), 0);
    EXPECT_EQ(s.set_pan(-0.6), -0.6);
    EXPECT_FLOAT_EQ(last().voice->volume, 0.0f);
    EXPECT_FLOAT_EQ(last().voice->pan, -0.6f);
}

// Position is the mixed time of the channel: 250 ms rendered reads as 0.25 s. A stop freezes it,
// and a second stop returns false.
TEST_F(SfxTest, StopSavesThePositionAndResumeContinuesFromIt) {
    Sfx s(kFx, counter());
    s.play();
    audio->render(250);
    EXPECT_NEAR(s.get_position(), 0.25, 1e-4);
    EXPECT_TRUE(s.stop());
    EXPECT_FALSE(s.get_playing());
    EXPECT_TRUE(last().voice->stopped());
    EXPECT_FALSE(s.stop());
    audio->render(100);
    EXPECT_NEAR(s.get_position(), 0.25, 1e-4);

    s.resume();
    EXPECT_TRUE(s.get_playing());
    // Resume starts a new play at the saved 250 ms, with the loop count of the previous start.
    EXPECT_NEAR(last().info.startMs, 250, 0.1);
    EXPECT_EQ(last().info.loops, 0);
    EXPECT_EQ(listed(""), 1u);
    EXPECT_NEAR(s.get_position(), 0.25, 1e-4);
    audio->render(100);
    EXPECT_NEAR(s.get_position(), 0.35, 1e-4);
    // 250 + 100 + 700 = 1050 ms passes the 1000 ms end, so the callback runs exactly once.
    audio->render(700);
    EXPECT_EQ(completes, 1);

    Sfx looping(kShort);
    looping.loop();
    audio->render(100);
    looping.stop();
    looping.resume();
    EXPECT_EQ(last().info.loops, platform::Sound::ENDLESS);
}

// Resuming a playing sound stops the old channel, starts a new one at the current position and
// keeps a single list entry. An end reported for the old channel (finish returns false) is
// ignored, so only the new channel can complete.
TEST_F(SfxTest, ResumeOnAPlayingSoundStopsTheCurrentChannelFirst) {
    Sfx s(kFx, counter());
    s.play();
    audio->render(100);
    s.resume();
    ASSERT_EQ(audio->count(), 2u);
    EXPECT_TRUE(audio->play(0).voice->stopped());
    EXPECT_EQ(audio->playing(), 1u);
    EXPECT_EQ(listed(""), 1u);
    EXPECT_NEAR(last().info.startMs, 100, 0.1);
    EXPECT_FALSE(audio->finish(0));
    audio->render(2000);
    EXPECT_EQ(completes, 1);
}

// The 500 ms sound has not completed after 400 ms and completes once by 600 ms. It then reads as
// stopped at position 0 and leaves its group. Later renders, ends and frames add no completion and
// no new play.
TEST_F(SfxTest, AOneShotCompletesOnceAndEndsStoppedAtZero) {
    Sfx s(kShort, counter());
    s.play();
    audio->render(400);
    EXPECT_EQ(completes, 0);
    audio->render(200);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(s.get_playing());
    EXPECT_EQ(s.get_position(), 0);
    EXPECT_EQ(listed(""), 0u);
    audio->render(1000);
    EXPECT_FALSE(audio->finish(0));
    nextFrame();
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(audio->count(), 1u);
}

// Each pass of a loop fires the callback and continues in the same recorded playback from 0 ms.
// The loop flag and the transform passed to loop stay in place, and the sound stays listed once.
TEST_F(SfxTest, ALoopCompletesAndRestartsAtEveryPass) {
    Sfx s(kShort, counter());
    s.loop(0.6, -0.3);
    for (int pass = 1; pass <= 3; ++pass) {
        // Alternately the mixed end of the pass and an end reported on demand.
        if (pass % 2) audio->render(500);
        else audio->finish(0);
        EXPECT_EQ(completes, pass);
        EXPECT_TRUE(s.get_playing());
        // The restart takes over the playback that went on in the mixer.
        ASSERT_EQ(audio->count(), 1u);
        const auto p = last();
        EXPECT_EQ(p.info.startMs, 0);
        EXPECT_EQ(p.info.loops, platform::Sound::ENDLESS);
        EXPECT_DOUBLE_EQ(p.info.transform.volume, 0.6);
        EXPECT_DOUBLE_EQ(p.info.transform.pan, -0.3);
        EXPECT_EQ(audio->playing(), 1u);
        EXPECT_EQ(listed(""), 1u);
        EXPECT_EQ(s.get_volume(), 0.6);
        EXPECT_EQ(s.get_pan(), -0.3);
        EXPECT_EQ(s.get_position(), 0);
    }
    EXPECT_TRUE(s.stop());
    EXPECT_TRUE(last().voice->stopped());
    audio->render(1000);
    // After a stop, no further mixing produces a completion.
    EXPECT_EQ(completes, 3);
}

// Mixes a looping sound in uneven buffers on a separate thread, with zero to three frames between
// buffers. Every output frame k must equal source frame k mod 1000, so no frame is dropped or
// repeated at a seam, whatever the frame timing.
TEST_F(SfxTest, ALoopIsSampleExactAcrossItsSeamsWhateverTheFrameTiming) {
    // Every frame of the sound is told apart by its value.
    constexpr int kFrames = 1000;
    auto pcm = std::make_shared<platform::audio::Pcm>();
    for (int i = 0; i < kFrames; ++i) {
        pcm->samples.push_back((i + 1) / 2048.0f);
        pcm->samples.push_back(-(i + 1) / 4096.0f);
    }
    Sfx s(std::make_shared<platform::Sound>(pcm, "seamless", true), counter());
    s.loop();
    // Buffers of the output's thread, in milliseconds, and how many frames run after each:
    // none (the main thread late), one, or several.
    const std::pair<double, int> steps[] = {{7, 0}, {30, 1}, {1, 0}, {50, 2}, {23, 0}, {11, 0}, {40, 1}, {3, 3}, {64, 0}};
    std::vector<float> heard;
    for (int round = 0; round < 3; ++round)
        for (const auto& [ms, frames] : steps) {
            // ms is copied into the lambda because structured bindings cannot be captured by
            // reference in this form.
            std::thread([&, ms = ms] { audio->render(ms); }).join();
            const auto mix = audio->lastMix();
            heard.insert(heard.end(), mix.begin(), mix.end());
            for (int f = 0; f < frames; ++f) nextFrame();
        }
    // A last frame runs the completions still queued from the mixing thread before they are
    // counted.
    nextFrame();
    const std::size_t total = heard.size() / 2;
    ASSERT_GT(total, 5u * kFrames);
    for (std::size_t k = 0; k < total; ++k) {
        const std::size_t i = k % kFrames;
        ASSERT_EQ(heard[2 * k], pcm->samples[2 * i]) << "frame " << k;
        ASSERT_EQ(heard[2 * k + 1], pcm->samples[2 * i + 1]) << "frame " << k;
    }
    // Integer division counts only the passes that were fully mixed.
    EXPECT_EQ(completes, static_cast<int>(total / kFrames)) << "one completion per pass";
    EXPECT_EQ(audio->count(), 1u);
    EXPECT_TRUE(s.get_playing());
    EXPECT_EQ(listed(""), 1u);
    // A stop still stops, also with a pass end queued.
    std::thread([&] { audio->render(50); }).join();
    EXPECT_TRUE(s.stop());
    nextFrame();
    EXPECT_EQ(completes, static_cast<int>(total / kFrames));
    // 100 ms at 44100 Hz is 4410 stereo frames, or 8820 floats, and all of them must be silence
    // after the stop.
    audio->render(100);
    EXPECT_EQ(audio->lastMix(), std::vector<float>(2 * 4410, 0.0f));
}

// With the engine paused, the first poll runs the frame that is due at once, so a later poll has
// no frame due. An end reported from another thread must wait for nextFrame and still be handled
// while paused. For a loop, the restart stays in the same playback: no second play record is
// added.
TEST_F(SfxTest, ACompletionFromAnotherThreadIsHandledOnTheNextFrameEvenWhilePaused) {
    engine->paused = true;
    backend->poll();  // the first frame, due at once
    Sfx once(kMusic, counter());
    once.play();
    EXPECT_TRUE(last().info.music);
    finishOffTheMainThread(0);
    EXPECT_EQ(completes, 0);
    backend->poll();  // no frame due yet
    EXPECT_EQ(completes, 0);
    EXPECT_TRUE(once.get_playing());
    nextFrame();
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(once.get_playing());

    Sfx looping(kMusic, counter());
    looping.loop();
    finishOffTheMainThread(1);
    EXPECT_EQ(audio->count(), 2u);
    nextFrame();
    EXPECT_EQ(completes, 2);
    EXPECT_EQ(audio->count(), 2u) << "the loop goes on in the same playback";
    EXPECT_TRUE(looping.get_playing());
    EXPECT_EQ(audio->playing(), 1u);
}

// An end is queued for the current channel, and then play, stop or resume replaces that channel
// before the frame. The queued completion must then be dropped. Only stop leaves the sound not
// playing.
TEST_F(SfxTest, ACompletionFromAReplacedChannelIsDropped) {
    const std::pair<const char*, std::function<void(Sfx&)>> replacers[] = {
        {"play", [](Sfx& s) { s.play(); }},
        {"stop", [](Sfx& s) { s.stop(); }},
        {"resume", [](Sfx& s) { s.resume(); }},
    };
    for (const auto& [name, replace] : replacers) {
        Sfx s(kMusic, counter());
        s.play();
        finishOffTheMainThread(audio->count() - 1);
        replace(s);
        nextFrame();
        EXPECT_EQ(completes, 0) << name;
        EXPECT_EQ(s.get_playing(), std::string(name) != "stop") << name;
    }
}

// Calling onComplete off the main thread only queues the work; the callback and the state change
// happen on the next frame.
TEST_F(SfxTest, OnCompleteCalledOffTheMainThreadWaitsForTheFrame) {
    Sfx s(kFx, counter());
    s.play();
    platform::Event e(platform::Event::SOUND_COMPLETE);
    std::thread([&] { s.onComplete(e); }).join();
    EXPECT_EQ(completes, 0);
    EXPECT_TRUE(s.get_playing());
    nextFrame();
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(s.get_playing());

    // The queued item only watches the Sfx: one destroyed meanwhile is skipped.
    auto gone = std::make_unique<Sfx>(kFx, counter());
    gone->play();
    std::thread([&] { gone->onComplete(e); }).join();
    gone.reset();
    nextFrame();
    EXPECT_EQ(completes, 1);
}

// Destroying a playing Sfx stops its voice, removes it from its type list and discards its queued
// completion.
TEST_F(SfxTest, DestroyingAPlayingSfxStopsItsChannelAndLeavesItsGroup) {
    auto s = std::make_unique<Sfx>(kMusic, counter());
    s->set_type("bgm");
    s->loop();
    finishOffTheMainThread(0);
    s.reset();
    EXPECT_TRUE(audio->play(0).voice->stopped());
    EXPECT_EQ(listed("bgm"), 0u);
    nextFrame();
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(audio->count(), 1u);

    // A completion callback may destroy its own Sfx, also while it restarts.
    auto own = std::make_unique<Sfx>(kShort);
    // The callback resets the unique_ptr that owns this Sfx, so the Sfx is destroyed in the middle
    // of its own loop restart. 600 ms covers one 500 ms pass, and nothing may keep playing or stay
    // listed afterwards.
    own->complete = [&] { own.reset(); };
    own->loop();
    audio->render(600);
    EXPECT_EQ(own, nullptr);
    EXPECT_EQ(audio->playing(), 0u);
    EXPECT_EQ(listed(""), 0u);
}

// When the device reports no output, every playback call is a no-op and nothing is recorded.
TEST_F(SfxTest, WithoutAnOutputASoundStaysStopped) {
    audio->setAvailable(false);
    Sfx s(kFx, counter());
    s.play();
    s.loop();
    s.resume();
    EXPECT_FALSE(s.get_playing());
    EXPECT_FALSE(s.stop());
    EXPECT_EQ(s.get_position(), 0);
    EXPECT_EQ(listed(""), 0u);
    EXPECT_EQ(audio->count(), 0u);
}

}  // namespace
