#pragma once
// What the database side needs to know of the workstation's session: the operator's group and rights
// (loaded by the schema upgrade at start-up), the database folder and whether the transaction feed is
// connected. The main window's run-time state extends it; the data module holds a pointer to it.
#include <QString>

// Operator rights: 0 full, 1 partial, 2 view only, 255 none.
constexpr int PrivFull = 0;
constexpr int PrivPartial = 1;
constexpr int PrivViewOnly = 2;
constexpr int PrivNone = 255;

struct TWorkstationSession {
    // Operator rights, loaded from the operator group's OPGRPPRIV row at start-up. They start at "none"
    // so that an operator whose group has no row can do nothing.
    int TransPriv = PrivNone;
    int UserPriv = PrivNone;
    int ExpPriv = PrivNone;
    int AdminPriv = PrivNone;
    int MiscPriv = PrivNone;

    QString OperatorGroup;
    QString DatabaseFolder;
    bool QuillowFeedConnected = false;
};
