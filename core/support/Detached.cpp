/*
 * Runs a task that nobody awaits: a wrapper coroutine awaits it and turns anything it throws into
 * one critical log line, "what: message".
 */
#include "core/support/Detached.h"

#include <exception>

namespace pellans {

namespace {

QCoro::Task<void> watch(QCoro::Task<void> task, const QLoggingCategory& category, QString what) {
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        qCCritical(category).noquote()
            << what + QStringLiteral(": ") + QString::fromUtf8(error.what());
    } catch (...) {
        // Exceptions outside std::exception carry no text, so only the label is logged.
        qCCritical(category).noquote() << what + QStringLiteral(": unknown error");
    }
}

} // namespace

void startDetached(QCoro::Task<void> task, const QLoggingCategory& category, QString what) {
    watch(std::move(task), category, std::move(what));
}

} // namespace pellans
