// The sound of a check: how long after the status line changes the check sound starts to play,
// on a real sound device (a private PulseAudio server with a null sink, which plays in real
// time). The sounds are loaded as the check screen has them loaded after its first check.
//   BM_SoundAfterStatusLine: median_ms / p90_ms / max_ms from the status line's new text to the
//     effect playing.
//   BM_QueuedSounds: three sounds asked for at once, as scans queued behind a running check;
//     late_median_ms / late_max_ms: how much later than the end of the sound before each next
//     sound starts (its own length is the least it waits).
// About one run in twenty here ends in an abort inside Qt 6.4's PulseAudio output ("Assertion 's'
// failed ... pa_stream_writable_size"): a feed it queued runs after the stream was closed, once a
// PulseAudio thread callback has set the closed output's state back to idle. The last version of
// the player did the same; it is Qt's, and no way of playing through QSoundEffect avoids it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QSoundEffect>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "sound/checksoundplayer.h"
#include "support/soundserver.h"
#include "support/tempfolder.h"

namespace {

using namespace kiosk;

using Clock = std::chrono::steady_clock;

bool LoadedAll(TCheckSoundPlayer& player)
{
    player.Load();
    return QTest::qWaitFor(
        [&player] {
            for (const TCheckSound sound : kCheckSounds)
                if (player.Effect(sound)->status() != QSoundEffect::Ready) return false;
            return true;
        },
        10000);
}

void Report(benchmark::State& state, std::vector<double> ms, const std::string& prefix)
{
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters[prefix + "median_ms"] = ms[ms.size() / 2];
    state.counters[prefix + "p90_ms"] = ms[ms.size() * 9 / 10];
    state.counters[prefix + "max_ms"] = ms.back();
}

void BM_SoundAfterStatusLine(benchmark::State& state)
{
    test::TempFolder home;
    TCheckSoundPlayer player(home.str());
    QLabel lbl2;
    if (!LoadedAll(player)) {
        state.SkipWithError("the sounds did not load");
        return;
    }
    Clock::time_point changed, started;
    bool playing = false, ended = false;
    QObject::connect(&player, &TCheckSoundPlayer::Started, [&] {
        started = Clock::now();
        playing = true;
    });
    QObject::connect(&player, &TCheckSoundPlayer::Finished, [&] { ended = true; });
    std::vector<double> ms;
    int n = 0;
    for (auto _ : state) {
        const TCheckSound sound = kCheckSounds[n++ % 3];
        playing = ended = false;
        changed = Clock::now();
        lbl2.setText(QString("检票成功！%1号座").arg(n));
        player.Play(sound);
        if (!QTest::qWaitFor([&] { return playing; }, 2000)) {
            state.SkipWithError("no sound started within 2 s");
            return;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(started - changed).count());
        // The next sound starts once this one has ended, as queued checks do.
        if (!QTest::qWaitFor([&] { return ended; }, 5000)) {
            state.SkipWithError("a sound did not end within 5 s");
            return;
        }
    }
    Report(state, ms, "");
}
BENCHMARK(BM_SoundAfterStatusLine)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_QueuedSounds(benchmark::State& state)
{
    test::TempFolder home;
    TCheckSoundPlayer player(home.str());
    if (!LoadedAll(player)) {
        state.SkipWithError("the sounds did not load");
        return;
    }
    std::vector<Clock::time_point> starts;
    std::vector<TCheckSound> started;
    int ended = 0;
    QObject::connect(&player, &TCheckSoundPlayer::Started, [&](TCheckSound sound) {
        starts.push_back(Clock::now());
        started.push_back(sound);
    });
    QObject::connect(&player, &TCheckSoundPlayer::Finished, [&] { ++ended; });
    const TCheckSound queued[] = {TCheckSound::Refused, TCheckSound::Ok, TCheckSound::Ok};
    std::vector<double> late;
    for (auto _ : state) {
        starts.clear();
        started.clear();
        ended = 0;
        for (const TCheckSound sound : queued) player.Play(sound);
        if (!QTest::qWaitFor([&] { return ended == 3; }, 10000)) {
            state.SkipWithError("three queued sounds did not end within 10 s");
            return;
        }
        for (std::size_t i = 1; i < starts.size(); ++i) {
            const double apart = std::chrono::duration<double, std::milli>(starts[i] - starts[i - 1]).count();
            late.push_back(apart - player.LengthMs(started[i - 1]));
        }
    }
    Report(state, late, "late_");
}
BENCHMARK(BM_QueuedSounds)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    kiosk::test::SoundServer server;
    if (!server.Running()) {
        std::fprintf(stderr, "no sound server: %s\n", server.Why().c_str());
        return 1;
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
