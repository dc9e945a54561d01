#include "platform/ui/CPlainFileIconProvider.h"

#include <QFileInfo>
#include <QMimeDatabase>

QIcon CPlainFileIconProvider::icon(IconType type) const
{
    return QFileIconProvider::icon(type);
}

QIcon CPlainFileIconProvider::icon(const QFileInfo& info) const
{
    // The info holds what the listing's stat found: no new look at the file.
    if (info.isRoot())
        return QFileIconProvider::icon(Drive);
    return QFileIconProvider::icon(info.isDir() ? Folder : File);
}

QString CPlainFileIconProvider::type(const QFileInfo& info) const
{
    if (info.isRoot())
        return QStringLiteral("Drive");
    if (info.isDir())
        return QStringLiteral("Folder");
    // By the name alone: the content is never opened.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return mime.isDefault() ? QStringLiteral("File") : mime.comment();
}
