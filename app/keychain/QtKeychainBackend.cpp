#include "app/keychain/QtKeychainBackend.h"

#include <qt6keychain/keychain.h>

#include <QCoroSignal>

#include <memory>

namespace pellans {

namespace {

// Runs one job to its end. The job is owned here (it does not delete itself), so it lives
// until its answer has been read.
QCoro::Task<KeychainAnswer> runJob(std::unique_ptr<QKeychain::Job> job) {
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    auto finished = qCoro(job.get(), &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
    KeychainAnswer answer;
    answer.error = int(job->error());
    answer.errorString = job->errorString();
    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job.get());
        read && job->error() == QKeychain::NoError)
        answer.data = read->binaryData();
    co_return answer;
}

} // namespace

QCoro::Task<KeychainAnswer> QtKeychainBackend::read(QString service, QString key) {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(service);
    job->setKey(key);
    co_return co_await runJob(std::move(job));
}

QCoro::Task<KeychainAnswer> QtKeychainBackend::write(QString service, QString key,
                                                     QByteArray data) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(service);
    job->setKey(key);
    // Kept as text in the secret store, so that a keyring manager shows it as it is.
    job->setTextData(QString::fromUtf8(data));
    co_return co_await runJob(std::move(job));
}

QCoro::Task<KeychainAnswer> QtKeychainBackend::remove(QString service, QString key) {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(service);
    job->setKey(key);
    co_return co_await runJob(std::move(job));
}

} // namespace pellans
