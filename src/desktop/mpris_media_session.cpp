/*
 * Exposes a media session handler as an MPRIS 2 player on a D-Bus connection. initialize claims
 * the object path and a bus name, then connects the handler's change signals to slots that diff
 * and broadcast the player properties. The two adaptors are children of the session and export the
 * root and Player interfaces. They read every value live from the handler through the session, so
 * they hold no state of their own. The session keeps the last broadcast property map and the last
 * playback state, so each handler update sends only what differs, plus a Seeked signal when the
 * position jumps.
 */
#include "desktop/mpris_media_session.h"

#include "audio/media_session_handler.h"
#include "desktop/app_icon.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcMpris, "MprisMediaSession")

namespace vestrana {

using std::chrono::microseconds;

namespace {
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString busNameSuffix = QStringLiteral("vestrana");
// Track ids are object paths made of this prefix followed by the item's id.
const QString trackPathPrefix = QStringLiteral("/ro/vestrana/Vestrana/track/");
} // namespace

MprisMediaSession::MprisMediaSession(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    // Without an icon file m_artUrl stays an invalid URL, and metadata then leaves out
    // mpris:artUrl.
    if (const QString icon = appIconFile(); !icon.isEmpty())
        m_artUrl = QUrl::fromLocalFile(icon);
    else
        qCInfo(lcMpris) << "No installed app icon found; the entry shows no picture";
}

MprisMediaSession::~MprisMediaSession()
{
    // m_serviceName is set only once both the object and a bus name are registered, so a failed or
    // never-run initialize leaves nothing to release here.
    if (!m_serviceName.isEmpty()) {
        m_bus.unregisterObject(objectPath);
        m_bus.unregisterService(m_serviceName);
    }
}

std::optional<QString> MprisMediaSession::initialize(const std::function<MediaSessionHandler *()> &handlerFactory)
{
    // The factory runs before the bus check, so handler() is set even when initialize reports an
    // error.
    m_handler = handlerFactory();
    if (!m_bus.isConnected())
        return QStringLiteral("no session bus: %1").arg(m_bus.lastError().message());

    // Both adaptors become children of this object; ExportAdaptors publishes them at objectPath,
    // and their QObject parent frees them.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    if (!m_bus.registerObject(objectPath, this, QDBusConnection::ExportAdaptors))
        return QStringLiteral("cannot register %1: %2").arg(objectPath, m_bus.lastError().message());

    // A second instance (or a stale name) must not stop this one from publishing.
    const QString preferred = busNamePrefix + busNameSuffix;
    QString name = preferred;
    if (!m_bus.registerService(name)) {
        // The process id makes a second name, e.g. pid 4242 gives
        // org.mpris.MediaPlayer2.vestrana.instance4242.
        name = preferred + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        if (!m_bus.registerService(name)) {
            // When both names fail, the object registration is undone so nothing half-published
            // remains; the error names the preferred name with the last failure's message.
            m_bus.unregisterObject(objectPath);
            return QStringLiteral("cannot own %1: %2").arg(preferred, m_bus.lastError().message());
        }
    }
    m_serviceName = name;

    // Signals are connected only after publishing succeeds, so a failed initialize never sends
    // property changes.
    connect(m_handler, &MediaSessionHandler::mediaPlaybackStateChanged, this, &MprisMediaSession::onPlaybackStateChanged);
    connect(m_handler, &MediaSessionHandler::mediaItemChanged, this, &MprisMediaSession::onItemChanged);
    // A volume change goes through the playback path, which also runs the jump check.
    connect(m_handler, &MediaSessionHandler::mediaVolumeChanged, this, &MprisMediaSession::onPlaybackStateChanged);
    // Seeds the baseline with the current values so the first handler update reports only real
    // differences, not all five properties.
    m_lastPlayerProps = findChild<MprisPlayerAdaptor *>()->changeableProperties();
    qCDebug(lcMpris) << "Registered as" << name;
    return std::nullopt;
}

// Compares each current property with the last one sent; a key missing from the baseline reads as
// an invalid QVariant and so counts as changed. The baseline is replaced even when nothing
// changed, and an empty diff sends no signal.
void MprisMediaSession::emitChangedProperties()
{
    const QVariantMap now = findChild<MprisPlayerAdaptor *>()->changeableProperties();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (m_lastPlayerProps.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    m_lastPlayerProps = now;
    if (!changed.isEmpty())
        emitPropertiesChanged(playerInterface, changed);
}

void MprisMediaSession::onPlaybackStateChanged()
{
    emitChangedProperties();
    emitSeekedOnJump();
}

void MprisMediaSession::onItemChanged()
{
    // An item change alone does not run the jump check; the next state update compares against the
    // last recorded state.
    emitChangedProperties();
}

namespace {
// Where a state's step stands at `at`, had it played on since the state was made.
microseconds projectedPosition(const MediaPlaybackState &state, microseconds length, qint64 atMs)
{
    // Example: position 5 s, playing, updated at 1000 ms, asked at 3500 ms gives 7.5 s; with a 6 s
    // length it is capped at 6 s. A negative elapsed time counts as zero, and a zero length means
    // no cap.
    microseconds p = state.position;
    if (state.playing)
        p += std::chrono::milliseconds(std::max<qint64>(0, atMs - state.updateTimeMs));
    if (length > microseconds::zero())
        p = std::min(p, length);
    return std::max(p, microseconds::zero());
}

// Below this a difference is the ordinary lag of position updates, not a jump.
constexpr microseconds jumpThreshold = std::chrono::seconds(1);
} // namespace

microseconds MprisMediaSession::position() const
{
    // A handler that was never set or has since been destroyed reads as null through the QPointer,
    // giving position zero.
    if (!m_handler)
        return {};
    const auto &item = m_handler->mediaItem();
    return projectedPosition(m_handler->mediaPlaybackState(), item ? item->duration : microseconds::zero(),
                             m_handler->nowMs());
}

void MprisMediaSession::emitSeekedOnJump()
{
    // Clients that move the position on by themselves learn of a jump only
    // from Seeked: a new step, or a step played again from its start.
    const MediaPlaybackState &now = m_handler->mediaPlaybackState();
    const microseconds length = m_handler->mediaItem() ? m_handler->mediaItem()->duration : microseconds::zero();
    // Only a Ready state with an item is compared, and only against a previous Ready state, so the
    // first update, starting or stopping never emits Seeked.
    const bool running = now.processingState == MediaProcessingState::Ready && m_handler->mediaItem();
    if (running && m_lastState && m_lastState->processingState == MediaProcessingState::Ready) {
        // The old state is projected to the new state's update time. E.g. last at 10 s playing and
        // updated 3000 ms earlier, it expects 13 s: a new position of 0 s differs by 13 s and
        // sends Seeked, while 13.2 s does not.
        const microseconds expected = projectedPosition(*m_lastState, m_lastLength, now.updateTimeMs);
        if (std::chrono::abs(now.position - expected) >= jumpThreshold) {
            QDBusMessage signal = QDBusMessage::createSignal(objectPath, playerInterface, QStringLiteral("Seeked"));
            // Seeked carries the new position in microseconds as a 64-bit integer.
            signal << qlonglong(now.position.count());
            m_bus.send(signal);
        }
    }
    // The state and length are recorded on every call, Ready or not, so the next comparison starts
    // from the latest update.
    m_lastState = now;
    m_lastLength = length;
}

void MprisMediaSession::emitPropertiesChanged(const QString &interface, const QVariantMap &changed)
{
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // PropertiesChanged carries the interface name, the changed values and an empty list of
    // invalidated names, since every changed value is sent in full.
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
    // Not playing in any processing state other than Idle or Completed reads as Paused.
    if (s.processingState == MediaProcessingState::Idle || s.processingState == MediaProcessingState::Completed)
        return QStringLiteral("Stopped");
    return QStringLiteral("Paused");
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    const MediaSessionHandler *h = m_session->handler();
    // Without an item only the reserved NoTrack id is sent.
    if (!h || !h->mediaItem())
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")))}};
    const MediaItem &item = *h->mediaItem();
    // xesam:artist is a list of strings, so the single artist is wrapped; mpris:length is the
    // duration's count in microseconds.
    QVariantMap m{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackPathPrefix + item.id))},
        {QStringLiteral("xesam:title"), item.title},
        {QStringLiteral("xesam:artist"), QStringList{item.artist}},
        {QStringLiteral("xesam:album"), item.album},
        {QStringLiteral("mpris:length"), qlonglong(item.duration.count())},
    };
    // An invalid URL, from no icon or one set through setArtUrl, omits the key.
    if (m_session->artUrl().isValid())
        m.insert(QStringLiteral("mpris:artUrl"), m_session->artUrl().toString());
    return m;
}

