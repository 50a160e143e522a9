#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace pellans::test {

// A transparent ARGB canvas of the given logical size at the given pixel ratio.
QImage canvas(int width, int height, qreal pixelRatio = 2, QColor fill = Qt::transparent);

// Saves an image as PNG under "snapshots" beside the test program, for a person to look at
// (no pixel comparison); returns the file's path.
QString saveSnapshot(const QImage& image, const QString& name);

} // namespace pellans::test
