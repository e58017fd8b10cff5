// The check sound player on a real sound device (a private sound server whose sink plays in
// real time into nothing): sounds asked for in a row play one after the other, in order, each
// to its end, never two at once, and each starts when the one before has played its own length
// (the server reports the end of a sound seconds late).
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <chrono>

#include "sound/checksoundplayer.h"
#include "soundtestsupport.h"
#include "support/soundserver.h"

namespace kiosk {
namespace {

using test::SoundFolder;

// Started before anything of Qt Multimedia looks for a device.
test::SoundServer& Server()
{
    static test::SoundServer server;
    return server;
}

struct Heard {
    TCheckSound sound;
    bool started;  // false: ended
    bool operator==(const Heard&) const = default;
};

// How long a built-in sound plays.
std::chrono::milliseconds LengthOf(TCheckSound sound)
{
    return std::chrono::milliseconds(CheckToneSamples(sound).size() * 1000 / kCheckToneRate);
}

TEST_F(SoundFolder, SoundsInARowPlayOneAfterTheOtherInOrderNeverTogetherEachAfterTheOnesLength)
{
    if (!Server().Running()) GTEST_SKIP() << Server().Why();
    if (QMediaDevices::audioOutputs().isEmpty()) GTEST_SKIP() << "Qt Multimedia finds no device on the sound server";
    home.Write("App.ini", "[sound]\nvolume=40\n");
    TCheckSoundPlayer player(home.str());
    std::vector<Heard> heard;
    std::vector<std::chrono::steady_clock::time_point> starts;
    QObject::connect(&player, &TCheckSoundPlayer::Started, [&](TCheckSound s) {
        heard.push_back({s, true});
        starts.push_back(std::chrono::steady_clock::now());
    });
    QObject::connect(&player, &TCheckSoundPlayer::Finished, [&](TCheckSound s) { heard.push_back({s, false}); });

    // The same sound twice in a row plays twice.
    const std::vector<TCheckSound> asked = {TCheckSound::Ok, TCheckSound::Refused, TCheckSound::Refused, TCheckSound::Error};
    for (const TCheckSound sound : asked) player.Play(sound);
    EXPECT_EQ(player.Waiting(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() >= 2 * asked.size(); }, 15000)) << heard.size();
    std::vector<Heard> expected;
    for (const TCheckSound sound : asked) {
        expected.push_back({sound, true});
        expected.push_back({sound, false});
    }
    EXPECT_EQ(heard, expected);
    // Each sound starts once the one before has played to its end, so two are never heard at
    // once, and not much later: a queue that waited for the server's late word would start
    // each seconds after the one before.
    ASSERT_EQ(starts.size(), asked.size());
    for (std::size_t i = 1; i < asked.size(); ++i) {
        const auto apart = std::chrono::duration_cast<std::chrono::milliseconds>(starts[i] - starts[i - 1]);
        SCOPED_TRACE(i);
        EXPECT_GE(apart, LengthOf(asked[i - 1]));
        EXPECT_LE(apart, LengthOf(asked[i - 1]) + std::chrono::milliseconds(1000));
    }
    for (const TCheckSound sound : kCheckSounds)
        for (const QSoundEffect* effect : player.Effects(sound)) EXPECT_FLOAT_EQ(effect->volume(), 0.4f);
    EXPECT_EQ(Log().find("声音"), std::string::npos) << Log();
}

} // namespace
} // namespace kiosk
