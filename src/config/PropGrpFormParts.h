#pragma once
// What the files of the reader-group dialog share: its texts, named controls, the look of an edit that
// is or is not writable, and its cursor on the group's row.
#include "data/DataModule.h"
#include "platform/ads/AdsError.h"
#include "platform/ads/FieldValues.h"
#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"
#include "texts/LangStrings.h"

#include <functional>

#include <QLineEdit>
#include <QPalette>
#include <QString>

namespace propgrp {

inline QString Text(int id, const char* suffix = "")
{
    return LoadLangString(id) + suffix;
}

template <class Widget>
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// Writable: read-write on the window colour; otherwise read-only on the button-face colour.
inline void SetWritable(QLineEdit* edit, bool writable)
{
    edit->setReadOnly(!writable);
    edit->setBackgroundRole(writable ? QPalette::Base : QPalette::Button);
    edit->setAutoFillBackground(!writable);
}

// The dialog's own cursor on the group's GROUPS row.
class GroupRow {
public:
    GroupRow(const QString& group, const QString& location)
        : table_(DM->TalvexConnection, "GROUPS.DBF")
    {
        table_.SetIndexName("Groups");
        table_.Open();
        found_ = table_.FindKey({ ads::RightTrimmed(group), ads::RightTrimmed(location) });
    }
    bool Found() const { return found_; }
    ads::TAdsTable& Table() { return table_; }
    ads::TAdsField& Field(const char* name) { return table_.FieldByName(name); }
    // Edits the row, lets write set its fields and posts it; a database error is cancelled and shown
    // over parent. False when nothing was stored.
    bool Update(QWidget* parent, const std::function<void(GroupRow&)>& write)
    {
        if (!found_)
            return false;
        try {
            table_.Edit();
            write(*this);
            table_.Post();
            return true;
        } catch (const ads::EAdsDatabaseError& error) {
            if (table_.Active())
                table_.Cancel();
            vcl::MessageDlg(error.Message(), vcl::MsgKind::Error, vcl::mbOK, parent);
            return false;
        }
    }

private:
    ads::TAdsTable table_;
    bool found_ = false;
};

} // namespace propgrp
