/*
 * Tests AvatarCache, which fetches avatar pictures over the transport, decodes them and fits them
 * to the side they are drawn at, and keeps them in a store bounded by bytes that drops the least
 * recently used first. AvatarRows paints a RowCanvas of item rows that share one avatar address,
 * so a test can read the colour at each avatar's centre before and after the download. Other tests
 * drive the cache directly through a ViewWorld's transport, whose answers they queue, hold at a
 * gate or compute from the request. Together they cover fetch counts, refused addresses and
 * bodies, the download limit, eviction, fitting and decoding, and the transport's own body limit.
 */
#include "app/notchviews/AvatarCache.h"
#include "app/notchviews/ItemRowPainter.h"
#include "app/notchviews/RowCanvas.h"
#include "core/support/NetworkTransport.h"
#include "tests/notchviews/ViewFixtures.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/HttpServer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace avatarcachetest {

// A distinct https address for each number, so every n is a separate cache key.
QString avatarAddress(int n) {
    return u"https://avatars.githubusercontent.com/u/"_s + QString::number(n);
}

// A 200 answer whose body is a solid PNG, 64 by 64 red unless told otherwise.
HTTPResponse picture(int width = 64, int height = 64, QColor colour = Qt::red) {
    return HTTPResponse{200, {}, pngBytes(width, height, colour)};
}

// A canvas of item rows whose avatars all point at `address`.
struct AvatarRows {
    AvatarRows(const QString& address, int count) {
        QList<ItemRowView> views;
        std::vector<RowEntry> entries;
        // Every row carries the same avatar address, so the cache sees one address however many
        // rows there are.
        for (int i = 0; i < count; ++i) {
            ItemRowView row = itemRow(QString::number(i));
            row.avatar.url = Url(address);
            entries.push_back({std::make_unique<ItemRowPainter>(row), i > 0});
        }
        canvas.setRows(std::move(entries));
        // The height is taken from heightForWidth at 360, so every row is laid out and painted.
        canvas.resize(360, canvas.heightForWidth(360));
    }

    QImage paint() {
        QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        // A black ground keeps a missing avatar from reading as red; the placeholder is checked by
        // a red channel under 100.
        image.fill(Qt::black);
        canvas.render(&image);
        return image;
    }
    // The colour in the middle of a row's avatar.
    QColor avatarCentre(const QImage& image, int index) {
        // The centre is the row rect's top-left plus the avatar rect from the row's own layout,
        // the same geometry the painter draws with.
        auto& row = *static_cast<ItemRowPainter*>(canvas.painterAt(index));
        const QPointF centre =
            canvas.rowRect(index).topLeft() +
            row.layout(canvas.rowRect(index).width(), world.environment).avatar.center();
        return QColor(image.pixel(centre.toPoint()));
    }

    ViewWorld world;
    RowCanvas canvas{world.environment, world.actions};
};

TEST(Avatars, TwoRowsWithOnePictureCauseOneFetch) {
    AvatarRows rows(avatarAddress(1), 2);
    rows.world.transport->answer(200, pngBytes(64, 64, Qt::red));
    QSignalSpy ready(&rows.world.avatars, &AvatarCache::imageReady);
    // The first paint starts the download: one request for two rows, both showing the same
    // placeholder.
    QImage first = rows.paint();
    EXPECT_EQ(rows.world.transport->requestCount(), 1);
    EXPECT_EQ(rows.avatarCentre(first, 0), rows.avatarCentre(first, 1));
    EXPECT_LT(rows.avatarCentre(first, 0).red(), 100) << "the placeholder while it loads";

    // A second paint while the download is pending starts nothing new.
    rows.paint(); // painting again asks nothing more
    settle();
    // imageReady fires once for the address, although two rows asked for it.
    ASSERT_EQ(ready.count(), 1);
    const QImage loaded = rows.paint();
    EXPECT_EQ(rows.world.transport->requestCount(), 1);
    EXPECT_GT(rows.avatarCentre(loaded, 0).red(), 200);
    EXPECT_GT(rows.avatarCentre(loaded, 1).red(), 200);
    // Kept as large as the row draws it, and no larger.
    auto& painter = *static_cast<ItemRowPainter*>(rows.canvas.painterAt(0));
    // The drawn width at scale 1 gives the side kept; at four bytes a pixel a 24 side would hold
    // 2304 bytes. Being under keptSide shows the picture was shrunk to the drawn size.
    const int drawn = AvatarCache::deviceSide(
        painter.layout(rows.canvas.rowRect(0).width(), rows.world.environment).avatar.width(), 1);
    EXPECT_LT(drawn, AvatarCache::keptSide);
    EXPECT_EQ(rows.world.avatars.keptBytes(), qsizetype(drawn) * drawn * 4);
    const HTTPRequest& sent = rows.world.transport->requests().at(0);
    EXPECT_EQ(sent.method, "GET");
    // The request carries maxBodyBytes, so the transport can refuse a longer body.
    EXPECT_EQ(sent.maxBodySize, AvatarCache::maxBodyBytes);
}

