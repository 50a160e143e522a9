/*
 * Test fixtures for the Notch views: a view environment driven by a clock the test controls,
 * sample rows for items, notifications and finished work, and helpers that make PNG bytes and draw
 * or save widget images. ViewWorld shares its clock with its FrameDriver through a shared pointer,
 * so each call to advance() changes the time that the next frame reads. The row builders fill
 * every field a view draws, and the id feeds the row's url and reference.
 */
#include "tests/notchviews/ViewFixtures.h"

#include "app/notch/SurfaceFill.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans::test {

ViewWorld::ViewWorld(TextSize size, ViewEnvironment::Host host)
    : frames([s = seconds] { return *s; })
    , avatars(transport)
    , environment(host, accessibility, frames, &avatars) {
    environment.setTextSize(size);
}

void ViewWorld::advance(double by) {
    *seconds += by;
    frames.tick();
}

Url url(const char* text) {
    return Url(QString::fromUtf8(text));
}

ItemRowView itemRow(const QString& id) {
    ItemRowView row;
    row.id = id;
    row.url = Url(u"https://github.com/octo/api/pull/"_s + id);
    row.title = u"Make the retry budget configurable per source"_s;
    row.reference = {u"api#"_s + id, u"octo/api#"_s + id};
    row.time = {date("2024-05-01T10:00:00Z"), u"2h"_s, u"Updated"_s};
    row.avatar = {u"mona"_s, Url(u"https://avatars.githubusercontent.com/u/1?v=4"_s)};
    row.status = RowStatus{u"Changes requested"_s, StatusTone::bad, std::nullopt};
    row.checks = RowChecks{u"3/5"_s, CiStatus::failing, u"3 of 5 checks passed"_s};
    // The second label has no colours, so views get one coloured and one uncoloured label.
    row.labels = QList<RowLabel>{{u"bug"_s, u"#d73a4a"_s, u"#ffffff"_s},
                                 {u"needs review"_s, std::nullopt, std::nullopt}};
    row.dismiss = RowDismiss{u"Hide until it changes"_s, u"Dismiss"_s};
    row.spokenLabel = u"Make the retry budget configurable, api "_s + id;
    return row;
}

ItemRowView reasonRow(const QString& id) {
    ItemRowView row;
    row.id = id;
    row.url = Url(u"https://linear.app/team/issue/ENG-"_s + id);
    row.title = u"Crash when the inbox is empty"_s;
    row.reference = {u"ENG-12"_s, u"ENG-12"_s};
    row.time = {date("2024-05-01T11:00:00Z"), u"1h"_s, u"Notified"_s};
    row.avatar = {u"Ada Lovelace"_s, std::nullopt};
    row.reason = ItemRowView::Reason{u"Ada Lovelace commented"_s, u"Ada Lovelace"_s};
    row.status = RowStatus{u"In Progress"_s, StatusTone::waiting, u"#f2c94c"_s};
    row.signalsBelow = true;
    row.unread = true;
    row.spokenLabel = u"Crash when the inbox is empty, ENG-12"_s;
    return row;
}

FinishedRowView finishedRow(const QString& id) {
    // The id also serves as the url, which is why the default id is a full pull-request address.
    return FinishedRowView(id, Url(id), u"Ship the new badge"_s, {u"api#9"_s, u"octo/api#9"_s},
                           {date("2024-05-01T09:00:00Z"), u"3h"_s, u"Merged"_s},
                           RowStatus{u"Merged"_s, StatusTone::merged, std::nullopt},
                           u"Ship the new badge, merged 3 hours ago"_s);
}

QByteArray pngBytes(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString saveSnapshot(const QImage& image, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + u"/snapshots"_s;
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + u".png"_s;
    // A failed save is recorded as a non-fatal test failure, and the path is still returned. An
    // existing file with the same name is overwritten.
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
    return path;
}

QImage renderOnNotch(QWidget& widget) {
    // The image is twice the widget's size with a pixel ratio of 2, so the widget paints in its
    // own coordinates at double resolution. A 200 × 40 widget gives a 400 × 80 image.
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // The surface is filled first, so transparent parts of the widget show the Notch's dark
    // colour.
    image.fill(notchDark());
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace pellans::test
