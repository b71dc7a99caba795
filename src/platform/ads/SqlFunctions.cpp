#include "platform/ads/SqlFunctions.h"

#include <sqlite3.h>

namespace ads {

QString XbaseStr(double value, int width, int decimals)
{
    if (width <= 0)
        width = 10;
    decimals = std::max(0, decimals);
    const QString text = QString::number(value, 'f', decimals);
    if (text.size() > width)
        return QString(width, '*');
    return text.rightJustified(width, ' ');
}

QString XbasePadr(const QString& text, int width, QChar fill)
{
    width = std::max(0, width);
    QString out = text.left(width);
    if (fill == ' ') {
        while (!out.isEmpty() && out.back() == ' ')
            out.chop(1);
        return out;
    }
    return out.leftJustified(width, fill);
}

QString XbaseDtos(const QString& isoDate)
{
    if (isoDate.size() < 10)
        return QString(8, ' ');
    return isoDate.left(4) + isoDate.mid(5, 2) + isoDate.mid(8, 2);
}

namespace {

    QString ArgText(sqlite3_value* value)
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return text ? QString::fromUtf8(text, sqlite3_value_bytes(value)) : QString();
    }

    void ResultText(sqlite3_context* context, const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        sqlite3_result_text(context, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
    }

    void Padr(sqlite3_context* context, int argc, sqlite3_value** argv)
    {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            return sqlite3_result_null(context);
        const QString fill = argc > 2 ? ArgText(argv[2]) : QString(" ");
        ResultText(context, XbasePadr(ArgText(argv[0]), sqlite3_value_int(argv[1]), fill.isEmpty() ? ' ' : fill[0]));
    }

    void Str(sqlite3_context* context, int argc, sqlite3_value** argv)
    {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            return sqlite3_result_null(context);
        const int width = argc > 1 ? sqlite3_value_int(argv[1]) : 10;
        const int decimals = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
        ResultText(context, XbaseStr(sqlite3_value_double(argv[0]), width, decimals));
    }

    void Dtos(sqlite3_context* context, int, sqlite3_value** argv)
    {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            return ResultText(context, QString(8, ' '));
        ResultText(context, XbaseDtos(ArgText(argv[0])));
    }

} // namespace

void RegisterSqlFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    for (int argc : { 2, 3 })
        sqlite3_create_function(db, "PADR", argc, flags, nullptr, Padr, nullptr, nullptr);
    for (int argc : { 1, 2, 3 })
        sqlite3_create_function(db, "STR", argc, flags, nullptr, Str, nullptr, nullptr);
    sqlite3_create_function(db, "DTOS", 1, flags, nullptr, Dtos, nullptr, nullptr);
}

} // namespace ads
