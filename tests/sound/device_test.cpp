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
    bool started; // false: ended
    bool operator==(const Heard&) const = default;
};

// How long a built-in sound plays.
std::chrono::milliseconds LengthOf(TCheckSound sound)
{
    return std::chrono::milliseconds(CheckToneSamples(sound).size() * 1000 / kCheckToneRate);
}

// What a player was heard to do, and when each sound started.
struct Listener {
    explicit Listener(TCheckSoundPlayer& player)
    {
        QObject::connect(&player, &TCheckSoundPlayer::Started, [this](TCheckSound s) {
            heard.push_back({s, true});
            starts.push_back(std::chrono::steady_clock::now());
        });
        QObject::connect(&player, &TCheckSoundPlayer::Finished, [this](TCheckSound s) { heard.push_back({s, false}); });
    }
    bool HeardAll(std::size_t sounds) const
    {
        return QTest::qWaitFor([&] { return heard.size() >= 2 * sounds; }, 20000);
    }
    // Each sound starts once the one before has played to its end, so two are never heard at
    // once, and not much later: a queue that waited for the server's late word would start
    // each seconds after the one before.
    void ExpectEachAfterTheOnesLength(const std::vector<TCheckSound>& asked) const
    {
        ASSERT_EQ(starts.size(), asked.size());
        for (std::size_t i = 1; i < asked.size(); ++i) {
            const auto apart = std::chrono::duration_cast<std::chrono::milliseconds>(starts[i] - starts[i - 1]);
            SCOPED_TRACE(i);
            EXPECT_GE(apart, LengthOf(asked[i - 1]));
            EXPECT_LE(apart, LengthOf(asked[i - 1]) + std::chrono::milliseconds(1000));
        }
    }
    std::vector<Heard> heard;
    std::vector<std::chrono::steady_clock::time_point> starts;
};

std::vector<Heard> InOrder(const std::vector<TCheckSound>& asked)
{
    std::vector<Heard> expected;
    for (const TCheckSound sound : asked) {
        expected.push_back({sound, true});
        expected.push_back({sound, false});
    }
    return expected;
}

TEST_F(SoundFolder, SoundsInARowPlayOneAfterTheOtherInOrderNeverTogetherEachAfterTheOnesLength)
{
    if (!Server().Running()) GTEST_SKIP() << Server().Why();
    if (QMediaDevices::audioOutputs().isEmpty()) GTEST_SKIP() << "Qt Multimedia finds no device on the sound server";
    home.Write("App.ini", "[sound]\nvolume=40\n");
    TCheckSoundPlayer player(home.str());
    Listener listener(player);

    // The same sound twice in a row plays twice.
    const std::vector<TCheckSound> asked = {TCheckSound::Ok, TCheckSound::Refused, TCheckSound::Refused,
                                            TCheckSound::Error};
    for (const TCheckSound sound : asked) player.Play(sound);
    EXPECT_EQ(player.Waiting(), 3);
    ASSERT_TRUE(listener.HeardAll(asked.size())) << listener.heard.size();
    EXPECT_EQ(listener.heard, InOrder(asked));
    listener.ExpectEachAfterTheOnesLength(asked);
    for (const TCheckSound sound : kCheckSounds)
        for (const QSoundEffect* effect : player.Effects(sound)) EXPECT_FLOAT_EQ(effect->volume(), 0.4f);
    EXPECT_EQ(Log().find("声音"), std::string::npos) << Log();
}

// A bus load of passes in a quick row: more sounds of one kind than the player keeps effects
// for, so the effects are taken in turn while the server still reports the first ones playing.
TEST_F(SoundFolder, ARowOfPassesLongerThanTheEffectsKeptPlaysEachInTurn)
{
    if (!Server().Running()) GTEST_SKIP() << Server().Why();
    if (QMediaDevices::audioOutputs().isEmpty()) GTEST_SKIP() << "Qt Multimedia finds no device on the sound server";
    TCheckSoundPlayer player(home.str());
    Listener listener(player);
    const std::vector<TCheckSound> asked(TCheckSoundPlayer::kEffectsPerSound + 3, TCheckSound::Ok);
    for (const TCheckSound sound : asked) player.Play(sound);
    ASSERT_TRUE(listener.HeardAll(asked.size())) << listener.heard.size();
    EXPECT_EQ(listener.heard, InOrder(asked));
    listener.ExpectEachAfterTheOnesLength(asked);
    EXPECT_LE(player.Effects(TCheckSound::Ok).size(), TCheckSoundPlayer::kEffectsPerSound);
}

} // namespace
} // namespace kiosk