TEST(Avatars, PlainHttpAndOversizedBodiesGiveThePlaceholder) {
    {
        // With plain http nothing is requested, the paint does not change, and image() gives no
        // picture.
        AvatarRows rows(u"http://avatars.githubusercontent.com/u/1"_s, 1);
        const QColor before = rows.avatarCentre(rows.paint(), 0);
        settle();
        EXPECT_EQ(rows.world.transport->requestCount(), 0) << "never fetched over http";
        EXPECT_EQ(rows.avatarCentre(rows.paint(), 0), before);
        EXPECT_FALSE(run(rows.world.avatars.image(Url(u"http://example.com/a.png"_s))).has_value());
    }
    {
        AvatarRows rows(avatarAddress(2), 1);
        QByteArray body = pngBytes(64, 64);
        // The body grows past 2 MiB: the request is made, but nothing is kept and the placeholder
        // stays.
        body.append(QByteArray(2 * 1024 * 1024, '\0'));
        rows.world.transport->answer(200, body);
        const QColor before = rows.avatarCentre(rows.paint(), 0);
        settle();
        EXPECT_EQ(rows.world.transport->requestCount(), 1);
        EXPECT_EQ(rows.world.avatars.keptCount(), 0);
        EXPECT_EQ(rows.avatarCentre(rows.paint(), 0), before);
    }
}

TEST(Avatars, FailuresAreNotKept) {
    ViewWorld world;
    // Queued answers are used in order, one per fetch: a 404, a connection failure, a body that is
    // not a picture, then an 8 by 8 PNG.
    world.transport->answer(404);
    world.transport->fail(TransportError(TransportError::Kind::notConnected, u"offline"_s));
    world.transport->answer(200, QByteArrayLiteral("not a picture"));
    world.transport->answer(200, pngBytes(8, 8));
    const Url address(avatarAddress(3));
    EXPECT_FALSE(run(world.avatars.image(address)).has_value());
    EXPECT_FALSE(run(world.avatars.image(address)).has_value());
    EXPECT_FALSE(run(world.avatars.image(address)).has_value());
    // cachedImage only looks in the store; after three failures it holds nothing.
    EXPECT_FALSE(world.avatars.cachedImage(address).has_value());
    EXPECT_TRUE(run(world.avatars.image(address)).has_value());
    // Four requests, because no failure was kept and each call fetched again.
    EXPECT_EQ(world.transport->requestCount(), 4);
    // Once kept, never fetched again.
    EXPECT_TRUE(run(world.avatars.image(address)).has_value());
    EXPECT_EQ(world.transport->requestCount(), 4);
}

