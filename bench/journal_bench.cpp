// The practice journal's costs: bytes per logged session, and opening the
// journal screen over a large journal against opening the formula screen.
// Usage: journal_bench seed FILE N      writes N finished sessions into FILE
//        journal_bench size             bytes per session, two ways
//        journal_bench screen FILE [runs]  first frame after each screen's push (needs a display)
#include "app/entries.h"
#include "app/provider_container.h"
#include "audio/blessing_audio_handler.h"
#include "audio/deferred_audio_player.h"
#include "audio/media_module.h"
#include "journal/journal.h"
#include "storage/journal_store.h"
#include "storage/json_preferences_store.h"
#include "ui/session_config_notifier.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QQmlExpression>
#include <QQmlContext>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>

// Registers the VestranaPlugin QML plugin linked into this binary, so the engine can resolve the
// Vestrana module when the app's QML is loaded in screen mode.
Q_IMPORT_QML_PLUGIN(VestranaPlugin)

using namespace vestrana;

namespace {

// Derives every field from i alone, so seed and size write the same data on every run. Starts step
// back 13 h per index. E.g. i = 4: built-in formula4 with names[1], 5 repetitions planned, no
// bell, and since i % 4 == 0 it stops after 4 repetitions with 244 000 ms played.
JournalEntry session(int i)
{
    static const QStringList names{QStringLiteral("Autobinecuvântare"), QStringLiteral("Binecuvântarea casei"),
                                   QStringLiteral("Rugăciunea de seară")};
    JournalEntry e;
    // One or two sessions a day going back from mid-December 2026.
    e.startedUtcMs = 1'797'500'000'000LL - qint64(i) * 13 * 3600 * 1000;
    e.utcOffsetSeconds = 7200;
    e.formulaKind = i % 5 == 0 ? JournalFormulaKind::MusicOnly : JournalFormulaKind::BuiltIn;
    // Music-only sessions, every fifth index, carry neither a formula id nor a name.
    e.formulaId = e.formulaKind == JournalFormulaKind::MusicOnly ? QString() : QStringLiteral("formula%1").arg(i % 7);
    e.formulaName = e.formulaKind == JournalFormulaKind::MusicOnly ? QString() : names.at(i % 3);
    e.plannedRepetitions = 1 + i % 12;
    e.cycleSeconds = 60;
    e.bellEnabled = i % 2;
    e.repetitionsCompleted = e.plannedRepetitions - (i % 4 == 0 ? 1 : 0);
    e.playedMs = qint64(e.repetitionsCompleted) * 61'000;
    e.endedUtcMs = e.startedUtcMs + e.playedMs;
    e.outcome = i % 4 == 0 ? JournalOutcome::Stopped : JournalOutcome::Completed;
    return e;
}

// Removes any existing file so the store starts empty, then writes all n entries in one insertAll
// call. Returns 0 on success and 1 when the store does not open Ready or the insert fails; main
// passes this on as the exit status.
int seed(const QString &path, int n)
{
    QFile::remove(path);
    JournalStore store(path);
    if (store.open().status != JournalStore::Status::Ready)
        return 1;
    QList<JournalEntry> all;
    for (int i = 0; i < n; ++i)
        all.append(session(i));
    return store.insertAll(all) ? 0 : 1;
}

// Bulk insertion and per-step logging are measured in separate files. The empty journal's size is
// subtracted so the per-session figures leave out fixed overhead; e.g. a 1 000 000-byte bulk file
// over a 40 000-byte empty one gives 96.0 bytes per session.
int size()
{
    QTemporaryDir dir;
    const int n = 10000;
    const QString bulk = dir.filePath(QStringLiteral("bulk.sqlite"));
    if (seed(bulk, n) != 0)
        return 1;
    const qint64 emptySize = [&] {
        const QString p = dir.filePath(QStringLiteral("empty.sqlite"));
        JournalStore s(p);
        s.open();
        // The size is read while the store is still open, just after open() has created the empty
        // file.
        return QFileInfo(p).size();
    }();
    std::printf("%d sessions written at once: %lld bytes, %.1f bytes per session (empty journal %lld bytes)\n", n,
                QFileInfo(bulk).size(), double(QFileInfo(bulk).size() - emptySize) / n, emptySize);

    // As the app logs them: an insert, a checkpoint per step and per 30 s, the end.
    const QString logged = dir.filePath(QStringLiteral("logged.sqlite"));
    const int m = 2000;
    {
        Journal journal(logged, nullptr);
        journal.flush();
        // Each session goes through the calls of a live one: begin with an Open entry, eight
        // checkpoints, then a final checkpoint marked Completed, nine in all as the report says.
        for (int i = 0; i < m; ++i) {
            JournalEntry e = session(i);
            e.outcome = JournalOutcome::Open;
            const auto h = journal.begin(e);
            for (int step = 0; step < 8; ++step)
                journal.checkpoint(h, e);
            e.outcome = JournalOutcome::Completed;
            journal.checkpoint(h, e);
        }
        journal.flush();
    }
    // The Journal has been destroyed when its block closed, after the last flush(), so the file
    // size is read with nothing pending.
    std::printf("%d sessions logged one by one (9 checkpoints each): %lld bytes, %.1f bytes per session\n", m,
                QFileInfo(logged).size(), double(QFileInfo(logged).size() - emptySize) / m);
    return 0;
}

// Spins the event loop until pred holds or the time is up.
bool waitFor(const std::function<bool()> &pred, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        // Processes events for at most 5 ms per call, so pred is checked again soon after a frame
        // or a load changes it.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Wires the app's providers by hand around the given journal file, loads the real main window and
// times each screen from the home screen's method call to the next swapped frame. Returns 1 when
// setup fails, 0 when the journal screen's median is at most twice the formula screen's and at
// most 100 ms, and 2 otherwise.
int screen(const QString &path, int runs)
{
    QTemporaryDir dir;
    auto prefs = JsonPreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
    MediaModule media;
    // The factory lambda captures media by reference, so media must outlive handler; declaring it
    // first makes it destroyed last.
    BlessingAudioHandler handler(std::make_unique<DeferredAudioPlayer>([&media] { return media.createAudioPlayer(); }),
                                 std::make_shared<SystemClock>());
    auto journal = std::make_shared<Journal>(path, prefs.get());
    ProviderContainer container;
    // prefs and handler stay owned by this function, so they are given as unowned pointers, while
    // the journal goes in as a shared value.
    container.overrideWithUnowned<PreferencesStore>(sharedPreferencesProvider, prefs.get());
    container.overrideWithUnowned(audioHandlerProvider, &handler);
    container.overrideWithValue(journalProvider, journal);

    QQmlApplicationEngine engine;
    container.attach(&engine);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Vestrana/qml/VestranaApp.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    window->show();
    int frames = 0;
    // DirectConnection runs the increment in whichever thread emits frameSwapped, so the count
    // does not wait for the main thread's event queue.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; }, Qt::DirectConnection);
    journal->flush();
    // Measuring starts only after the first frame is shown and the journal has loaded, so neither
    // start-up cost lands in the timings.
    if (!waitFor([&] { return frames > 0 && journal->loaded(); }))
        return 1;
    std::printf("journal: %d sessions\n", journal->count());
    auto *home = window->findChild<QQuickItem *>(QStringLiteral("homeScreen"));
    auto *pages = window->findChild<QQuickItem *>(QStringLiteral("pages"));
    if (!home || !pages)
        return 1;

    // Waits 300 ms for the previous transition to settle, then times from the call to the first
    // frame swapped after it. It then waits until the StackView is no longer busy, pops back to
    // the root without a transition and waits for depth 1, so each call starts from the home
    // screen.
    const auto open = [&](const char *method) {
        QTest::qWait(300);
        const int before = frames;
        QElapsedTimer t;
        t.start();
        QMetaObject::invokeMethod(home, method);
        waitFor([&] { return frames > before; });
        const double ms = t.nsecsElapsed() / 1e6;
        waitFor([&] { return !pages->property("busy").toBool(); });
        QQmlExpression pop(qmlContext(pages), pages, QStringLiteral("pages.pop(null, StackView.Immediate)"));
        pop.evaluate();
        waitFor([&] { return pages->property("depth").toInt() == 1; });
        return ms;
    };
    open("_showFormulaPicker"); // warm-up: components compiled, caches filled
    open("_showJournal");
    QList<double> formula, journalTimes;
    // The two screens alternate within each run, so a slow drift during the bench affects both
    // series alike.
    for (int i = 0; i < runs; ++i) {
        formula.append(open("_showFormulaPicker"));
        journalTimes.append(open("_showJournal"));
    }
    const auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    const double f = median(formula), j = median(journalTimes);
    std::printf("%d runs each, first frame after the press, median (min..max):\n", runs);
    std::printf("  formula screen  %7.1f ms (%.1f..%.1f)\n", f, *std::min_element(formula.begin(), formula.end()),
                *std::max_element(formula.begin(), formula.end()));
    std::printf("  journal screen  %7.1f ms (%.1f..%.1f)\n", j,
                *std::min_element(journalTimes.begin(), journalTimes.end()),
                *std::max_element(journalTimes.begin(), journalTimes.end()));
    std::printf("  ratio           %7.2fx (goal: at most 2x, and within 100 ms)\n", j / f);
    // E.g. 40 ms against 25 ms is a ratio of 1.6 and passes; 120 ms fails on the 100 ms limit
    // whatever the ratio.
    return j / f <= 2.0 && j <= 100.0 ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication::setApplicationName(QStringLiteral("vestrana-bench"));
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    // A non-numeric N converts to 0, which leaves an empty journal.
    if (mode == QLatin1String("seed") && args.size() == 4)
        return seed(args.at(2), args.at(3).toInt());
    if (mode == QLatin1String("size"))
        return size();
    if (mode == QLatin1String("screen") && args.size() >= 3)
        return screen(args.at(2), args.value(3, QStringLiteral("15")).toInt());
    std::fprintf(stderr, "usage: journal_bench seed FILE N | size | screen FILE [runs]\n");
    return 64;
}
