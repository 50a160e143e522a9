/*
 * Downloads avatar pictures over https, decodes them within size limits and keeps square copies in
 * a least-recently-used cache bounded by a byte budget. Each lookup goes through imageFrom. A kept
 * picture that is sharp enough is returned at once. Otherwise the wanted side is recorded, and the
 * caller joins the address's running download or starts one. A download waits for one of a limited
 * number of slots, fetches and decodes the picture and frees the slot. It then keeps the picture
 * at the largest side asked for meanwhile and signals imageReady. All of this lives in a shared
 * State, so running coroutines outlive the cache object.
 */
#include "app/notchviews/AvatarCache.h"

#include "app/notchviews/ViewsLog.h"
#include "core/support/Detached.h"
#include "core/support/Error.h"
#include "core/support/SharedTask.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <list>

using namespace Qt::StringLiterals;

namespace pellans {

using AvatarResult = std::optional<QImage>;

struct AvatarCache::State {
    std::shared_ptr<HTTPTransport> transport;
    QPointer<AvatarCache> owner;

    // Kept pictures, and their addresses from most to least recently used.
    struct Kept {
        QImage image;
        // The shorter side of the download as decoded: no side beyond it can be had.
        int sourceSide = 0;
        // The entry's node in `uses`, so a hit or an eviction finds it without a search; splicing
        // keeps it valid.
        std::list<Url>::iterator use;
    };
    QHash<Url, Kept> kept;
    std::list<Url> uses;
    // The sum of sizeInBytes over every kept image.
    qsizetype bytes = 0;

    QHash<Url, SharedTask<AvatarResult>> loading;
    // The largest side asked for each address while its download runs.
    QHash<Url, int> wanted;
    // Slots in use, including those handed straight on to a waiter.
    int running = 0;
    // One promise per download waiting for a slot, served first in, first out.
    std::deque<Promise<void>> waiting;

    // Sides outside 1…keptSide are limited to that range; 0 gives 1.
    static int clampedSide(int side) { return std::clamp(side, 1, AvatarCache::keptSide); }

    // The kept entry for an address when it serves `side`: as large, or as large as the
    // download allowed.
    Kept* sharp(const Url& url, int side) {
        const auto found = kept.find(url);
        if (found == kept.end())
            return nullptr;
        // A picture whose download was smaller than asked still serves. One kept 40 wide from a
        // download whose shorter side was 40 serves a request for 80, since no sharper one can be
        // had.
        if (found->image.width() < std::min(clampedSide(side), found->sourceSide))
            return nullptr;
        return &*found;
    }

    std::optional<QImage> find(const Url& url, int side) {
        Kept* entry = sharp(url, side);
        if (!entry)
            return std::nullopt;
        // A hit moves the address to the front, the most recently used end.
        uses.splice(uses.begin(), uses, entry->use);
        return entry->image;
    }

    void want(const Url& url, int side) {
        int& largest = wanted[url];
        // The first call starts from 0, so the recorded side is at least 1.
        largest = std::max(largest, clampedSide(side));
    }