TEST(Avatars, AtMostSixDownloadsAtOnceAndOnePerAddress) {
    ViewWorld world;
    Gate gate;
    // Answers are held at the gate, so downloads stay running until it opens.
    world.transport->holdAnswersAt(&gate);
    world.transport->setHandler([](const HTTPRequest&) { return picture(8, 8); });
    // Ten addresses, each asked for twice: 20 requests for 10 downloads.
    for (int n = 0; n < 10; ++n) {
        world.avatars.request(Url(avatarAddress(n)));
        world.avatars.request(Url(avatarAddress(n)));
    }
    settle();
    // Six reach the transport and four wait; the second request for each address joins the first.
    EXPECT_EQ(world.transport->requestCount(), 6);
    EXPECT_EQ(world.avatars.downloadsRunning(), 6);
    EXPECT_EQ(world.avatars.downloadsWaiting(), 4);
    gate.open();
    settle();
    // Once the gate opens, the waiting downloads start as running ones end, for 10 requests in
    // all, one per address.
    EXPECT_EQ(world.transport->requestCount(), 10);
    EXPECT_EQ(world.avatars.keptCount(), 10);
    EXPECT_EQ(world.avatars.downloadsRunning(), 0);
}

TEST(Avatars, KeptPicturesStayWithinTheirBytesAndTheLeastRecentlyUsedGo) {
    ViewWorld world;
    const HTTPResponse answer = picture(128, 128);
    world.transport->setHandler([answer](const HTTPRequest&) { return answer; });
    constexpr int side = 128;
    // At 128 by 128 and four bytes a pixel each picture takes 65536 bytes; fit is how many whole
    // ones capacityBytes holds.
    constexpr qsizetype each = side * side * 4;
    constexpr int fit = int(AvatarCache::capacityBytes / each);
    for (int n = 0; n < fit; ++n)
        ASSERT_TRUE(run(world.avatars.image(Url(avatarAddress(n)), side)).has_value());
    EXPECT_EQ(world.avatars.keptCount(), fit);
    EXPECT_EQ(world.avatars.keptBytes(), fit * each);

    // Using the oldest makes the second oldest the one to go.
    EXPECT_TRUE(world.avatars.cachedImage(Url(avatarAddress(0)), side).has_value());
    EXPECT_TRUE(run(world.avatars.image(Url(avatarAddress(1000)), side)).has_value());
    EXPECT_EQ(world.avatars.keptCount(), fit);
    EXPECT_LE(world.avatars.keptBytes(), AvatarCache::capacityBytes);
    EXPECT_TRUE(world.avatars.cachedImage(Url(avatarAddress(0)), side).has_value());
    EXPECT_FALSE(world.avatars.cachedImage(Url(avatarAddress(1)), side).has_value());

    // Pictures drawn at half the side take a quarter of the bytes: four fit for each one that
    // goes.
    for (int n = 2000; n < 2000 + 2 * fit; ++n)
        world.avatars.request(Url(avatarAddress(n)), side / 2);
    for (int round = 0; round < 1000 && world.avatars.downloadsRunning() > 0; ++round)
        settle();
    // 2*fit quarter-size pictures need the room of fit/2 full ones, so fit/2 full ones go: fit -
    // fit/2 + 2*fit, which is 2*fit + fit/2 for an even fit.
    EXPECT_EQ(world.avatars.keptCount(), 2 * fit + fit / 2);
    EXPECT_EQ(world.avatars.keptBytes(), AvatarCache::capacityBytes);
    // Address 1000 was the newest full-size picture, so it is among those kept.
    EXPECT_TRUE(world.avatars.cachedImage(Url(avatarAddress(1000)), side).has_value());
}

