#pragma once
// The sound of each ticket check. The check screen plays through ICheckSoundPlayer;
// TCheckSoundPlayer plays the sounds with QSoundEffect, one after the other in the order asked,
// never two at once. A sound ends at its own length, read from its WAV file: the sound server
// reports the end of a short sound only seconds later, and a row of checks would be heard ever
// later behind it. The effects of a sound are taken in turn, so a run of the same sound never
// plays on an effect whose last sound the server has not yet reported ended: QSoundEffect would
// take that late word as the end of the new sound and cut it off, and the player would have to
// stop a stream the server is still finishing. A station replaces a built-in sound by putting sounds/ok.wav,
// sounds/refused.wav or sounds/error.wav into the application folder. App.ini [sound] enabled
// (default 1) turns the sounds off, volume (0-100, default 100) sets how loud they are. A kiosk
// without a sound device goes on silently and logs that once.
#include <QObject>
#include <QUrl>
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sound/checktones.h"

class QSoundEffect;
class QTimer;

namespace kiosk {

class ICheckSoundPlayer {
public:
    virtual ~ICheckSoundPlayer() = default;
    // Queues the sound of one check; it plays when the sounds asked before it have ended.
    virtual void Play(TCheckSound sound) = 0;
};

struct TSoundSettings {
    bool enabled = true;
    int volume = 100; // 0-100
};

// App.ini [sound]; an unreadable file or a missing key gives the default, a volume outside
// 0-100 is brought into it.
TSoundSettings ReadSoundSettings(const std::string& iniPath);

class TCheckSoundPlayer : public QObject, public ICheckSoundPlayer {
    Q_OBJECT
public:
    // `appPath`: the application folder, ending with its separator (App.ini, sounds/).
    explicit TCheckSoundPlayer(const std::string& appPath, QObject* parent = nullptr);
    ~TCheckSoundPlayer() override;

    void Play(TCheckSound sound) override;

    const TSoundSettings& Settings() const { return settings_; }
    // Where a sound plays from: the station's file in sounds/ when there is one, else the
    // built-in sound.
    QUrl SourceOf(TCheckSound sound) const;
    static QUrl BuiltInSource(TCheckSound sound);
    // The first effect of a sound once the first sound was asked for with a device present;
    // null before.
    QSoundEffect* Effect(TCheckSound sound) const;
    // Every effect of a sound made so far.
    const std::vector<QSoundEffect*>& Effects(TCheckSound sound) const { return effects_[Index(sound)]; }
    // Makes and loads the first effect of each sound (the first Play does it too).
    void Load();
    // How many sounds wait behind the one playing.
    int Waiting() const { return int(waiting_.size()); }
    // How long a sound plays, in milliseconds, once its file is known (its WAV file's length).
    int LengthMs(TCheckSound sound) const { return lengthsMs_[Index(sound)]; }

    // The most sounds that wait at once; a longer burst of checks drops the newest sounds.
    static constexpr std::size_t kMaxWaiting = 32;
    // After a sound's own length, the next one waits this long more: the output takes a moment
    // to start a sound, and the next one must not begin over its last part.
    static constexpr int kEndMarginMs = 80;
    // The length of a sound not loaded yet, or of a file whose length cannot be read.
    static constexpr int kLongestSoundMs = 4000;
    // The most effects of one sound, taken in turn: a run of the same sound comes back to an
    // effect only after this many sounds, when the server has long reported its end.
    static constexpr std::size_t kEffectsPerSound = 12;

signals:
    void Started(kiosk::TCheckSound sound);
    void Finished(kiosk::TCheckSound sound);

private:
    static std::size_t Index(TCheckSound sound) { return std::size_t(sound); }
    static bool HasDevice();
    float Volume() const { return float(settings_.volume) / 100.0f; }
    void ApplyVolume(QSoundEffect& effect) const;
    QSoundEffect* MakeEffect(TCheckSound sound);
    // Takes `source` as the file of `sound` and reads its length from it.
    void SetSource(TCheckSound sound, const QUrl& source);
    // The effect the sound plays on next: the effects of a sound are taken in turn, made as a
    // run of the sound needs them, up to kEffectsPerSound.
    QSoundEffect* NextEffect(TCheckSound sound);
    void OnStatusChanged(TCheckSound sound, QSoundEffect* effect);
    void OnPlayingChanged(QSoundEffect* effect);
    void StartNext();
    void EndCurrent();
    // Ends the sound playing now once it has played its own length (its effect is loaded).
    void TimeCurrent();

    std::string appPath_;
    TSoundSettings settings_;
    std::array<std::vector<QSoundEffect*>, 3> effects_; // children of the player
    std::array<std::size_t, 3> nextEffect_{};           // the effect each sound plays on next
    std::array<QUrl, 3> sources_;                       // where new effects of each sound load from
    std::array<int, 3> lengthsMs_{kLongestSoundMs, kLongestSoundMs, kLongestSoundMs};
    std::deque<TCheckSound> waiting_;
    bool busy_ = false;
    TCheckSound current_ = TCheckSound::Ok;
    QSoundEffect* playing_ = nullptr; // the effect of the sound playing now
    QTimer* end_ = nullptr;           // ends the sound playing now
};

} // namespace kiosk
