#pragma once
// Filters written in the xBase expression syntax, compiled to a parameterised SQL condition.
//
//   UPPER(LOCATION)=UPPER(Padr(?,30,' '))
//   (UPPER(LOCATION)=UPPER(Padr('Main',30,' ')))AND(UPPER(GROUP_ID)=UPPER(Padr(?,30,' ')))
//   (STR(NODE_ID, 3)='  7') AND (STR(COM_HANDEL, 3)='  1')
//   (DTOS(TRANSDATE) >= '20240301') AND USERNUM >= 5 AND USERNUM <= 10
//   INCLOUD <> True          .NOT. PC_LOGIN          UPPER(SERIAL_NUM)=UPPER('1234-*')
//
// Grammar: OR / AND / NOT (also .OR. .AND. .NOT. !), comparisons = == <> != # < <= > >=, "+" joining
// texts or adding numbers, "-", parentheses, field names, numbers, 'text' or "text" literals (a quote
// inside is written twice), True/False/.T./.F., parameters "?" (in order) or ":name" (in order of
// first use), and the functions UPPER, LOWER, TRIM, RTRIM, LTRIM, ALLTRIM, PADR, PADL, STR, DTOS, LEFT,
// SUBSTR, EMPTY.
//
// Meaning: texts compare ignoring trailing blanks (Char values are padded in the classic format);
// UPPER on both sides (or the case-blind option) makes a comparison case-blind, and then an equality
// with a field uses the field's case-blind index; a literal ending in "*" compared with "=" matches
// texts that begin with the rest. Every literal and parameter becomes a bound value: nothing of the
// filter text is ever copied into the SQL.
#include "platform/ads/FieldDefs.h"

#include <QVariantList>
#include <functional>

namespace ads {

struct TAdsCompiledFilter {
    QString sql;
    QVariantList params;
};

using TAdsFieldLookup = std::function<const TAdsFieldDef*(const QString& name)>;

// Raises EAdsDatabaseError (Syntax) on a filter that cannot be read, names an unknown field or has
// fewer parameter values than placeholders.
TAdsCompiledFilter CompileFilter(
    const QString& expression, const QVariantList& params, const TAdsFieldLookup& fields, bool caseInsensitive);

// A text as a literal of the filter syntax, for filters kept as text: 'O''Brien''s'.
QString FilterLiteral(const QString& text);

} // namespace ads
