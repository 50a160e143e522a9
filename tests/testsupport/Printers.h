#pragma once

// Readable values in test failure messages and test lists.

#include <QByteArray>
#include <QString>

#include <concepts>
#include <ostream>
#include <string_view>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}

namespace pellans::test {

// A row of a parameterised test prints as its name, so that the test list and failure
// messages read "GetParam() = dayOutOfRange" instead of the row's raw bytes. gtest finds it
// by argument-dependent lookup: bring it into the namespace of the row types with
//
//     using pellans::test::PrintTo;
template <typename Row>
requires requires(const Row& row) {
    { row.name } -> std::convertible_to<std::string_view>;
}
void PrintTo(const Row& row, std::ostream* out) {
    *out << std::string_view(row.name);
}

} // namespace pellans::test
