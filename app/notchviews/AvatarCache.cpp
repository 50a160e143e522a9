#include "app/notchviews/AvatarCache.h"

#include "app/notchviews/ViewsLog.h"
#include "core/support/Detached.h"
#include "core/support/Error.h"
#include "core/support/SharedTask.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QPointer>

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
        std::list<Url>::iterator use;
    };
    QHash<Url, Kept> kept;
    std::list<Url> uses;

    QHash<Url, SharedTask<AvatarResult>> loading;
    int running = 0;
    std::deque<Promise<void>> waiting;

    std::optional<QImage> find(const Url& url) {
        const auto found = kept.find(url);
        if (found == kept.end())
            return std::nullopt;
        uses.splice(uses.begin(), uses, found->use);
        return found->image;
    }

    void keep(const Url& url, const QImage& image) {
        const auto found = kept.find(url);
        if (found != kept.end()) {
            found->image = image;
            uses.splice(uses.begin(), uses, found->use);
            return;
        }
        uses.push_front(url);
        kept.insert(url, Kept{image, uses.begin()});
        while (kept.size() > AvatarCache::capacity) {
            kept.remove(uses.back());
            uses.pop_back();
        }
    }
};

namespace {

// Waits for one of the download slots; the slot is handed over, never counted twice.
QCoro::Task<void> takeSlot(std::shared_ptr<AvatarCache::State> state) {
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
    Promise<void> next = std::move(state.waiting.front());
    state.waiting.pop_front();
    next.setDone();
}

HTTPRequest avatarRequest(const Url& url) {
    HTTPRequest request;
    request.url = url;
    request.maxBodySize = AvatarCache::maxBodyBytes;
    request.timeout = std::chrono::seconds(30);
    return request;
}

QCoro::Task<AvatarResult> download(std::shared_ptr<AvatarCache::State> state, Url url) {
    co_await takeSlot(state);
    AvatarResult result;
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
    releaseSlot(*state);
    state->loading.remove(url);
    if (result) {
        state->keep(url, *result);
        if (state->owner)
            Q_EMIT state->owner->imageReady(url);
    }
    co_return result;
}

QCoro::Task<AvatarResult> imageFrom(std::shared_ptr<AvatarCache::State> state, Url url) {
    if (AvatarResult kept = state->find(url))
        co_return kept;
    if (!AvatarCache::isLoadable(url)) {
        qCWarning(pellansViewsLog).noquote()
            << u"Avatar not loaded: not an https address: "_s + loggedUrl(url);
        co_return std::nullopt;
    }
    SharedTask<AvatarResult> task = state->loading.value(url);
    if (!task.isValid()) {
        task = SharedTask<AvatarResult>(download(state, url));
        // A download that somehow ended at once has already left `loading`.
        if (!task.isDone())
            state->loading.insert(url, task);
    }
    AvatarResult result = co_await task;
    co_return result;
}

QCoro::Task<void> load(std::shared_ptr<AvatarCache::State> state, Url url) {
    co_await imageFrom(std::move(state), std::move(url));
}

} // namespace

AvatarCache::AvatarCache(std::shared_ptr<HTTPTransport> transport, QObject* parent)
    : QObject(parent)
    , state_(std::make_shared<State>()) {
    state_->transport = std::move(transport);
    state_->owner = this;
}

AvatarCache::~AvatarCache() = default;

std::optional<QImage> AvatarCache::cachedImage(const Url& url) {
    return state_->find(url);
}

QCoro::Task<std::optional<QImage>> AvatarCache::image(Url url) {
    return imageFrom(state_, std::move(url));
}

void AvatarCache::request(const Url& url) {
    if (state_->kept.contains(url) || state_->loading.contains(url))
        return;
    startDetached(load(state_, url), pellansViewsLog(), u"Loading an avatar"_s);
}

bool AvatarCache::isLoadable(const Url& url) {
    if (!url.isValid())
        return false;
    const QUrl parsed = url.toQUrl();
    return parsed.scheme() == u"https"_s && !parsed.host().isEmpty();
}

std::optional<QImage> AvatarCache::decode(const QByteArray& body) {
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
    const QSize target = size.width() > keptSide || size.height() > keptSide
                             ? size.scaled(keptSide, keptSide, Qt::KeepAspectRatio)
                             : size;
    if (target != size)
        reader.setScaledSize(target.expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.width() > keptSide || image.height() > keptSide)
        image = image.scaled(keptSide, keptSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

qsizetype AvatarCache::keptCount() const {
    return state_->kept.size();
}

int AvatarCache::downloadsRunning() const {
    return state_->running;
}

int AvatarCache::downloadsWaiting() const {
    return int(state_->waiting.size());
}

} // namespace pellans
