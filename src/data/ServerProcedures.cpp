/*
 * Lists the four stored procedures of the card send that the dictionary registers. Each one is
 * bound to its exported function in the procedure library and given its input and output columns
 * in the data layer's field list syntax, plus a description.
 */
#include "data/ServerProcedures.h"

QList<ads::TAdsProcedureDef> TalvexProcedureDefinitions()
{
    // Every entry names the same library file that the header defines.
    const QString library = kProcedureLibraryFile;
    return {
        { "BuildDownload", library, "AepBuildDownload", "ConnectLoc,Char,255",
            "resultStr,Integer;result,Char,1;nothing2Send,Char,1", "Builds a location's download list" },
        { "UpdateAnswerBlock", library, "AepUpdateAnswerBlock",
            "cardLoc,Char,255;cardAccGrp,Char,255;stNum,Integer;endNum,Integer", "result,Char,1",
            "Brings a location's answer table and send archive up to date for a card range" },
        { "AbortDownload", library, "AepAbortDownload", "", "",
            "Stops the connection's running BuildDownload" },
        { "GetProgress", library, "AepGetProgress", "", "PartsComplete,Integer;TotalParts,Integer",
            "The counters of the connection's last BuildDownload" },
    };
}
