#pragma once

#include "core/model/LinearRunValues.h"
#include "core/presentation/NotchCommand.h"

#include <QList>
#include <QString>

#include <variant>

namespace pellans {

// What an entry of a card's more-actions menu is.
struct MoreAction {
    struct UnsubscribeAll {
        friend bool operator==(const UnsubscribeAll&, const UnsubscribeAll&) = default;
    };
    struct MarkLinearInboxRead {
        friend bool operator==(const MarkLinearInboxRead&, const MarkLinearInboxRead&) = default;
    };
    // Delete (archive) Linear inbox notifications.
    struct Delete {
        LinearDeletion deletion = LinearDeletion::deleteAll;
        friend bool operator==(const Delete&, const Delete&) = default;
    };

    std::variant<UnsubscribeAll, MarkLinearInboxRead, Delete> value;

    static MoreAction unsubscribeAll() { return {UnsubscribeAll{}}; }
    static MoreAction markLinearInboxRead() { return {MarkLinearInboxRead{}}; }
    // The case `delete` (a reserved word here).
    static MoreAction deletion(LinearDeletion deletion) { return {Delete{deletion}}; }

    friend bool operator==(const MoreAction&, const MoreAction&) = default;
};

// One entry of a more-actions menu, with the command it sends when chosen.
struct MoreActionsItem {
    // The symbol shown with the label.
    enum class Glyph {
        bellSlash, // unsubscribing
        trayCheck, // marking read
        trayX,     // deleting
    };

    MoreAction action;
    QString text;
    Glyph glyph = Glyph::bellSlash;
    // Drawn as a destructive action, in the menu's warning colour.
    bool danger = false;
    // A divider line is drawn above the entry.
    bool divided = false;
    NotchCommand command;
    // The command starts a run that first counts or finds what it would act on, then asks;
    // false when it acts at once.
    bool asks = false;

    friend bool operator==(const MoreActionsItem&, const MoreActionsItem&) = default;
};

// "Unsubscribe all…": the one entry of the notifications card's menu. A Done run has no entry
// here: it starts from the heading's Done-all control.
const MoreActionsItem& unsubscribeAllItem();

// What a card's more-actions menu shows: the entries to choose from, one progress line while a
// run counts or finds, or a question with a confirm button once the run knows how many things
// it would touch.
struct MoreActionsView {
    // Where accessibility focus goes when the view is shown.
    enum class Focus { menu, question };

    // What the confirm button does; the menu styles the button by it.
    struct ConfirmedAction {
        struct Done {
            friend bool operator==(const Done&, const Done&) = default;
        };
        struct Unsubscribe {
            friend bool operator==(const Unsubscribe&, const Unsubscribe&) = default;
        };
        struct Delete {
            LinearDeletion deletion = LinearDeletion::deleteAll;
            friend bool operator==(const Delete&, const Delete&) = default;
        };

        std::variant<Done, Unsubscribe, Delete> value;

        static ConfirmedAction done() { return {Done{}}; }
        static ConfirmedAction unsubscribe() { return {Unsubscribe{}}; }
        // The case `delete` (a reserved word here).
        static ConfirmedAction deletion(LinearDeletion deletion) { return {Delete{deletion}}; }

        friend bool operator==(const ConfirmedAction&, const ConfirmedAction&) = default;
    };

    struct Actions {
        // Top first.
        QList<MoreActionsItem> items;
        friend bool operator==(const Actions&, const Actions&) = default;
    };
    struct Counting {
        QString text;
        friend bool operator==(const Counting&, const Counting&) = default;
    };
    struct Confirm {
        ConfirmedAction action;
        QString question;
        // The confirm button's label.
        QString confirm;
        friend bool operator==(const Confirm&, const Confirm&) = default;
    };

    std::variant<Actions, Counting, Confirm> value;

    static MoreActionsView actions(QList<MoreActionsItem> items) {
        return {Actions{std::move(items)}};
    }
    static MoreActionsView counting(QString text) { return {Counting{std::move(text)}}; }
    static MoreActionsView confirm(ConfirmedAction action, QString question, QString confirm) {
        return {Confirm{std::move(action), std::move(question), std::move(confirm)}};
    }

    const Actions* asActions() const { return std::get_if<Actions>(&value); }
    const Counting* asCounting() const { return std::get_if<Counting>(&value); }
    const Confirm* asConfirm() const { return std::get_if<Confirm>(&value); }

    // The question of a confirmation, the menu otherwise.
    Focus focus() const { return asConfirm() ? Focus::question : Focus::menu; }

    friend bool operator==(const MoreActionsView&, const MoreActionsView&) = default;
};

} // namespace pellans
