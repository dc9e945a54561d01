#pragma once
// File names of a frame capture: the name proposed in the save dialog and the files written
// from the name the user chose (one per video channel). Pure functions, any thread.
#include <QString>
#include <QStringList>
#include <ctime>

// "Capture_%d%d%d_%d%d%d.jpg" from the local time's year, month, day, hour, minute and second,
// without leading zeros (5 March 2014, 09:07:02 gives "Capture_201435_972.jpg").
QString ProposedCaptureName(const std::tm& local);

// The base that "_front.jpg" and "_rear.jpg" are appended to. A chosen name whose file name
// part holds a '.' has an extension: the last four characters are cut (".jpg"; "c.jpeg"
// gives "c."). The cut never reaches into the folder part, so a short name such as "/x/b.p"
// gives "/x/" and the files stay in the chosen folder.
QString CaptureBaseName(const QString& chosen);

// The files a capture writes: base + "_front.jpg", and base + "_rear.jpg" for two channels.
QStringList CaptureFiles(const QString& chosen, int channelCount);
