/*
 * Unit tests for the session configuration record, its stored form through PreferencesService over
 * a FakePreferencesStore, the SessionConfigNotifier that holds and saves it, and the
 * ProviderContainer that builds the notifier. Loading is checked against well-typed, mistyped and
 * overflowing stored values, and saving against the order and number of writes. Notifier updates
 * are checked for clamping, rejection, and one change signal plus one save for each accepted
 * update. Saves finish later, so tests wait with QTRY macros or drain queued events before they
 * inspect the store.
 */
#include "app/entries.h"
#include "core/session_config.h"
#include "storage/preferences_service.h"
#include "ui/session_config_notifier.h"
#include "fake_preferences_store.h"
#include "queued_events.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace vestrana;
using namespace std::chrono_literals;

// The configuration record, its stored form and the state holder over it.
class TestSessionConfig : public QObject
{
    Q_OBJECT
private:
    // Drains queued events so that saves the notifier has scheduled reach the store before a test
    // reads writeLog or writeCount.
    static void settle() { test::processQueuedEvents(); }

private slots:
    void copyWith()
    {
        const SessionConfig base{.cycleDuration = 90s, .repetitions = 7, .formulaId = u"formula3"_qs};
        // An empty argument set yields an equal record: copyWith changes only the fields it is
        // given.
        QCOMPARE(base.copyWith({}), base);
        // clearFormulaId wins over a formulaId passed in the same call, so the result has no
        // formula at all.
        QCOMPARE(base.copyWith({.formulaId = u"formula2"_qs, .clearFormulaId = true}).formulaId, std::nullopt);
        QCOMPARE(base.copyWith({.formulaId = u"formula2"_qs}).formulaId, u"formula2"_qs);
        // An absent formula argument keeps the current one.
        QCOMPARE(base.copyWith({.repetitions = 3}).formulaId, u"formula3"_qs);
        // Fields that are not passed keep their values, so repetitions stays 7 while the two flags
        // change.
        const auto changed = base.copyWith({.bellEnabled = true, .isMale = false});
        QVERIFY(changed.bellEnabled && !changed.isMale);
        QCOMPARE(changed.repetitions, 7);
    }

    void diagnosticJsonKeepsKeyOrder()
    {
        // 90.5 s is written as 90, so the JSON holds whole seconds truncated. An unset formula
        // appears as an explicit null, not as a missing key.
        const SessionConfig c{.cycleDuration = 90s + 500ms};
        const QByteArray json = QJsonDocument(c.toJson()).toJson(QJsonDocument::Compact);
        QVERIFY2(json.contains("\"cycleDurationSeconds\":90"), json.constData());
        QVERIFY(json.contains("\"formulaId\":null"));
    }

    // Each row gives the raw map the store holds and the fields loading must yield. An empty
    // formulaId column means no formula is expected.
    void loadFromStore_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<int>("repetitions");
        QTest::addColumn<QString>("formulaId");
        QTest::addColumn<bool>("isMale");

