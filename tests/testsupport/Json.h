#pragma once

#include "tests/testsupport/Printers.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <gtest/gtest.h>

namespace pellans::test {

// Parses JSON text of a fixture; fails the test on bad text.
inline QJsonValue json(const char* text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << "bad JSON in a fixture: " << text;
    if (document.isArray())
        return document.array();
    return document.object();
}

// Compact JSON text of a value, with sorted keys, for comparisons.
inline QByteArray compact(const QJsonValue& value) {
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
}

} // namespace pellans::test
