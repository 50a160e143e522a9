#pragma once

#include "core/support/Json.h"

#include <QString>

#include <array>

namespace pellans {

// What a run over every notification thread does to each thread.
enum class AllThreadsAction { done, unsubscribe };

template <>
struct EnumTexts<AllThreadsAction> {
    static constexpr std::array<std::pair<AllThreadsAction, std::u16string_view>, 2> table{{
        {AllThreadsAction::done, u"done"},
        {AllThreadsAction::unsubscribe, u"unsubscribe"},
    }};
};

// The question's and the button's wording: "Unsubscribe from <phrase>", "Mark <phrase> Done".
QString confirmText(AllThreadsAction action, const QString& phrase);

// The progress and result wording: "Unsubscribed from <phrase>", "Done <phrase>".
QString resultText(AllThreadsAction action, const QString& phrase);

} // namespace pellans
