/*
 * Checks WCAG 2 contrast ratios between colour roles of the light and dark ZenTheme palettes. The
 * helpers compute relative luminance, the contrast ratio and an alpha blend. They also read a role
 * by its property name through the gadget's meta-object, so each table row can name its roles as
 * plain strings. pairs_data expands every row once per palette, and pairs computes the ratio and
 * fails when it falls below the row's minimum. knownRatios checks the arithmetic itself.
 */
#include "theme/zen_theme.h"

#include <QMetaProperty>
#include <QTest>

#include <cmath>

using namespace vestrana;

namespace {

// WCAG 2 relative luminance of an opaque colour.
double luminance(const QColor &c)
{
    // sRGB linearisation: channel values up to 0.04045 lie on the linear segment, larger ones use
    // the 2.4 power curve; 0 maps to 0 and 1 to 1, so white has luminance 1 and black 0.
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter luminance always goes on top, so the ratio is at least 1 and the argument order
    // does not matter. For black on white it is (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// colour at alpha painted over an opaque base.
QColor over(const QColor &colour, double alpha, const QColor &base)
{
    // A straight per-channel blend: a channel of 1.0 painted at alpha 0.12 over 0.0 gives 0.12.
    // The result is opaque, as luminance expects.
    const auto mix = [alpha](double f, double b) { return f * alpha + b * (1 - alpha); };
    return QColor::fromRgbF(mix(colour.redF(), base.redF()), mix(colour.greenF(), base.greenF()),
                            mix(colour.blueF(), base.blueF()));
}

// A role by name; "heatMap[2]" is an entry of a list of colours.
QColor role(const ZenTheme &theme, const QByteArray &name)
{
    // For "heatMap[2]" the bracket sits at index 7, so the property is "heatMap", and mid(8, 10 -
    // 7 - 2 = 1) yields "2".
    const qsizetype bracket = name.indexOf('[');
    const QByteArray property = bracket < 0 ? name : name.left(bracket);
    const QMetaObject &meta = ZenTheme::staticMetaObject;
    const int index = meta.indexOfProperty(property.constData());
    // qFatal aborts the whole run, so a role name that the theme no longer has stops every row
    // instead of passing silently.
    if (index < 0)
        qFatal("no theme colour %s", name.constData());
    // ZenTheme is read through its staticMetaObject with readOnGadget, so the properties are read
    // straight from the value passed in.
    const QVariant value = meta.property(index).readOnGadget(&theme);
    if (bracket < 0)
        return value.value<QColor>();
    const QVariantList list = value.toList();
    const int at = name.mid(bracket + 1, name.size() - bracket - 2).toInt();
    // A list index outside the role's list is treated like an unknown name.
    if (at < 0 || at >= list.size())
        qFatal("no theme colour %s", name.constData());
    return list.at(at).value<QColor>();
}

// Minimum ratios: 4.5:1 for text and 3:1 for outlines, icons and marks.
constexpr double kText = 4.5;
constexpr double kGraphic = 3.0;

} // namespace

// Every foreground/background pair the screens draw, in both palettes: text
// needs 4.5:1, outlines, icons and marks 3:1.
class TestContrast : public QObject
{
    Q_OBJECT
private slots:
    void pairs_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QByteArray>("foreground");
        QTest::addColumn<QByteArray>("background");
        // Above 0, the background is the accent at that alpha over the background role.
        QTest::addColumn<double>("accentTint");
        QTest::addColumn<double>("minimum");

        struct Pair {
            const char *use;
            const char *foreground;
            const char *background;
            double accentTint;
            double minimum;
        };
        const Pair pairs[] = {
            // Text.
            {"titles, labels, chip text", "textPrimary", "background", 0, kText},
            {"dialog and sheet text", "textPrimary", "surface", 0, kText},
            {"chip and count text", "textPrimary", "surfaceVariant", 0, kText},
            {"captions, header", "textSecondary", "background", 0, kText},
            {"switch labels, cancel buttons", "textSecondary", "surface", 0, kText},
            {"unselected segment", "textSecondary", "surfaceVariant", 0, kText},
            {"tiles, time, cycle, status line", "accent", "background", 0, kText},
            {"dialog buttons, sheet text", "accent", "surface", 0, kText},
            {"wheel's centre count", "accent", "surfaceVariant", 0, kText},
            {"selected chip, segment, Confirmă, Înapoi", "onAccent", "accent", 0, kText},
            {"Șterge, recording clock and prompts", "error", "surface", 0, kText},
            {"+ Nou on its tinted pill", "accent", "background", 0.12, kText},
            {"a completed session in the journal", "success", "surface", 0, kText},
            {"the journal's warning line", "warning", "background", 0, kText},
            // Outlines, icons and marks.
            {"unselected radio ring", "textSecondary", "background", 0, kGraphic},
            {"unselected switch outline and knob", "textSecondary", "surface", 0, kGraphic},
            {"selected radio, switch track, focus mark", "accent", "surface", 0, kGraphic},
            {"play button ring and icon", "textPrimary", "background", 0, kGraphic},
            {"stop button ring and icon", "textSecondary", "background", 0, kGraphic},
            {"switch knob, pause and check icons", "onAccent", "accent", 0, kGraphic},
            {"record button icon", "error", "surface", 0, kGraphic},
            {"an empty day in the heat map", "outline", "background", 0, kGraphic},
            {"a day of a few minutes in the heat map", "heatMap[0]", "background", 0, kGraphic},
            {"a day of some practice in the heat map", "heatMap[1]", "background", 0, kGraphic},
            {"a day of more practice in the heat map", "heatMap[2]", "background", 0, kGraphic},
            {"a day of the most practice in the heat map", "heatMap[3]", "background", 0, kGraphic},
        };
        for (const bool dark : {false, true}) {
            for (const Pair &p : pairs) {
                // Row names combine palette, use and both role names, so a failing row tells which
                // pair and which palette broke.
                QTest::addRow("%s %s: %s on %s", dark ? "dark" : "light", p.use, p.foreground, p.background)
                    << dark << QByteArray(p.foreground) << QByteArray(p.background) << p.accentTint << p.minimum;
            }
        }
    }

    void pairs()
    {
        QFETCH(bool, dark);
        QFETCH(QByteArray, foreground);
        QFETCH(QByteArray, background);
        QFETCH(double, accentTint);
        QFETCH(double, minimum);

        const ZenTheme theme = dark ? ZenTheme::dark() : ZenTheme::light();
        QColor base = role(theme, background);
        // Only the tinted pill row sets a tint: the accent at 0.12 alpha is blended over the
        // background role before measuring.
        if (accentTint > 0)
            base = over(theme.accent, accentTint, base);
        const double ratio = contrast(role(theme, foreground), base);
        if (ratio < minimum)
            QFAIL(qPrintable(QStringLiteral("%1:1 is below %2:1").arg(ratio, 0, 'f', 2).arg(minimum)));
    }

    // The arithmetic itself, on the figures WCAG publishes.
    void knownRatios()
    {
        // Ratios are compared as rounded hundredths: black on white gives 2100, and #777777 on
        // white gives 448, just under 4.5. Identical colours give exactly 1.0.
        QCOMPARE(qRound(contrast(Qt::black, Qt::white) * 100), 2100);
        QCOMPARE(qRound(contrast(QColor(0x77, 0x77, 0x77), Qt::white) * 100), 448);
        QCOMPARE(contrast(QColor(0x6B, 0x46, 0xC1), QColor(0x6B, 0x46, 0xC1)), 1.0);
    }
};

QTEST_GUILESS_MAIN(TestContrast)
#include "tst_contrast.moc"
