/*
 * Keeps the file as a vector of lines, each holding its raw bytes and its own line ending, so Save
 * rebuilds every unchanged line byte for byte. Reads search the lines loaded at construction,
 * while each write, delete or erase first reloads from disk, edits the lines, then saves the whole
 * file through WriteRegularFile. SectionBody finds the first matching header and the body up to
 * the next header, and FindKey scans only that body.
 */
#include "platform/vcl/IniFile.h"

#include "platform/vcl/RegularFile.h"

#include <QFile>

namespace vcl {

namespace {

// A header is any trimmed line that starts with '[' and ends with ']'; the name inside is trimmed
// too, so "[ Radio ]" names "Radio".
bool IsSectionHeader(const QByteArray& line, QByteArray* name = nullptr)
{
    const QByteArray t = line.trimmed();
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return false;
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// Splits "key=value"; false for comments and lines without '='.
bool SplitEntry(const QByteArray& line, QByteArray* key, QByteArray* value)
{
    const QByteArray t = line.trimmed();
    if (t.isEmpty() || t.front() == ';' || t.front() == '#')
        return false;
    // eq of 0 is an empty key such as "=x", rejected like a line without '='.
    const int eq = t.indexOf('=');
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    *value = t.mid(eq + 1).trimmed();
    return true;
}

// Used for both section and key names: both sides are compared as text, ignoring case.
bool SameName(const QByteArray& a, const QString& b)
{
    return QString::fromUtf8(a).compare(b, Qt::CaseInsensitive) == 0;
}

// Strips one pair of surrounding double quotes; a lone quote or quotes inside the value stay.
QString Unquote(const QByteArray& value)
{
    QString v = QString::fromUtf8(value);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

TIniFile::TIniFile(const QString& fileName) : fileName_(fileName)
{
    Load();
}

void TIniFile::Load()
{
    lines_.clear();
    RegularFileRead read = ReadRegularFile(fileName_, MaxFileSize);
    // A missing file is no refusal: it just loads with no lines.
    refused_ = read.outcome != RegularFileRead::Ok && read.outcome != RegularFileRead::Missing;
    refusal_ = refused_ ? vcl::RefusalReason(read.outcome, MaxFileSize) : QString();
    const QByteArray bytes = std::move(read.bytes);
    int pos = 0;
    while (pos < bytes.size()) {
        int nl = bytes.indexOf('\n', pos);
        Line line;
        // A last line without a newline keeps an empty ending, so Save writes no newline after it
        // either.
        if (nl < 0) {
            line.text = bytes.mid(pos);
            pos = bytes.size();
        } else {
            int end = nl;
            // A '\r' right before '\n' belongs to the ending: "a=1\r\n" gives text "a=1" and
            // ending "\r\n", so CRLF files stay CRLF.
            if (end > pos && bytes[end - 1] == '\r')
                --end;
            line.text = bytes.mid(pos, end - pos);
            line.ending = bytes.mid(end, nl + 1 - end);
            pos = nl + 1;
        }
        lines_.push_back(line);
    }
}

bool TIniFile::Save() const
{
    // What was refused is never replaced by the little this object holds of it.
    if (refused_)
        return false;
    QByteArray bytes;
    for (const Line& line : lines_) {
        bytes += line.text;
        bytes += line.ending;
    }
    // A link in the file's place is replaced, never written through.
    return WriteRegularFile(fileName_, bytes).ok();
}

// New lines copy the first ending found, so an LF-only file stays LF; a file with no newline at
// all gets CRLF.
QByteArray TIniFile::NewLineEnding() const
{
    for (const Line& line : lines_)
        if (!line.ending.isEmpty())
            return line.ending;
    return "\r\n";
}

// Only the first header that matches is used; a later header with the same name is never read or
// written through here.
std::pair<int, int> TIniFile::SectionBody(const QString& section) const
{
    const int n = static_cast<int>(lines_.size());
    for (int i = 0; i < n; ++i) {
        QByteArray name;
        if (IsSectionHeader(lines_[i].text, &name) && SameName(name, section)) {
            // The body runs to the next header or to the end of the file and includes blank and
            // comment lines.
            int end = i + 1;
            while (end < n && !IsSectionHeader(lines_[end].text))
                ++end;
            return {i + 1, end};
        }
    }
    return {-1, -1};
}

int TIniFile::FindKey(const QString& section, const QString& key) const
{
    auto [first, last] = SectionBody(section);
    // The first >= 0 test makes a missing section, {-1, -1}, skip the loop.
    for (int i = first; first >= 0 && i < last; ++i) {
        QByteArray k, v;
        if (SplitEntry(lines_[i].text, &k, &v) && SameName(k, key))
            return i;
    }
    return -1;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const int i = FindKey(section, key);
    if (i < 0)
        return defaultValue;
    // FindKey already found that this line splits, so the result is not checked again.
    QByteArray k, v;
    SplitEntry(lines_[i].text, &k, &v);
    return Unquote(v);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    bool ok = false;
    QString text = ReadString(section, key, QString()).trimmed();
    // Accepts decimal or a "0x" prefix ("0x1F" gives 31); a missing key or text that does not
    // parse gives defaultValue.
    int value = text.startsWith("0x", Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16) : text.toInt(&ok);
    return ok ? value : defaultValue;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Passing the default as 1 or 0 makes a missing or unreadable value return defaultValue
    // unchanged; "2" or "-1" read as true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    Load();   // another program may have changed the file since it was read
    SetInLines(section, key, value);
    return Save();
}

bool TIniFile::WriteStrings(const QString& section, const std::vector<std::pair<QString, QString>>& values)
{
    Load();
    for (const auto& [key, value] : values)
        SetInLines(section, key, value);
    return Save();
}

void TIniFile::SetInLines(const QString& section, const QString& key, const QString& value)
{
    // The value is written as given, without quotes; ReadString strips one surrounding pair when
    // reading it back.
    const QByteArray entry = key.toUtf8() + '=' + value.toUtf8();
    const int existing = FindKey(section, key);
    // An existing key's line is rewritten in place; its line ending and every other line stay as
    // they were.
    if (existing >= 0) {
        lines_[existing].text = entry;
        return;
    }
    const QByteArray eol = NewLineEnding();
    auto [first, last] = SectionBody(section);
    // A missing section is appended at the end of the file; a last line without an ending first
    // gets one, so the header starts on its own line.
    if (first < 0) {
        if (!lines_.empty() && lines_.back().ending.isEmpty())
            lines_.back().ending = eol;
        lines_.push_back({'[' + section.toUtf8() + ']', eol});
        lines_.push_back({entry, eol});
        return;
    }
    // After the section's last non-blank line, so a blank line before the next section stays there.
    int at = last;
    while (at > first && lines_[at - 1].text.trimmed().isEmpty())
        --at;
    // A final line without an ending gets one before the insertion, so the new entry does not join
    // it.
    if (at > 0 && lines_[at - 1].ending.isEmpty())
        lines_[at - 1].ending = eol;
    lines_.insert(lines_.begin() + at, Line{entry, eol});
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString& section) const
{
    return SectionBody(section).first >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return FindKey(section, key) >= 0;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    auto [first, last] = SectionBody(section);
    for (int i = first; first >= 0 && i < last; ++i) {
        QByteArray k, v;
        if (SplitEntry(lines_[i].text, &k, &v))
            keys << QString::fromUtf8(k);
    }
    return keys;
}

// Headers are listed in file order; a repeated header is listed each time it appears.
QStringList TIniFile::ReadSections() const
{
    QStringList sections;
    for (const Line& line : lines_) {
        QByteArray name;
        if (IsSectionHeader(line.text, &name))
            sections << QString::fromUtf8(name);
    }
    return sections;
}

bool TIniFile::DeleteKey(const QString& section, const QString& key)
{
    Load();
    const int i = FindKey(section, key);
    // A key that is not there counts as deleted, and the file is not rewritten.
    if (i < 0)
        return true;
    lines_.erase(lines_.begin() + i);
    return Save();
}

bool TIniFile::EraseSection(const QString& section)
{
    Load();
    auto [first, last] = SectionBody(section);
    if (first < 0)
        return true;
    // first - 1 is the header line, so the header, its body and any blank lines before the next
    // header are removed.
    lines_.erase(lines_.begin() + (first - 1), lines_.begin() + last);
    return Save();
}

} // namespace vcl
