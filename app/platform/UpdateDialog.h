#pragma once

#include "app/platform/UpdateFeed.h"

#include <QMessageBox>

#include <functional>
#include <memory>

namespace pellans {

// The dialog that tells the user what a check found, in plain text: "Open Download Page"
// and "Later" when a newer version exists, else "OK".
std::unique_ptr<QMessageBox> makeUpdateDialog(const UpdateCheckResult& result);

// Shows the dialog without blocking the event loop and calls `done` when it closes, with
// true when the user chose "Open Download Page".
void presentInDialog(const UpdateCheckResult& result, std::function<void(bool)> done);

} // namespace pellans
