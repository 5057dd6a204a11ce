/*
 * Follows one message request through the two handlers that can answer it, removing them one after
 * the other. Both are held by the process, not by the test, so the order of installing and
 * clearing decides who answers each call.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/dialogs.h"

namespace {

using platform::DialogButtons;
using platform::DialogIcon;
using platform::DialogRequest;
using platform::PromptAnswer;

// Without windows the request goes to the responder, else to the real dialog the windowing
// side installed; with neither it fails rather than invent an answer.
TEST(DialogRequest, GoesToTheResponderFirstThenToTheRealDialog) {
    // Both handlers write to locals of this test by reference, so they must be uninstalled before
    // it returns.
    std::vector<std::string> realTitles;
    platform::SetMessageDialog([&](const DialogRequest& request) {
        realTitles.push_back(request.title);
        return PromptAnswer::Retry;
    });
    DialogRequest answered{};
    platform::SetDialogResponder([&](const DialogRequest& request) {
        answered = request;
        return PromptAnswer::No;
    });
    EXPECT_EQ(platform::ShowMessage("Text", "Title", DialogButtons::YesNo, DialogIcon::Critical),
              PromptAnswer::No);
    EXPECT_EQ(answered.text, "Text");
    EXPECT_EQ(answered.title, "Title");
    EXPECT_EQ(answered.buttons, DialogButtons::YesNo);
    EXPECT_EQ(answered.icon, DialogIcon::Critical);
    EXPECT_TRUE(realTitles.empty());

    // An empty function uninstalls the responder; the dialog installed above is still there and
    // now gets the request.
    platform::SetDialogResponder({});
    EXPECT_EQ(platform::ShowMessage("Again", "Real", DialogButtons::RetryCancel),
              PromptAnswer::Retry);
    EXPECT_EQ(realTitles, std::vector<std::string>{"Real"});

    platform::SetMessageDialog({});
    EXPECT_THROW(platform::ShowMessage("Nobody", "Nothing", DialogButtons::Ok), std::logic_error);
}

}  // namespace
