/*
 * Wraps a libvterm terminal of Rows by Columns cells. The constructor sets UTF-8 input and routes
 * libvterm's output to Send. It registers screen callbacks for damage (Changed), cursor moves, and
 * lines pushed off the top into a bounded scroll-back. Process turns single-byte line input into
 * UTF-8 before feeding libvterm, and answers ENQ with the answerback. SendKey makes libvterm emit
 * a key's sequence through OnOutput. ScreenLine and Text read the cells back as strings with
 * trailing blanks trimmed.
 */
#include "platform/apd/TAdVT100Emulator.h"

#include <vterm.h>

namespace apd {

namespace {

// Windows Western characters of the bytes 0x80 to 0x9F (unassigned bytes show as U+FFFD).
constexpr char16_t kCp1252High[32] = { 0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178 };

// An ENQ byte sends the answerback and is not passed on to libvterm.
constexpr char kEnq = 0x05;

QString CellsText(const VTermScreenCell* cells, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        // A cell without characters counts as a blank only when it has a width.
        if (cells[i].chars[0] == 0) {
            if (cells[i].width > 0)
                text += ' ';
            continue;
        }
        // The base character and any combining characters stored in the cell are appended in
        // order.
        for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cells[i].chars[k]; ++k)
            text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&cells[i].chars[k]), 1);
    }
    // Trailing blanks are trimmed, so a blank row yields an empty string.
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

} // namespace

TAdVT100Emulator::TAdVT100Emulator()
    : vt_(vterm_new(Rows, Columns))
{
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &TAdVT100Emulator::OnOutput, this);
    screen_ = vterm_obtain_screen(vt_);
    // One static callback table serves every emulator; the user pointer passed at 910 tells the
    // instances apart, and the lambdas capture nothing so they convert to plain function pointers.
    static VTermScreenCallbacks callbacks {};
    callbacks.damage = +[](VTermRect, void* user) {
        auto* self = static_cast<TAdVT100Emulator*>(user);
        if (self->Changed)
            self->Changed();
        return 1;
    };
    callbacks.movecursor = +[](VTermPos pos, VTermPos, int, void* user) {
        auto* self = static_cast<TAdVT100Emulator*>(user);
        self->cursorRow_ = pos.row;
        self->cursorColumn_ = pos.col;
        return 1;
    };
    callbacks.sb_pushline = +[](int cols, const VTermScreenCell* cells, void* user) {
        auto* self = static_cast<TAdVT100Emulator*>(user);
        self->scrollback_.push_back(CellsText(cells, cols));
        // Only the newest ScrollbackLines lines are kept; the oldest is dropped once one more
        // arrives.
        if (self->scrollback_.size() > ScrollbackLines)
            self->scrollback_.pop_front();
        return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // The reset comes after the callbacks are set, so the reset's damage already reaches Changed.
    vterm_screen_reset(screen_, 1);
}

TAdVT100Emulator::~TAdVT100Emulator()
{
    vterm_free(vt_);
}

void TAdVT100Emulator::OnOutput(const char* bytes, std::size_t length, void* user)
{
    auto* self = static_cast<TAdVT100Emulator*>(user);
    if (self->Send)
        self->Send(std::string(bytes, length));
}

void TAdVT100Emulator::Process(const char* bytes, std::size_t count)
{
    // The line speaks single bytes; libvterm is fed UTF-8 with the upper half mapped to characters.
    QByteArray utf8;
    utf8.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == kEnq) {
            if (Send && !answerback_.empty())
                Send(answerback_);
        } else if (byte < 0x80) {
            utf8 += static_cast<char>(byte);
        } else if (byte < 0xA0) {
            // Bytes 0x80 to 0x9F are looked up in the table at byte minus 0x80.
            utf8 += QString(QChar(kCp1252High[byte - 0x80])).toUtf8();
        } else {
            // Bytes 0xA0 to 0xFF are taken as the code point of the same value.
            utf8 += QString(QChar(byte)).toUtf8();
        }
    }
    // libvterm gets one write after the loop, so the answerback for an ENQ goes out before the
    // rest of the chunk is interpreted.
    vterm_input_write(vt_, utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

void TAdVT100Emulator::SendKey(int vtermKey)
{
    vterm_keyboard_key(vt_, static_cast<VTermKey>(vtermKey), VTERM_MOD_NONE);
}

QString TAdVT100Emulator::ScreenLine(int row) const
{
    VTermScreenCell cells[Columns];
    for (int col = 0; col < Columns; ++col)
        vterm_screen_get_cell(screen_, VTermPos { row, col }, &cells[col]);
    return CellsText(cells, Columns);
}

QString TAdVT100Emulator::Text() const
{
    // The scroll-back comes first, then every screen row, with trailing empty lines dropped.
    QStringList lines(scrollback_.begin(), scrollback_.end());
    for (int row = 0; row < Rows; ++row)
        lines << ScreenLine(row);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join('\n');
}

} // namespace apd
