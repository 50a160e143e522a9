#pragma once

#include "core/support/Http.h"
#include "core/support/Url.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QObject>

#include <memory>
#include <optional>

namespace pellans {

// The process's one store of downloaded avatar pictures, for the Notch's rows and the
// Settings account headers alike. Pictures are fetched over https only, at most 1 MB each,
// refused when their announced pixel size is unreasonable, and kept only as large as they are
// drawn: a square of the largest side in device pixels asked for the address, never more
// than 128 pixels, in a store of at most 2 MB of the most recently used. One download runs
// per address at a time, shared by every caller, and at most six run at once; the rest
// queue. A failed download is not remembered: the next request tries again.
//
// A side is the width of the circle the picture fills, in device pixels; the kept picture is
// the middle square of the download scaled to cover it, as the circle shows it.
class AvatarCache : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 maxBodyBytes = 1024 * 1024;
    static constexpr int keptSide = 128;
    // A picture announcing a larger side is not decoded at all.
    static constexpr int maxSourceSide = 4096;
    // The most that kept pictures take together.
    static constexpr qsizetype capacityBytes = 2 * 1024 * 1024;
    static constexpr int maxDownloads = 6;

    explicit AvatarCache(std::shared_ptr<HTTPTransport> transport, QObject* parent = nullptr);
    ~AvatarCache() override;

    // The kept picture for an address, which then counts as just used; none when it is not
    // kept, or kept smaller than `side` while the download had more to give (the next
    // request fetches it again at the larger side). Never downloads.
    std::optional<QImage> cachedImage(const Url& url, int side = keptSide);
    // The kept picture, or the result of the one download for the address, shared with
    // every other caller waiting for it; none when it cannot be had. Never throws.
    QCoro::Task<std::optional<QImage>> image(Url url, int side = keptSide);
    // Starts the download of an address that is not kept at `side` and not loading, without
    // waiting for it: painted views draw from `cachedImage` and repaint on `imageReady`.
    void request(const Url& url, int side = keptSide);

    // Whether an address is one the cache fetches: an absolute https address with a host.
    static bool isLoadable(const Url& url);
    // A body as a picture: none when it is too long, announces no size or a side over the
    // limit, or does not decode; scaled down to fit `keptSide` while decoding.
    static std::optional<QImage> decode(const QByteArray& body);
    // The middle square of a picture, scaled to cover `side` pixels but never enlarged.
    static QImage fitted(const QImage& picture, int side);
    // The side in device pixels of a circle `logicalSide` wide on a device of `ratio`.
    static int deviceSide(qreal logicalSide, qreal ratio);

    qsizetype keptCount() const;
    // What the kept pictures take together.
    qsizetype keptBytes() const;
    // Downloads sent and not yet answered.
    int downloadsRunning() const;
    // Downloads waiting for one of the running ones to end.
    int downloadsWaiting() const;

    // The loader's memory, shared with its downloads so that they can end after it is gone.
    struct State;

Q_SIGNALS:
    // A download for the address succeeded and the picture is kept.
    void imageReady(const Url& url);

private:
    std::shared_ptr<State> state_;
};

} // namespace pellans
