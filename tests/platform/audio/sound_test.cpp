#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/assets.hpp"
#include "platform/audio/decoder.hpp"
#include "platform/audio/recording_audio_device.hpp"
#include "platform/audio/sdl_audio_device.hpp"
#include "platform/audio/sound.hpp"
#include "platform/audio/sound_channel.hpp"
#include "platform/internal/runtime.hpp"
#include "sound_fixtures.hpp"

namespace {

using platform::Assets;
using platform::Event;
using platform::Sound;
using platform::SoundChannel;
using platform::SoundTransform;
using platform::audio::AudioDevice;
using platform::audio::RecordingAudioDevice;
using sound_fixtures::SoundFolder;

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

struct SoundAssets : ::testing::Test {
    SoundFolder folder;
    std::shared_ptr<RecordingAudioDevice> output = std::make_shared<RecordingAudioDevice>();
    void SetUp() override { AudioDevice::install(output); }
    void TearDown() override {
        AudioDevice::uninstall(output.get());
        Assets::reset();
    }
};

TEST_F(SoundAssets, DecodesWavOfAnyRateAndChannelCountToTheMixerFormat) {
    struct Row {
        int rate, channels;
    } rows[] = {{44100, 2}, {44100, 1}, {22050, 1}, {48000, 2}, {8000, 1}};
    auto idOf = [](const Row& r) {
        return "audio/" + std::to_string(r.rate) + "_" + std::to_string(r.channels) + ".wav";
    };
    for (const Row& r : rows) folder.addWav("sound", idOf(r), 500, r.rate, r.channels, 16384);
    folder.install();
    for (const Row& r : rows) {
        const std::string id = idOf(r);
        auto sound = Assets::getSound(id);
        ASSERT_TRUE(sound) << id;
        EXPECT_NEAR(sound->length(), 500, 2) << id;
        EXPECT_EQ(sound->className(), "platform.media.Sound");
        EXPECT_FALSE(sound->music());
        // Half of full scale, on both sides for mono too.
        ASSERT_TRUE(sound->play(250));
        output->render(1);
        EXPECT_NEAR(output->lastMix()[0], 0.5f, 5e-3) << id;  // resampler ripple
        EXPECT_NEAR(output->lastMix()[1], 0.5f, 5e-3) << id;  // resampler ripple
        output->play(output->count() - 1).voice->stop();
    }
}

TEST_F(SoundAssets, MissingOrUnreadableSoundsGiveNullAndOneLineNamingTheFileAndTheFault) {
    using sound_fixtures::WavHeader;
    // A 107-byte file whose data chunk claims about 4 GB, inside a RIFF length that tells
    // the truth about the file: refused before anything of that size is allocated.
    WavHeader lie;
    lie.riffClaim = 99;
    lie.dataClaim = 0xFFFFFF00u;
    struct Row {
        const char* kind;
        const char* id;
        std::optional<std::string> bytes;  // none: listed but missing; kind "": not listed
        const char* fault;
    } rows[] = {
        {"", "audio/none.wav", {}, "no sound asset"},
        {"sound", "audio/absent.wav", {}, "cannot open"},
        {"music", "audio/gone.wav", {}, "cannot open"},
        {"sound", "audio/junk.wav", "RIFF....WAVEjunk", "the WAV file has no format chunk"},
        {"sound", "audio/empty.wav", "", "the WAV file is empty"},
        {"sound", "audio/text.wav", "words, not samples", "not a WAV file"},
        {"music", "audio/broken.wav", "RIFF", "not a WAV file"},
        {"sound", "audio/lie.wav", sound_fixtures::wavBytes(lie, std::string(63, '\x10')),
         "the WAV data chunk claims 4294967040 bytes but the file holds 63"},
        {"sound", "audio/junk.mp3", "not an mp3 at all", "not a readable MP3 file"},
        {"sound", "audio/empty.mp3", "", "the MP3 file is empty"},
    };
    for (const Row& r : rows) {
        if (r.bytes) std::ofstream(folder.file(r.id), std::ios::binary) << *r.bytes;
        if (*r.kind) folder.list(r.kind, r.id);
    }
    folder.list("image", "graphics/x.png");
    folder.addWav("music", "audio/music.wav", 100);
    folder.install();

    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Assets::getSound(r.id), nullptr);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(lines(err), 1) << err;
        EXPECT_EQ(err.rfind("Assets: ", 0), 0u) << err;
        EXPECT_NE(err.find(r.id), std::string::npos) << err;
        EXPECT_NE(err.find(r.fault), std::string::npos) << err;
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Assets::getSound("graphics/x.png"), nullptr);
    EXPECT_EQ(lines(::testing::internal::GetCapturedStderr()), 1);

    auto music = Assets::getSound("audio/music.wav");
    ASSERT_TRUE(music);
    EXPECT_TRUE(music->music());
    EXPECT_EQ(Assets::getSound("audio/music.wav"), music) << "decoded once";
    EXPECT_NEAR(music->length(), 100, 1) << "waits for the worker thread";
}

