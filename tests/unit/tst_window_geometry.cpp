/*
 * Tests that WindowGeometry restores a window's size and place from the window_width,
 * window_height, window_x and window_y preferences. It saves them back after the window changes,
 * and a save still pending is written when the keeper is destroyed. fitted() shrinks the content
 * so that it and its frame fit the screen's free area, never going below a smallest size. Stored
 * values that are implausible, or that place the window off every screen, fall back to the first
 * size or to no placement.
 */
#include "desktop/window_geometry.h"
#include "storage/json_preferences_store.h"
#include "fake_preferences_store.h"

#include <QGuiApplication>
#include <QTest>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

using namespace vestrana;

namespace {
// The first size, shrunk to the screen the test runs on.
QSize firstOnThisScreen()
{
    // boundedTo keeps the smaller value in each dimension, so the expected size adapts to a small
    // test screen.
    return WindowGeometry::firstSize.boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size());
}
} // namespace

class TestWindowGeometry : public QObject
{
    Q_OBJECT
private slots:
    void firstStartIsPortrait()
    {
        test::FakePreferencesStore store;
        QWindow window;
        // With an empty store, restoring yields the first size.
        WindowGeometry(&window, &store).restore();
        QCOMPARE(window.size(), firstOnThisScreen());
        QVERIFY(window.height() > window.width());
    }

    void sizeAndPlaceComeBack()
    {
        test::FakePreferencesStore store;
        {
            QWindow window;
            WindowGeometry keeper(&window, &store);
            keeper.restore();
            window.setGeometry(30, 40, 500, 700);
            // Saving happens after a pause, so the height is polled until it is stored.
            QTRY_COMPARE(store.getInt(u"window_height"_qs), 700);
        }
        QWindow again;
        WindowGeometry(&again, &store).restore();
        QCOMPARE(again.geometry(), QRect(30, 40, 500, 700));
    }

    // Quitting within the pause after a resize still keeps the new geometry.
    void pendingSaveLandsAtQuit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.json"_qs);
        {
            // A real JSON store is used, so the deferred save has to reach the file, not just
            // memory.
            auto store = JsonPreferencesStore::open(path);
            QWindow window;
            WindowGeometry keeper(&window, store.get());
            keeper.restore();
            window.setGeometry(30, 40, 500, 700);
        } // the app's order at quit: the keeper, the window, then the store
        // Reopening the same file shows what actually persisted after the quit order above.
        auto store = JsonPreferencesStore::open(path);
        QCOMPARE(store->getInt(u"window_width"_qs), 500);
        QCOMPARE(store->getInt(u"window_height"_qs), 700);
        QCOMPARE(store->getInt(u"window_x"_qs), 30);
        QCOMPARE(store->getInt(u"window_y"_qs), 40);
    }

    // The content's size such that it and the frame around it fit the screen's free area.
    void fittedToTheScreen_data()
    {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("expected");
        // The wanted height 820 exceeds the free 768 with no frame, so only the height is cut, to
        // 768.
        QTest::newRow("fits") << QSize(420, 820) << QSize(1280, 800 - 32) << QMargins() << QSize(420, 768);
        QTest::newRow("small, untouched") << QSize(400, 500) << QSize(1280, 768) << QMargins(1, 30, 1, 1)
                                          << QSize(400, 500);
        // The app-drawn title bar of 37 takes height: 720 − 37 = 683.
        QTest::newRow("a phone's output, a title bar drawn by the app")
            << QSize(360, 720) << QSize(360, 720) << QMargins(0, 37, 0, 0) << QSize(360, 683);
        // Frames on both sides shrink both axes: 360 − 5 − 5 = 350 and 720 − 30 − 5 = 685.
        QTest::newRow("a frame on every side") << QSize(360, 720) << QSize(360, 720) << QMargins(5, 30, 5, 5)
                                               << QSize(350, 685);
        // An invalid available size leaves the wanted size untouched.
        QTest::newRow("no screen size known") << QSize(360, 720) << QSize() << QMargins(0, 37, 0, 0)
                                              << QSize(360, 720);
        // A 200×200 free area still yields 240×240.
        QTest::newRow("never below the smallest window") << QSize(360, 720) << QSize(200, 200) << QMargins()
                                                          << QSize(240, 240);
    }

    void fittedToTheScreen()
    {
        QFETCH(QSize, wanted);
        QFETCH(QSize, available);
        QFETCH(QMargins, frame);
        QFETCH(QSize, expected);
        QCOMPARE(WindowGeometry::fitted(wanted, available, frame), expected);
    }

    void tamperedValuesFallBack_data()
    {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("x");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("placed");
        QTest::newRow("tiny") << qint64(3) << qint64(10) << QSize() << true;
        // Width 1 is this table's marker for the huge value 1 << 40 built below.
        QTest::newRow("huge") << qint64(1) << qint64(10) << QSize() << true;
        // The size is kept here, but a position 900000 to the right is not restored.
        QTest::newRow("off every screen") << qint64(400) << qint64(900000) << QSize(400, 700) << false;
    }

    void tamperedValuesFallBack()
    {
        QFETCH(qint64, width);
        QFETCH(qint64, x);
        QFETCH(QSize, size);
        QFETCH(bool, placed);
        test::FakePreferencesStore store;
        // A width of 1 is replaced by 2^40 so the huge row needs no separate column.
        store.values = {{u"window_width"_qs, width == 1 ? qint64(1) << 40 : width},
                        {u"window_height"_qs, qint64(700)},
                        {u"window_x"_qs, x},
                        {u"window_y"_qs, qint64(10)}};
        QWindow window;
        WindowGeometry(&window, &store).restore();
        QCOMPARE(window.size(), size.isValid() ? size : firstOnThisScreen());
        // `placed` says whether the stored position was applied.
        QCOMPARE(window.position() == QPoint(int(x), 10), placed);
    }
};

QTEST_MAIN(TestWindowGeometry)
#include "tst_window_geometry.moc"