qlonglong MprisPlayerAdaptor::position() const
{
    return qlonglong(m_session->position().count());
}

bool MprisPlayerAdaptor::canPlay() const
{
    // Desktop clients skip a player whose CanPlay is false (playerctl even for
    // reading metadata), so it says "a session runs or can start" rather than
    // which of the two buttons the session shows right now.
    const MediaSessionHandler *h = m_session->handler();
    if (!h)
        return false;
    const PlaybackCommands &c = h->mediaPlaybackState().commands;
    return c.pause || c.resume || h->canStartFromIdle();
}

bool MprisPlayerAdaptor::canPause() const
{
    const MediaSessionHandler *h = m_session->handler();
    // True when either pause or resume is offered, so the client keeps its toggle usable in both
    // states.
    return h && (h->mediaPlaybackState().commands.pause || h->mediaPlaybackState().commands.resume);
}

QVariantMap MprisPlayerAdaptor::changeableProperties() const
{
    // Position is left out: clients poll it, as MPRIS asks.
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("CanPlay"), canPlay()},
        {QStringLiteral("CanPause"), canPause()},
        {QStringLiteral("Volume"), volume()},
    };
}

double MprisPlayerAdaptor::volume() const
{
    auto *h = m_session->handler();
    // Without a handler full volume is reported.
    return h ? h->mediaVolume() : 1.0;
}

