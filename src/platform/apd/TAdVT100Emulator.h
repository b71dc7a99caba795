#pragma once
// A VT100 emulator on libvterm: takes the bytes received from the line, keeps the screen and the lines
// scrolled off it, answers an ENQ with its answer-back text and hands what the terminal sends back
// (answers to queries, the codes of special keys) to Send. Bytes 128 to 255 are shown as characters of
// the Windows Western code page, not read as UTF-8.
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <string>

struct VTerm;
struct VTermScreen;

namespace apd {

class TAdVT100Emulator {
public:
    static constexpr int Rows = 24;
    static constexpr int Columns = 80;
    static constexpr int ScrollbackLines = 1000;

    TAdVT100Emulator();
    ~TAdVT100Emulator();
    TAdVT100Emulator(const TAdVT100Emulator&) = delete;
    TAdVT100Emulator& operator=(const TAdVT100Emulator&) = delete;

    void SetAnswerback(const std::string& text) { answerback_ = text; }
    const std::string& Answerback() const { return answerback_; }

    // Where the emulator's own output goes (normally the port).
    std::function<void(const std::string&)> Send;
    // Called when the screen changed.
    std::function<void()> Changed;

    // Bytes received from the line.
    void Process(const char* bytes, std::size_t count);
    // A special key as the terminal sends it (cursor keys, function keys, ...); vtermKey is a VTermKey.
    void SendKey(int vtermKey);

    // The text of a screen row, without trailing blanks.
    QString ScreenLine(int row) const;
    // The cursor's row and column.
    int CursorRow() const { return cursorRow_; }
    int CursorColumn() const { return cursorColumn_; }
    // The lines scrolled off the top, oldest first.
    const std::deque<QString>& Scrollback() const { return scrollback_; }
    // Scroll-back and screen as text, one line each, trailing empty lines dropped.
    QString Text() const;

private:
    static void OnOutput(const char* bytes, std::size_t length, void* user);

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::string answerback_;
    std::deque<QString> scrollback_;
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
};

} // namespace apd
