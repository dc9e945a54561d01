/*
 * Keeps at most one translator installed: a repeated call first removes and deletes the earlier
 * one, then chooses again by the user's current language.
 */
#include "mainwnd/ToolkitTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

#include "platform/Lang.h"

bool InstallToolkitTranslations()
{
    static QTranslator* installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    if (PrimaryLangId(GetUserDefaultLangID()) != LANG_KOREAN)
        return false;
    // The application is the parent and deletes the translator at its end, since installTranslator
    // takes no ownership.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qt_ko pulls in qtbase_ko (the dialogs' buttons) and the other modules' files.
    if (!translator->load(QStringLiteral("qt_ko"), folder) &&
        !translator->load(QStringLiteral("qtbase_ko"), folder)) {
        std::fprintf(stderr, "no Korean translation of the toolkit in %s\n", folder.toLocal8Bit().constData());
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    // Set only after a successful load, so after a failure the next call finds null and removes
    // nothing.
    installed = translator;
    return true;
}