TEST(Avatars, PicturesAreKeptAtTheSideTheyAreDrawn) {
    const struct {
        const char* name;
        QSize source;
        int side;
        int kept;
    } cases[] = {
        {"large shrinks to the side", {128, 128}, 24, 24},
        {"wide fills the square", {128, 64}, 32, 32},
        {"tall fills the square", {20, 90}, 16, 16},
        {"small is never enlarged", {16, 16}, 40, 16},
        {"no side past the limit", {128, 128}, 500, 128},
        {"never empty", {50, 50}, 0, 1},
    };
    // Each case fits a blue source into a square: 128 by 64 at side 32 fills 32 by 32, 16 by 16 at
    // 40 stays 16, side 500 gives 128, and side 0 gives 1.
    for (const auto& c : cases) {
        QImage source(c.source, QImage::Format_RGB32);
        source.fill(Qt::blue);
        const QImage kept = AvatarCache::fitted(source, c.side);
        EXPECT_EQ(kept.size(), QSize(c.kept, c.kept)) << c.name;
        // The result is premultiplied ARGB32 even though the source is RGB32.
        EXPECT_EQ(kept.format(), QImage::Format_ARGB32_Premultiplied) << c.name;
    }
    // The middle of a wide picture: its ends are cut, as the circle cuts them.
    QImage wide(90, 30, QImage::Format_RGB32);
    wide.fill(Qt::red);
    // The middle third is green; fitting 90 by 30 to 30 cuts the red ends, so both corners of the
    // result are green.
    for (int y = 0; y < 30; ++y)
        for (int x = 30; x < 60; ++x)
            wide.setPixelColor(x, y, Qt::green);
    const QImage middle = AvatarCache::fitted(wide, 30);
    EXPECT_EQ(middle.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(middle.pixelColor(29, 29), QColor(Qt::green));

    // deviceSide multiplies the side by the scale: 24 at 2 is 48, and 19.5 at 1.5 is 29.25, which
    // becomes 30. In doubles 0.1 + 0.2 times 10 is just over 3, yet the result is 3, not 4.
    EXPECT_EQ(AvatarCache::deviceSide(24, 1), 24);
    EXPECT_EQ(AvatarCache::deviceSide(24, 2), 48);
    EXPECT_EQ(AvatarCache::deviceSide(19.5, 1.5), 30);
    EXPECT_EQ(AvatarCache::deviceSide(0.1 + 0.2, 10), 3) << "rounding error asks no pixel more";
}

TEST(Avatars, ALargerSideFetchesAgainAndSmallerSidesShareTheLargest) {
    ViewWorld world;
    // Addresses ending in "/small" get a 30 by 30 picture, all others 100 by 100.
    world.transport->setHandler([](const HTTPRequest& request) {
        return request.url.text().endsWith(u"/small") ? picture(30, 30) : picture(100, 100);
    });
    const Url address(avatarAddress(1));
    // 100 by 100 is shrunk to 24 and kept at 24*24*4 = 2304 bytes.
    ASSERT_EQ(run(world.avatars.image(address, 24))->width(), 24);
    EXPECT_EQ(world.avatars.keptBytes(), 24 * 24 * 4);
    // A smaller side is served by the kept larger picture; a larger side is not.
    EXPECT_EQ(world.avatars.cachedImage(address, 16)->width(), 24) << "drawn smaller from it";
    EXPECT_FALSE(world.avatars.cachedImage(address, 48).has_value()) << "too blurred to serve";
    EXPECT_EQ(world.transport->requestCount(), 1);

    // Asking for 48 fetches again and replaces the entry: one picture of 48*48*4 = 9216 bytes.
    ASSERT_EQ(run(world.avatars.image(address, 48))->width(), 48);
    EXPECT_EQ(world.transport->requestCount(), 2);
    EXPECT_EQ(world.avatars.cachedImage(address, 24)->width(), 48);
    EXPECT_EQ(world.avatars.keptCount(), 1);
    EXPECT_EQ(world.avatars.keptBytes(), 48 * 48 * 4);

    // A download with fewer pixels than asked serves every side it can: no fetch again.
    const Url small(avatarAddress(2) + u"/small"_s);
    // At side 24 the 30 by 30 download is kept at 24; asking 64 fetches again and gets 30, all it
    // has. After that, 64 is served from the store and request(small, 64) starts nothing: 2 + 2 =
    // 4 requests.
    ASSERT_EQ(run(world.avatars.image(small, 24))->width(), 24);
    ASSERT_EQ(run(world.avatars.image(small, 64))->width(), 30);
    EXPECT_EQ(world.avatars.cachedImage(small, 64)->width(), 30);
    world.avatars.request(small, 64);
    settle();
    EXPECT_EQ(world.transport->requestCount(), 4);

    // Sides asked while one download runs are all served by it.
    Gate gate;
    world.transport->holdAnswersAt(&gate);
    const Url third(avatarAddress(3));
    // Three sides asked while the answer is held share one download (request 5), kept at the
    // largest, 40.
    world.avatars.request(third, 20);
    world.avatars.request(third, 40);
    world.avatars.request(third, 10);
    settle();
    gate.open();
    settle();
    EXPECT_EQ(world.transport->requestCount(), 5);
    EXPECT_EQ(world.avatars.cachedImage(third, 40)->width(), 40);
}

TEST(Avatars, PicturesAreSizedBeforeTheyAreDecoded) {
    const struct {
        const char* name;
        QByteArray body;
        std::optional<QSize> kept;
    } cases[] = {
        {"small stays", pngBytes(40, 40), QSize(40, 40)},
        {"large shrinks to 128", pngBytes(512, 512), QSize(128, 128)},
        {"wide keeps its proportions", pngBytes(300, 150), QSize(128, 64)},
        {"a side past the limit", pngBytes(5000, 4), std::nullopt},
        {"not a picture", QByteArrayLiteral("<html></html>"), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const auto& c : cases) {
        // Wider pictures shrink so their larger side is 128, keeping proportions (300 by 150 gives
        // 128 by 64); 5000 by 4 is refused, not shrunk, and a non-picture or empty body gives
        // nothing.
        const std::optional<QImage> image = AvatarCache::decode(c.body);
        ASSERT_EQ(image.has_value(), c.kept.has_value()) << c.name;
        if (image) {
            EXPECT_EQ(image->size(), *c.kept) << c.name;
        }
    }
}

TEST(Avatars, OnlyHttpsAddressesWithAHostLoad) {
    // The scheme is matched without regard to case, so an uppercase HTTPS address loads.
    EXPECT_TRUE(AvatarCache::isLoadable(Url(u"https://avatars.githubusercontent.com/u/1?v=4"_s)));
    EXPECT_TRUE(AvatarCache::isLoadable(Url(u"HTTPS://public.linear.app/a.png"_s)));
    // Every other scheme, a relative path and the empty string are all refused.
    for (const QString& text :
         {u"http://a.example/p.png"_s, u"file:///etc/passwd"_s, u"data:image/png;base64,AAAA"_s,
          u"ftp://a.example/p.png"_s, u"/relative.png"_s, u""_s})
        EXPECT_FALSE(AvatarCache::isLoadable(Url(text))) << text.toStdString();
}

// The transport's own limit, which the loader sets: a longer body is never read whole.
TEST(NetworkTransportBodyLimit, RefusesABodyPastItsLimit) {
    HttpServer server;
    // A local server with two routes: a 2 MiB body and a 1000-byte body.
    server.route("GET", "/big", ServerReply(200, {}, QByteArray(2 * 1024 * 1024, 'x')));
    server.route("GET", "/small", ServerReply(200, {}, QByteArray(1000, 'x')));
    NetworkTransport transport;

    HTTPRequest big;
    big.url = server.url(u"/big");
    big.maxBodySize = 1024 * 1024;
    // A body longer than maxBodySize makes send throw TransportError.
    EXPECT_THROW(run(transport.send(big)), TransportError);

    HTTPRequest small;
    small.url = server.url(u"/small");
    // A limit exactly equal to the body's size still lets it through.
    small.maxBodySize = 1000;
    EXPECT_EQ(run(transport.send(small)).body.size(), 1000);

    // With the limit cleared, the same 2 MiB body arrives whole.
    big.maxBodySize.reset();
    EXPECT_EQ(run(transport.send(big)).body.size(), 2 * 1024 * 1024) << "no limit, no cut";
}

} // namespace avatarcachetest
