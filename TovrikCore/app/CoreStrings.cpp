/*
 * Swaps the installed core translator for the first table that loads, leaving none installed when
 * no language matches.
 */
#include "TovrikCore/app/CoreStrings.h"

#include <QTranslator>

bool CoreStrings::install(const QStringList &uiLanguages)
{
    static QTranslator *translator = nullptr;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    for (const QString &language : uiLanguages) {
        auto candidate = new QTranslator;
        // "pt-BR" becomes "pt_BR" because load() shortens a name at underscores, so TovrikCore_pt
        // can also be found.
        const QString tag = QString(language).replace(QLatin1Char('-'), QLatin1Char('_'));
        if (candidate->load(QStringLiteral("TovrikCore_") + tag,
                            QStringLiteral(":/app.tovrik.Tovrik/i18n"))) {
            translator = candidate;
            QCoreApplication::installTranslator(translator);
            return true;
        }
        delete candidate;
    }
    return false;
}
