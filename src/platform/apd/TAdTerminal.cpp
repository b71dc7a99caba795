/*
 * A widget that binds to an ApdPort as its event listener, feeds the bytes the port receives to a
 * TAdVT100Emulator, and paints the emulator's screen or its scroll-back. Keys go out either as
 * bytes through WriteString or as key sequences that the emulator generates and hands back through
 * its Send callback to the same WriteString. The emulator's Changed callback repaints and tells
 * screen readers the new text. viewOffset_ is shared by scrolling, painting and typing: typing
 * returns it to zero, and the cursor is painted only at zero. A factory installed once per process
 * gives every terminal a read-only accessible text.
 */
#include "platform/apd/TAdTerminal.h"

#include <QAccessibleWidget>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <vterm.h>

namespace apd {

namespace {

// What a screen reader learns of the terminal: a terminal named by its window (or its own accessible
// name), whose value and text are the lines kept of the screen, read only.
class TerminalAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TerminalAccessible(TAdTerminal* terminal)
        : QAccessibleWidget(terminal, QAccessible::Terminal)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            // Falls back to the window's title when no accessible name is set.
            return widget()->accessibleName().isEmpty() ? widget()->window()->windowTitle()
                                                         : widget()->accessibleName();
        case QAccessible::Value:
            return ScreenText();
        default:
            return QAccessibleWidget::text(kind);
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiLine = true;
        state.readOnly = true; // typing goes to the line, not into this text
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The text interface, read only and without a selection.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    // Each call rebuilds the whole text from the emulator, so offsets refer to the text at the
    // moment of the call.
    QString text(int start, int end) const override { return ScreenText().mid(start, end - start); }
    int characterCount() const override { return int(ScreenText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    // The cast holds because the factory builds this interface only for TAdTerminal objects.
    QString ScreenText() const { return static_cast<TAdTerminal*>(widget())->Emulator().Text(); }
};

QAccessibleInterface* TerminalAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(TAdTerminal::staticMetaObject.className()) && object && object->isWidgetType())
        return new TerminalAccessible(static_cast<TAdTerminal*>(object));
    // Null lets other factories or Qt's defaults handle every other object.
    return nullptr;
}

} // namespace

TAdTerminal::TAdTerminal(const QString& name, QWidget* parent)
    : QWidget(parent)
{
    // A function-local static runs its initializer once, so the factory is installed only by the
    // first terminal constructed.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(TerminalAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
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
    // Falls back to the system's fixed font when the "Terminal" font does not resolve to a
    // fixed-pitch one.
    if (!QFontInfo(font).fixedPitch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(font);
    // Bytes the emulator produces (key sequences, the answerback) go out to the port.
    emulator_.Send = [this](const std::string& bytes) { WriteString(bytes); };
    emulator_.Changed = [this] {
        update();
        // The text, which joins every scroll-back line, is built only while an assistive client is
        // listening.
        if (QAccessible::isActive()) {
            QAccessibleValueChangeEvent changed(this, emulator_.Text());
            QAccessible::updateAccessibility(&changed);
        }
    };
}

TAdTerminal::~TAdTerminal()
{
    // Unbinding clears the port's listener, so the port never calls back into a destroyed
    // terminal.
    SetComPort(nullptr);
}

void TAdTerminal::SetComPort(ApdPort* port)
{
    // The old port stops reporting to this terminal before the new one is bound.
    if (port_)
        port_->SetListener(nullptr);
    port_ = port;
    if (port_)
        port_->SetListener(this);
}

void TAdTerminal::WriteString(const std::string& text)
{
    // Nothing is sent while unbound or closed, and PutBlock's result is not checked.
    if (port_ && port_->Open() && !text.empty())
        port_->PutBlock(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void TAdTerminal::ReadPort()
{
    if (!port_)
        return;
    char buffer[512];
    // Drains the port in 512-byte chunks until GetBlock returns 0.
    while (const std::size_t count = port_->GetBlock(reinterpret_cast<std::uint8_t*>(buffer), sizeof buffer))
        emulator_.Process(buffer, count);
}

void TAdTerminal::OnTriggerAvail(ApdPort&, std::size_t)
{
    // The count is not needed, because ReadPort reads everything available.
    ReadPort();
}

QSize TAdTerminal::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The extra 8 pixels are the 4-pixel margin on each side that paintEvent draws at.
    return { metrics.horizontalAdvance('M') * TAdVT100Emulator::Columns + 8,
        metrics.height() * TAdVT100Emulator::Rows + 8 };
}

void TAdTerminal::ScrollView(int lines)
{
    // Kept between 0 and the number of scroll-back lines; with 3 lines held, an offset of 2 moved
    // up 5 stops at 3.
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
    // Upward wheel turns give a positive delta, which moves the view up into the scroll-back.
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
    // The block cursor is drawn only with focus and on the live screen, since the cursor position
    // belongs to the screen, not the scroll-back.
    if (hasFocus() && viewOffset_ == 0)
        painter.fillRect(4 + emulator_.CursorColumn() * charWidth, 4 + emulator_.CursorRow() * lineHeight,
            charWidth, lineHeight, palette().color(QPalette::WindowText));
}

void TAdTerminal::keyPressEvent(QKeyEvent* event)
{
    // Escape is the window's: it closes the terminal.
    if (event->key() == Qt::Key_Escape) {
        // Ignoring the event passes it on to the parent window.
        event->ignore();
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier
        && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        // Shift+PageUp moves the view up half a screen and Shift+PageDown moves it down, so plain
        // PageUp and PageDown still reach the line.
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
    // Cursor and editing keys become key sequences from libvterm, which arrive at the port through
    // the Send callback.
    for (const auto& [qtKey, vtermKey] : specialKeys) {
        if (event->key() == qtKey) {
            emulator_.SendKey(vtermKey);
            return;
        }
    }
    if (event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F4) {
        // Only F1 to F4 are mapped, as libvterm function keys 1 to 4.
        emulator_.SendKey(VTERM_KEY_FUNCTION(event->key() - Qt::Key_F1 + 1));
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Both Enter keys send a lone carriage return.
        WriteString("\r");
        return;
    }
    // Typed characters go out as single bytes of the line's code page.
    const QByteArray bytes = event->text().toLatin1();
    if (!bytes.isEmpty()) {
        WriteString(bytes.toStdString());
        return;
    }
    // Keys that yield no text, such as a bare modifier, go to the default handling.
    QWidget::keyPressEvent(event);
}

} // namespace apd
