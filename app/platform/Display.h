#pragma once

#include <QList>
#include <QString>

namespace pellans {

// One connected display: its stable identifier and the name the user knows it by.
struct Display {
    QString id;
    QString name;

    friend bool operator==(const Display&, const Display&) = default;
};

// The connected displays, in the system's order.
class DisplayList {
public:
    virtual ~DisplayList() = default;
    virtual QList<Display> displays() const = 0;
};

} // namespace pellans
