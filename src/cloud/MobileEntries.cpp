/*
 * Turns the cloud's JSON list replies into entries the mobile-command poll can use, and reads the
 * card numbers, device ids and door texts inside them. ReadEntryList rejects the whole body when
 * it is too large or not a JSON array. Otherwise it checks each entry field by field through
 * FieldProblem, counting refused entries and keeping only the first reason. The number readers
 * accept plain decimal digits only, and ParseDoorText finds a command by its position in
 * kDoorCommands.
 */
#include "cloud/MobileEntries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cloud {

// A command's position in this table is the index ParseDoorText returns, so the order must stay.
const DoorCommand kDoorCommands[5] = {
    { "Door Open", 3, "Door opened on reader ID '" },
    { "Door Lock", 2, "Door locked on reader ID '" },
    { "Door Unlock", 1, "Door unlocked on reader ID '" },
    { "Door Normal", 0x20, "Door active(normal) on reader ID '" },
    { "Door Schedule Disable", 0x30, "Door zone disable on reader ID '" },
};

namespace {

const char* const kTooLarge = "the reply is too large";

// Other_Control covers line breaks and tabs, and Other_Format covers invisible marks such as
// direction overrides.
bool HasControlCharacters(const QString& text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    return false;
}

// Why a field of an entry cannot be used; empty when it can.
QString FieldProblem(const QString& name, const QJsonValue& value)
{
    // A missing or null field is no problem, because it reads as an empty text.
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        return "field " + name + " is not a text";
    const QString text = value.toString();
    if (text.size() > kMaxEntryFieldLength)
        return "field " + name + " is too long";
    if (HasControlCharacters(text))
        return "field " + name + " holds control characters";
    return {};
}

} // namespace

std::optional<EntryList> ReadEntryList(const QByteArray& body, const QStringList& fields, QString& failure)
{
    if (body.size() > kMaxListReplyBytes) {
        failure = kTooLarge;
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        failure = "the reply is no list";
        return std::nullopt;
    }
    const QJsonArray items = document.array();
    EntryList list;
    list.Entries.reserve(items.size());
    // Every refusal is counted, but only the first reason is kept.
    const auto refuse = [&list](const QString& reason) {
        if (list.RefusedCount++ == 0)
            list.FirstRefusal = reason;
    };
    for (const QJsonValue& item : items) {
        if (!item.isObject()) {
            refuse("an entry is not a record");
            continue;
        }
        const QJsonObject object = item.toObject();
        CloudEntry entry { fields, {} };
        QString problem;
        // The loop stops at the first field with a problem, and then the whole entry is refused.
        for (qsizetype n = 0; n < fields.size() && problem.isEmpty(); ++n) {
            const QJsonValue value = object.value(fields[n]);
            problem = FieldProblem(fields[n], value);
            const QString text = value.toString();
            if (problem.isEmpty() && !text.isEmpty()) {
                // Empty values are padded in only before a later field with text. With fields a,
                // b, c holding "x", nothing, "z", Values is "x", "", "z"; if c were empty too, it
                // would be just "x".
                while (entry.Values.size() < n)
                    entry.Values.append(QString());
                entry.Values.append(text);
            }
        }
        if (problem.isEmpty())
            list.Entries.append(std::move(entry));
        else
            refuse(problem);
    }
    list.Entries.squeeze();
    return list;
}

std::optional<EntryList> ReadEntryList(const CloudReply& reply, const QStringList& fields, QString& failure)
{
    // Oversized means the client already cut the body off, so it is refused unparsed.
    if (reply.Oversized) {
        failure = kTooLarge;
        return std::nullopt;
    }
    return ReadEntryList(reply.Body, fields, failure);
}

namespace {

// Only the digits 0 to 9 pass, so signs and spaces fail. Nine digits at most still fit in an int.
std::optional<qint64> Digits(const QString& text, int maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return text.toLongLong();
}

} // namespace

std::optional<int> CardNumberText(const QString& text)
{
    // Five digits allow up to 99999, so the range check narrows it to 1..65535; "00012" passes as
    // 12.
    const auto number = Digits(text, 5);
    if (!number || *number < 1 || *number > 65535)
        return std::nullopt;
    return int(*number);
}

std::optional<int> DeviceIdText(const QString& text)
{
    const auto number = Digits(text, 9);
    if (!number)
        return std::nullopt;
    return int(*number);
}

std::optional<int> ParseDoorText(const QString& text, QString& reader)
{
    const qsizetype split = text.indexOf("::");
    const QString command = split < 0 ? text : text.mid(split + 2);
    // The reader is set before the lookup, so it is written even when nothing matches. For
    // example, "a::b::Door Lock" gives reader "a" and no index.
    reader = split < 0 ? QString() : text.left(split);
    for (int index = 0; index < 5; ++index)
        if (command == QLatin1String(kDoorCommands[index].Text))
            return index;
    return std::nullopt;
}

} // namespace cloud
