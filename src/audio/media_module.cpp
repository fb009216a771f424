#include "audio/media_module.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QMetaObject>

#ifndef VESTRANA_MEDIA_MODULE_DIR
// Without a configured folder, the first candidate is the program's own folder.
#define VESTRANA_MEDIA_MODULE_DIR "."
#endif

namespace vestrana {

Q_LOGGING_CATEGORY(lcMediaModule, "MediaModule")

namespace {

// Fails every load with the reason the module could not be loaded, keeping
// the player's contract, so a session ends in its usual failure path.
class UnavailableAudioPlayer final : public AudioPlayer
{
public:
    explicit UnavailableAudioPlayer(QString reason)
        : m_reason(std::move(reason))
    {
    }

    // A newer load first fails the one still pending, then reports Loading and fails itself
    // queued, going back to Idle.
    void load(const QString &source, LoadDone done) override
    {
        interruptPendingLoad();
        setState({false, ProcessingState::Loading});
        const quint64 id = ++m_loadId;
        m_pending = std::move(done);
        const QString error = QStringLiteral("Failed to load %1: %2").arg(source, m_reason);
        QMetaObject::invokeMethod(
            this,
            [this, id, error] {
                // Drops the failure if a later load or a stop has taken over this load since it
                // was queued.
                if (id != m_loadId || !m_pending)
                    return;
                LoadDone pending = std::move(m_pending);
                m_pending = nullptr;
                setState({false, ProcessingState::Idle});
                emit errorOccurred(error);
                pending({std::nullopt, error});
            },
            Qt::QueuedConnection);
    }
    // Stored as given: unlike the deferred player, no clamping is done here.
    void setVolume(double volume) override { m_volume = volume; }
    void setMediaName(const QString &) override {}
    void play() override {}
    void pause() override {}
    // Stopping fails any pending load and returns to the default state.
    void stop() override
    {
        interruptPendingLoad();
        setState({});
    }
    State state() const override { return m_state; }
    std::chrono::microseconds position() const override { return {}; }
    std::optional<std::chrono::microseconds> duration() const override { return std::nullopt; }
    double volume() const override { return m_volume; }

private:
    // Bumping the id makes the interrupted load's own queued failure return early, so its callback
    // is called only once, with "Loading interrupted".
    void interruptPendingLoad()
    {
        if (!m_pending)
            return;
        LoadDone done = std::move(m_pending);
        m_pending = nullptr;
        ++m_loadId;
        QMetaObject::invokeMethod(
            this, [done] { done({std::nullopt, QStringLiteral("Loading interrupted")}); }, Qt::QueuedConnection);
    }
    // stateChanged is emitted only when the state actually differs.
    void setState(State state)
    {
        if (state == m_state)
            return;
        m_state = state;
        emit stateChanged(state);
    }

    QString m_reason;
    State m_state;
    LoadDone m_pending;
    quint64 m_loadId = 0;
    double m_volume = 1.0;
};

// Without the module there is no microphone to offer: permission is refused,
// so the recording dialog shows its refusal view.
class UnavailableAudioRecorder final : public AudioRecorder
{
public:
    explicit UnavailableAudioRecorder(QString reason)
        : m_reason(std::move(reason))
    {
    }

    void hasPermission(PermissionDone done) override
    {
        later([done] { done(false); });
    }
    void inputDevices(InputsDone done) override
    {
        later([done] { done({}); });
    }
    void start(const Config &, const QString &, Done done) override
    {
        later([done, error = QStringLiteral("Failed to start recording: %1").arg(m_reason)] { done(error); });
    }
    void pause(Done done) override { later([done] { done(QStringLiteral("No recording to pause")); }); }
    void resume(Done done) override { later([done] { done(QStringLiteral("No recording to resume")); }); }
    void stop(StopDone done) override { later([done] { done(std::nullopt, QStringLiteral("No recording to stop")); }); }
    State state() const override { return State::Idle; }

private:
    // Every answer is queued, so no callback runs inside the call that asked for it.
    void later(std::function<void()> f) { QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection); }

    QString m_reason;
};

// Without the module no file can be decoded: every import fails with the reason.
class UnavailableAudioImporter final : public AudioImporter
{
public:
    explicit UnavailableAudioImporter(QString reason)
        : m_reason(std::move(reason))
    {
    }

    void import(const Request &request, Done done) override
    {
        Result result;
        result.outcome = Outcome::Unreadable;
        result.error = QStringLiteral("Failed to import %1: %2").arg(request.source, m_reason);
        // The result is copied into the queued call, and the callback runs after import() returns.
        QMetaObject::invokeMethod(this, [done, result] { done(result); }, Qt::QueuedConnection);
    }
    void cancel() override {}

private:
    QString m_reason;
};

} // namespace

