/*
 * Proposes a name from a time, and turns the chosen name into one file per channel by cutting its
 * extension and adding suffixes.
 */
#include "mainwnd/CaptureNames.h"

#include <algorithm>

QString ProposedCaptureName(const std::tm& t)
{
    return QString::asprintf("Capture_%d%d%d_%d%d%d.jpg", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                             t.tm_hour, t.tm_min, t.tm_sec);
}

QString CaptureBaseName(const QString& chosen)
{
    const int nameStart = int(chosen.lastIndexOf('/')) + 1;
    if (chosen.indexOf('.', nameStart) < 0)
        return chosen;
    // For "/x/b.p" nameStart is 3 of 6 characters, so min(4, 3) cuts 3.
    const int cut = std::min(4, int(chosen.size()) - nameStart);
    return chosen.left(chosen.size() - cut);
}

QStringList CaptureFiles(const QString& chosen, int channelCount)
{
    const QString base = CaptureBaseName(chosen);
    QStringList files{base + "_front.jpg"};
    if (channelCount > 1)
        files << base + "_rear.jpg";
    return files;
}
