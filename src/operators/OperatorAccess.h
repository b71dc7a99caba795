#pragma once
// What the operator dialogs and the activity-log window share: the dictionary connection they work
// through, the rights check each operation makes itself (a disabled menu item is not the only guard),
// and the operator groups a dialog may offer.
#include <QString>
#include <QStringList>

class QWidget;
class TDM;

// Disconnects the data module's dictionary connection, points it at the database of the operator's
// connection and connects it again.
void ConnectOperatorDictionary(TDM& dm);

// Whether the logged-in operator has full administration rights (AdminPriv 0). Without the main
// window's state nobody has.
bool HasFullAdminRights(const TDM& dm);

// Shows "Operators of the '<group>' group do not ..." with the text of refusalId.
void ShowAccessRefused(const TDM& dm, int refusalId, QWidget* parent);

// The dictionary's groups without its own system groups (names containing "DB:").
QStringList OfferedOperatorGroups(TDM& dm);

// Texts of the operator dialogs that the string tables carry beside the older ones.
inline constexpr int TextEmptyPassword = 4986; // "The password may not be empty."
inline constexpr int TextCurrentPassword = 4961; // "Current password"
inline constexpr int TextWrongCurrentPassword = 4962; // "The current password is not correct."
inline constexpr int TextNoPasswordAccess
    = 4963; // "' group do not have access to change another operator's password."
inline constexpr int TextNoEraseAccess = 4964; // "' group do not have access to 'Erase All'."
