#include "platform/apd/TAdTerminal.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <vterm.h>

namespace apd {

TAdTerminal::TAdTerminal(const QString& name, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(name);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, QColor(192, 192, 192));
    setPalette(colours);
    QFont font("Terminal");
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (!QFontInfo(font).fixedPitch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(font);
    emulator_.Send = [this](const std::string& bytes) { WriteString(bytes); };
    emulator_.Changed = [this] { update(); };
}

TAdTerminal::~TAdTerminal()
{
    SetComPort(nullptr);
}

void TAdTerminal::SetComPort(ApdPort* port)
{
    if (port_)
        port_->SetListener(nullptr);
    port_ = port;
    if (port_)
        port_->SetListener(this);
}

void TAdTerminal::WriteString(const std::string& text)
{
    if (port_ && port_->Open() && !text.empty())
        port_->PutBlock(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void TAdTerminal::ReadPort()
{
    if (!port_)
        return;
    char buffer[512];
    while (const std::size_t count = port_->GetBlock(reinterpret_cast<std::uint8_t*>(buffer), sizeof buffer))
        emulator_.Process(buffer, count);
}

void TAdTerminal::OnTriggerAvail(ApdPort&, std::size_t)
{
    ReadPort();
}

QSize TAdTerminal::sizeHint() const
{
    const QFontMetrics metrics(font());
    return { metrics.horizontalAdvance('M') * TAdVT100Emulator::Columns + 8,
        metrics.height() * TAdVT100Emulator::Rows + 8 };
}

void TAdTerminal::ScrollView(int lines)
{
    viewOffset_ = std::clamp(viewOffset_ + lines, 0, static_cast<int>(emulator_.Scrollback().size()));
    update();
}

QString TAdTerminal::ViewLine(int row) const
{
    const int line = row - viewOffset_; // negative: a line of the scroll-back, counted from its end
    if (line >= 0)
        return emulator_.ScreenLine(line);
    const auto& scrollback = emulator_.Scrollback();
    return scrollback[scrollback.size() - static_cast<std::size_t>(-line)];
}

void TAdTerminal::wheelEvent(QWheelEvent* event)
{
    ScrollView(event->angleDelta().y() / 40);
}

void TAdTerminal::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int lineHeight = metrics.height();
    const int charWidth = metrics.horizontalAdvance('M');
    painter.setPen(palette().color(QPalette::WindowText));
    for (int row = 0; row < TAdVT100Emulator::Rows; ++row)
        painter.drawText(4, 4 + row * lineHeight + metrics.ascent(), ViewLine(row));
    if (hasFocus() && viewOffset_ == 0)
        painter.fillRect(4 + emulator_.CursorColumn() * charWidth, 4 + emulator_.CursorRow() * lineHeight,
            charWidth, lineHeight, palette().color(QPalette::WindowText));
}

void TAdTerminal::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::ShiftModifier
        && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        ScrollView((event->key() == Qt::Key_PageUp ? 1 : -1) * TAdVT100Emulator::Rows / 2);
        return;
    }
    // Typing goes back to the live screen.
    if (viewOffset_ != 0)
        ScrollView(-viewOffset_);
    static const std::pair<int, VTermKey> specialKeys[] = { { Qt::Key_Up, VTERM_KEY_UP },
        { Qt::Key_Down, VTERM_KEY_DOWN }, { Qt::Key_Left, VTERM_KEY_LEFT },
        { Qt::Key_Right, VTERM_KEY_RIGHT }, { Qt::Key_Home, VTERM_KEY_HOME }, { Qt::Key_End, VTERM_KEY_END },
        { Qt::Key_Insert, VTERM_KEY_INS }, { Qt::Key_Delete, VTERM_KEY_DEL },
        { Qt::Key_PageUp, VTERM_KEY_PAGEUP }, { Qt::Key_PageDown, VTERM_KEY_PAGEDOWN } };
    for (const auto& [qtKey, vtermKey] : specialKeys) {
        if (event->key() == qtKey) {
            emulator_.SendKey(vtermKey);
            return;
        }
    }
    if (event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F4) {
        emulator_.SendKey(VTERM_KEY_FUNCTION(event->key() - Qt::Key_F1 + 1));
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        WriteString("\r");
        return;
    }
    // Typed characters go out as single bytes of the line's code page.
    const QByteArray bytes = event->text().toLatin1();
    if (!bytes.isEmpty()) {
        WriteString(bytes.toStdString());
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace apd
