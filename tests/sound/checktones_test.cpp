// The three check sounds the kiosk makes: short, clearly different from each other in pitch
// and rhythm, never clipped, without a click at either end, and well-formed WAV files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "sound/checktones.h"

namespace kiosk {
namespace {

// The runs of sound separated by silence of at least 10 ms.
int Beeps(const std::vector<std::int16_t>& samples)
{
    const int quiet = kCheckToneRate / 100;
    int beeps = 0, silent = quiet;
    for (const std::int16_t s : samples) {
        if (std::abs(s) > 300) {
            if (silent >= quiet) ++beeps;
            silent = 0;
        } else {
            ++silent;
        }
    }
    return beeps;
}

// The pitch of the first beep, from its upward zero crossings.
double FirstPitch(const std::vector<std::int16_t>& samples)
{
    const int window = kCheckToneRate * 50 / 1000;
    int crossings = 0;
    for (int i = 1; i < window; ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
    return crossings * 1000.0 / 50;
}

TEST(CheckTones, AreShortUnclippedAndClickFree)
{
    for (const TCheckSound sound : kCheckSounds) {
        SCOPED_TRACE(CheckSoundFileName(sound));
        const auto samples = CheckToneSamples(sound);
        const double seconds = double(samples.size()) / kCheckToneRate;
        EXPECT_GT(seconds, 0.15);
        EXPECT_LT(seconds, 0.5);
        int peak = 0;
        for (const std::int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 12000);
        EXPECT_LT(peak, 32000);
        EXPECT_LT(std::abs(samples.front()), 100);
        EXPECT_LT(std::abs(samples.back()), 100);
    }
}

TEST(CheckTones, TellThePassFromTheRefusalAndTheFailureByPitchAndRhythm)
{
    const auto ok = CheckToneSamples(TCheckSound::Ok);
    const auto refused = CheckToneSamples(TCheckSound::Refused);
    const auto error = CheckToneSamples(TCheckSound::Error);
    EXPECT_EQ(Beeps(ok), 2);
    EXPECT_EQ(Beeps(refused), 2);
    EXPECT_EQ(Beeps(error), 3);
    // A pass is high and bright; a refusal and a failure are low.
    EXPECT_GT(FirstPitch(ok), 900);
    EXPECT_LT(FirstPitch(refused), 500);
    EXPECT_LT(FirstPitch(error), 500);
    // The refusal falls, the pass rises.
    const auto pitchAt = [](const std::vector<std::int16_t>& s, double seconds) {
        return FirstPitch(std::vector<std::int16_t>(s.begin() + int(seconds * kCheckToneRate), s.end()));
    };
    EXPECT_GT(pitchAt(ok, 0.12), FirstPitch(ok));
    EXPECT_LT(pitchAt(refused, 0.18), FirstPitch(refused));
}

TEST(CheckTones, AreWrittenAsPcmWaveFiles)
{
    for (const TCheckSound sound : kCheckSounds) {
        const auto wav = CheckToneWav(sound);
        const auto samples = CheckToneSamples(sound);
        ASSERT_EQ(wav.size(), 44 + samples.size() * 2);
        EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
        EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
        std::int16_t first = 0;
        std::memcpy(&first, wav.data() + 44 + 2 * 100, 2);
        EXPECT_EQ(first, samples[100]);
    }
}

// A WAV file from its chunks, each given as its id and body (padded to an even length).
std::string Riff(const std::vector<std::pair<std::string, std::string>>& chunks)
{
    const auto put32 = [](std::string& out, std::size_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
    };
    std::string body = "WAVE";
    for (const auto& [id, bytes] : chunks) {
        body += id;
        put32(body, bytes.size());
        body += bytes;
        if (bytes.size() % 2) body.push_back('\0');
    }
    std::string wav = "RIFF";
    put32(wav, body.size());
    return wav + body;
}

// The "fmt " body of PCM sound with `channels` channels of 16 bits at `rate`.
std::string Fmt(int channels, std::uint32_t rate)
{
    std::string fmt;
    const auto put = [&fmt](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) fmt.push_back(char((v >> (8 * i)) & 0xFF));
    };
    put(1, 2);
    put(std::uint32_t(channels), 2);
    put(rate, 4);
    put(rate * std::uint32_t(channels) * 2, 4);
    put(std::uint32_t(channels) * 2, 2);
    put(16, 2);
    return fmt;
}

TEST(WavLength, IsTheFramesTheFileHoldsOverItsRate)
{
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string wav;
        std::optional<int> ms;
    };
    const std::string second16k(16000 * 2, '\1'); // one second of 16 kHz mono
    std::string cut = Riff({{"fmt ", Fmt(1, 16000)}, {"data", second16k}});
    cut.resize(cut.size() - 16000); // half the sound lost
    std::string tooLong = Riff({{"fmt ", Fmt(2, 8000)}, {"data", std::string(8000 * 4 / 10, '\1')}});
    tooLong[40] = '\xFF'; // the data claims far more than the file holds
    tooLong[41] = '\xFF';
    const Case cases[] = {
        {"one second, mono", Riff({{"fmt ", Fmt(1, 16000)}, {"data", second16k}}), 1000},
        {"stereo at 8 kHz", Riff({{"fmt ", Fmt(2, 8000)}, {"data", std::string(8000 * 4 / 4, '\1')}}), 250},
        {"a part frame rounds up", Riff({{"fmt ", Fmt(1, 44100)}, {"data", std::string(2 * 441 + 2, '\1')}}), 11},
        {"other chunks around",
         Riff({{"LIST", "INFOISFT\3\0\0\0ab"s},
               {"fmt ", Fmt(1, 16000)},
               {"fact", "abcd"},
               {"data", second16k},
               {"id3 ", "x"}}),
         1000},
        {"a recording cut short", cut, 500},
        {"data claiming more than there is", tooLong, 100},
        {"no data", Riff({{"fmt ", Fmt(1, 16000)}}), std::nullopt},
        {"no format", Riff({{"data", second16k}}), std::nullopt},
        {"a rate of 0", Riff({{"fmt ", Fmt(1, 0)}, {"data", second16k}}), std::nullopt},
        {"frames of 0 bytes", Riff({{"fmt ", Fmt(0, 16000)}, {"data", second16k}}), std::nullopt},
        {"not a WAV file", "这不是声音文件", std::nullopt},
        {"an empty file", "", std::nullopt},
        {"only the header", "RIFF\4\0\0\0WAVE"s, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(WavLengthMs(c.wav), c.ms) << c.what;
    // The kiosk's own sounds.
    for (const TCheckSound sound : kCheckSounds) {
        const auto wav = CheckToneWav(sound);
        const auto samples = CheckToneSamples(sound);
        EXPECT_EQ(WavLengthMs(std::string_view(reinterpret_cast<const char*>(wav.data()), wav.size())),
                  int((samples.size() * 1000 + kCheckToneRate - 1) / kCheckToneRate))
            << CheckSoundFileName(sound);
    }
}

} // namespace
} // namespace kiosk
