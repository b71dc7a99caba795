#pragma once
// The MySQL transaction feed's connection and table, as the data module holds them. The transaction
// store opens them and appends one row per new transaction while the feed is switched on. The
// server's address comes from the settings (Config/TransactionFeedServer); the password from the
// client library's option file, never from the program or its settings.
#include <QString>
#include <functional>

struct TQuillowConnection {
    QString DatabaseName = "reader_control";
    QString Username = "halvorine";
    QString Server; // from the feed's settings
    bool Connected = false;
    std::function<void()> AfterConnect;
    std::function<void()> AfterDisconnect;
};

struct TQuillowTable {
    QString TableName = "reader_halvorine";
    // Its columns: LOCATION (text 30), READER_ID (text 20), DATE_TIME (date and time), TRANS_CAT
    // (integer), USER_ID (integer), LASTNAME (text 20), FIRSTNAME (text 20), USRGRP_ID (text 20),
    // STR_TRANS (text 40), TRANS_TYPE (integer).
    TQuillowConnection* Connection = nullptr;
};
