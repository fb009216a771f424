#include "app/input_method_choice.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInputMethod, "InputMethod")

namespace vestrana {

namespace {
const char onScreenModule[] = "qtvirtualkeyboard";
} // namespace

InputMethod chooseInputMethod(const InputMethodFacts &facts)
{
    if (facts.overrideValue == QLatin1String("1"))
        return InputMethod::OnScreen;
    if (facts.overrideValue == QLatin1String("0"))
        return InputMethod::System;
    if (facts.imModule == QLatin1String(onScreenModule))
        return InputMethod::OnScreen;
    // An input method the session chose (ibus, fcitx, maliit...) brings its own keyboard.
    if (!facts.imModule.isEmpty() && facts.imModule != QLatin1String("wayland"))
        return InputMethod::System;
    // Plasma Mobile's compositor speaks text-input v2, which Qt's client does too.
    if (facts.currentDesktop.split(QLatin1Char(':')).contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        return InputMethod::System;
    return facts.hardwareKeyboard.value_or(true) ? InputMethod::System : InputMethod::OnScreen;
}

std::optional<bool> hardwareKeyboardPresent(const QString &dataDir)
{
    // Input devices are character devices of major 13; udev marks a real
    // keyboard (not a phone's power or volume keys) ID_INPUT_KEYBOARD=1.
    const QStringList devices = QDir(dataDir).entryList({QStringLiteral("c13:*")}, QDir::Files);
    if (devices.isEmpty())
        return std::nullopt;
    for (const QString &name : devices) {
        QFile file(QDir(dataDir).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcInputMethod, "Reading input device %s failed: %s", qPrintable(file.fileName()),
                      qPrintable(file.errorString()));
            continue;
        }
        while (!file.atEnd()) {
            if (file.readLine().trimmed() == "E:ID_INPUT_KEYBOARD=1")
                return true;
        }
    }
    return false;
}

InputMethod applyInputMethodChoice()
{
    InputMethodFacts facts{
        .overrideValue = qEnvironmentVariable("VESTRANA_ON_SCREEN_KEYBOARD"),
        .imModule = qEnvironmentVariable("QT_IM_MODULE"),
        .currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
        .hardwareKeyboard = std::nullopt,
    };
    if (!facts.overrideValue.isEmpty() && facts.overrideValue != QLatin1String("0")
        && facts.overrideValue != QLatin1String("1")) {
        qCWarning(lcInputMethod, "Ignoring VESTRANA_ON_SCREEN_KEYBOARD=%s: expected 0 or 1",
                  qPrintable(facts.overrideValue));
        facts.overrideValue.clear();
    }
    if (facts.overrideValue.isEmpty())
        facts.hardwareKeyboard = hardwareKeyboardPresent();
    const InputMethod choice = chooseInputMethod(facts);
    if (choice == InputMethod::OnScreen)
        qputenv("QT_IM_MODULE", onScreenModule);
    else if (facts.overrideValue == QLatin1String("0") && facts.imModule == QLatin1String(onScreenModule))
        qunsetenv("QT_IM_MODULE");
    return choice;
}

} // namespace vestrana
