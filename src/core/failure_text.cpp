/*
 * Builds the Romanian messages shown when recording or exporting fails. Each one joins a fixed
 * sentence with the phrase for the storage cause.
 */
#include "core/failure_text.h"

namespace vestrana::failure_text {

QString storageCause(StorageCause cause)
{
    switch (cause) {
    case StorageCause::NoSpace: return QStringLiteral("nu mai este loc pe disc");
    case StorageCause::NotPermitted: return QStringLiteral("dosarul nu poate fi scris");
    case StorageCause::MissingFolder: return QStringLiteral("dosarul ales nu există");
    // Other, and any value outside the enum, leave the switch and get the generic "file could not
    // be written" phrase.
    case StorageCause::Other: break;
    }
    return QStringLiteral("fișierul nu a putut fi scris");
}

QString recordingNotSaved(std::optional<StorageCause> cause)
{
    // With no cause, the sentence ends in a full stop instead of a colon and a reason.
    if (!cause)
        return QStringLiteral("Înregistrarea nu a putut fi salvată.");
    // The cause phrases are lowercase and have no final stop, so they read on after the colon and
    // the stop added here closes the sentence.
    return QStringLiteral("Înregistrarea nu a putut fi salvată: ") + storageCause(*cause) + u'.';
}

QString recordingInterrupted()
{
    return QStringLiteral("Înregistrarea s-a întrerupt.");
}

QString noMicrophone()
{
    return QStringLiteral("Niciun microfon nu este disponibil. Conectează un microfon și încearcă din nou.");
}

QString recordingNotStarted()
{
    return QStringLiteral("Înregistrarea nu a putut începe. Verifică microfonul și sunetul sistemului, apoi încearcă din nou.");
}

QString exportFailed(StorageCause cause)
{
    return QStringLiteral("Exportul nu a reușit: ") + storageCause(cause) + u'.';
}

} // namespace vestrana::failure_text
