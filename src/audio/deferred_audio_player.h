#pragma once

#include "audio/audio_player.h"

#include <functional>
#include <memory>

namespace vestrana {

// Stands in for the real player until its first load, so the session player
// can be built (and subscribe to events) at start-up while the audio libraries
// are only loaded when a session first sounds. Afterwards every call and event
// passes straight through.
class DeferredAudioPlayer final : public AudioPlayer
{
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<AudioPlayer>()>;
    explicit DeferredAudioPlayer(Factory factory, QObject *parent = nullptr);
    ~DeferredAudioPlayer() override;

    void load(const QString &source, LoadDone done) override;
    void setVolume(double volume) override;
    void setMediaName(const QString &name) override;
    void setBackground(bool background) override;
    void play() override;
    void pause() override;
    void stop() override;

    State state() const override;
    std::chrono::microseconds position() const override;
    std::optional<std::chrono::microseconds> duration() const override;
    double volume() const override;

    bool isCreated() const { return m_real != nullptr; }

private:
    Factory m_factory;
    std::unique_ptr<AudioPlayer> m_real;
    double m_volume = 1.0;
    QString m_mediaName;
    bool m_background = false;
};

} // namespace vestrana
