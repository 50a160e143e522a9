#pragma once

#include <QCoroTask>
#include <QLoggingCategory>
#include <QString>

namespace pellans {

// Lets a started task run on its own. What it throws is logged as "<what>: <error>" in
// the given category, never lost silently.
void startDetached(QCoro::Task<void> task, const QLoggingCategory& category, QString what);

} // namespace pellans
