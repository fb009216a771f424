/*
 * Publishes the session player to the desktop over D-Bus as an MPRIS media player. initialize
 * takes the handler, exports the root and player adaptors at one object path and owns a bus name.
 * After that, the handler's two change signals drive a diff of the player's changeable properties,
 * and only the keys that differ go out as one PropertiesChanged signal. The adaptors hold no state
 * of their own: they answer property reads and commands by reading the handler through the session
 * each time.
 */
#include "platform/mpris_media_session.h"

#include "services/media_session_handler.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMpris, "MprisMediaSession")

namespace vestrana {

namespace {
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString busNameSuffix = QStringLiteral("vestrana");
} // namespace

MprisMediaSession::MprisMediaSession(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
}

MprisMediaSession::~MprisMediaSession()
{
    // m_serviceName is set only once both the object and a name are registered, so a failed or
    // never-run initialize leaves nothing to unregister here.
    if (!m_serviceName.isEmpty()) {
        m_bus.unregisterObject(objectPath);
        m_bus.unregisterService(m_serviceName);
    }
}

std::optional<QString> MprisMediaSession::initialize(const std::function<MediaSessionHandler *()> &handlerFactory)
{
    // The handler is taken before any bus check, so the adaptors' getters see it even when
    // initialize then returns an error.
    m_handler = handlerFactory();
    if (!m_bus.isConnected())
        return QStringLiteral("no session bus: %1").arg(m_bus.lastError().message());

    // Both adaptors are children of the session and are freed with it; ExportAdaptors publishes
    // these children at the object path.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    if (!m_bus.registerObject(objectPath, this, QDBusConnection::ExportAdaptors))
        return QStringLiteral("cannot register %1: %2").arg(objectPath, m_bus.lastError().message());

    // A second instance (or a stale name) must not stop this one from publishing.
    const QString preferred = busNamePrefix + busNameSuffix;
    QString name = preferred;
    // If the preferred name is taken, a name with this process id appended is tried: pid 4321
    // gives the preferred name plus ".instance4321". The object is unregistered and the error
    // returned only when that second name also fails.
    if (!m_bus.registerService(name)) {
        name = preferred + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        if (!m_bus.registerService(name)) {
            m_bus.unregisterObject(objectPath);
            return QStringLiteral("cannot own %1: %2").arg(preferred, m_bus.lastError().message());
        }
    }
    m_serviceName = name;

    connect(m_handler, &MediaSessionHandler::mediaPlaybackStateChanged, this, &MprisMediaSession::onPlaybackStateChanged);
    connect(m_handler, &MediaSessionHandler::mediaItemChanged, this, &MprisMediaSession::onItemChanged);
    // This first snapshot is the baseline for the first diff, so the first change signal reports
    // only what differs from what was published at registration.
    m_lastPlayerProps = findChild<MprisPlayerAdaptor *>()->changeableProperties();
    qCDebug(lcMpris) << "Registered as" << name;
    return std::nullopt;
}

void MprisMediaSession::onPlaybackStateChanged()
{
    const QVariantMap now = findChild<MprisPlayerAdaptor *>()->changeableProperties();
    QVariantMap changed;
    // Keys are compared by value: going from playing to paused changes only PlaybackStatus, so the
    // signal carries that one key.
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (m_lastPlayerProps.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    m_lastPlayerProps = now;
    // A handler signal that changes nothing visible, such as a position-only update, sends no
    // signal at all.
    if (!changed.isEmpty())
        emitPropertiesChanged(playerInterface, changed);
}

void MprisMediaSession::onItemChanged()
{
    // Metadata is one of the changeable properties, so an item change goes through the same diff
    // and emits Metadata only when the item really differs.
    onPlaybackStateChanged();
}

void MprisMediaSession::emitPropertiesChanged(const QString &interface, const QVariantMap &changed)
{
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments follow the Properties interface: the interface name, the changed values and an
    // empty list of invalidated names.
    signal << interface << changed << QStringList();
    m_bus.send(signal);
}

MprisRootAdaptor::MprisRootAdaptor(MprisMediaSession *session)
    : QDBusAbstractAdaptor(session)
    , m_session(session)
{
}

void MprisRootAdaptor::Raise()
{
    emit m_session->raiseRequested();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisMediaSession *session)
    : QDBusAbstractAdaptor(session)
    , m_session(session)
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    const MediaSessionHandler *h = m_session->handler();
    if (!h)
        return QStringLiteral("Stopped");
    const MediaPlaybackState &s = h->mediaPlaybackState();
    if (s.playing)
        return QStringLiteral("Playing");
    // Any other processing state (Loading, Buffering, Ready, Error) while not playing reads as
    // Paused.
    if (s.processingState == MediaProcessingState::Idle || s.processingState == MediaProcessingState::Completed)
        return QStringLiteral("Stopped");
    return QStringLiteral("Paused");
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    const MediaSessionHandler *h = m_session->handler();
    if (!h || !h->mediaItem())
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")))}};
    const MediaItem &item = *h->mediaItem();
    return {
        {QStringLiteral("mpris:trackid"),
         QVariant::fromValue(QDBusObjectPath(QStringLiteral("/ro/vestrana/track/") + item.id))},
        {QStringLiteral("xesam:title"), item.title},
        {QStringLiteral("xesam:album"), item.album},
        {QStringLiteral("mpris:length"), qlonglong(item.duration.count())},
    };
}

qlonglong MprisPlayerAdaptor::position() const
{
    const MediaSessionHandler *h = m_session->handler();
    return h ? qlonglong(h->mediaPlaybackState().position.count()) : 0;
}

bool MprisPlayerAdaptor::canPlay() const
{
    // Desktop clients skip a player whose CanPlay is false (playerctl even for
    // reading metadata), so both flags say "a session is running" rather than
    // which of the two buttons the session shows right now.
    const MediaSessionHandler *h = m_session->handler();
    return h && !h->mediaPlaybackState().controls.isEmpty();
}

bool MprisPlayerAdaptor::canPause() const
{
    return canPlay();
}

QVariantMap MprisPlayerAdaptor::changeableProperties() const
{
    // Position is left out: clients poll it, as MPRIS asks.
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("CanPlay"), canPlay()},
        {QStringLiteral("CanPause"), canPause()},
    };
}

void MprisPlayerAdaptor::Pause()
{
    auto *h = m_session->handler();
    // Each command acts only when the handler currently offers that control; otherwise it is
    // dropped silently.
    if (h && h->mediaPlaybackState().controls.contains(MediaControl::Pause))
        h->pause();
}

void MprisPlayerAdaptor::Play()
{
    auto *h = m_session->handler();
    if (h && h->mediaPlaybackState().controls.contains(MediaControl::Play))
        h->play();
}

void MprisPlayerAdaptor::PlayPause()
{
    auto *h = m_session->handler();
    // PlayPause chooses by the playing flag. The chosen Pause or Play still checks its own
    // control, so when that control is absent nothing happens.
    if (h && h->mediaPlaybackState().playing)
        Pause();
    else
        Play();
}

void MprisPlayerAdaptor::Stop()
{
    auto *h = m_session->handler();
    if (h && h->mediaPlaybackState().controls.contains(MediaControl::Stop))
        h->stop();
}

} // namespace vestrana
