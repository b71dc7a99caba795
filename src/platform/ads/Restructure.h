#pragma once
// Changes the structure of a table and keeps its rows: adds fields ("INCLOUD,Logical;SENDCOK,Char,10",
// added fields start blank, 0 or false) and changes fields' types, sizes or names ("RDR_TYPE,Integer",
// "RDR_TYPE,RDR_TYPE,Integer"), converting every value. Indexes are kept.
//
// The table must not be open anywhere: the call raises TableLocked while another connection or
// process, or a cursor of this connection, has it open. All of it happens in one transaction: on a
// failure the table is left as it was.
#include <QString>

namespace ads {

class TAdsConnection;

void RestructureTable(
    TAdsConnection& connection, const QString& tableName, const QString& addFields, const QString& changeFields = {});

} // namespace ads