struct MediaModule::Loaded {
    AudioPlayer *(*createPlayer)() = nullptr;
    AudioRecorder *(*createRecorder)() = nullptr;
    AudioImporter *(*createImporter)() = nullptr;
    QString error;
};

namespace {

// Candidates are tried in order; the first one that loads and passes the version check is used. A
// missing file is skipped without an error. Each load or version failure is collected for the
// final message.
MediaModule::Loaded loadModule()
{
    const QString name = QLatin1String(media_module::fileName);
    const QString appDir = QCoreApplication::applicationDirPath();
    // Installed: the module's folder relative to the program's; in the build tree: beside it.
    const QStringList candidates{
        appDir + u'/' + QLatin1String(VESTRANA_MEDIA_MODULE_DIR) + u'/' + name,
        appDir + u'/' + name,
    };
    QStringList failures;
    for (const QString &path : candidates) {
        if (!QFileInfo(path).isFile())
            continue;
        // Never unloaded: the objects it creates live until the program exits.
        auto *library = new QLibrary(path);
        // Resolving every symbol at load time makes a library with unresolved dependencies fail in
        // load() rather than later in a call.
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library->load()) {
            failures << library->errorString();
            delete library;
            continue;
        }
        const auto abi = reinterpret_cast<int (*)()>(library->resolve("vestrana_media_abi_version"));
        MediaModule::Loaded loaded;
        loaded.createPlayer = reinterpret_cast<AudioPlayer *(*)()>(library->resolve("vestrana_media_create_audio_player"));
        loaded.createRecorder
            = reinterpret_cast<AudioRecorder *(*)()>(library->resolve("vestrana_media_create_audio_recorder"));
        loaded.createImporter
            = reinterpret_cast<AudioImporter *(*)()>(library->resolve("vestrana_media_create_audio_importer"));
        // All four symbols must resolve and the reported ABI must match; a library that lacks any
        // of them is rejected as a whole.
        if (!abi || abi() != media_module::abiVersion || !loaded.createPlayer || !loaded.createRecorder
            || !loaded.createImporter) {
            failures << QStringLiteral("%1 was built for another version of the program").arg(path);
            // Nothing of it was used: it goes, and with it its libraries.
            library->unload();
            delete library;
            continue;
        }
        qCDebug(lcMediaModule) << "Loaded" << path;
        return loaded;
    }
    MediaModule::Loaded missing;
    // If no candidate file existed, the error names the folders searched. Otherwise it joins each
    // candidate's failure with semicolons.
    missing.error = failures.isEmpty() ? QStringLiteral("%1 not found in %2").arg(name, candidates.join(QStringLiteral(", ")))
                                       : failures.join(QStringLiteral("; "));
    qCWarning(lcMediaModule).noquote() << "Failed to load the audio module:" << missing.error;
    return missing;
}

} // namespace

MediaModule::MediaModule() = default;
MediaModule::~MediaModule() = default;

// The result is cached even when it is a failure, so a missing or rejected library is not searched
// for again by this MediaModule.
const MediaModule::Loaded &MediaModule::loaded()
{
    if (!m_loaded)
        m_loaded = std::make_unique<Loaded>(loadModule());
    return *m_loaded;
}

std::unique_ptr<AudioPlayer> MediaModule::createAudioPlayer()
{
    const Loaded &module = loaded();
    if (!module.createPlayer)
        return std::make_unique<UnavailableAudioPlayer>(QStringLiteral("audio playback is unavailable: ") + module.error);
    // The unique_ptr takes ownership of the object the library's factory returned.
    return std::unique_ptr<AudioPlayer>(module.createPlayer());
}

std::unique_ptr<AudioRecorder> MediaModule::createAudioRecorder()
{
    const Loaded &module = loaded();
    if (!module.createRecorder)
        return std::make_unique<UnavailableAudioRecorder>(QStringLiteral("recording is unavailable: ") + module.error);
    return std::unique_ptr<AudioRecorder>(module.createRecorder());
}

std::unique_ptr<AudioImporter> MediaModule::createAudioImporter()
{
    const Loaded &module = loaded();
    if (!module.createImporter)
        return std::make_unique<UnavailableAudioImporter>(QStringLiteral("audio import is unavailable: ") + module.error);
    return std::unique_ptr<AudioImporter>(module.createImporter());
}

} // namespace vestrana
