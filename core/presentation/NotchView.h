#pragma once

#include "core/model/Pellan.h"
#include "core/model/RefreshWarning.h"
#include "core/presentation/NotchCommand.h"
#include "core/presentation/PellanHeading.h"
#include "core/presentation/PellanView.h"

#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <variant>

namespace pellans {

class AppState;

// A Pellan's card: its view and its heading.
struct PellanCard {
    PellanView view;
    PellanHeading heading;

    const QString& id() const { return view.pellan.id; }

    friend bool operator==(const PellanCard&, const PellanCard&) = default;
};

// One cell of the Notch's column.
struct NotchCell {
    // No source has an account yet.
    struct ConnectAccount {
        friend bool operator==(const ConnectAccount&, const ConnectAccount&) = default;
    };
    // The source needs the user to sign in again.
    struct SignIn {
        SourceName source = SourceName::github;
        friend bool operator==(const SignIn&, const SignIn&) = default;
    };
    // The case `pellan`: one Pellan's card.
    struct Card {
        PellanCard card;
        friend bool operator==(const Card&, const Card&) = default;
    };
    struct Message {
        QString text;
        friend bool operator==(const Message&, const Message&) = default;
    };

    // The order of the cases is each case's index in hashing.
    std::variant<ConnectAccount, SignIn, Card, Message> value;

    static NotchCell connectAccount() { return {ConnectAccount{}}; }
    static NotchCell signIn(SourceName source) { return {SignIn{source}}; }
    static NotchCell pellan(PellanCard card) { return {Card{std::move(card)}}; }
    static NotchCell message(QString text) { return {Message{std::move(text)}}; }

    const PellanCard* asCard() const;

    // "connect-account", "sign-in-github", the Pellan's id, "message": the key of the cell's
    // layout, focus and measured height.
    QString id() const;
    QString name() const;
    // A card's Pellan name, followed by ", " and its source's title unless the name already
    // holds the title in any letter case.
    QString accessibilityLabel() const;
    // A card's source.
    std::optional<SourceName> accountMark() const;

    friend bool operator==(const NotchCell&, const NotchCell&) = default;
};

// What the Notch shows: its cells, warning and note, whether a menu is open, and the commands
// that are due.
struct NotchView {
    QList<NotchCell> cells;
    std::optional<RefreshWarning> warning;
    std::optional<QString> droppedNote;
    bool menuOpen = false;
    QList<NotchCommand> commands;

    // The Notch view of an application state and the Notch's memory; `zone` places the times
    // of the run texts.
    static NotchView make(const AppState& state, const NotchMemory& memory, const QTimeZone& zone);

    friend bool operator==(const NotchView&, const NotchView&) = default;
};

size_t qHash(const PellanCard& card, size_t seed = 0) noexcept;
size_t qHash(const NotchCell& cell, size_t seed = 0) noexcept;
size_t qHash(const NotchView& view, size_t seed = 0) noexcept;

} // namespace pellans