        // The defaults are 60 s, 1 repetition, no formula and isMale true. The other rows fall
        // back to these.
        QTest::newRow("empty store: defaults") << QVariantMap{} << qint64(60) << 1 << QString() << true;
        QTest::newRow("stored values")
            << QVariantMap{{u"cycle_duration_seconds"_qs, qint64(90)}, {u"repetitions"_qs, qint64(21)},
                           {u"formula_id"_qs, u"formula3"_qs}, {u"is_male"_qs, false}}
            << qint64(90) << 21 << u"formula3"_qs << false;
        // A text under an integer key is not parsed: "90" is treated as if the key were missing,
        // so the default applies.
        QTest::newRow("texts under integer keys read as absent")
            << QVariantMap{{u"cycle_duration_seconds"_qs, u"90"_qs}, {u"repetitions"_qs, u"7"_qs}}
            << qint64(60) << 1 << QString() << true;
        QTest::newRow("wrong types under text and flag keys read as absent")
            << QVariantMap{{u"formula_id"_qs, qint64(3)}, {u"is_male"_qs, u"no"_qs}}
            << qint64(60) << 1 << QString() << true;
        // Taken as stored: the player validates before it plays.
        QTest::newRow("out-of-range values kept")
            << QVariantMap{{u"cycle_duration_seconds"_qs, qint64(75)}, {u"repetitions"_qs, qint64(80)}}
            << qint64(75) << 80 << QString() << true;
        // Seconds that a microsecond count cannot hold are invalid values of the key.
        QTest::newRow("seconds overflowing microseconds read as absent")
            << QVariantMap{{u"cycle_duration_seconds"_qs, qint64(9'300'000'000'000)}} << qint64(60) << 1 << QString() << true;
        QTest::newRow("negative overflow read as absent")
            << QVariantMap{{u"cycle_duration_seconds"_qs, qint64(-9'300'000'000'000)}} << qint64(60) << 1 << QString() << true;
        // 9,223,372,036,854 s is the largest whole-second count whose microseconds fit in a signed
        // 64-bit value (9,223,372,036,854,775,807 µs), so it loads unchanged. The ±9.3e12 rows
        // above exceed it and fall back to 60.
        QTest::newRow("largest holdable seconds kept")
            << QVariantMap{{u"cycle_duration_seconds"_qs, qint64(9'223'372'036'854)}} << qint64(9'223'372'036'854) << 1
            << QString() << true;
    }

    void loadFromStore()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(qint64, seconds);
        QFETCH(int, repetitions);
        QFETCH(QString, formulaId);
        QFETCH(bool, isMale);

        // The row's map is copied into the store's values before PreferencesService reads it.
        test::FakePreferencesStore store;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            store.values.insert(it.key(), it.value());
        const SessionConfig c = PreferencesService(&store).loadConfig();
        QCOMPARE(c.cycleDuration, std::chrono::seconds(seconds));
        QCOMPARE(c.repetitions, repetitions);
        QCOMPARE(c.formulaId.value_or(QString()), formulaId);
        // Presence is checked apart from the value, because value_or(QString()) alone would not
        // tell an absent formula from an empty one.
        QCOMPARE(c.formulaId.has_value(), !formulaId.isEmpty());
        QCOMPARE(c.isMale, isMale);
        // No row stores the three flags, so each must load as false.
        QVERIFY(!c.bellEnabled && !c.thanksgivingFormulaEnabled && !c.silentModeEnabled);
    }

    void saveWritesKeysInOrder()
    {
        test::FakePreferencesStore store;
        PreferencesService service(&store);
        // The outer optional records whether the callback ran at all; the inner one holds the
        // error, or nullopt on success.
        std::optional<std::optional<StorageError>> result;
        // 90.999 s is stored as 90, so the writer truncates rather than rounds.
        service.saveConfig({.cycleDuration = 90s + 999ms, .repetitions = 7, .formulaId = u"formula3"_qs,
                            .bellEnabled = true},
                           [&](const std::optional<StorageError> &e) { result = e; });
        // The callback comes later, not inside saveConfig, so QTRY_VERIFY spins the event loop
        // until it has run.
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, std::nullopt);
        // Every key is written in a fixed order, including false flags and the default isMale.
        QCOMPARE(store.writeLog,
                 (QStringList{u"cycle_duration_seconds=90"_qs, u"repetitions=7"_qs, u"formula_id=formula3"_qs,
                              u"bell_enabled=true"_qs, u"thanksgiving_formula_enabled=false"_qs,
                              u"silent_mode_enabled=false"_qs, u"is_male=true"_qs}));
        QCOMPARE(store.writeCount, 1); // one write: no crash can leave half of it

        // Saving without a formula removes the key; loading then yields none.
        result.reset();
        // A default SessionConfig has no formula, so this save must take formula_id out of the
        // store.
        service.saveConfig({}, [&](const std::optional<StorageError> &e) { result = e; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(!store.contains(u"formula_id"_qs));
        // The round trip of a default record must give back an equal record.
        QCOMPARE(service.loadConfig(), SessionConfig{});
    }

    void failedSaveWritesNoKey()
    {
        test::FakePreferencesStore store;
        // The store rejects formula_id. The saved record has no formula, so the failing step is
        // the key's removal, and the whole save must still fail.
        store.failKeys = {u"formula_id"_qs};
        std::optional<std::optional<StorageError>> result;
        PreferencesService(&store).saveConfig({.repetitions = 5},
                                              [&](const std::optional<StorageError> &e) { result = e; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        // The error carries the detail text the store gave for the failed key.
        QCOMPARE((*result)->detail, u"disk full"_qs);
        // Nothing was logged as written, so the failure left no key half-saved.
        QCOMPARE(store.writeLog, QStringList());
    }

    // op picks the notifier call and arg is its input. field names the state field to read,
    // expected is its value after the call, and saves says whether a change signal and one save
    // must follow.
    void notifierOperations_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QVariant>("arg");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("saves");

        // Repetitions are clamped into 1..49 rather than refused: 0 becomes 1 and 50 becomes 49.
        QTest::newRow("repetitions 0 clamps to 1") << u"reps"_qs << QVariant(0) << u"repetitions"_qs << QVariant(1) << true;
        QTest::newRow("repetitions 50 clamps to 49") << u"reps"_qs << QVariant(50) << u"repetitions"_qs << QVariant(49) << true;
        QTest::newRow("repetitions 21") << u"reps"_qs << QVariant(21) << u"repetitions"_qs << QVariant(21) << true;
        // Setting the value already held still counts as a change: it emits and saves.
        QTest::newRow("unchanged repetitions still save") << u"reps"_qs << QVariant(1) << u"repetitions"_qs << QVariant(1) << true;
        QTest::newRow("duration 90 s") << u"duration"_qs << QVariant(90) << u"seconds"_qs << QVariant(90) << true;
        // 75 s is not an accepted duration, so the call is dropped. The state keeps the default 60
        // s and nothing is saved.
        QTest::newRow("duration 75 s ignored") << u"duration"_qs << QVariant(75) << u"seconds"_qs << QVariant(60) << false;
        QTest::newRow("formula4") << u"formula"_qs << QVariant(u"formula4"_qs) << u"formula"_qs << QVariant(u"formula4"_qs) << true;
        // The store starts with formula1. An unknown formula id leaves it in place, but an id of
        // the recording_ form is accepted as given.
        QTest::newRow("unknown formula ignored") << u"formula"_qs << QVariant(u"formula9"_qs) << u"formula"_qs << QVariant(u"formula1"_qs) << false;
        QTest::newRow("unknown recording accepted") << u"formula"_qs << QVariant(u"recording_42"_qs) << u"formula"_qs << QVariant(u"recording_42"_qs) << true;
        // An invalid QVariant selects clearFormula. formulaIdOrEmpty then reads as an empty
        // string.
        QTest::newRow("clear formula") << u"formula"_qs << QVariant() << u"formula"_qs << QVariant(QString()) << true;
        // isMale defaults to true, so a single toggle gives false.
        QTest::newRow("toggle gender") << u"gender"_qs << QVariant() << u"isMale"_qs << QVariant(false) << true;
    }

    void notifierOperations()
    {
        QFETCH(QString, op);
        QFETCH(QVariant, arg);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        QFETCH(bool, saves);

        test::FakePreferencesStore store;
        // Seeding formula1 gives the formula rows a current value to keep or replace.
        store.values.insert(u"formula_id"_qs, u"formula1"_qs);
        PreferencesService service(&store);
        SessionConfigNotifier notifier(&service);
        QSignalSpy changed(&notifier, &SessionConfigNotifier::stateChanged);

        if (op == u"reps")
            notifier.updateRepetitions(arg.toInt());
        else if (op == u"duration")
            notifier.updateDuration(std::chrono::seconds(arg.toInt()));
        else if (op == u"formula")
            arg.isValid() ? notifier.updateFormula(arg.toString()) : notifier.clearFormula();
        else
            notifier.toggleGender();

        const SessionConfig &s = notifier.state();
        const QVariant actual = field == u"repetitions" ? QVariant(s.repetitions)
            : field == u"seconds"                       ? QVariant(int(wholeSeconds(s.cycleDuration)))
            : field == u"formula"                       ? QVariant(s.formulaIdOrEmpty())
                                                        : QVariant(s.isMale);
        QCOMPARE(actual, expected);
        // stateChanged is counted before any event is processed, so it must be emitted inside the
        // call itself.
        QCOMPARE(changed.size(), saves ? 1 : 0);
        settle();
        // A save writes all seven keys in a single store write, and only after the queued events
        // have run.
        QCOMPARE(store.writeLog.size(), saves ? 7 : 0);
        QCOMPARE(store.writeCount, saves ? 1 : 0);
        if (saves)
            QCOMPARE(service.loadConfig(), notifier.state());
    }

    void togglesInvertAndEverySaveCounts()
    {
        test::FakePreferencesStore store;
        PreferencesService service(&store);
        SessionConfigNotifier notifier(&service);
        // Each toggle inverts the flag and starts its own save.
        notifier.toggleBell();
        QVERIFY(notifier.state().bellEnabled);
        notifier.toggleBell();
        QVERIFY(!notifier.state().bellEnabled);
        notifier.toggleSilentMode();
        notifier.toggleThanksgivingFormula();
        QVERIFY(notifier.state().silentModeEnabled && notifier.state().thanksgivingFormulaEnabled);
        settle();
        // Four bell toggles give four bell_enabled entries across all saves, so saves are not
        // merged into fewer writes.
        QCOMPARE(store.writeLog.count(u"bell_enabled=true"_qs) + store.writeLog.count(u"bell_enabled=false"_qs), 4);
        // Overlapping saves: the newest configuration is what the store ends with.
        QCOMPARE(service.loadConfig(), notifier.state());
    }

    void failedSaveIsLoggedOnceAndStateKept()
    {
        test::FakePreferencesStore store;
        store.failKeys = {u"repetitions"_qs};
        PreferencesService service(&store);
        SessionConfigNotifier notifier(&service);
        // ignoreMessage also makes the test fail if this warning is never printed, so the failure
        // must be logged once with the store's detail.
        QTest::ignoreMessage(QtWarningMsg, "Failed to persist session config: disk full");
        notifier.updateRepetitions(9);
        settle();
        // The in-memory state keeps the new value even though persisting it failed.
        QCOMPARE(notifier.state().repetitions, 9);
        QVERIFY(!store.contains(u"repetitions"_qs));
    }

    void preferencesEntryNeedsTheStartUpOverride()
    {
        ProviderContainer container;
        try {
            // Before the store provider is overridden, reading the notifier's provider must throw.
            // The message must name sharedPreferencesProvider and say it must be overridden in the
            // root scope.
            container.read(sessionConfigProvider);
            QFAIL("reading without the override must fail");
        } catch (const UnimplementedProviderError &e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.contains(u"sharedPreferencesProvider"_qs) && message.contains(u"overridden"_qs)
                         && message.contains(u"root scope"_qs),
                     e.what());
        }
        // A failed read must leave no instance cached for the provider.
        QVERIFY(!container.exists(sessionConfigProvider));

        test::FakePreferencesStore store;
        store.values.insert(u"repetitions"_qs, qint64(7));
        // The test's store is supplied as the shared preferences store without passing ownership
        // to the container.
        container.overrideWithUnowned<PreferencesStore>(sharedPreferencesProvider, &store);
        // The notifier loads from the overridden store on creation, so it sees the seeded 7
        // repetitions.
        SessionConfigNotifier *first = container.read(sessionConfigProvider);
        QCOMPARE(first->state().repetitions, 7);
        // A second read returns the same pointer: the instance is created once and then kept.
        QCOMPARE(container.read(sessionConfigProvider), first); // created once, then kept
        QCOMPARE(container.read(sharedPreferencesProvider), &store);
    }

    void containerTearsDownNewestFirst()
    {
        // Teardown appends to order from dispose hooks and from the custom deleters, so the full
        // sequence can be compared.
        QStringList order;
        {
            ProviderContainer container;
            // The deleter records when the container drops its last reference to a's object.
            const Provider<QObject> a{u"a"_qs, [&](ProviderContainer &c) {
                                          c.onDispose([&] { order << u"hook a"_qs; });
                                          return std::shared_ptr<QObject>(new QObject, [&](QObject *o) { order << u"a"_qs; delete o; });
                                      }};
            const Provider<QObject> b{u"b"_qs, [&](ProviderContainer &c) {
                                          // Reading a inside b's factory creates a first, so b is
                                          // the newest entry.
                                          c.read(a);
                                          c.onDispose([&] { order << u"hook b"_qs; });
                                          return std::shared_ptr<QObject>(new QObject, [&](QObject *o) { order << u"b"_qs; delete o; });
                                      }};
            container.read(b);
        }
        // All dispose hooks run first, newest first, and then the instances are released, newest
        // first.
        QCOMPARE(order, (QStringList{u"hook b"_qs, u"hook a"_qs, u"b"_qs, u"a"_qs}));
    }
};

QTEST_GUILESS_MAIN(TestSessionConfig)
#include "tst_session_config.moc"
