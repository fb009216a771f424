/*
 * Checks the theme's width-based font scale, the blending of a light and a dark ZenTheme, and the
 * exact colours of a few palette entries.
 */
#include "theme/zen_theme.h"

#include <QTest>

using namespace vestrana;

class TestTheme : public QObject
{
    Q_OBJECT
private slots:
    void fontScale_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("expected");
        QTest::newRow("narrow") << 300.0 << 1.0;
        QTest::newRow("340") << 340.0 << 1.0;
        // The rows fit width / 340 kept between 1.0 and 1.4: 408 / 340 = 1.2, 425 / 340 = 1.25 and
        // 476 / 340 = 1.4.
        QTest::newRow("408") << 408.0 << 1.2;
        QTest::newRow("425") << 425.0 << 1.25;
        QTest::newRow("476") << 476.0 << 1.4;
        QTest::newRow("wide") << 1200.0 << 1.4;
    }

    void fontScale()
    {
        QFETCH(double, width);
        QFETCH(double, expected);
        QVERIFY(qFuzzyCompare(vestrana::fontScale(width), expected));
    }

    void lerpHalfway()
    {
        const ZenTheme light = ZenTheme::light();
        const ZenTheme dark = ZenTheme::dark();
        const ZenTheme mid = light.lerp(dark, 0.5);
        // The spacing scale comes out unchanged at the halfway blend.
        QCOMPARE((QList<double>{mid.spacingXs, mid.spacingSm, mid.spacingMd, mid.spacingLg, mid.spacingXl, mid.spacingXxl}),
                 (QList<double>{4, 8, 16, 24, 32, 48}));
        // 0xF5 and 0x1A average to 0x87.5; the channel must land between them, halfway.
        QVERIFY(qAbs(mid.background.redF() - (0xF5 + 0x1A) / 2.0 / 255.0) < 0.003);
        // The tolerance of 0.003 is below one 8-bit step (1/255 ≈ 0.0039), so it allows rounding
        // but no other error.
        QVERIFY(qAbs(mid.accent.blueF() - (0xC1 + 0xED) / 2.0 / 255.0) < 0.003);
        // The blend's endpoints must reproduce the themes themselves.
        QCOMPARE(light.lerp(dark, 0.0), light);
        QCOMPARE(light.lerp(dark, 1.0).background, dark.background);
    }

    void palettes()
    {
        // rgba() packs ARGB, so every expected value starts with a fully opaque alpha of FF.
        QCOMPARE(ZenTheme::dark().background.rgba(), 0xFF1A1A1Eu);
        QCOMPARE(ZenTheme::dark().accent.rgba(), 0xFFB096EDu);
        QCOMPARE(ZenTheme::light().accent.rgba(), 0xFF6B46C1u);
        QCOMPARE(ZenTheme::light().textSecondary.rgba(), 0xFF6F6F6Fu);
    }
};

QTEST_GUILESS_MAIN(TestTheme)
#include "tst_theme.moc"
