/*
 * Makes blank premultiplied ARGB images for drawing tests and writes them as PNG files beside the
 * test program. A failed save is a non-fatal test failure, and the path is returned either way.
 */
#include "tests/notch/Snapshots.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans::test {

QImage canvas(int width, int height, qreal pixelRatio, QColor fill) {
    // Pixel dimensions truncate toward zero, so a width of 101 at ratio 1.5 gives 151.
    QImage image(int(width * pixelRatio), int(height * pixelRatio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(fill);
    return image;
}

QString saveSnapshot(const QImage& image, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + u"/snapshots"_s;
    // mkpath succeeds when the folder already exists, so repeated runs overwrite the same files.
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + u".png"_s;
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
    return path;
}

} // namespace pellans::test