TEST_F(SoundAssets, HeldMusicDecodingStartsOnReleaseOrWhenItsLengthIsAsked) {
    folder.addWav("music", "audio/music.wav", 100);
    folder.install();
    Sound::holdDecoding();
    auto music = Assets::getSound("audio/music.wav");
    ASSERT_TRUE(music);
    EXPECT_TRUE(Sound::decodingHeld());
    ASSERT_TRUE(music->play());
    Sound::releaseDecoding();
    EXPECT_FALSE(Sound::decodingHeld());
    EXPECT_NEAR(music->length(), 100, 1);
    output->render(64);
    EXPECT_NEAR(output->lastMix()[0], 0.25f, 5e-3) << "it plays from its beginning";

    // Asking for the length of held work releases it rather than waiting for ever.
    Sound::holdDecoding();
    auto again = Sound::load(folder.file("audio/music.wav").string(), "again", true);
    ASSERT_TRUE(again);
    EXPECT_NEAR(again->length(), 100, 1);
    EXPECT_FALSE(Sound::decodingHeld());
}

TEST_F(SoundAssets, MusicSamplesOnlySdlsLoaderRefusesLeaveItSilentWithOneLine) {
    // Chunks that check out, in a format that is read but without the coefficients its
    // format chunk must carry: a sound is refused at once; music, whose samples are read
    // on the worker, is made and stays silent.
    sound_fixtures::WavHeader odd;
    odd.format = 2;  // MS ADPCM
    odd.bits = 4;
    odd.dataClaim = 400;
    for (const char* kind : {"sound", "music"}) {
        std::ofstream(folder.file(std::string("audio/") + kind + ".wav"), std::ios::binary)
            << sound_fixtures::wavBytes(odd, std::string(400, '\x10'));
        folder.list(kind, std::string("audio/") + kind + ".wav");
    }
    folder.install();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Assets::getSound("audio/sound.wav"), nullptr);
    auto music = Assets::getSound("audio/music.wav");
    ASSERT_TRUE(music);
    EXPECT_EQ(music->length(), 0);
    Sound::awaitDecoding();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 2) << err;
    EXPECT_NE(err.find("audio/sound.wav: not a readable WAV file"), std::string::npos) << err;
    EXPECT_NE(err.find("music.wav: not a readable WAV file"), std::string::npos) << err;
    EXPECT_NE(err.find("it stays silent"), std::string::npos) << err;
}

TEST_F(SoundAssets, AWavWithNoFramesIsAValidSilentSound) {
    using sound_fixtures::WavHeader;
    // 31 float frames at 4 MHz are no frame at all at the mixer's rate. (A WAV that holds
    // no samples at all is refused: see the streaming writers' lengths below.)
    WavHeader fast;
    fast.format = 3;
    fast.bits = 32;
    fast.rate = 4000000;
    const std::string frames(31 * 8, '\0');
    std::ofstream(folder.file("audio/fast.wav"), std::ios::binary)
        << sound_fixtures::wavBytes(sound_fixtures::honest(fast, frames.size()), frames);
    for (const char* id : {"audio/fast.wav"}) folder.list("sound", id);
    folder.install();
    for (const char* id : {"audio/fast.wav"}) {
        SCOPED_TRACE(id);
        ::testing::internal::CaptureStderr();
        auto sound = Assets::getSound(id);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->length(), 0);
        int ends = 0;
        auto channel = sound->play();
        ASSERT_TRUE(channel);
        channel->addEventListener(Event::SOUND_COMPLETE, [&](Event&) { ++ends; });
        output->render(10);
        EXPECT_EQ(output->lastMix(), std::vector<float>(2 * 441, 0.0f));
        EXPECT_EQ(ends, 1);
    }
}

TEST_F(SoundAssets, ATruncatedWavPlaysWhatItHoldsAndSaysSoOnce) {
    folder.addWav("sound", "audio/cut.wav", 100);
    const auto file = folder.file("audio/cut.wav");
    std::filesystem::resize_file(file, 44 + 4 * 2646);  // 60 of its 100 ms
    folder.install();
    ::testing::internal::CaptureStderr();
    auto sound = Assets::getSound("audio/cut.wav");
    Assets::getSound("audio/cut.wav");
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(sound);
    EXPECT_NEAR(sound->length(), 60, 0.1);
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find(file.string() + ": the WAV file is truncated"), std::string::npos) << err;
}

/// The sound is refused, with one line that names it and gives the fault.
void expectRefusedWithOneLine(const std::string& id, const std::string& fault) {
    SCOPED_TRACE(id);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Assets::getSound(id), nullptr);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find(id + ": " + fault), std::string::npos) << err;
}

