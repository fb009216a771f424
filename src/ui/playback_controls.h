#pragma once

#include "core/custom_recording.h"
#include "core/session_config.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vestrana {

class BlessingAudioHandler;
class RecordingsNotifier;
class SessionConfigNotifier;

// The one way the screens command playback; forwards to the session player.
class PlaybackControls : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // Where a start with the configuration as it is now reads it; taken when
    // needed, so the holders come into being on first use as usual.
    struct Configuration {
        std::function<SessionConfigNotifier *()> config;
        std::function<RecordingsNotifier *()> recordings;
    };

    explicit PlaybackControls(BlessingAudioHandler *handler, Configuration configuration = {},
                              QObject *parent = nullptr);

    static PlaybackControls *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    void startSession(const SessionConfig &config, const std::optional<CustomRecording> &recording = std::nullopt);
    // What the idle view's play button does (and the desktop's play while no
    // session runs): start with the configuration as it is now. A configured
    // recording that is no longer in the library is cleared instead, and
    // nothing starts.
    Q_INVOKABLE void startConfiguredSession();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void stop();
    // Whether anyone can see the window: out of sight the player saves its
    // wake-ups (a deep buffer, no position reports).
    Q_INVOKABLE void setWindowShown(bool shown);

private:
    BlessingAudioHandler *m_handler;
    Configuration m_configuration;
};

} // namespace vestrana
