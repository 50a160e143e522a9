#include "tests/settings/AccountFixtures.h"

#include "app/settings/AccountCard.h"
#include "app/settings/AccountsOverview.h"
#include "app/settings/SettingsObjects.h"

#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace accountcardlifetimetest {

QCoro::Task<void> nothing() {
    co_return;
}

// An account action can take the card's page away before it answers: a sign-in that cannot
// start turns Settings to another page at once, and the Accounts page goes with its cards.
// The card's end of the action must then leave the card alone (AddressSanitizer sees any
// touch). Whether the action's work ends at once or later, the page is gone either way.
TEST(AccountCard, AnActionWhoseFirstStepClosesThePageLeavesTheDeadCardAlone) {
    for (const bool endsAtOnce : {true, false}) {
        SCOPED_TRACE(endsAtOnce ? "the work ends at once" : "the work ends later");
        AccountWorld world;
        SettingsObjects objects;
        objects.navigation = &world.navigation;
        objects.textSizes = &world.textSizes;
        objects.accountSettings = &world.settings;
        auto* page = new AccountsOverview(objects, &world.environment);
        page->resize(700, 900);
        page->show();
        QCoreApplication::processEvents();

        QPointer<AccountsOverview> shown(page);
        // No guard of the test's own on the card: one would hide the fault.
        AccountCard* linear = page->card(SourceName::linear);
        world.settings.setConnect([&](SourceName source) -> QCoro::Task<void> {
            world.connects.append(source);
            delete shown.data();
            return endsAtOnce ? nothing() : world.gate.wait();
        });

        clickOn(linear->connectButton());
        EXPECT_TRUE(shown.isNull());
        EXPECT_EQ(world.connects, QList<SourceName>{SourceName::linear});

        world.gate.open();
        QCoreApplication::processEvents();
    }
}

} // namespace accountcardlifetimetest
