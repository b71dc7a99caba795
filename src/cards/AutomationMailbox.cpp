/*
 * Finds and guards the autoCmds.ini mailbox. Every read first runs Check, which accepts only a
 * regular, non-link file owned by the effective user, not group- or world-writable, at most
 * MaxFileSize bytes, with no NUL bytes and valid UTF-8. A read of a refused or missing file gives
 * nothing or false. Every write goes through Write: it creates a missing file owner-only, checks
 * the file again, and passes key/value pairs to TIniFile::WriteStrings in "card send" or
 * "automation". The public answer methods only choose which keys to write, with times in
 * FormatTime's format.
 */
#include "cards/AutomationMailbox.h"

#include "platform/vcl/AppPaths.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kCardSend = QStringLiteral("card send");
const QString kAutomation = QStringLiteral("automation");
const QString kFileName = QStringLiteral("autoCmds.ini");

// Booleans are written as "1" and "0".
QString Bool(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// isSymLink is tested as well because exists() follows links and is false for a dangling one. A
// dangling link in the configuration folder is still returned, so Check refuses it instead of
// falling through to the shipped copy.
QString TAutomationMailbox::PathFor(const QString& programFolder)
{
    const QString own = QDir(vcl::ConfigFolder()).filePath(kFileName);
    if (QFileInfo(own).exists() || QFileInfo(own).isSymLink())
        return own;
    // An empty programFolder means the program's own folder.
    const QString shipped
        = QDir(programFolder.isEmpty() ? vcl::ProgramFolder() : programFolder).filePath(kFileName);
    if (QFileInfo(shipped).exists() || QFileInfo(shipped).isSymLink())
        return shipped;
    // With neither file present, the configuration folder's path is returned, and Write later
    // creates the file there.
    return own;
}

QString TAutomationMailbox::FormatTime(const QDateTime& time)
{
    // Month and day have no leading zeros and the hour is 12-hour, so 14:05:09 is written as
    // "2:05:09 PM" after the date.
    return time.toString("M/d/yyyy h:mm:ss AP");
}

TAutomationMailbox::TAutomationMailbox(QString path)
    : path_(std::move(path))
{
}

TAutomationMailbox::FileState TAutomationMailbox::Check(QString* reason) const
{
    auto refuse = [&](const QString& why) {
        if (reason)
            *reason = why;
        return FileState::Refused;
    };
    struct stat info { };
    const QByteArray native = QFile::encodeName(path_);
    // lstat examines the path itself, not a link's target. Only ENOENT means Missing; any other
    // failure, such as a denied search permission, is Refused.
    if (::lstat(native.constData(), &info) != 0)
        return errno == ENOENT ? FileState::Missing : refuse("cannot be examined");
    if (S_ISLNK(info.st_mode))
        return refuse("is a symbolic link");
    if (!S_ISREG(info.st_mode))
        return refuse("is not a regular file");
    // The owner must be the effective user, not only the real one.
    if (info.st_uid != ::geteuid())
        return refuse("belongs to another user");
    // Another program's input, so only its owner may write it: neither every user nor the group.
    if (info.st_mode & S_IWOTH)
        return refuse("is writable by every user");
    if (info.st_mode & S_IWGRP)
        return refuse("is writable by its group");
    // This size comes from lstat. The read below is limited to the same bound in case the file
    // grew.
    if (info.st_size > MaxFileSize)
        return refuse(QString("is larger than %1 bytes").arg(MaxFileSize));
    // Read as a regular file again: what the path names may have been swapped since it was examined.
    const vcl::RegularFileRead read = vcl::ReadRegularFile(path_, MaxFileSize);
    if (read.outcome == vcl::RegularFileRead::NotRegular)
        return refuse("is not a regular file");
    if (read.outcome == vcl::RegularFileRead::TooLarge)
        return refuse(QString("is larger than %1 bytes").arg(MaxFileSize));
    if (!read.ok())
        return refuse("cannot be read");
    const QByteArray& bytes = read.bytes;
    // A NUL byte is refused first. The decoded string is then discarded, since only the decoder's
    // error flag matters.
    if (bytes.contains('\0'))
        return refuse("is not text");
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(bytes));
    if (utf8.hasError())
        return refuse("is not text");
    return FileState::Usable;
}

