#include "app/graphics_warm_up.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace vestrana;

namespace {

// Whether Mesa's OpenGL driver is mapped into this process: a DRI driver
// (swrast_dri.so and the like), or the single libgallium of newer Mesa.
bool driverMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray mapped = maps.readAll();
    return mapped.contains("_dri.so") || mapped.contains("/libgallium");
}

} // namespace

class TestGraphicsWarmUp : public QObject
{
    Q_OBJECT
private slots:
    void skippedWhereItCannotHelp_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("Wayland") << u"wayland"_qs << QByteArray() << QByteArray();
        QTest::newRow("offscreen") << u"offscreen"_qs << QByteArray() << QByteArray();
        QTest::newRow("software scene graph") << u"xcb"_qs << QByteArray("QT_QUICK_BACKEND") << QByteArray("software");
        QTest::newRow("Vulkan") << u"xcb"_qs << QByteArray("QSG_RHI_BACKEND") << QByteArray("vulkan");
        QTest::newRow("turned off") << u"xcb"_qs << QByteArray("VESTRANA_NO_GRAPHICS_WARM_UP") << QByteArray("1");
    }

    void skippedWhereItCannotHelp()
    {
        QFETCH(QString, platform);
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        if (!variable.isEmpty())
            qputenv(variable.constData(), value);
        GraphicsWarmUp warmUp(platform);
        if (!variable.isEmpty())
            qunsetenv(variable.constData());
        QVERIFY(!warmUp.isRunning());
        QVERIFY(!driverMapped());
    }

    // On X11 the driver is in the process once finish() returns, and the
    // window drawn afterwards still renders on its own thread.
    void loadsTheDriverAndKeepsTheThreadedRenderLoop()
    {
        if (QGuiApplication::platformName() != u"xcb"_qs)
            QSKIP("needs an X display (scripts/test-env starts one)");
        QVERIFY(!driverMapped());
        GraphicsWarmUp warmUp(QGuiApplication::platformName());
        QVERIFY(warmUp.isRunning());
        warmUp.finish();
        QVERIFY(!warmUp.isRunning());
        QVERIFY(driverMapped());

        QQuickWindow window;
        window.resize(64, 64);
        QThread *swappedOn = nullptr;
        connect(&window, &QQuickWindow::frameSwapped, &window,
                [&swappedOn] { swappedOn = QThread::currentThread(); }, Qt::DirectConnection);
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.show();
        QTRY_VERIFY(swapped.size() > 0);
        QVERIFY(swappedOn != nullptr);
        QVERIFY(swappedOn != QThread::currentThread());
    }
};

int main(int argc, char **argv)
{
    // The real X display of the test services, where there is one.
    if (qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    TestGraphicsWarmUp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_graphics_warm_up.moc"
