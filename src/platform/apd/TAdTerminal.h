#pragma once
// A terminal window's text area: shows what its emulator keeps of the screen (silver on black, fixed
// pitch) and sends what the operator types to its port; what the port receives goes to the emulator.
// While bound, the terminal is the port's event listener. Escape is left to the window (it closes it).
// A screen reader finds a terminal named by its window whose text is the screen's.
#include "platform/apd/ApdPort.h"
#include "platform/apd/TAdVT100Emulator.h"

#include <QWidget>

namespace apd {

class TAdTerminal : public QWidget, private ApdPortEvents {
    Q_OBJECT
public:
    explicit TAdTerminal(const QString& name, QWidget* parent = nullptr);
    ~TAdTerminal() override;

    // The port the terminal reads and writes; null unbinds it.
    void SetComPort(ApdPort* port);
    ApdPort* ComPort() const { return port_; }
    TAdVT100Emulator& Emulator() { return emulator_; }

    // Writes text to the port as typed.
    void WriteString(const std::string& text);
    // Reads what the port has received into the emulator (the port's data event does this too).
    void ReadPort();

    // Scroll-back: how many lines the view is moved up from the live screen (0 shows the screen), and
    // the line shown in a row of the view.
    void ScrollView(int lines);
    int ViewOffset() const { return viewOffset_; }
    QString ViewLine(int row) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void OnTriggerAvail(ApdPort& port, std::size_t count) override;
    void OnWsConnect(ApdPort&) override { }
    void OnPortClose(ApdPort&) override { }
    void OnWsDisconnect(ApdPort&) override { }
    void OnPortOpen(ApdPort&) override { }
    void OnWsError(ApdPort&, int) override { }
    void OnTriggerLineError(ApdPort&, int) override { }

    TAdVT100Emulator emulator_;
    ApdPort* port_ = nullptr;
    int viewOffset_ = 0;
};

} // namespace apd
