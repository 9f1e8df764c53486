#include "views/IMessageBox.h"

#include <gtest/gtest.h>

namespace velquist {
namespace {

// Escape or the close box answers as the button that declines: OK where it is the only one.
TEST(MessageBoxTest, ADismissedBoxAnswersAsItsDecliningButton)
{
    const struct {
        MbButtons buttons;
        int answer;
    } cases[] = {
        {MbButtons::Ok, IDOK},
        {MbButtons::OkCancel, IDCANCEL},
        {MbButtons::YesNo, IDNO},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DismissedAnswer(c.buttons), c.answer) << static_cast<int>(c.buttons);
    }
}

TEST(MessageBoxTest, ABoxGivenNoCaptionBearsTheApplicationName)
{
    EXPECT_EQ(MessageBoxCaption("", "Velquist"), "Velquist");
    EXPECT_EQ(MessageBoxCaption("Error", "Velquist"), "Error");
    EXPECT_EQ(MessageBoxCaption(" ", "Velquist"), " ") << "a blank caption is still a caption";
}

} // namespace
} // namespace velquist
