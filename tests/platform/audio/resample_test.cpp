// Sounds at rates other than the mixer's, converted to it: a steady sine must come out as
// the same steady sine, every sample in order, to its full length; at the mixer's rate
// every sample passes unchanged. A constant signal cannot show a skipped or repeated
// sample; a sine's step between neighbours can.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/audio/decoder.hpp"
#include "sound_fixtures.hpp"
#include "support/scratch_dir.hpp"

namespace {

using platform::audio::kRate;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTone = 1000;     // Hz: whole periods in whole seconds, below every rate's Nyquist
constexpr double kAmplitude = 0.5;
constexpr int kSeconds = 5;

/// A sine of whole periods, left channel as is and right negated, as 16-bit samples.
std::vector<std::int16_t> sine(int rate, int channels) {
    const auto frames = static_cast<std::size_t>(rate) * kSeconds;
    std::vector<std::int16_t> out;
    out.reserve(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = kAmplitude * std::sin(2 * kPi * kTone * static_cast<double>(i) / rate);
        const auto q = static_cast<std::int16_t>(std::lround(v * 32767));
        out.push_back(q);
        if (channels == 2) out.push_back(static_cast<std::int16_t>(-q));
    }
    return out;
}

/// The largest step between neighbours of the sine at the mixer's rate.
double sineStep() { return 2 * kAmplitude * std::sin(kPi * kTone / kRate); }

/// What a decoded steady sine shows: its length; its largest step between neighbours, on
/// both channels and, for a loop, across the wrap from its last frame to its first; its
/// largest distance from the exact sine away from its ends, where the cut rings; and how
/// many frames at its end are quieter than half the amplitude.
struct Measured {
    std::int64_t frames = 0, quietEnd = 0;
    double step = 0, error = 0;
};

/// `right` is the right channel's sign: mono comes out on both sides as it is.
Measured measure(const std::vector<float>& s, double right, bool loop) {
    Measured m;
    m.frames = static_cast<std::int64_t>(s.size() / 2);
    const std::int64_t edge = kRate / 200;
    for (std::int64_t i = 0; i < m.frames; ++i) {
        const auto at = static_cast<std::size_t>(2 * i);
        if (i >= edge && i < m.frames - edge) {
            const double exact = kAmplitude * std::sin(2 * kPi * kTone * static_cast<double>(i) / kRate);
            m.error = std::max({m.error, std::fabs(s[at] - exact), std::fabs(s[at + 1] - right * exact)});
        }
        if (i > 0 || loop) {
            const auto before = static_cast<std::size_t>(2 * ((i + m.frames - 1) % m.frames));
            m.step = std::max({m.step, std::fabs(double{s[at]} - s[before]), std::fabs(double{s[at + 1]} - s[before + 1])});
        }
    }
    while (m.quietEnd < m.frames && std::fabs(s[static_cast<std::size_t>(2 * (m.frames - 1 - m.quietEnd))]) < kAmplitude / 2)
        ++m.quietEnd;
    return m;
}

/// A skipped or repeated sample makes a step of up to twice the sine's own, a gap one of
/// up to its amplitude. The resampler rings where the sound is cut off at its ends, up to
/// 15 % above the sine's step at the lower rates.
constexpr double kStepSlack = 1.2;
/// A sample early or late puts the sine 0.07 from where it should be.
constexpr double kMostError = 0.005;
/// Below half its amplitude a sine spends a sixth of each period about its zero crossings.
constexpr std::int64_t kMostQuietEnd = static_cast<std::int64_t>(kRate / kTone / 6) + 2;

platform::audio::PcmPtr decode(const std::filesystem::path& file) {
    std::string error;
    auto pcm = platform::audio::decodeFile(file.string(), &error);
    EXPECT_TRUE(pcm) << file << ": " << error;
    return pcm;
}

TEST(Resampling, ASteadySineAtAnyRateKeepsEverySampleItsLengthAndItsSeam) {
    struct Row {
        int rate, channels;
    } rows[] = {{48000, 2}, {32000, 1}, {24000, 2}, {16000, 1}, {96000, 2}, {22050, 2}, {8000, 1}, {44100, 2}};
    test_support::ScratchDir dir("vantrel-resample");
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.rate) + " Hz, " + std::to_string(r.channels) + " channels");
        const auto file = dir / (std::to_string(r.rate) + ".wav");
        sound_fixtures::writeWav(file, r.rate, r.channels, sine(r.rate, r.channels));
        const auto pcm = decode(file);
        if (!pcm) continue;
        const Measured m = measure(pcm->samples, r.channels == 2 ? -1 : 1, true);
        EXPECT_NEAR(m.frames, std::int64_t{kRate} * kSeconds, 1);
        EXPECT_LE(m.step, sineStep() * kStepSlack);
        EXPECT_LT(m.error, kMostError);
        EXPECT_LE(m.quietEnd, kMostQuietEnd);  // sound to the last frame, not silence
    }
}

TEST(Resampling, AtTheMixersRateEverySampleIsKeptExactly) {
    test_support::ScratchDir dir("vantrel-resample");
    for (const int channels : {1, 2}) {
        const auto file = dir / ("exact" + std::to_string(channels) + ".wav");
        const auto samples = sine(kRate, channels);
        sound_fixtures::writeWav(file, kRate, channels, samples);
        const auto pcm = decode(file);
        if (!pcm) continue;
        ASSERT_EQ(pcm->samples.size(), samples.size() * 2 / static_cast<std::size_t>(channels));
        for (std::size_t i = 0; i < pcm->samples.size(); ++i) {
            const std::int16_t v = samples[channels == 2 ? i : i / 2];
            ASSERT_EQ(pcm->samples[i], static_cast<float>(v) / 32768.0f) << channels << " channels, sample " << i;
        }
    }
}

TEST(Resampling, A48kHzMp3KeepsEverySampleAndSoundsToItsEnd) {
    if (!sound_fixtures::haveLame()) GTEST_SKIP() << "no /usr/bin/lame to make the MP3";
    test_support::ScratchDir dir("vantrel-resample");
    ASSERT_FALSE(sound_fixtures::mp3Of(dir / "tone", 48000, 2, sine(48000, 2), 192).empty());
    const auto pcm = decode(dir / "tone.mp3");
    if (!pcm) return;
    // The encoder's delay and padding leave the length and the phase loose: the steps and
    // the end are judged, not the distance from the exact sine.
    const Measured m = measure(pcm->samples, -1, false);
    EXPECT_GT(m.frames, std::int64_t{kRate} * kSeconds * 99 / 100);
    EXPECT_LE(m.step, sineStep() * kStepSlack);
    EXPECT_LE(m.quietEnd, kMostQuietEnd);
}

}  // namespace
