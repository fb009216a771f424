/*
 * Builds a RootScope the way start-up does, over a scripted audio player and fake preferences but
 * a real SQLite journal in a temporary dir, and checks how a session still running is ended. The
 * journal is put into the scope's provider container by override, so the test keeps its own shared
 * pointer, drops it after the scope is gone so the file is written through, and then reads the
 * outcomes over a separate connection. A QPointer to the player shows whether the scope destroyed
 * it along with everything else it owns.
 */
#include "app/entries.h"
#include "app/root_scope.h"
#include "app/wiring.h"
#include "audio/blessing_audio_handler.h"
#include "core/session_plan.h"
#include "journal/journal.h"
#include "desktop/now_playing_publisher.h"
#include "ui/playback_controls.h"
#include "ui/playback_state_holder.h"
#include "fake_audio_player.h"
#include "fake_clock.h"
#include "fake_preferences_store.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace vestrana;
using namespace Qt::StringLiterals;

// The root scope as start-up builds it, over a scripted audio player and a
// real journal file: how a session still running at the end is ended, and
// that everything it owns goes with it.
class TestRootScope : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString path() const { return dir.filePath(u"journal.sqlite"_s); }

    // Reads the outcome of each journal row in insertion order.
    QStringList outcomes()
    {
        QStringList found;
        {
            // The database and query live in an inner block, so both are gone before
            // removeDatabase drops the "probe" connection, as Qt requires.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"probe"_s);
            db.setDatabaseName(path());
            db.open();
            QSqlQuery q(u"SELECT outcome FROM sessions ORDER BY id"_s, db);
            while (q.next())
                found << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(u"probe"_s);
        return found;
    }

private slots:
    // Each row starts without a journal file.
    void init() { QFile::remove(path()); }

    void endsTheRunningSession_data()
    {
        // A SessionEnd value, or -1 for letting the scope go with the session still running.
        QTest::addColumn<int>("how");
        // Empty, "first" to make the first source fail to load, or "midway" to lose the output
        // once music plays.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("journal");
        // -1: the scope goes with the session still running (a quit from anywhere else).
        QTest::newRow("stopped") << int(RootScope::SessionEnd::Stopped) << QString() << QStringList{u"stopped"_s};
        QTest::newRow("interrupted") << int(RootScope::SessionEnd::Interrupted) << QString() << QStringList{u"interrupted"_s};
        QTest::newRow("torn down") << -1 << QString() << QStringList{u"interrupted"_s};
        // Nothing sounded: no entry, and none left open for the next launch to find.
        QTest::newRow("first step failed, torn down") << -1 << u"first"_s << QStringList{};
        QTest::newRow("first step failed, interrupted")
            << int(RootScope::SessionEnd::Interrupted) << u"first"_s << QStringList{};
        // Held by a failure, the session was not cut short by the end.
        QTest::newRow("failed mid-way, torn down") << -1 << u"midway"_s << QStringList{u"failed"_s};
    }

    void endsTheRunningSession()
    {
        QFETCH(int, how);
        QFETCH(QString, fault);
        QFETCH(QStringList, journal);
        auto journalFile = std::make_shared<Journal>(path(), nullptr, JournalStore::Options{}, Journal::Opening::Now);
        auto owned = std::make_unique<test::FakeAudioPlayer>();
        // The owned player moves into the handler below, so this QPointer is how the test sees it
        // destroyed.
        QPointer<test::FakeAudioPlayer> player = owned.get();
        // The failing source is the music asset for the default cycle length, the one the
        // configured session loads first.
        if (fault == u"first"_s)
            player->failingSources.insert(musicAssets().value(wholeSeconds(defaultCycleDuration)), u"no output"_s);
        {
            RootScope root(std::make_unique<test::FakePreferencesStore>(),
                           std::make_unique<BlessingAudioHandler>(std::move(owned), std::make_shared<test::FakeClock>()), [&](ProviderContainer &c) {
                               c.overrideWithValue(journalProvider, journalFile);
                               c.overrideWithValue<Clock>(clockProvider, std::make_shared<test::FakeClock>());
                           });
            // Joins the parts, so playback state and the now-playing item follow the player.
            connectParts(root);
            root.container().read(playbackControlsProvider)->startConfiguredSession();
            if (fault == u"first"_s) {
                // One load was tried and the player went back to Idle without playing.
                QTRY_COMPARE(player->loads.size(), 1);
                QTRY_COMPARE(player->state().processingState, AudioPlayer::ProcessingState::Idle);
            } else {
                QTRY_VERIFY(player->state().playing);
                // Joined by the wiring: the screens and the desktop follow the player.
                QTRY_COMPARE(root.container().read(playbackStateProvider)->state().phase, PlaybackPhase::Music);
                QVERIFY(root.container().read(nowPlayingProvider)->mediaItem());
            }
            if (fault == u"midway"_s) {
                player->loseOutput(u"server gone"_s);
                QVERIFY(!player->state().playing);
            }
            // Even after a failure the player still holds the session until it is ended.
            QVERIFY(root.player()->hasSession());
            // The session logger appears only after a delay, so QTRY waits for it.
            QTRY_VERIFY(root.container().exists(sessionLoggerProvider));
            if (how >= 0) {
                root.endSession(RootScope::SessionEnd(how));
                QVERIFY(!root.player()->hasSession());
                QVERIFY(!player->state().playing);
                // A second end finds nothing to end.
                root.endSession(RootScope::SessionEnd::Interrupted);
            }
        }
        // Leaving the block destroyed the scope and with it the player.
        QVERIFY2(player.isNull(), "the scope owns the session player");
        // Dropping the last reference closes the journal so its rows can be read.
        journalFile.reset(); // written through and closed
        QCOMPARE(outcomes(), journal);
    }

    void idleScopeEndsWithoutAnEntry()
    {
        auto journalFile = std::make_shared<Journal>(path(), nullptr, JournalStore::Options{}, Journal::Opening::Now);
        {
            RootScope root(std::make_unique<test::FakePreferencesStore>(),
                           std::make_unique<BlessingAudioHandler>(std::make_unique<test::FakeAudioPlayer>(),
                                                                  std::make_shared<test::FakeClock>()),
                           [&](ProviderContainer &c) { c.overrideWithValue(journalProvider, journalFile); });
            connectParts(root);
            // No session was started, so ending writes no row.
            root.endSession(RootScope::SessionEnd::Stopped);
        }
        journalFile.reset();
        QCOMPARE(outcomes(), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestRootScope)
#include "tst_root_scope.moc"
