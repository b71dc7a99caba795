#pragma once
// Reader and card-holder rows the transaction tests write straight into their tables.
#include "data/DownloadSites.h"

inline void AddCardHolderRow(ads::TAdsConnection& db, int card, const QString& last, const QString& first,
    const QString& location, const QString& group)
{
    downloadsites::AddRow(db, "CARDUS2.DBF",
        { { "USERNUM", card }, { "LASTNAME", last }, { "FIRSTNAME", first }, { "USRGRP_ID", group },
            { "LOCATION", location } });
}