    // Keeps a download at the largest side asked for it so far, and lets the least recently
    // used pictures go until all fit the budget. Gives the kept picture.
    QImage keep(const Url& url, const QImage& source) {
        // 0 when no side was recorded.
        int side = wanted.take(url);
        const auto found = kept.find(url);
        if (found != kept.end()) {
            // A new download never shrinks a picture already kept larger.
            side = std::max(side, found->image.width());
            bytes -= found->image.sizeInBytes();
            uses.erase(found->use);
            kept.erase(found);
        }
        QImage image = AvatarCache::fitted(source, side);
        bytes += image.sizeInBytes();
        uses.push_front(url);
        kept.insert(url, Kept{image, std::min(source.width(), source.height()), uses.begin()});
        // The newest entry sits at the front and eviction takes from the back. The newest
        // therefore stays, even when it alone exceeds the budget.
        while (bytes > AvatarCache::capacityBytes && kept.size() > 1) {
            const auto oldest = kept.find(uses.back());
            bytes -= oldest->image.sizeInBytes();
            kept.erase(oldest);
            uses.pop_back();
        }
        return image;
    }
};

namespace {

// Waits for one of the download slots; the slot is handed over, never counted twice.
QCoro::Task<void> takeSlot(std::shared_ptr<AvatarCache::State> state) {
    // A free slot is counted here. Otherwise the download's promise is queued, and only
    // releaseSlot's setDone resumes it.
    if (state->running < AvatarCache::maxDownloads) {
        ++state->running;
        co_return;
    }
    state->waiting.emplace_back();
    const SharedTask<void> turn = state->waiting.back().task();
    co_await turn;
}

void releaseSlot(AvatarCache::State& state) {
    if (state.waiting.empty()) {
        --state.running;
        return;
    }
    // The slot passes straight to the oldest waiter, so `running` stays the same instead of
    // falling and rising again.
    Promise<void> next = std::move(state.waiting.front());
    state.waiting.pop_front();
    next.setDone();
}

HTTPRequest avatarRequest(const Url& url) {
    HTTPRequest request;
    request.url = url;
    request.maxBodySize = AvatarCache::maxBodyBytes;
    // The body limit matches decode's own check, so an oversized picture is cut off during
    // transfer.
    request.timeout = std::chrono::seconds(30);
    return request;
}

QCoro::Task<AvatarResult> download(std::shared_ptr<AvatarCache::State> state, Url url) {
    co_await takeSlot(state);
    AvatarResult result;
    // Every failure, exceptions included, is logged and leaves the result empty, so the slot below
    // is always released.
    try {
        HTTPRequest request = avatarRequest(url);
        const HTTPResponse response = co_await state->transport->send(std::move(request));
        if (response.statusCode < 200 || response.statusCode > 299) {
            logFailedRequest(pellansViewsLog(), u"Avatar"_s, u"status", "GET", url,
                             u"answered "_s + QString::number(response.statusCode));
        } else {
            result = AvatarCache::decode(response.body);
            if (!result)
                logFailedRequest(
                    pellansViewsLog(), u"Avatar"_s, u"picture", "GET", url,
                    u"sent no picture that fits (%1 bytes)"_s.arg(response.body.size()));
        }
    } catch (...) {
        logFailedRequest(pellansViewsLog(), u"Avatar"_s, u"transport", "GET", url,
                         failureText(std::current_exception()));
    }
    // The slot and the loading entry go before keeping. A request after this point starts a new
    // download instead of joining the finished one.
    releaseSlot(*state);
    state->loading.remove(url);
    if (result) {
        // Callers get the fitted, kept picture, not the decoded one.
        result = state->keep(url, *result);
        // Once the cache object is gone, the picture is still kept in State but no signal is sent.
        if (state->owner)
            Q_EMIT state->owner->imageReady(url);
    } else {
        // On failure the recorded side is dropped, so a later attempt starts from its own side.
        state->wanted.remove(url);
    }
    co_return result;
}

QCoro::Task<AvatarResult> imageFrom(std::shared_ptr<AvatarCache::State> state, Url url, int side) {
    if (AvatarResult kept = state->find(url, side))
        co_return kept;
    if (!AvatarCache::isLoadable(url)) {
        qCWarning(pellansViewsLog).noquote()
            << u"Avatar not loaded: not an https address: "_s + loggedUrl(url);
        co_return std::nullopt;
    }
    // Recorded before joining, so the shared download is kept at the largest side any waiter asked
    // for.
    state->want(url, side);
    // value gives an invalid task when nothing is loading for the address.
    SharedTask<AvatarResult> task = state->loading.value(url);
    if (!task.isValid()) {
        task = SharedTask<AvatarResult>(download(state, url));
        // A download that somehow ended at once has already left `loading`.
        if (!task.isDone())
            state->loading.insert(url, task);
    }
    // Every waiter gets the same picture, which can be larger than the side it asked for.
    AvatarResult result = co_await task;
    co_return result;
}

// Drops the result; as a detached task, its effect is the cache entry and the signal.
QCoro::Task<void> load(std::shared_ptr<AvatarCache::State> state, Url url, int side) {
    co_await imageFrom(std::move(state), std::move(url), side);
}

} // namespace

AvatarCache::AvatarCache(std::shared_ptr<HTTPTransport> transport, QObject* parent)
    : QObject(parent)
    , state_(std::make_shared<State>()) {
    state_->transport = std::move(transport);
    state_->owner = this;
}

AvatarCache::~AvatarCache() = default;

// Never downloads; a hit still counts as a use.
std::optional<QImage> AvatarCache::cachedImage(const Url& url, int side) {
    return state_->find(url, side);
}

QCoro::Task<std::optional<QImage>> AvatarCache::image(Url url, int side) {
    return imageFrom(state_, std::move(url), side);
}

void AvatarCache::request(const Url& url, int side) {
    // The side is recorded before returning, so the running download is also kept large enough for
    // this request.
    if (state_->loading.contains(url)) {
        // The download under way is kept at the larger side too.
        state_->want(url, side);
        return;
    }
    // Checks without counting as a use, so requesting alone does not save a picture from eviction.
    if (state_->sharp(url, side))
        return;
    startDetached(load(state_, url, side), pellansViewsLog(), u"Loading an avatar"_s);
}

bool AvatarCache::isLoadable(const Url& url) {
    if (!url.isValid())
        return false;
    const QUrl parsed = url.toQUrl();
    return parsed.scheme() == u"https"_s && !parsed.host().isEmpty();
}

std::optional<QImage> AvatarCache::decode(const QByteArray& body) {
    // Empty or oversized bodies are refused before any parsing.
    if (body.isEmpty() || body.size() > maxBodyBytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(body);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    // The header alone tells the size; nothing is decoded before it passes.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > maxSourceSide ||
        size.height() > maxSourceSide)
        return std::nullopt;
    // A picture larger than keptSide on either side is asked for scaled down into a keptSide
    // square, aspect kept, so its full size is never decoded.
    const QSize target = size.width() > keptSide || size.height() > keptSide
                             ? size.scaled(keptSide, keptSide, Qt::KeepAspectRatio)
                             : size;
    if (target != size)
        reader.setScaledSize(target.expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Scaled again in case the reader returned more than was asked.
    if (image.width() > keptSide || image.height() > keptSide)
        image = image.scaled(keptSide, keptSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage AvatarCache::fitted(const QImage& picture, int side) {
    if (picture.isNull())
        return {};
    const int shortest = std::min(picture.width(), picture.height());
    const int target = std::min(State::clampedSide(side), shortest);
    // With keptSide at least 60: a 100 × 60 picture at side 48 is scaled to 80 × 48 and cut from x
    // 16. At side 60 it is not scaled, only cut to 60 × 60 from x 20.
    const QImage scaled = shortest == target
                              ? picture
                              : picture.scaled(target, target, Qt::KeepAspectRatioByExpanding,
                                               Qt::SmoothTransformation);
    return scaled
        .copy((scaled.width() - target) / 2, (scaled.height() - target) / 2, target, target)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// 24 at ratio 1.25 is 30, and a product that comes out as 30.0000001 still gives 30, not 31. The
// result is never below 1.
int AvatarCache::deviceSide(qreal logicalSide, qreal ratio) {
    // A hair of rounding error must not ask for a pixel more.
    return std::max(1, int(std::ceil(logicalSide * ratio - 0.001)));
}

qsizetype AvatarCache::keptCount() const {
    return state_->kept.size();
}

qsizetype AvatarCache::keptBytes() const {
    return state_->bytes;
}

int AvatarCache::downloadsRunning() const {
    // Counts slots handed to waiters as well as ones taken freely.
    return state_->running;
}

int AvatarCache::downloadsWaiting() const {
    return int(state_->waiting.size());
}

} // namespace pellans
