#include "sound/checksoundplayer.h"

#include <QAudioDevice>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <algorithm>
#include <atomic>

#include "core/sysservice.h"
#include "platform/inifile.h"

namespace kiosk {

namespace {

std::atomic<bool> noDeviceLogged{false};

void LogNoDeviceOnce()
{
    if (!noDeviceLogged.exchange(true)) TryWriteLog("没有声音设备：检票提示音不播放");
}

// The bytes of a sound file, built-in ("qrc:") or the station's own.
QByteArray ReadSound(const QUrl& source)
{
    QFile file(source.scheme() == "qrc" ? ":" + source.path() : source.toLocalFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TSoundSettings ReadSoundSettings(const std::string& iniPath)
{
    TSoundSettings settings;
    try {
        TIniFile ini(iniPath);
        settings.enabled = ini.ReadInteger("sound", "enabled", 1) != 0;
        settings.volume = int(std::clamp<std::int64_t>(ini.ReadInteger("sound", "volume", 100), 0, 100));
    } catch (const std::exception& e) {
        TryWriteLog(std::string("读取声音设置错误：") + e.what());
    }
    return settings;
}

TCheckSoundPlayer::TCheckSoundPlayer(const std::string& appPath, QObject* parent)
    : QObject(parent), appPath_(appPath), settings_(ReadSoundSettings(appPath + "App.ini"))
{
    end_ = new QTimer(this);
    end_->setSingleShot(true);
    // A coarse timer may fire a little early and cut the end of a sound.
    end_->setTimerType(Qt::PreciseTimer);
    connect(end_, &QTimer::timeout, this, [this] { EndCurrent(); });
}

TCheckSoundPlayer::~TCheckSoundPlayer() = default;

QUrl TCheckSoundPlayer::BuiltInSource(TCheckSound sound)
{
    return QUrl("qrc:/sounds/" + QString::fromStdString(CheckSoundFileName(sound)));
}

QUrl TCheckSoundPlayer::SourceOf(TCheckSound sound) const
{
    const QString file = QString::fromStdString(appPath_ + "sounds/" + CheckSoundFileName(sound));
    return QFileInfo(file).isFile() ? QUrl::fromLocalFile(file) : BuiltInSource(sound);
}

void TCheckSoundPlayer::ApplyVolume(QSoundEffect& effect) const
{
    // A loaded sound gets an output of full volume, and the effect passes a volume on to it only
    // when the volume changes: so it changes, then comes to the setting.
    effect.setVolume(Volume() < 0.5f ? 1.0f : 0.0f);
    effect.setVolume(Volume());
}

bool TCheckSoundPlayer::HasDevice() { return !QMediaDevices::defaultAudioOutput().isNull(); }

QSoundEffect* TCheckSoundPlayer::Effect(TCheckSound sound) const
{
    const auto& effects = effects_[Index(sound)];
    return effects.empty() ? nullptr : effects.front();
}

void TCheckSoundPlayer::Load()
{
    if (!effects_[0].empty()) return;
    for (const TCheckSound sound : kCheckSounds) {
        SetSource(sound, SourceOf(sound));
        MakeEffect(sound);
    }
}

QSoundEffect* TCheckSoundPlayer::MakeEffect(TCheckSound sound)
{
    auto* effect = new QSoundEffect(this);
    effects_[Index(sound)].push_back(effect);
    connect(effect, &QSoundEffect::statusChanged, this, [this, sound, effect] { OnStatusChanged(sound, effect); });
    connect(effect, &QSoundEffect::playingChanged, this, [this, effect] { OnPlayingChanged(effect); });
    effect->setSource(sources_[Index(sound)]);
    return effect;
}

QSoundEffect* TCheckSoundPlayer::NextEffect(TCheckSound sound)
{
    auto& effects = effects_[Index(sound)];
    std::size_t& next = nextEffect_[Index(sound)];
    // An effect plays again only after all the others of its sound: the server's late word of
    // its last end, which QSoundEffect takes as the end of whatever it plays then, has come by
    // then. A run of one sound makes the effects as it goes.
    if (next == effects.size()) MakeEffect(sound);
    QSoundEffect* effect = effects[next];
    next = (next + 1) % kEffectsPerSound;
    // Still reported playing after every other effect of its sound has played: long past its end.
    if (effect->isPlaying()) effect->stop();
    return effect;
}

void TCheckSoundPlayer::OnStatusChanged(TCheckSound sound, QSoundEffect* effect)
{
    if (effect->status() == QSoundEffect::Ready) {
        ApplyVolume(*effect);
        // A sound asked for while it was loading starts now.
        if (busy_ && effect == playing_) TimeCurrent();
    }
    if (effect->status() != QSoundEffect::Error) return;
    const QUrl builtIn = BuiltInSource(sound);
    if (effect->source() == builtIn) {
        TryWriteLog("提示音无法载入：" + builtIn.toString().toStdString());
        return;
    }
    // A station's file that does not play: the built-in sound stands in for it.
    TryWriteLog("提示音文件无法播放：" + effect->source().toLocalFile().toStdString());
    SetSource(sound, builtIn);
    effect->setSource(builtIn);
}

// A sound's file is read for its length once, when the sound takes it, not for every effect.
void TCheckSoundPlayer::SetSource(TCheckSound sound, const QUrl& source)
{
    sources_[Index(sound)] = source;
    const QByteArray wav = ReadSound(source);
    lengthsMs_[Index(sound)] =
        WavLengthMs(std::string_view(wav.constData(), std::size_t(wav.size()))).value_or(kLongestSoundMs);
}

void TCheckSoundPlayer::Play(TCheckSound sound)
{
    if (!settings_.enabled) return;
    if (effects_[0].empty()) {
        if (!HasDevice()) {
            LogNoDeviceOnce();
            return;
        }
        Load();
    }
    if (waiting_.size() >= kMaxWaiting) return;
    waiting_.push_back(sound);
    if (!busy_) StartNext();
}

void TCheckSoundPlayer::StartNext()
{
    if (waiting_.empty()) return;
    current_ = waiting_.front();
    waiting_.pop_front();
    busy_ = true;
    QSoundEffect* effect = NextEffect(current_);
    playing_ = effect;
    effect->play();
    if (!effect->isPlaying()) {
        // A sound that cannot play (neither its file nor the built-in one loads) is skipped.
        end_->start(0);
    } else if (effect->status() == QSoundEffect::Ready) {
        TimeCurrent();
    } else {
        // An effect still loading plays as soon as it is loaded; until then only the longest
        // sound's time ends it, should it never load.
        end_->start(kLongestSoundMs);
    }
}

void TCheckSoundPlayer::TimeCurrent() { end_->start(LengthMs(current_) + kEndMarginMs); }

void TCheckSoundPlayer::OnPlayingChanged(QSoundEffect* effect)
{
    if (!busy_ || effect != playing_) return;
    if (effect->isPlaying()) {
        emit Started(current_);
        return;
    }
    // A sound that stopped before it was loaded is over; one that was playing keeps its time,
    // so the next one never starts early. The next starts from the event loop, not inside the
    // effect's own signal.
    if (effect->status() != QSoundEffect::Ready) end_->start(0);
}

void TCheckSoundPlayer::EndCurrent()
{
    if (!busy_) return;
    end_->stop();
    busy_ = false;
    // Past its own length a sound still reported playing has nothing left to play: the next
    // one starts on another effect while this one's stream comes to its end.
    playing_ = nullptr;
    emit Finished(current_);
    StartNext();
}

} // namespace kiosk
