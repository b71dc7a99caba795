// The terminal window on a pseudo-terminal standing in for a serial line: what the peer sends shows on
// the screen, typed text goes out, an ENQ is answered with the answer-back text.
#include "widgets/TerminalForm.h"

#include "platform/apd/TAdTerminal.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Wait.h"
#include "support/PtyPeer.h"
#include "support/QtPrinters.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// COM number 11 is mapped in the registry to the pseudo-terminal's slave path, so opening that
// port opens the pty.
constexpr int kComNumber = 11;

class TerminalFormTest : public ::testing::Test {
protected:
    // The peer and the form are built before this body runs. The registry entry is written before
    // the port takes the number and opens, so the open finds the pty path. The destructor closes
    // the port before the members are destroyed.
    TerminalFormTest()
    {
        vcl::Registry::WriteString(
            "Com", QString("Port%1").arg(kComNumber), QString::fromStdString(peer.SlavePath()));
        form.ApdComPort1.SetComNumber(kComNumber);
        form.ApdComPort1.SetBaud(9600);
        EXPECT_TRUE(form.ApdComPort1.SetOpen(true));
    }
    ~TerminalFormTest() override { form.ApdComPort1.SetOpen(false); }

    bool PeerReceives(const std::string& text)
    {
        // Polls for up to 30 s. Received keeps everything the peer got until Clear, so the text
        // may arrive in pieces.
        return vcl::WaitUntil([&] { return peer.Received().find(text) != std::string::npos; }, 30000);
    }
    bool ScreenShows(const QString& text)
    {
        return vcl::WaitUntil([&] { return form.AdVT100Emulator1.Text().contains(text); }, 30000);
    }

    PtyPeer peer;
    TfrmTerminal form;
};

TEST_F(TerminalFormTest, ShowsWhatThePeerEchoesAndSendsWhatIsTyped)
{
    form.show();
    // On show, the form first sends CR LF. Clearing it leaves only the typed bytes to check.
    ASSERT_TRUE(PeerReceives("\r\n"));
    peer.Clear();

    for (const char c : std::string("help")) {
        // Key code 0 with the character as text makes each press send just that character.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
        QCoreApplication::sendEvent(form.AdTerminal1, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(form.AdTerminal1, &enter);
    ASSERT_TRUE(PeerReceives("help\r"));
    // The byte 0xC9 must show as the single character U+00C9, one character for one byte. The
    // echoed CR and the LF written after it appear as one line break.
    peer.Write(peer.Received() + "\nWELCOME \xC9TAT\r\n"); // the echo and a reply with an upper-half byte
    EXPECT_TRUE(ScreenShows("help\nWELCOME \u00C9TAT"));
}

TEST_F(TerminalFormTest, AScreenReaderFindsTheNamedScreenAndItsText)
{
    form.setWindowTitle("Terminal COM11");
    form.show();
    peer.Write("READY\r\nNODE 7\r\n");
    ASSERT_TRUE(ScreenShows("NODE 7"));
    // The screen must be reachable by a screen reader with the Terminal role. Its name is the
    // window title, and its value and text interface both give the emulator's text.
    QAccessibleInterface* screen = QAccessible::queryAccessibleInterface(form.AdTerminal1);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->role(), QAccessible::Terminal);
    EXPECT_EQ(screen->text(QAccessible::Name), "Terminal COM11");
    EXPECT_EQ(screen->text(QAccessible::Value), form.AdVT100Emulator1.Text());
    QAccessibleTextInterface* text = screen->textInterface();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(0, text->characterCount()), form.AdVT100Emulator1.Text());
    EXPECT_TRUE(text->text(0, text->characterCount()).contains("READY\nNODE 7"));
}

TEST_F(TerminalFormTest, EscapeAndTheCloseButtonCloseTheWindow)
{
    const std::function<void()> closes[] = {
        [this] {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
            QCoreApplication::sendEvent(form.AdTerminal1, &escape);
        },
        [this] { form.btnClose->click(); },
    };
    // Each way of closing reopens the form first and clears what the peer got before.
    for (const auto& close : closes) {
        form.show();
        ASSERT_TRUE(form.isVisible());
        peer.Clear();
        {
            vcl::TestClock clock; // the second of grace after the sign-off takes no real time
            close();
        }
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Rejected);
        // Both ways close with Rejected and send the three-CR sign-off. The escape key itself must
        // never reach the line.
        EXPECT_TRUE(PeerReceives("\r\r\r")); // signed off, no escape sent to the line
        EXPECT_EQ(peer.Received().find('\x1b'), std::string::npos);
    }
}

TEST_F(TerminalFormTest, LinesScrolledOffTheScreenCanBeScrolledBackTo)
{
    std::string lines;
    for (int n = 1; n <= 30; ++n)
        lines += "line " + std::to_string(n) + "\r\n";
    // 30 lines with CR LF scroll the first lines off the screen into the kept history.
    peer.Write(lines);
    ASSERT_TRUE(ScreenShows("line 30"));
    apd::TAdTerminal& terminal = *form.AdTerminal1;
    EXPECT_EQ(terminal.ViewLine(0), "line 8");
    // Asking for 100 lines is clamped to the 7 kept.
    terminal.ScrollView(100); // no further than the first line kept
    EXPECT_EQ(terminal.ViewOffset(), 7);
    EXPECT_EQ(terminal.ViewLine(0), "line 1");
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, "x");
    QCoreApplication::sendEvent(&terminal, &press);
    // Typing a key brings the view back to the live screen.
    EXPECT_EQ(terminal.ViewOffset(), 0);
}

TEST_F(TerminalFormTest, AnswersEnqAndSignsOffWhenClosed)
{
    form.show();
    ASSERT_TRUE(PeerReceives("\r\n"));
    peer.Clear();
    // The ENQ byte must be answered with the answer-back text.
    peer.Write("\x05");
    EXPECT_TRUE(PeerReceives("APROterm"));

    peer.Clear();
    {
        vcl::TestClock clock; // the second of grace after the sign-off takes no real time
        // Closing by reject signs off just as the close button and Escape do.
        form.reject();
    }
    EXPECT_TRUE(PeerReceives("\r\r\r"));
}

} // namespace
