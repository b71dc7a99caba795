#pragma once
// "autoCmds.ini", the automation mailbox: other programs ask for card sends in its section
// "card send" and read the progress and result there; the section "automation" holds the daily send
// to all locations. Every read and write of the file goes through this class.
//
// The file is another program's input, so it is only believed when it is a regular file of this
// user that nobody else may write, of at most 64 KiB of text. Any other file is neither acted on nor
// rewritten. Each write reads the file again and replaces it in one step (a temporary file renamed
// over it), keeping every byte it does not change.
#include <QDateTime>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class TAutomationMailbox {
public:
    static constexpr qint64 MaxFileSize = 64 * 1024;

    // The mailbox beside the program: the copy in the user's configuration folder, else the one in
    // programFolder, else the configuration folder's path (where a new one is made).
    static QString PathFor(const QString& programFolder);
    // The date and time format of "start time" and "completed time".
    static QString FormatTime(const QDateTime& time);

    explicit TAutomationMailbox(QString path);
    const QString& Path() const { return path_; }

    enum class FileState { Missing, Usable, Refused };
    // Why a file is refused goes to reason.
    FileState Check(QString* reason = nullptr) const;
    // Makes an empty mailbox only this user may read and write; false when that failed (an existing
    // file is left alone and counts as made).
    bool CreateIfMissing(QString* error = nullptr) const;

    struct Request {
        bool Go = false;
        QString Location;
        bool AllLocations = false;
    };
    // The waiting request; none when the file is missing or refused.
    std::optional<Request> ReadRequest() const;
    bool LeaveConnected() const;

    struct DailySend {
        bool Enabled = false;
        std::optional<QTime> SendTime;
    };
    // [automation] EnableAutoAllSend and Send Time; none when the file is missing or refused.
    std::optional<DailySend> ReadDailySend() const;

    // The "card send" answers. Each is one write; false when the file is refused or unwritable.
    // A request taken or refused: go := 0 with result, start time, completed time and error.
    bool AnswerRequest(const QString& result, const QDateTime& start,
        const std::optional<QDateTime>& completed, bool error) const;
    // A later step of a taken request: result, completed time (empty while it runs) and error.
    bool WriteProgress(const QString& result, const std::optional<QDateTime>& completed, bool error) const;
    bool WriteStartTime(const QDateTime& start) const;
    // The unattended send has started: go := 0, result "Started card send", no completed time, error 0.
    bool WriteSendStarted() const;
    bool SetLeaveConnected() const;
    // The end of an unattended card send: completed time, and result "Card send complete" or, with
    // error := 1, "Aborted card send".
    bool WriteSendEnd(bool aborted, const QDateTime& completed) const;
    // [automation] EnableAutoAllSend (1 or 0) and Send Time.
    bool WriteDailySend(bool enabled, const QTime& time) const;

private:
    bool Write(const std::vector<std::pair<QString, QString>>& values, const QString& section = {}) const;
    static QString TimeText(const std::optional<QDateTime>& time)
    {
        return time ? FormatTime(*time) : QString();
    }

    QString path_;
};

// Reads a time of day as people and programs write it: "2:00 AM", "2:00:00 PM", "14:00", "14:00:00".
std::optional<QTime> ParseTimeOfDay(const QString& text);
