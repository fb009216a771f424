#pragma once

#include "models/custom_recording.h"
#include "models/session_config.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vestrana {

class BlessingAudioHandler;

// The one way the screens command playback; forwards to the session player.
class PlaybackControls : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit PlaybackControls(BlessingAudioHandler *handler, QObject *parent = nullptr);

    static PlaybackControls *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    void startSession(const SessionConfig &config, const std::optional<CustomRecording> &recording);
    Q_INVOKABLE void startSession(const vestrana::SessionConfig &config) { startSession(config, std::nullopt); }
    Q_INVOKABLE void startSessionWithRecording(const vestrana::SessionConfig &config,
                                               const vestrana::CustomRecording &recording)
    {
        startSession(config, recording);
    }
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void stop();

signals:
    // Just before a start is handed to the session player, with what it was given.
    void sessionStarting(const vestrana::SessionConfig &config, const std::optional<vestrana::CustomRecording> &recording);

private:
    BlessingAudioHandler *m_handler;
};

} // namespace vestrana