bool TAutomationMailbox::CreateIfMissing(QString* error) const
{
    // mkpath's result is not checked; a missing folder shows up as the open failing below.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    const QByteArray native = QFile::encodeName(path_);
    // O_EXCL and O_NOFOLLOW mean an existing file or a link is never opened. Mode 0600 is further
    // narrowed by the umask.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // A file that already exists counts as made; the caller's next Check decides whether it is
    // usable.
    if (errno == EEXIST)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(::strerror(errno));
    return false;
}

std::optional<TAutomationMailbox::Request> TAutomationMailbox::ReadRequest() const
{
    if (Check() != FileState::Usable)
        return std::nullopt;
    const vcl::TIniFile ini(path_);
    Request request;
    // Keys that are absent read as false or an empty location.
    request.Go = ini.ReadBool(kCardSend, "go", false);
    request.Location = ini.ReadString(kCardSend, "location", QString());
    request.AllLocations = ini.ReadBool(kCardSend, "all locations", false);
    return request;
}

bool TAutomationMailbox::LeaveConnected() const
{
    if (Check() != FileState::Usable)
        return false;
    return vcl::TIniFile(path_).ReadBool(kCardSend, "leave connected", false);
}

std::optional<TAutomationMailbox::DailySend> TAutomationMailbox::ReadDailySend() const
{
    if (Check() != FileState::Usable)
        return std::nullopt;
    const vcl::TIniFile ini(path_);
    DailySend daily;
    daily.Enabled = ini.ReadBool(kAutomation, "EnableAutoAllSend", false);
    // An unreadable time leaves SendTime empty even when Enabled is true.
    daily.SendTime = ParseTimeOfDay(ini.ReadString(kAutomation, "Send Time", QString()));
    return daily;
}

bool TAutomationMailbox::Write(const std::vector<std::pair<QString, QString>>& values, const QString& section) const
{
    // A missing file is made owner-only first, so the write below keeps those permissions.
    if (Check() == FileState::Missing && !CreateIfMissing())
        return false;
    if (Check() != FileState::Usable)
        return false;
    // An empty section means "card send".
    return vcl::TIniFile(path_).WriteStrings(section.isEmpty() ? kCardSend : section, values);
}

bool TAutomationMailbox::AnswerRequest(const QString& result, const QDateTime& start,
    const std::optional<QDateTime>& completed, bool error) const
{
    // An empty completed gives an empty "completed time" value through TimeText.
    return Write({ { "go", Bool(false) }, { "result", result }, { "start time", FormatTime(start) },
        { "completed time", TimeText(completed) }, { "error", Bool(error) } });
}

bool TAutomationMailbox::WriteProgress(
    const QString& result, const std::optional<QDateTime>& completed, bool error) const
{
    return Write(
        { { "result", result }, { "completed time", TimeText(completed) }, { "error", Bool(error) } });
}

bool TAutomationMailbox::WriteStartTime(const QDateTime& start) const
{
    return Write({ { "start time", FormatTime(start) } });
}

bool TAutomationMailbox::WriteSendStarted() const
{
    return Write({ { "go", Bool(false) }, { "result", "Started card send" }, { "completed time", QString() },
        { "error", Bool(false) } });
}

bool TAutomationMailbox::SetLeaveConnected() const
{
    return Write({ { "leave connected", Bool(true) } });
}

bool TAutomationMailbox::WriteSendEnd(bool aborted, const QDateTime& completed) const
{
    // "error" is written only for an abort. A normal end leaves any earlier error value as it was.
    std::vector<std::pair<QString, QString>> values { { "completed time", FormatTime(completed) } };
    if (aborted)
        values.emplace_back("error", Bool(true));
    values.emplace_back("result", aborted ? "Aborted card send" : "Card send complete");
    return Write(values);
}

bool TAutomationMailbox::WriteDailySend(bool enabled, const QTime& time) const
{
    // Written as 12-hour time with seconds, the first format ParseTimeOfDay tries.
    return Write({ { "EnableAutoAllSend", Bool(enabled) }, { "Send Time", time.toString("h:mm:ss AP") } }, kAutomation);
}

std::optional<QTime> ParseTimeOfDay(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Formats are tried in order and the first valid one wins. "2:00 PM" fails the first and
    // matches "h:mm AP", giving 14:00. "14:00" fails every AP format and matches "H:mm".
    for (const char* format : { "h:mm:ss AP", "h:mm AP", "h:mm:ssAP", "h:mmAP", "H:mm:ss", "H:mm" }) {
        const QTime time = QTime::fromString(trimmed, format);
        if (time.isValid())
            return time;
    }
    // Empty text or any other form gives nothing.
    return std::nullopt;
}