// A few bytes at an absurd rate are hours of audio at the mixer's: refused before their
// samples are converted, sound or music, with one line; the floor itself still plays. A
// rate past what the converter takes is refused in the same words.
TEST_F(SoundAssets, ARateOutsideTheLimitsOrALengthBeyondTheCapIsRefusedWithOneLine) {
    using sound_fixtures::WavHeader;
    WavHeader slow;  // 2.5 KB at 1 Hz
    slow.rate = 1;
    WavHeader shrill;  // just above the ceiling
    shrill.rate = 4000001;
    WavHeader longer;  // 31 minutes of 8-bit mono at 1000 Hz
    longer.rate = 1000;
    longer.channels = 1;
    longer.bits = 8;
    const std::string slowData(2500, '\x10'), longData(31 * 60 * 1000, '\x90');
    struct Row {
        const char* kind;
        const char* id;
        const WavHeader& header;
        const std::string& data;
        const char* fault;
    } rows[] = {
        {"sound", "audio/fy.wav", slow, slowData, "its sample rate is 1 Hz, below the 1000 Hz a sound may have"},
        {"music", "audio/music.wav", slow, slowData, "its sample rate is 1 Hz, below the 1000 Hz"},
        {"music", "audio/long.wav", longer, longData,
         "it would last 31 minutes 0 s, more than the 30 minutes a sound may last"},
        {"sound", "audio/shrill.wav", shrill, slowData,
         "its sample rate is 4000001 Hz, above the 4000000 Hz a sound may have"},
    };
    for (const Row& r : rows) {
        std::ofstream(folder.file(r.id), std::ios::binary)
            << sound_fixtures::wavBytes(sound_fixtures::honest(r.header, r.data.size()), r.data);
        folder.list(r.kind, r.id);
    }
    folder.addWav("sound", "audio/floor.wav", 200, 1000, 1);
    folder.install();
    for (const Row& r : rows) expectRefusedWithOneLine(r.id, r.fault);
    auto floor = Assets::getSound("audio/floor.wav");
    ASSERT_TRUE(floor);
    EXPECT_NEAR(floor->length(), 200, 1);
}

// The format chunk's counts are 16-bit fields: the walk refuses channels and bits no
// decoder takes before it estimates a length from them, and the largest it takes still
// meet the length cap. The long one is sparse: 60 MB that take no room.
TEST_F(SoundAssets, AFormatChunkWithCountsNoDecoderTakesIsRefusedBeforeItsLengthIsEstimated) {
    using sound_fixtures::WavHeader;
    auto header = [](int channels, int bits) {
        WavHeader h;
        h.format = 3;
        h.rate = 1000;
        h.channels = channels;
        h.bits = bits;
        return h;
    };
    struct Row {
        const char* id;
        WavHeader header;
        std::uint32_t dataBytes;
        const char* fault;
    } rows[] = {
        {"audio/wide.wav", header(65535, 65535), 16, "the WAV file's format chunk declares 65535 channels"},
        {"audio/none.wav", header(0, 16), 16, "the WAV file's format chunk declares 0 channels"},
        {"audio/many.wav", header(256, 8), 256, "the WAV file's format chunk declares 256 channels"},
        {"audio/flat.wav", header(2, 0), 16, "the WAV file's format chunk declares 0 bits per sample"},
        {"audio/deep.wav", header(2, 65), 16, "the WAV file's format chunk declares 65 bits per sample"},
        {"audio/vast.wav", header(8, 32), 31u * 60 * 1000 * 8 * 4,
         "it would last 31 minutes 0 s, more than the 30 minutes a sound may last"},
    };
    for (const Row& r : rows) {
        const auto file = folder.file(r.id);
        const std::string head = sound_fixtures::wavBytes(sound_fixtures::honest(r.header, r.dataBytes), "");
        std::ofstream(file, std::ios::binary) << head;
        std::filesystem::resize_file(file, head.size() + r.dataBytes);
        folder.list("sound", r.id);
    }
    folder.install();
    for (const Row& r : rows) expectRefusedWithOneLine(r.id, r.fault);
}

/// Little-endian bytes of `v`, `n` of them.
std::string le(std::uint32_t v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    return out;
}