// Non-finite values such as NaN are dropped; e.g. -0.5 becomes 0 and 1.7 becomes 1 before reaching
// the handler.
void MprisPlayerAdaptor::setVolume(double volume)
{
    // Negative means silent, as MPRIS asks; above 1 is as loud as the app goes.
    if (auto *h = m_session->handler(); h && std::isfinite(volume))
        h->setVolume(std::clamp(volume, 0.0, 1.0));
}

void MprisPlayerAdaptor::Pause()
{
    auto *h = m_session->handler();
    if (h && h->mediaPlaybackState().commands.pause)
        h->pause();
}

void MprisPlayerAdaptor::Play()
{
    auto *h = m_session->handler();
    if (!h)
        return;
    // Without a resume command Play calls startFromIdle, even when canStartFromIdle is false; the
    // handler decides what that does.
    if (h->mediaPlaybackState().commands.resume)
        h->play();
    else
        h->startFromIdle();
}

void MprisPlayerAdaptor::PlayPause()
{
    auto *h = m_session->handler();
    // Pause is chosen only when the handler offers it; otherwise the toggle acts as Play, which
    // resumes or starts from idle.
    if (h && h->mediaPlaybackState().commands.pause)
        Pause();
    else
        Play();
}

void MprisPlayerAdaptor::Stop()
{
    auto *h = m_session->handler();
    // Stop is ignored unless the handler currently offers it.
    if (h && h->mediaPlaybackState().commands.stop)
        h->stop();
}

} // namespace vestrana
