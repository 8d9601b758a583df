/*
 * Checks the software audio mixer directly. Each `Voice` plays a shared stereo `Pcm` from a start
 * frame for a number of passes, at a volume and pan, and reports each end through a callback.
 * `Mixer::mix` adds every voice into an interleaved float buffer, clips it, advances each voice's
 * atomic `frame`, and drops voices that ended or stopped. The tests read the output values to tell
 * which source frame was played.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/audio/mixer.hpp"

namespace {

using platform::audio::Mixer;
using platform::audio::Pcm;
using platform::audio::PcmPtr;
using platform::audio::Voice;

/// `frames` stereo frames; frame i holds (i / 1000, −i / 1000) unless both sides are given.
PcmPtr ramp(int frames) {
    // Frame i's left sample is i / 1000, so an output of 0.149 means source frame 149 was played.
    auto pcm = std::make_shared<Pcm>();
    for (int i = 0; i < frames; ++i) {
        pcm->samples.push_back(i / 1000.0f);
        pcm->samples.push_back(-i / 1000.0f);
    }
    return pcm;
}

PcmPtr level(int frames, float left, float right) {
    auto pcm = std::make_shared<Pcm>();
    for (int i = 0; i < frames; ++i) {
        pcm->samples.push_back(left);
        pcm->samples.push_back(right);
    }
    return pcm;
}

// Builds voices whose end callback counts into `ends`; the callback captures `this`, so a
// `Counted` must outlive the mixing of its voices.
struct Counted {
    int ends = 0;
    std::shared_ptr<Voice> voice(PcmPtr pcm, std::int64_t start = 0, int loops = 0, float volume = 1, float pan = 0) {
        return std::make_shared<Voice>(std::move(pcm), start, loops, volume, pan, [this] { ++ends; });
    }
};

std::vector<float> mix(Mixer& m, int frames) {
    // Two floats per frame; the 99 fill shows any output slot the mixer left unwritten.
    std::vector<float> out(2 * static_cast<std::size_t>(frames), 99.0f);  // stale data must not survive
    m.mix(out.data(), frames);
    return out;
}

TEST(MixerCore, PanLawKeepsTheNearSideAndLowersTheFarSide) {
    struct Row {
        float volume, pan, left, right;
    } rows[] = {
        {1, 0, 0.4f, 0.4f},   {1, -1, 0.4f, 0},    {1, 1, 0, 0.4f},          {1, -0.5f, 0.4f, 0.2f},
        {1, 0.5f, 0.2f, 0.4f}, {0.5f, 0, 0.2f, 0.2f}, {0.5f, 0.5f, 0.1f, 0.2f}, {0, 0, 0, 0},
    };
    // Traced: pan -0.5 keeps the left at 0.4 and halves the right to 0.2; volume 0.5 with pan 0.5
    // gives 0.4·0.5·0.5 = 0.1 on the left and 0.2 on the right.
    for (const Row& r : rows) {
        Mixer m;
        Counted c;
        m.add(c.voice(level(8, 0.4f, 0.4f), 0, 0, r.volume, r.pan));
        auto out = mix(m, 4);
        EXPECT_FLOAT_EQ(out[0], r.left) << "volume " << r.volume << " pan " << r.pan;
        EXPECT_FLOAT_EQ(out[1], r.right) << "volume " << r.volume << " pan " << r.pan;
    }
}

TEST(MixerCore, VolumeAboveOneAndSumsClipToTheUnitRange) {
    Mixer m;
    Counted c;
    // Summed left is 0.5·3 + 0.1·1.5 = 1.65 and right is -1.35, both clipped to ±1.
    m.add(c.voice(level(8, 0.5f, -0.5f), 0, 0, 3));
    m.add(c.voice(level(8, 0.1f, 0.1f), 0, 0, 1.5f));
    auto out = mix(m, 1);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], -1.0f);

    Mixer quiet;
    quiet.add(c.voice(level(8, 0.2f, 0.3f), 0, 0, 2));
    out = mix(quiet, 1);
    EXPECT_FLOAT_EQ(out[0], 0.4f);  // loud but in range: untouched
    EXPECT_FLOAT_EQ(out[1], 0.6f);
}

TEST(MixerCore, StartOffsetAndPositionFollowTheFramesMixed) {
    Mixer m;
    Counted c;
    auto v = c.voice(ramp(1000), 100);
    m.add(v);
    // With start 100, output frame 0 is source frame 100, and after 50 frames the position is 150.
    auto out = mix(m, 50);
    EXPECT_FLOAT_EQ(out[0], 0.100f);
    EXPECT_FLOAT_EQ(out[1], -0.100f);
    EXPECT_FLOAT_EQ(out[2 * 49], 0.149f);
    EXPECT_EQ(v->frame.load(), 150);
    out = mix(m, 10);
    EXPECT_FLOAT_EQ(out[0], 0.150f);
    EXPECT_EQ(v->frame.load(), 160);
    // At 44100 frames per second, 160 frames is about 3.628 ms.
    EXPECT_NEAR(platform::audio::framesToMs(v->frame.load()), 160 * 1000.0 / 44100, 1e-9);
}

TEST(MixerCore, LoopCountIsExtraPassesAndTheEndIsReportedOnceAfterTheLast) {
    struct Row {
        int loops, passes;
    } rows[] = {{-1, 1}, {0, 1}, {1, 2}, {3, 4}};
    // Loops -1 and 0 both give one pass; loops n gives n + 1 passes.
    for (const Row& r : rows) {
        Mixer m;
        Counted c;
        auto v = c.voice(ramp(100), 40, r.loops);
        m.add(v);
        // Each pass plays frames 40..99; mix in odd-sized blocks to cross pass edges inside one.
        const int total = 60 * r.passes;
        int mixed = 0;
        std::vector<float> all;
        // The cap stops the loop if the end is never reported.
        while (c.ends == 0 && mixed < 10 * total) {
            auto out = mix(m, 7);
            all.insert(all.end(), out.begin(), out.end());
            mixed += 7;
        }
        EXPECT_EQ(c.ends, 1) << "loops " << r.loops;
        EXPECT_GE(mixed, total) << "loops " << r.loops;
        // The end comes in the block of 7 that holds the last frame, so mixing stops within 7
        // frames past the total.
        EXPECT_LT(mixed, total + 7) << "loops " << r.loops;
        // Output frame 60 is the first frame of a second pass, which is source frame 40, or
        // silence when there is only one pass.
        EXPECT_FLOAT_EQ(all[2 * 60], r.passes > 1 ? 0.040f : 0.0f) << "a new pass starts at the start offset";
        EXPECT_FLOAT_EQ(all[2 * static_cast<std::size_t>(total)], 0.0f) << "silence after the last pass";
        EXPECT_EQ(m.voices(), 0u);
        mix(m, 100);
        EXPECT_EQ(c.ends, 1) << "loops " << r.loops;
    }
}

TEST(MixerCore, AStartAtOrPastTheEndEndsAtOnceEvenWhenLooping) {
    Mixer m;
    Counted c;
    // A start of 10 in a 10-frame sound leaves nothing to play, so the loop count of 5 never
    // applies.
    m.add(c.voice(ramp(10), 10, 5));
    auto out = mix(m, 4);
    EXPECT_EQ(c.ends, 1);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
}

TEST(MixerCore, AnEndlessVoiceWrapsToItsFirstFrameInsideTheBufferAndReportsEveryPass) {
    Mixer m;
    Counted c;
    // Resumed at 40 of 100 frames: the first pass ends after 60, every later one after 100.
    auto v = c.voice(ramp(100), 40, platform::audio::kEndless);
    m.add(v);
    auto out = mix(m, 250);
    for (int k = 0; k < 250; ++k) {
        const int frame = k < 60 ? 40 + k : (k - 60) % 100;
        ASSERT_FLOAT_EQ(out[2 * k], frame / 1000.0f) << k;
    }
    // After 250 frames the position is (250 − 60) % 100 = 90.
    EXPECT_EQ(c.ends, 2) << "passes ended at 60 and 160";
    EXPECT_EQ(v->frame.load(), 90);
    mix(m, 10);
    // Frames 90 to 99 finish the third pass on the buffer's last frame, and the position wraps to
    // 0.
    EXPECT_EQ(c.ends, 3) << "the pass that ends on the buffer's last frame is reported with it";
    EXPECT_EQ(v->frame.load(), 0);
    EXPECT_EQ(m.voices(), 1u);
    EXPECT_FALSE(v->ended());
    v->stop();
    // A stopped voice produces no further ends.
    mix(m, 300);
    EXPECT_EQ(c.ends, 3);

    // A sound with no frames cannot loop: it ends once.
    Counted empty;
    m.add(empty.voice(ramp(0), 0, platform::audio::kEndless));
    mix(m, 10);
    mix(m, 10);
    EXPECT_EQ(empty.ends, 1);
    EXPECT_EQ(m.voices(), 0u);
}

TEST(MixerCore, AVoiceOfASoundStillDecodingWaitsSilentlyThenStartsFromItsBeginning) {
    Mixer m;
    Counted c;
    auto pcm = Pcm::pending();
    // Asked to start 20 ms in: a sound with no frames yet starts at its beginning.
    auto v = c.voice(pcm, platform::audio::msToFrame(20, pcm->frames()));
    m.add(v);
    EXPECT_EQ(mix(m, 64), std::vector<float>(128, 0.0f));
    EXPECT_EQ(v->frame.load(), 0);
    EXPECT_EQ(c.ends, 0);
    EXPECT_EQ(m.voices(), 1u);
    // Once 50 frames are published, the voice plays frames 0 to 49, then silence, and ends once.
    pcm->publish(std::vector<float>(ramp(50)->samples));
    auto out = mix(m, 64);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[2 * 49], 0.049f);
    EXPECT_FLOAT_EQ(out[2 * 50], 0.0f);
    EXPECT_EQ(c.ends, 1);
}

TEST(MixerCore, StoppedOrAlreadyFinishedVoicesAreDroppedWithoutAnEnd) {
    Mixer m;
    Counted c;
    auto stopped = c.voice(level(100, 0.5f, 0.5f));
    auto finished = c.voice(level(100, 0.25f, 0.25f));
    m.add(stopped);
    m.add(finished);
    stopped->stop();
    // `finish` reports the end itself and returns true the first time; `stop` reports nothing.
    EXPECT_TRUE(finished->finish());
    EXPECT_EQ(c.ends, 1);
    auto out = mix(m, 10);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    // Both voices are dropped on the next mix without adding sound or another end.
    EXPECT_EQ(m.voices(), 0u);
    EXPECT_EQ(c.ends, 1);
    EXPECT_FALSE(stopped->finish()) << "a stopped voice never reports an end";
    EXPECT_FALSE(finished->finish()) << "an end is reported once";
}

}  // namespace
