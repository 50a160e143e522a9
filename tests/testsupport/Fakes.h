#pragma once

#include "tests/testsupport/Printers.h"

#include "core/support/Clock.h"
#include "core/support/Error.h"
#include "core/support/Http.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>
#include <vector>

namespace pellans::test {

// A date from ISO 8601 text, for fixtures; fails the test on bad text.
QDateTime date(const char* isoText);

// A clock that stands still until the test moves it.
class FakeClock {
public:
    explicit FakeClock(QDateTime start = date("2024-05-01T12:00:00Z"))
        : now_(std::make_shared<QDateTime>(std::move(start))) {}

    QDateTime now() const { return *now_; }
    void set(QDateTime now) { *now_ = std::move(now); }
    void advance(Duration duration) { *now_ = now_->addMSecs(duration.count()); }
    void advanceSeconds(double seconds) { *now_ = now_->addMSecs(qint64(seconds * 1000)); }

    // The clock as an injectable function; it stays valid after this object is gone.
    Clock function() const {
        return [now = now_] { return *now; };
    }

private:
    std::shared_ptr<QDateTime> now_;
};

// Waits that the test ends. Every wait is recorded. In the immediate mode a wait ends at
// once; otherwise it ends when the test advances the fake time past its end or releases
// it. Stopping a wait ends it on a later turn of the event loop.
class FakeSleeper {
public:
    enum class Mode { immediate, manual };

    explicit FakeSleeper(Mode mode = Mode::immediate, FakeClock* clock = nullptr);

    // A sleep that throws Cancelled when stopped.
    Sleep throwing();
    // A sleep that returns early, without failing, when stopped.
    Sleep returning();

    // Every duration asked for, in order.
    const std::vector<Duration>& requested() const;
    // Waits that have neither ended nor been stopped.
    int waitingCount() const;
    // Moves the fake time (and the linked clock); ends the waits whose end has come.
    void advance(Duration duration);
    // Ends every wait now, as if its time had come.
    void releaseAll();

private:
    struct Waiter;
    struct State;
    std::shared_ptr<State> state_;
    FakeClock* clock_;
};

// A point that coroutines wait at until the test opens it.
class Gate {
public:
    Gate();
    bool isOpen() const;
    void open();
    QCoro::Task<void> wait();
    int waitingCount() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// An HTTP transport with canned answers. Records every request; each send answers on a
// later turn of the event loop, like a real transport, and honours its stop token.
class FakeTransport : public HTTPTransport {
public:
    using Answer = std::variant<HTTPResponse, TransportError>;
    using Handler = std::function<Answer(const HTTPRequest&)>;

    // Queues the next answer; answers are used in order.
    void answer(int status, QByteArray body = {}, HTTPHeaders headers = {});
    void answerJson(int status, const char* json, HTTPHeaders headers = {});
    void fail(TransportError error);
    // Answers every request for which no queued answer is left.
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // Holds every answer until the gate opens.
    void holdAnswersAt(Gate* gate) { gate_ = gate; }

    const QList<HTTPRequest>& requests() const { return requests_; }
    qsizetype requestCount() const { return requests_.size(); }
    qsizetype pendingAnswers() const { return qsizetype(answers_.size()); }

    QCoro::Task<HTTPResponse> send(HTTPRequest request, std::stop_token stop = {}) override;

private:
    QList<HTTPRequest> requests_;
    std::deque<Answer> answers_;
    Handler handler_;
    Gate* gate_ = nullptr;
};

} // namespace pellans::test
