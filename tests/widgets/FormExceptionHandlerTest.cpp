/*
 * These tests cover TFormExceptionHandler, which puts a form's OnException in place as the
 * application's handler while that form is active and puts the previous one back when it leaves.
 * Each test raises through vcl::Application::HandleException and checks which form recorded the
 * error and which standard boxes the recorder caught. With Chain set, the handler then passes the
 * error on: to the handler it replaced if there is one, otherwise to the standard box. The fixture
 * clears the application handler before and after each test so none inherits another's.
 */
#include "widgets/FormExceptionHandler.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Wait.h"

#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A form with its own activate handling, and a handler that records what it saw.
class Form : public QWidget {
public:
    explicit Form(const QString& name)
        : handler(this)
    {
        setObjectName(name);
        // The form name prefix tells a test which form's handler ran.
        handler.OnException
            = [this](QObject*, const std::exception& error) { seen << objectName() + ": " + error.what(); };
    }
    bool event(QEvent* e) override
    {
        // Counting activations shows the handler passes the event on rather than swallowing it.
        if (e->type() == QEvent::WindowActivate)
            ++activations;
        return QWidget::event(e);
    }

    TFormExceptionHandler handler;
    QStringList seen;
    int activations = 0;
};

bool Activate(QWidget& form)
{
    form.show();
    form.activateWindow();
    // Activation comes from the window system later, so this waits up to 5000 ms; callers assert
    // the result.
    return vcl::WaitUntil([&] { return QApplication::activeWindow() == &form; }, 5000);
}

void Raise(const char* text)
{
    // The null sender routes the error as an uncaught exception would be.
    vcl::Application::HandleException(nullptr, std::runtime_error(text));
}

class FormExceptionHandlerTest : public ::testing::Test {
protected:
    void SetUp() override { vcl::Application::SetOnException(nullptr); }
    void TearDown() override { vcl::Application::SetOnException(nullptr); }
    // The recorder catches the standard boxes instead of showing them; Texts lists them in order.
    vcl::MessageBoxRecorder boxes;
};

} // namespace

TEST_F(FormExceptionHandlerTest, OnlyTheActiveFormsHandlerRunsThenChainsToTheStandardBox)
{
    Form first("first"), second("second");
    ASSERT_TRUE(Activate(first));
    Raise("one");
    EXPECT_EQ(first.seen, QStringList { "first: one" });
    EXPECT_EQ(boxes.Texts(), QStringList { "one" });

    ASSERT_TRUE(Activate(second));
    Raise("two");
    EXPECT_EQ(first.seen, QStringList { "first: one" });
    EXPECT_EQ(second.seen, QStringList { "second: two" });
    EXPECT_EQ(boxes.Texts(), (QStringList { "one", "two" }));
    EXPECT_FALSE(first.handler.Installed());
    EXPECT_EQ(first.activations, 1);
    EXPECT_EQ(second.activations, 1);
}

TEST_F(FormExceptionHandlerTest, DeactivationPutsThePreviousHandlerBack)
{
    QStringList appSeen;
    vcl::Application::SetOnException([&](QObject*, const std::exception& e) { appSeen << e.what(); });
    Form form("form");
    QWidget other;
    ASSERT_TRUE(Activate(form));
    Raise("inside");
    ASSERT_TRUE(Activate(other));
    Raise("outside");
    EXPECT_EQ(form.seen, QStringList { "form: inside" });
    // The application's own handler was replaced, so chaining reaches it instead of a box.
    EXPECT_EQ(appSeen, (QStringList { "inside", "outside" })); // chained, then the application's own
    EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(FormExceptionHandlerTest, WithoutChainNoBoxAppears)
{
    Form form("form");
    form.handler.Chain = false;
    ASSERT_TRUE(Activate(form));
    Raise("quiet");
    EXPECT_EQ(form.seen, QStringList { "form: quiet" });
    EXPECT_TRUE(boxes.Texts().isEmpty());
}

// Activation events may reach the new form before the old one hears of its deactivation; the chain
// must come out the same either way.
TEST_F(FormExceptionHandlerTest, HandlersMayLeaveOutOfOrder)
{
    Form first("first"), second("second");
    first.handler.ActivateExceptionHandling(&first);
    second.handler.ActivateExceptionHandling(&second);
    // The first form leaves after the second came in; the second's handler must stay installed.
    first.handler.DeactivateExceptionHandling(&first);
    Raise("x");
    EXPECT_EQ(second.seen, QStringList { "second: x" });
    EXPECT_TRUE(first.seen.isEmpty());
    EXPECT_EQ(boxes.Texts(), QStringList { "x" });

    second.handler.DeactivateExceptionHandling(&second);
    // Once both have left, the empty handler set in SetUp is back.
    EXPECT_FALSE(vcl::Application::OnException());
}

TEST_F(FormExceptionHandlerTest, WithoutOnExceptionItOnlyPassesTheEventsThrough)
{
    Form form("form");
    // With no OnException nothing is installed, yet activation still arrives and the standard box
    // shows.
    form.handler.OnException = nullptr;
    ASSERT_TRUE(Activate(form));
    EXPECT_EQ(form.activations, 1);
    EXPECT_FALSE(form.handler.Installed());
    Raise("plain");
    EXPECT_EQ(boxes.Texts(), QStringList { "plain" });
}

TEST_F(FormExceptionHandlerTest, AFormClosedWhileActiveLeavesNoDanglingHandler)
{
    {
        Form form("form");
        // The form is destroyed while its handler is installed; destruction must take it out
        // again.
        form.handler.ActivateExceptionHandling(&form);
    }
    Raise("after");
    EXPECT_EQ(boxes.Texts(), QStringList { "after" });
}