/// A RIFF chunk; the bodies here are of even length.
std::string chunk(const char* id, const std::string& body) {
    return std::string(id, 4) + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

/// Decodes the file through the loader, with what it wrote to stderr.
struct Decoded {
    platform::audio::PcmPtr pcm;
    std::string error, said;
    std::size_t frames() const { return pcm ? pcm->samples.size() / 2 : 0; }
};
Decoded decodeSaying(const std::filesystem::path& file) {
    Decoded d;
    ::testing::internal::CaptureStderr();
    d.pcm = platform::audio::decodeFile(file.string(), &d.error);
    d.said = ::testing::internal::GetCapturedStderr();
    return d;
}
/// `bytes` written as the file, then decoded.
Decoded decodeWritten(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
    return decodeSaying(file);
}

/// Both sides of every decoded frame are the mono 16-bit samples, in order.
void expectFramesAre(const Decoded& d, const std::vector<std::int16_t>& mono) {
    ASSERT_TRUE(d.pcm) << d.error;
    ASSERT_EQ(d.frames(), mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i) {
        const float want = static_cast<float>(mono[i]) / 32768.0f;
        ASSERT_NEAR(d.pcm->samples[2 * i], want, 1e-6) << "frame " << i;
        ASSERT_NEAR(d.pcm->samples[2 * i + 1], want, 1e-6) << "frame " << i;
    }
}

// What streaming writers leave: a length they could not come back to fill in (0xFFFFFFFF,
// sox's 0x7FFFF000, a last data chunk still declaring 0) runs to the file's end, and every
// frame the file holds plays, in order and without a word: the file is whole. A header
// that tells the truth about a file cut short still says so, once. A WAV that holds no
// sample is refused rather than played as silence.
TEST_F(SoundAssets, AWavWhoseWriterLeftItsLengthsUnknownPlaysEveryFrameTheFileHolds) {
    const std::vector<std::int16_t> tone = sound_fixtures::sine(44100, 1, 4410);
    const std::string pcm = sound_fixtures::pcmBytes(tone);
    const auto n = static_cast<std::uint32_t>(pcm.size());
    // An encoder's name in a LIST chunk before the data, as streaming encoders write.
    const std::string info = chunk("LIST", "INFO" + chunk("ISFT", std::string("Lavf59.27.100\0", 14)));
    auto wav = [&](std::uint32_t riff, std::uint32_t data, const std::string& body, const std::string& before = "") {
        sound_fixtures::WavHeader h;
        h.channels = 1;
        h.riffClaim = riff;
        h.dataClaim = data;
        std::string bytes = sound_fixtures::wavBytes(h, body);
        return bytes.insert(36, before);
    };
    const std::vector<std::int16_t> held(tone.begin(), tone.begin() + 2646);
    struct Row {
        const char* id;
        std::string bytes;
        const std::vector<std::int16_t>& frames;
        const char* says;  // "": nothing
    } rows[] = {
        {"honest.wav", wav(36 + n, n, pcm), tone, ""},
        {"riff-unknown.wav", wav(0xFFFFFFFF, n, pcm), tone, ""},
        {"data-unknown.wav", wav(36 + n, 0xFFFFFFFF, pcm), tone, ""},
        {"both-unknown.wav", wav(0xFFFFFFFF, 0xFFFFFFFF, pcm), tone, ""},
        {"both-unknown-after-a-list.wav", wav(0xFFFFFFFF, 0xFFFFFFFF, pcm, info), tone, ""},
        {"half-a-frame-after.wav", wav(0xFFFFFFFF, 0xFFFFFFFF, pcm + '\x01'), tone, ""},
        {"sox-placeholder.wav", wav(36 + 0x7FFFF000, 0x7FFFF000, pcm), tone, ""},
        {"never-finished.wav", wav(36, 0, pcm), tone, ""},
        {"never-finished-riff-0.wav", wav(0, 0, pcm), tone, ""},
        {"cut-short.wav", wav(36 + n, n, pcm.substr(0, 2 * held.size())), held,
         ": the WAV file is truncated (its data chunk claims 8820 bytes, 5292 are present); playing what it holds"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const auto file = folder.file(r.id);
        const Decoded d = decodeWritten(file, r.bytes);
        expectFramesAre(d, r.frames);
        if (*r.says) {
            EXPECT_EQ(lines(d.said), 1) << d.said;
            EXPECT_NE(d.said.find(file.string() + r.says), std::string::npos) << d.said;
        } else {
            EXPECT_EQ(d.said, "");
        }
    }
    struct Empty {
        const char* id;
        std::string bytes;
    } empties[] = {
        {"nothing-after.wav", wav(36, 0, "")},
        {"chunks-after.wav", wav(static_cast<std::uint32_t>(36 + info.size()), 0, "") + info},
        {"half-a-frame.wav", wav(38, 1, std::string("\x01\0", 2))},
    };
    for (const Empty& e : empties) {
        SCOPED_TRACE(e.id);
        const auto file = folder.file(e.id);
        std::ofstream(file, std::ios::binary) << e.bytes;
        const Decoded d = decodeSaying(file);
        EXPECT_FALSE(d.pcm);
        EXPECT_EQ(d.error, "the WAV file holds no samples");
        EXPECT_EQ(d.said, "");
    }
    // Through the assets, the refusal is one line naming the file.
    folder.list("sound", "nothing-after.wav");
    folder.install();
    expectRefusedWithOneLine("nothing-after.wav", "the WAV file holds no samples");
}

// sox writing to a pipe cannot come back to its header: what it leaves plays exactly as
// the same sound written to a file, with no word.
TEST_F(SoundAssets, AWavSoxWroteToAPipePlaysLikeTheSameWrittenToAFile) {
    if (!sound_fixtures::haveSox()) GTEST_SKIP() << "no /usr/bin/sox to write the WAV";
    const auto piped = folder.file("audio/piped.wav"), seeked = folder.file("audio/seeked.wav");
    const std::string sox = "/usr/bin/sox -D -n -r 44100 -c 2 -b 16 ", synth = " synth 0.5 sine 440 vol 0.5";
    ASSERT_EQ(std::system((sox + "-t wav -" + synth + " 2>/dev/null | cat > '" + piped.string() + "'").c_str()), 0);
    ASSERT_EQ(std::system((sox + "'" + seeked.string() + "'" + synth).c_str()), 0);
    ASSERT_NE(test_support::slurp(piped), test_support::slurp(seeked)) << "its lengths were left unknown";
    const Decoded fromPipe = decodeSaying(piped), fromFile = decodeSaying(seeked);
    ASSERT_TRUE(fromPipe.pcm) << fromPipe.error;
    ASSERT_TRUE(fromFile.pcm) << fromFile.error;
    EXPECT_EQ(fromFile.frames(), 22050u);
    EXPECT_EQ(fromPipe.pcm->samples, fromFile.pcm->samples);
    EXPECT_EQ(fromPipe.said, "");
}

// What the walk lets through is what SDL then reads: 1 to 8 channels, and every encoding
// the README lists, as sox writes it, decodes to the sine it was made from.
TEST_F(SoundAssets, EveryChannelCountAndEncodingThatIsReadDecodes) {
    for (int channels = 1; channels <= 8; ++channels) {
        SCOPED_TRACE(channels);
        const auto file = folder.file("audio/" + std::to_string(channels) + ".wav");
        sound_fixtures::writeWav(file, 44100, channels, sound_fixtures::sine(44100, channels, 4410));
        const Decoded d = decodeSaying(file);
        ASSERT_TRUE(d.pcm) << d.error;
        EXPECT_EQ(d.frames(), 4410u);
    }
    if (!sound_fixtures::haveSox()) GTEST_SKIP() << "no /usr/bin/sox to write the encodings";
    const std::string synth = " synth 0.2 sine 440 vol 0.5";
    // sox's own samples, as raw floats, are what each encoding is held to.
    const auto raw = folder.file("audio/sine.f32");
    const std::string sox = "/usr/bin/sox -D -n -r 44100 -c 1 ";
    ASSERT_EQ(std::system((sox + "-t raw -e floating-point -b 32 '" + raw.string() + "'" + synth).c_str()), 0);
    const std::string rawBytes = test_support::slurp(raw);
    std::vector<float> sine(rawBytes.size() / sizeof(float));
    std::memcpy(sine.data(), rawBytes.data(), sine.size() * sizeof(float));
    ASSERT_EQ(sine.size(), 8820u);
    struct Row {
        const char* id;
        const char* encoding;
        double within;  // the encoding's own error, at half of full scale
    } rows[] = {
        {"u8.wav", "-e unsigned -b 8", 1.0 / 128},
        {"s16.wav", "-e signed -b 16", 1.0 / 16384},
        {"s24.wav", "-e signed -b 24", 1e-6},  // sox writes it extensible
        {"s32.wav", "-e signed -b 32", 1e-6},
        {"f32.wav", "-e floating-point -b 32", 1e-7},
        {"alaw.wav", "-e a-law", 1.0 / 32},
        {"ulaw.wav", "-e u-law", 1.0 / 32},
        {"ima.wav", "-e ima-adpcm", 0.015},
        {"ms.wav", "-e ms-adpcm", 0.015},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const auto file = folder.file(std::string("audio/") + r.id);
        ASSERT_EQ(std::system((sox + r.encoding + " '" + file.string() + "'" + synth).c_str()), 0);
        const Decoded d = decodeSaying(file);
        ASSERT_TRUE(d.pcm) << d.error;
        EXPECT_EQ(d.said, "");
        // ADPCM pads its last block.
        ASSERT_GE(d.frames(), sine.size());
        EXPECT_LT(d.frames(), sine.size() + 2048);
        double worst = 0;
        for (std::size_t i = 0; i < sine.size(); ++i)
            worst = std::max(worst, double{std::abs(d.pcm->samples[2 * i] - sine[i])});
        EXPECT_LT(worst, r.within);
    }
}

// Each refusal names what it found, in our words rather than the loader's: another
// container, a codec that is not read, a width, a layout, too many channels.
TEST_F(SoundAssets, AWavThatIsNotReadIsRefusedInWordsNamingWhatWasFound) {
    const std::string samples(432, '\x10');
    auto wav = [&](std::uint16_t format, int channels, int bits) {
        sound_fixtures::WavHeader h;
        h.format = format;
        h.channels = channels;
        h.bits = bits;
        return sound_fixtures::wavBytes(sound_fixtures::honest(h, samples.size()), samples);
    };
    auto riff = [](const std::string& chunks) {
        return "RIFF" + le(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
    };
    // 16-bit stereo PCM in a format chunk of its own.
    const std::string pcmFormat =
        chunk("fmt ", le(1, 2) + le(2, 2) + le(44100, 4) + le(176400, 4) + le(4, 2) + le(16, 2));
    // WAVE_FORMAT_EXTENSIBLE naming `code`; another GUID family when `family` is false.
    auto extensible = [&](std::uint16_t code, bool family) {
        const std::string tail = family ? std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14)
                                        : std::string(14, '\x42');
        return riff(chunk("fmt ", le(0xFFFE, 2) + le(2, 2) + le(44100, 4) + le(176400, 4) + le(4, 2) + le(16, 2) +
                                      le(22, 2) + le(16, 2) + le(3, 4) + le(code, 2) + tail) +
                    chunk("data", samples));
    };
    std::string rf64 = wav(1, 2, 16);
    rf64.replace(0, 4, "RF64");
    struct Row {
        const char* id;
        std::string bytes;
        const char* fault;
    } rows[] = {
        {"audio/rf64.wav", rf64, "RF64 is not read"},
        {"audio/mp3.wav", wav(0x55, 1, 0), "WAV format 0x55 (MP3 inside WAV) is not read"},
        {"audio/gsm.wav", wav(0x31, 1, 0), "WAV format 0x31 (GSM 6.10) is not read"},
        {"audio/odd.wav", wav(0x1234, 2, 16), "WAV format 0x1234 is not read"},
        {"audio/ext-mp3.wav", extensible(0x55, true), "WAV format 0x55 (MP3 inside WAV) is not read"},
        {"audio/ext-other.wav", extensible(1, false),
         "WAV extensible format with an unknown sub-format GUID is not read"},
        {"audio/double.wav", wav(3, 2, 64), "WAV 64-bit float is not read"},
        {"audio/twelve.wav", wav(1, 2, 12), "WAV 12-bit PCM is not read"},
        {"audio/late.wav", riff(chunk("data", samples) + pcmFormat),
         "the WAV file's data chunk comes before its format chunk"},
        {"audio/nine.wav", wav(1, 9, 16),
         "the WAV file's format chunk declares 9 channels, more than the 8 a sound may have"},
    };
    for (const Row& r : rows) {
        std::ofstream(folder.file(r.id), std::ios::binary) << r.bytes;
        folder.list("sound", r.id);
    }
    folder.install();
    for (const Row& r : rows) expectRefusedWithOneLine(r.id, r.fault);
}

/// 25 minutes of mono at 8000 Hz: seconds of resampling to the mixer's rate.
void addLongWav(SoundFolder& folder, const std::string& kind, const std::string& id) {
    folder.addWav(kind, id, 25 * 60 * 1000, 8000, 1);
}
constexpr std::uint64_t kLongFrames = 25 * 60 * 8000;

// The program's teardown does not wait for a long music decode: it ends at its next run of
// samples, silent and without a word. Judged by how far the decode got, not by how long the
// stop took, which a loaded machine stretches.
TEST_F(SoundAssets, AQuitDuringAMusicDecodeEndsItAtOnce) {
    addLongWav(folder, "music", "audio/music.wav");
    folder.install();
    ::testing::internal::CaptureStderr();
    const std::uint64_t before = platform::audio::framesConverted();
    auto music = Assets::getSound("audio/music.wav");
    ASSERT_TRUE(music);
    Sound::stopDecoding();
    // What it converted before the stop, and one run more; a decode that ran on to its end
    // converted all of it, silent or not.
    EXPECT_LT(platform::audio::framesConverted() - before, kLongFrames / 2);
    EXPECT_EQ(music->length(), 0) << "stopped before its end, it stays silent";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Decoding goes on for what comes later, and the measure counts every frame of it.
    folder.addWav("music", "audio/after.wav", 100);
    folder.install();
    const std::uint64_t mark = platform::audio::framesConverted();
    auto after = Assets::getSound("audio/after.wav");
    ASSERT_TRUE(after);
    EXPECT_NEAR(after->length(), 100, 1);
    EXPECT_EQ(platform::audio::framesConverted() - mark, 4410u);
}

// The quit usually finds a fresh decode still reading its file; one that comes while the
// samples are converted, the slow part, ends it at its next run too.
TEST_F(SoundAssets, AStopDuringTheConversionEndsItAtTheNextRun) {
    addLongWav(folder, "sound", "audio/long.wav");
    const std::uint64_t before = platform::audio::framesConverted();
    std::atomic<bool> over{false};
    // Stops once the conversion is under way, or lets go when the decode ends without one.
    std::thread stopper([&] {
        while (platform::audio::framesConverted() == before && !over) std::this_thread::yield();
        platform::audio::stopDecoding(true);
    });
    const Decoded d = decodeSaying(folder.file("audio/long.wav"));
    over = true;
    stopper.join();
    platform::audio::stopDecoding(false);
    EXPECT_EQ(d.pcm, nullptr);
    EXPECT_TRUE(platform::audio::stoppedDecoding(d.error)) << d.error;
    EXPECT_EQ(d.said, "");
    const std::uint64_t converted = platform::audio::framesConverted() - before;
    EXPECT_GT(converted, 0u);
    EXPECT_LT(converted, kLongFrames / 2);
}

// A short sound asked for while the program quits is cut short, not broken: no line.
TEST_F(SoundAssets, AShortSoundCutShortByAQuitSaysNothing) {
    folder.addWav("sound", "audio/fy.wav", 200);
    folder.install();
    platform::audio::stopDecoding(true);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Assets::getSound("audio/fy.wav"), nullptr);
    const std::string err = ::testing::internal::GetCapturedStderr();
    platform::audio::stopDecoding(false);
    EXPECT_EQ(err, "");
}

TEST_F(SoundAssets, DecodesMp3ThroughLibmpg123) {
    if (!sound_fixtures::haveLame()) GTEST_SKIP() << "no /usr/bin/lame to make the MP3";
    ASSERT_TRUE(sound_fixtures::addMp3(folder, "sound", "audio/on.mp3", 1000));
    folder.install();
    auto sound = Assets::getSound("audio/on.mp3");
    ASSERT_TRUE(sound);
    // The encoder pads both ends by a few frames of 1152 samples.
    EXPECT_GT(sound->length(), 990);
    EXPECT_LT(sound->length(), 1150);
}

/// The root mean square of the left side over frames [from, to).
double rms(const Decoded& d, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += d.pcm->samples[2 * i] * d.pcm->samples[2 * i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

/// A half-scale sine keeps its level (0.35) from its first tenth of a second to its last.
void expectToneThroughout(const Decoded& d) {
    ASSERT_GT(d.frames(), 44100u);
    EXPECT_GT(rms(d, 2205, 6615), 0.3);
    EXPECT_GT(rms(d, d.frames() - 6615, d.frames() - 2205), 0.3);
}

// Two MP3s joined: where the second changes the rate or the channel count, the first plays
// to its end and one line says where and why the rest does not; joined at the same
// format, both play.
TEST_F(SoundAssets, JoinedMp3sOfAnotherFormatPlayTheFirstAndSayWhereTheyStop) {
    if (!sound_fixtures::haveLame()) GTEST_SKIP() << "no /usr/bin/lame to make the MP3s";
    using sound_fixtures::mp3Of;
    using sound_fixtures::sine;
    const std::string first = mp3Of(folder.file("made/first"), 44100, 1, sine(44100, 1, 66150));
    const std::string slower = mp3Of(folder.file("made/slower"), 22050, 2, sine(22050, 2, 22050));
    const std::string wider = mp3Of(folder.file("made/wider"), 44100, 2, sine(44100, 2, 44100));
    ASSERT_FALSE(first.empty() || slower.empty() || wider.empty());
    struct Row {
        const char* id;
        std::string bytes;
        double seconds;
        const char* says;  // "": nothing
    } rows[] = {
        {"audio/slower.mp3", first + slower, 1.5,
         ": the MP3 file changes to 22050 Hz stereo after 1.5 s; playing what came before"},
        {"audio/wider.mp3", first + wider, 1.5,
         ": the MP3 file changes to 44100 Hz stereo after 1.5 s; playing what came before"},
        {"audio/same.mp3", first + first, 3.0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const auto file = folder.file(r.id);
        const Decoded d = decodeWritten(file, r.bytes);
        ASSERT_TRUE(d.pcm) << d.error;
        // The encoder's delay and padding, where the two meet.
        EXPECT_NEAR(static_cast<double>(d.frames()) / 44100, r.seconds, 0.1);
        expectToneThroughout(d);
        if (*r.says) {
            EXPECT_EQ(lines(d.said), 1) << d.said;
            EXPECT_NE(d.said.find(file.string() + r.says), std::string::npos) << d.said;
        } else {
            EXPECT_EQ(d.said, "");
        }
    }
}

// Damage inside an MP3 is searched through to the file's end: the frames before and after
// it play, and the sound lasts about as long as the file did. A false frame header of
// another format met in the damage is told from a joined stream and dropped, with one line;
// the intact frames its claimed length covers still play.
// A file with no frame at all is still refused.
TEST_F(SoundAssets, DamageInsideAnMp3IsSkippedAndTheFramesAroundItPlay) {
    if (!sound_fixtures::haveLame()) GTEST_SKIP() << "no /usr/bin/lame to make the MP3";
    const std::string clean =
        sound_fixtures::mp3Of(folder.file("made/clean"), 44100, 1, sound_fixtures::sine(44100, 1, 66150));
    ASSERT_GT(clean.size(), 20000u);
    auto noise = [](std::size_t n, std::uint32_t seed) {
        std::string out(n, '\0');
        for (char& c : out) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
        return out;
    };
    constexpr std::size_t kDamaged = 3072;
    // Zeros, which hold no frame header, but for one: MPEG-1 layer III at 32 kHz.
    std::string planted(kDamaged, '\0');
    planted.replace(1024, 4, "\xFF\xFB\x98\xC4");
    const std::size_t mid = clean.size() / 2;
    // A listener loses at most the frames the damaged bytes touch, and the next one, whose
    // bit reservoir they held, whichever encoder wrote the file and whatever false headers
    // the damage holds: at 128 kbit/s and 44.1 kHz a frame is 1152 samples in 417 bytes or
    // more, and the damage may begin partway into one.
    constexpr std::size_t kFrameBytes = 417, kFrameSamples = 1152;
    constexpr std::size_t kTouched = (kDamaged + kFrameBytes - 1) / kFrameBytes + 1;
    constexpr std::size_t kMostLost = (kTouched + 1) * kFrameSamples;
    struct Row {
        const char* id;
        std::string bytes;
        bool says;  // the line is certain; random bytes may or may not hold a false header
    } rows[] = {
        {"audio/written-over.mp3", clean.substr(0, mid) + noise(kDamaged, 1) + clean.substr(mid + kDamaged), false},
        {"audio/inserted.mp3", clean.substr(0, mid) + noise(kDamaged, 2) + clean.substr(mid), false},
        {"audio/zeroed.mp3", clean.substr(0, mid) + std::string(65536, '\0') + clean.substr(mid), false},
        {"audio/false-header.mp3", clean.substr(0, mid) + planted + clean.substr(mid + kDamaged), true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const auto file = folder.file(r.id);
        const Decoded d = decodeWritten(file, r.bytes);
        ASSERT_TRUE(d.pcm) << d.error;
        EXPECT_GT(d.frames(), 66150u - kMostLost);
        EXPECT_LT(d.frames(), 66150u + 2304u);
        expectToneThroughout(d);
        if (r.says) {
            EXPECT_EQ(lines(d.said), 1) << d.said;
        }
        EXPECT_LE(lines(d.said), 1) << d.said;
        if (!d.said.empty()) {
            EXPECT_NE(d.said.find(file.string() + ": the MP3 file is damaged after 0."), std::string::npos) << d.said;
        }
    }
    const auto garbage = folder.file("audio/garbage.mp3");
    std::ofstream(garbage, std::ios::binary) << noise(1 << 20, 3);
    const Decoded d = decodeSaying(garbage);
    EXPECT_FALSE(d.pcm);
    EXPECT_EQ(d.error, "not a readable MP3 file");
}

/// A recording output installed for the test, and a runtime queue drained by hand.
struct SoundChannels : ::testing::Test {
    std::shared_ptr<RecordingAudioDevice> device = std::make_shared<RecordingAudioDevice>();
    std::shared_ptr<Sound> sound;
    int completions = 0;

    void SetUp() override {
        AudioDevice::install(device);
        auto pcm = std::make_shared<platform::audio::Pcm>();
        pcm->samples.assign(2 * 44100, 0.25f);  // one second
        sound = std::make_shared<Sound>(pcm, "tone", true);
    }
    void TearDown() override {
        platform::Runtime::instance().drainMainThreadQueue();
        AudioDevice::uninstall(device.get());
    }
    std::shared_ptr<SoundChannel> start(double ms = 0, int loops = 0, SoundTransform t = {}) {
        auto c = sound->play(ms, loops, t);
        if (c) c->addEventListener(Event::SOUND_COMPLETE, [this](Event& e) {
            EXPECT_EQ(e.type, "soundComplete");
            ++completions;
        });
        return c;
    }
    void finishFromAnotherThread(std::size_t index) {
        std::thread t([&] { device->finish(index); });
        t.join();
    }
};

TEST_F(SoundChannels, PlayIsRecordedAndTheTransformReachesTheRunningVoice) {
    auto c = start(250, 2, SoundTransform(2.5, -0.25));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->className(), "platform.media.SoundChannel");
    auto p = device->play(0);
    EXPECT_EQ(p.info.sound, "tone");
    EXPECT_EQ(p.info.startMs, 250);
    EXPECT_EQ(p.info.loops, 2);
    EXPECT_EQ(p.info.transform.volume, 2.5);
    EXPECT_EQ(p.info.transform.pan, -0.25);
    EXPECT_TRUE(p.info.music);
    EXPECT_NEAR(c->position(), 250, 0.05);

    c->set_soundTransform(SoundTransform(0.5, 1));
    EXPECT_FLOAT_EQ(p.voice->volume.load(), 0.5f);
    EXPECT_FLOAT_EQ(p.voice->pan.load(), 1.0f);
    device->render(100);
    EXPECT_NEAR(c->position(), 350, 0.05);
    EXPECT_FLOAT_EQ(device->lastMix()[0], 0.0f) << "pan 1 silences the left";
    EXPECT_FLOAT_EQ(device->lastMix()[1], 0.125f);

    c->stop();
    device->render(100);
    EXPECT_NEAR(c->position(), 350, 0.05) << "a stopped channel keeps where it stopped";
    EXPECT_EQ(device->playing(), 0u);
}

TEST_F(SoundChannels, WithoutAnOutputPlayGivesNoChannel) {
    device->setAvailable(false);
    EXPECT_EQ(sound->play(), nullptr);
    EXPECT_EQ(device->count(), 0u);
}

TEST_F(SoundChannels, AnEndSeenOnTheMainThreadIsDispatchedAtOnceAndOnce) {
    auto c = start();
    device->render(1200);
    EXPECT_EQ(completions, 1);
    EXPECT_NEAR(c->position(), 1000, 0.05);
    EXPECT_FALSE(device->finish(0));
    device->render(100);
    platform::Runtime::instance().drainMainThreadQueue();
    EXPECT_EQ(completions, 1);
}

TEST_F(SoundChannels, AnEndFromAnotherThreadWaitsForTheMainThreadQueue) {
    auto c = start();
    finishFromAnotherThread(0);
    EXPECT_EQ(completions, 0);
    platform::Runtime::instance().drainMainThreadQueue();
    EXPECT_EQ(completions, 1);
    platform::Runtime::instance().drainMainThreadQueue();
    EXPECT_EQ(completions, 1);
}

TEST_F(SoundChannels, TheQueuedEndOwnsItsChannelAndIsDroppedWhenTheChannelWasStopped) {
    // Nobody else holds the channel when the queue runs: it still dispatches.
    {
        auto c = start();
        finishFromAnotherThread(0);
    }
    platform::Runtime::instance().drainMainThreadQueue();
    EXPECT_EQ(completions, 1);

    // Stopped between the report and the frame: dropped.
    auto c = start();
    finishFromAnotherThread(1);
    c->stop();
    platform::Runtime::instance().drainMainThreadQueue();
    EXPECT_EQ(completions, 1);
}

TEST(AudioDevice, PlaysDecodedWavAndMp3ThroughSdl) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SoundFolder folder;
    folder.addWav("sound", "audio/back.wav", 3000, 22050, 1, 3000);
    const bool mp3 = sound_fixtures::haveLame() && sound_fixtures::addMp3(folder, "music", "audio/on.mp3", 3000);
    folder.install();

    auto device = std::make_shared<platform::audio::SdlAudioDevice>();
    ASSERT_TRUE(device->open()) << "the dummy driver always opens";
    AudioDevice::install(device);
    std::vector<std::shared_ptr<SoundChannel>> channels;
    for (const char* id : {"audio/back.wav", "audio/on.mp3"}) {
        if (std::string(id).ends_with("mp3") && !mp3) continue;
        auto sound = Assets::getSound(id);
        ASSERT_TRUE(sound) << id;
        auto c = sound->play(0, 0, SoundTransform(0.5));
        ASSERT_TRUE(c) << id;
        EXPECT_GE(c->position(), 0);
        EXPECT_LT(c->position(), sound->length());
        channels.push_back(c);
    }
    // Seconds long: none can have ended yet, so every one is still with the mixer.
    EXPECT_EQ(device->mixer().voices(), channels.size());
    for (auto& c : channels) c->stop();
    AudioDevice::uninstall(device.get());
    Assets::reset();
}

}  // namespace
