/*
 * Builds the catalogue of eight built-in formulas once. Each entry pairs male and female texts,
 * read from Qt resources, with audio paths and durations. findFormula searches that list by id.
 * getFormulaDisplayValue turns a chosen id into the label screens show: the placeholder for no id,
 * a recording's own name for recording ids, and otherwise the catalogue entry's short name for the
 * given gender. Every id it cannot resolve also gets the placeholder.
 */
#include "core/formula.h"

#include "core/recording_constants.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCatalogue, "FormulaCatalogue")

using namespace std::chrono_literals;

namespace vestrana {

namespace {

// Reads ":/assets/texts/<name>.txt", for example formula3_female. If the file cannot be opened it
// logs a warning and returns an empty string, so the formula still appears, just without text.
QString formulaText(const QString &name)
{
    QFile file(QStringLiteral(":/assets/texts/%1.txt").arg(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(lcCatalogue).noquote() << "Failed to read formula text" << name << ":" << file.errorString();
        return {};
    }
    // The files end with a newline for editors; the text itself does not.
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The result is a relative path without the ":/" resource prefix; the file name is appended as
// Latin-1.
QString audio(const char *file)
{
    return QStringLiteral("assets/audio/formulas/") + QLatin1String(file);
}

// The id and both text names come from n: n = 5 gives id "formula5" and texts formula5_male and
// formula5_female. availableForFemale is always true; only the male side varies.
Formula make(int n, const QString &shortMale, const QString &shortFemale, const QString &titleMale,
             const QString &titleFemale, const char *audioMale, const char *audioFemale,
             std::chrono::seconds durMale, std::chrono::seconds durFemale, bool forMale)
{
    const QString base = QStringLiteral("formula%1").arg(n);
    return Formula{
        .id = base,
        .shortNameMale = shortMale,
        .shortNameFemale = shortFemale,
        .titleMale = titleMale,
        .titleFemale = titleFemale,
        .audioPathMale = audio(audioMale),
        .audioPathFemale = audio(audioFemale),
        .textMale = formulaText(base + QStringLiteral("_male")),
        .textFemale = formulaText(base + QStringLiteral("_female")),
        .durationMale = durMale,
        .durationFemale = durFemale,
        .availableForMale = forMale,
        .availableForFemale = true,
    };
}

QList<Formula> buildCatalogue()
{
    // Decodes the UTF-8 literals, which carry Romanian diacritics; a "\n" in a short name splits
    // that label over two lines.
    const auto same = [](const char *s) { return QString::fromUtf8(s); };
    // The list order here is the display order. Formula 6 is the one entry not offered for male
    // and has a male duration of 0 s.
    return {
        make(1, same("Dumnezeu Tatăl"), same("Dumnezeu Tatăl"),
             same("Formula de binecuvântare a lui Dumnezeu Tatăl"), same("Formula de binecuvântare a lui Dumnezeu Tatăl"),
             "Binecv_Dzeu_Tatal_barbati.mp3", "Binecv_Dzeu_Tatal_femei.mp3", 52s, 57s, true),
        make(2, same("Ființe defuncte"), same("Ființe defuncte"),
             same("Formula de binecuvântare a ființelor defuncte"), same("Formula de binecuvântare a ființelor defuncte"),
             "Binecv_fiinta_defuncta.mp3", "Binecv_fiinta_defuncta.mp3", 23s, 23s, true),
        make(3, same("Entități demoniace"), same("Entități demoniace"),
             same("Formula de îndepărtare a entităților demoniace"), same("Formula de îndepărtare a entităților demoniace"),
             "Binecv_entitati.mp3", "Binecv_entitati.mp3", 41s, 41s, true),
        make(4, same("Autobinecuvântare"), same("Autobinecuvântare"),
             same("Formula de autobinecuvântare"), same("Formula de autobinecuvântare"),
             "autobinec_m.mp3", "autobinec_f.mp3", 21s, 22s, true),
        make(5, same("Comuniune cu\nBrahman"), same("Comuniune cu\nMaha Shakti"),
             same("Formula de comuniune cu Brahman prin autobinecuvântare"),
             same("Formula de comuniune cu Maha Shakti prin autobinecuvântare"),
             "Autobinecv_Brahman_barbati.mp3", "Autobinecv_Maha_Shakti_femei.mp3", 36s, 40s, true),
        make(6, same("Starea de fericire\na iubitului"), same("Starea de fericire\na iubitului"),
             same("Formula de binecuvântare pentru starea de fericire a iubitului"),
             same("Formula de binecuvântare pentru starea de fericire a iubitului"),
             "binec_fericire_iubit.mp3", "binec_fericire_iubit.mp3", 0s, 57s, false),
        make(7, same("Starea de fericire\na iubitei"), same("Starea de fericire\na iubitei"),
             same("Formula de binecuvântare pentru starea de fericire a iubitei"),
             same("Formula de binecuvântare pentru starea de fericire a iubitei"),
             "binec_fericire_iubita.mp3", "binec_fericire_iubita.mp3", 55s, 55s, true),
        make(8, same("Accesare internet"), same("Accesare internet"),
             same("Formula de binecuvântare din Metoda de protecție pentru accesarea internetului"),
             same("Formula de binecuvântare din Metoda de protecție pentru accesarea internetului"),
             "binec_internet.mp3", "binec_internet.mp3", 46s, 46s, true),
    };
}

} // namespace

const QList<Formula> &formulaCatalogue()
{
    // A function-local static, initialised on the first call; all resource reads happen then.
    // Later calls return the same list, so pointers from findFormula stay valid.
    static const QList<Formula> catalogue = buildCatalogue();
    return catalogue;
}

const Formula *findFormula(const QString &id)
{
    // A linear scan of eight entries, returning a pointer into the static catalogue.
    for (const auto &f : formulaCatalogue()) {
        if (f.id == id)
            return &f;
    }
    return nullptr;
}

QString getFormulaDisplayValue(const std::optional<QString> &formulaId, bool isMale,
                               const QList<CustomRecording> *recordings)
{
    if (!formulaId)
        return noFormulaDisplayValue;
    // A recording id is looked up only in the list given. A recording that is not there, for
    // instance one since deleted, shows the placeholder. With no list, the id goes on to the
    // catalogue lookup.
    if (isRecordingId(formulaId) && recordings) {
        for (const auto &r : *recordings) {
            if (r.id == *formulaId)
                return r.name;
        }
        return noFormulaDisplayValue;
    }
    const Formula *f = findFormula(*formulaId);
    // An id found in neither place also shows "+".
    return f ? f->shortName(isMale) : noFormulaDisplayValue;
}

} // namespace vestrana
