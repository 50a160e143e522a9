/*
 * Classifies notification subject types, and filters out the items of threads marked done locally.
 * The JSON codecs of Item and its parts delegate to encodeFields and decodeFields, which walk the
 * keys that StoredFields lists for each type.
 */
#include "core/model/Item.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace pellans {

OtherSubject otherSubject(const std::optional<QString>& subjectType) {
    // Built once, on first use; C++ makes the first initialisation safe.
    static const QHash<QString, OtherSubject> exact{
        {u"Release"_s, OtherSubject::release},
        {u"CheckSuite"_s, OtherSubject::ciRun},
        {u"WorkflowRun"_s, OtherSubject::ciRun},
        {u"Commit"_s, OtherSubject::commit},
    };
    // An absent subject type becomes the empty text, which matches no table entry and contains
    // neither word, so it yields other.
    const QString text = subjectType.value_or(QString());
    // Exact matches are checked before the substring rules.
    if (const auto it = exact.constFind(text); it != exact.cend())
        return it.value();
    // Substring match, case-sensitive: a type such as "SecurityAdvisory" yields securityAlert, but
    // one containing only lowercase "alert" does not.
    if (text.contains(u"Alert"_s, Qt::CaseSensitive) ||
        text.contains(u"Advisory"_s, Qt::CaseSensitive))
        return OtherSubject::securityAlert;
    return OtherSubject::other;
}

// Each codec here relies on its StoredFields specialisation; a field added to a struct but not to
// its visit list is not stored.
QJsonValue JsonCodec<Author>::encode(const Author& value) {
    return encodeFields(value);
}

Author JsonCodec<Author>::decode(const QJsonValue& json, const JsonPath& path) {
    return decodeFields<Author>(json, path);
}

QJsonValue JsonCodec<Notifier>::encode(const Notifier& value) {
    return encodeFields(value);
}

Notifier JsonCodec<Notifier>::decode(const QJsonValue& json, const JsonPath& path) {
    return decodeFields<Notifier>(json, path);
}

QJsonValue JsonCodec<Checks>::encode(const Checks& value) {
    return encodeFields(value);
}

Checks JsonCodec<Checks>::decode(const QJsonValue& json, const JsonPath& path) {
    return decodeFields<Checks>(json, path);
}

QJsonValue JsonCodec<Label>::encode(const Label& value) {
    return encodeFields(value);
}

Label JsonCodec<Label>::decode(const QJsonValue& json, const JsonPath& path) {
    return decodeFields<Label>(json, path);
}

QJsonValue JsonCodec<WorkflowState>::encode(const WorkflowState& value) {
    return encodeFields(value);
}

WorkflowState JsonCodec<WorkflowState>::decode(const QJsonValue& json, const JsonPath& path) {
    return decodeFields<WorkflowState>(json, path);
}

QList<Item> Item::droppingMarked(const QList<Item>& items, const QMap<QString, QDateTime>& marks) {
    // With no marks the list is returned as it is, skipping the copy loop.
    if (marks.isEmpty())
        return items;
    QList<Item> kept;
    kept.reserve(items.size());
    for (const Item& item : items) {
        // Items without a thread are always kept. An empty thread identifier is still looked up,
        // since only absence skips the check.
        if (item.threadId) {
            const auto mark = marks.constFind(*item.threadId);
            // The mark must be at least the item's update time to drop it. Example: marked at
            // 10:00, an item updated at 10:00 is dropped, while one updated at 10:05 stays.
            if (mark != marks.cend() && mark.value() >= item.updatedAt)
                continue;
        }
        kept.append(item);
    }
    return kept;
}

QJsonValue JsonCodec<Item>::encode(const Item& value) {
    return encodeFields(value);
}

Item JsonCodec<Item>::decode(const QJsonValue& json, const JsonPath& path) {
    return decodeFields<Item>(json, path);
}

} // namespace pellans
