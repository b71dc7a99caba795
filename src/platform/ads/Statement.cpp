#include "platform/ads/Statement.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"

#include <QDate>
#include <QDateTime>

namespace ads {

void BindVariant(sqlite3* db, sqlite3_stmt* stmt, int position, const QVariant& value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt, position);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(stmt, position, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(stmt, position, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, position, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(stmt, position, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate: {
            const QByteArray text = value.toDate().toString("yyyy-MM-dd").toUtf8();
            rc = sqlite3_bind_text(stmt, position, text.constData(), text.size(), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            const QByteArray text = value.toDateTime().toString("yyyy-MM-dd HH:mm:ss").toUtf8();
            rc = sqlite3_bind_text(stmt, position, text.constData(), text.size(), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, position, text.constData(), text.size(), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        ThrowEngineError(db, rc, "Cannot bind a parameter");
}

Statement::Statement(TAdsConnection& connection, const QString& sql)
    : connection_(connection)
    , sql_(sql)
{
    stmt_ = connection_.BorrowStatement(sql, cached_);
}

Statement::~Statement() { connection_.ReturnStatement(stmt_, cached_); }

void Statement::Bind(int position, const QVariant& value)
{
    BindVariant(sqlite3_db_handle(stmt_), stmt_, position, value);
}

void Statement::BindInt(int position, qint64 value) { sqlite3_bind_int64(stmt_, position, value); }

void Statement::BindText(int position, const QString& value)
{
    const QByteArray text = value.toUtf8();
    sqlite3_bind_text(stmt_, position, text.constData(), text.size(), SQLITE_TRANSIENT);
}

int Statement::ParameterIndex(const QString& name) const
{
    return sqlite3_bind_parameter_index(stmt_, name.toUtf8().constData());
}

bool Statement::Step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3* db = sqlite3_db_handle(stmt_);
    const EAdsDatabaseError error(
        AdsErrorKind::Engine, QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
    sqlite3_reset(stmt_);
    throw error;
}

int Statement::Execute(bool noteWrite)
{
    while (Step()) { }
    sqlite3_reset(stmt_);
    if (noteWrite)
        connection_.NoteWrite();
    return sqlite3_changes(sqlite3_db_handle(stmt_));
}

QString Statement::Text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column)) : QString();
}

QVariant Statement::Value(int column) const
{
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt_, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, column));
    case SQLITE_TEXT:
        return QVariant(Text(column));
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt_, column)));
    }
    default:
        return {};
    }
}

} // namespace ads
