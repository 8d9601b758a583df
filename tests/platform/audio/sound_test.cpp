#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    // Chunks that check out, in a format SDL's loader does not know: a sound is refused at
    // once; music, whose samples are read on the worker, is made and stays silent.
    sound_fixtures::WavHeader odd;
    odd.format = 0x1234;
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
    // 31 float frames at 4 MHz are no frame at all at the mixer's rate.
    WavHeader fast;
    fast.format = 3;
    fast.bits = 32;
    fast.rate = 4000000;
    const std::string frames(31 * 8, '\0');
    std::ofstream(folder.file("audio/fast.wav"), std::ios::binary)
        << sound_fixtures::wavBytes(sound_fixtures::honest(fast, frames.size()), frames);
    std::ofstream(folder.file("audio/nodata.wav"), std::ios::binary)
        << sound_fixtures::wavBytes(sound_fixtures::honest(WavHeader{}, 0), "");
    for (const char* id : {"audio/fast.wav", "audio/nodata.wav"}) folder.list("sound", id);
    folder.install();
    for (const char* id : {"audio/fast.wav", "audio/nodata.wav"}) {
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
// samples are converted, sound or music, with one line; the floor itself still plays.
TEST_F(SoundAssets, ARateBelowTheFloorOrALengthBeyondTheCapIsRefusedWithOneLine) {
    using sound_fixtures::WavHeader;
    WavHeader slow;  // 2.5 KB at 1 Hz
    slow.rate = 1;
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
// meet the length cap. The long one is sparse: 3.8 GB that take no room.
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
        {"audio/vast.wav", header(255, 64), 31u * 60 * 1000 * 255 * 8,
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

// The program's teardown does not wait for a long music decode: it ends at its next run of
// samples, silent and without a word.
TEST_F(SoundAssets, AQuitDuringAMusicDecodeEndsItAtOnce) {
    // 25 minutes at 8000 Hz: seconds of resampling to the mixer's rate.
    folder.addWav("music", "audio/music.wav", 25 * 60 * 1000, 8000, 1);
    folder.install();
    ::testing::internal::CaptureStderr();
    auto music = Assets::getSound("audio/music.wav");
    ASSERT_TRUE(music);
    const auto start = std::chrono::steady_clock::now();
    Sound::stopDecoding();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(200));
    EXPECT_EQ(music->length(), 0) << "stopped before its end, it stays silent";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Decoding goes on for what comes later.
    folder.addWav("music", "audio/after.wav", 100);
    folder.install();
    auto after = Assets::getSound("audio/after.wav");
    ASSERT_TRUE(after);
    EXPECT_NEAR(after->length(), 100, 1);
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
