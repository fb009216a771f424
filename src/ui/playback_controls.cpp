/*
 * Gives the screens their playback commands and passes them to BlessingAudioHandler. Pause,
 * resume, stop and window visibility go straight through. startConfiguredSession reads the current
 * configuration only when called, through the Configuration callbacks. For a recording formula it
 * first looks that recording up in the library.
 */
#include "ui/playback_controls.h"

#include "audio/blessing_audio_handler.h"

#include "core/recording_constants.h"
#include "ui/recordings_notifier.h"
#include "ui/session_config_notifier.h"

#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcControls, "PlaybackControls")

namespace vestrana {

PlaybackControls::PlaybackControls(BlessingAudioHandler *handler, Configuration configuration, QObject *parent)
    : QObject(parent)
    , m_handler(handler)
    , m_configuration(std::move(configuration))
{
}

void PlaybackControls::startSession(const SessionConfig &config, const std::optional<CustomRecording> &recording)
{
    m_handler->startSession(config, recording);
}

void PlaybackControls::startConfiguredSession()
{
    // Either callback may be unset or return null; then nothing starts and only a warning is
    // logged.
    SessionConfigNotifier *holder = m_configuration.config ? m_configuration.config() : nullptr;
    if (!holder) {
        qCWarning(lcControls) << "No configuration to start a session with";
        return;
    }
    const SessionConfig config = holder->state();
    // A catalogue formula, or none, starts without a recording.
    if (!isRecordingId(config.formulaId)) {
        startSession(config, std::nullopt);
        return;
    }
    RecordingsNotifier *library = m_configuration.recordings ? m_configuration.recordings() : nullptr;
    // A missing library is treated like a missing recording, so the formula is cleared.
    const std::optional<CustomRecording> recording = library ? library->find(*config.formulaId) : std::nullopt;
    if (!recording) {
        qCInfo(lcControls).noquote() << "The configured recording is gone, formula cleared:" << *config.formulaId;
        // Nothing starts on this path; only the configuration changes.
        holder->clearFormula();
        return;
    }
    startSession(config, recording);
}

void PlaybackControls::pause()
{
    m_handler->pausePlayback();
}

void PlaybackControls::resume()
{
    m_handler->resumePlayback();
}

void PlaybackControls::stop()
{
    m_handler->stopPlayback();
}

void PlaybackControls::setWindowShown(bool shown)
{
    // Background mode is the inverse of visibility, so a hidden window puts the player into
    // background.
    m_handler->player()->setBackground(!shown);
}

} // namespace vestrana
