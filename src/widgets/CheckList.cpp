/*
 * Stores each line's raw text, enabled flag, state and image indexes in user data roles of its
 * QListWidgetItem. SetItemText and ApplyFlags derive the shown text, bold font, item flags and
 * check box from those roles. Every change the class makes sets updating_, so the itemChanged
 * signals it causes are ignored. OnItemChanged therefore reacts only to the user's checks: it
 * copies the new state into StateRole and emits Change. LoadFromFile reads and decodes the file,
 * and LoadFromText turns each of its lines into a new item.
 */
#include "widgets/CheckList.h"

#include "widgets/CheckListAccessible.h"

#include "platform/vcl/RegularFile.h"

#include <QAccessible>
#include <QFile>
#include <QFont>
#include <QStringDecoder>

namespace {

// The raw text, group prefix included; the shown text drops the prefix.
constexpr int TextRole = Qt::UserRole;
constexpr int EnabledRole = Qt::UserRole + 1;
constexpr int StateRole = Qt::UserRole + 2;
constexpr int ImageRole = Qt::UserRole + 3;
constexpr int DisabledImageRole = Qt::UserRole + 4;

const QString GroupPrefix = QStringLiteral("//");

// Any stored value other than Checked or Greyed shows as unchecked.
Qt::CheckState ToCheckState(int state)
{
    return state == TRzCheckList::Checked ? Qt::Checked
        : state == TRzCheckList::Greyed   ? Qt::PartiallyChecked
                                          : Qt::Unchecked;
}

int FromCheckState(Qt::CheckState state)
{
    return state == Qt::Checked ? TRzCheckList::Checked
        : state == Qt::PartiallyChecked ? TRzCheckList::Greyed
                                        : TRzCheckList::Unchecked;
}

// The text of a list file: Unicode after a byte-order mark, else ANSI.
QString DecodeListFile(const QByteArray& bytes)
{
    // Only a UTF-8 or UTF-16 byte-order mark selects Unicode, with encodingForData choosing which
    // and UTF-8 as the fallback. Without a mark, each byte becomes one Latin-1 character.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const auto encoding = QStringConverter::encodingForData(bytes);
        QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
        QString text = decoder(bytes);
        // A leading U+FEFF is removed so a first line starting with '@' or '&' is still
        // recognised.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return QString::fromLatin1(bytes);
}

// An image index field: three digits, or "---" for none.
int ImageField(const QString& field)
{
    bool ok = false;
    const int value = field.toInt(&ok);
    // Example: "012" gives 12, while "---" fails toInt and gives -1, as does any negative number.
    return ok && value >= 0 ? value : -1;
}

int StateDigit(QChar digit)
{
    // digitValue is -1 for a non-digit, so '5', 'x' or '-' all become Unchecked.
    const int state = digit.digitValue();
    return state >= TRzCheckList::Unchecked && state <= TRzCheckList::Greyed ? state : TRzCheckList::Unchecked;
}

} // namespace

TRzCheckList::TRzCheckList(QWidget* parent) : QListWidget(parent)
{
    // The function-local static installs the accessibility factory once per process, however many
    // lists are built.
    static const bool accessibilityInstalled = [] {
        QAccessible::installFactory(CheckListAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibilityInstalled);
    connect(this, &QListWidget::itemChanged, this, &TRzCheckList::OnItemChanged);
}

int TRzCheckList::AddItem(const QString& text)
{
    // Setting data on an item already in the list raises itemChanged; updating_ makes
    // OnItemChanged ignore it.
    updating_ = true;
    auto* line = new QListWidgetItem(this);
    line->setData(EnabledRole, true);
    line->setData(StateRole, int(Unchecked));
    line->setData(ImageRole, -1);
    line->setData(DisabledImageRole, -1);
    updating_ = false;
    // Sets the shown text and, through ApplyFlags, the flags and check box from the roles just
    // stored.
    SetItemText(count() - 1, text);
    return count() - 1;
}

void TRzCheckList::Clear()
{
    updating_ = true;
    clear();
    updating_ = false;
}

QString TRzCheckList::ItemText(int index) const
{
    return item(index)->data(TextRole).toString();
}

void TRzCheckList::SetItemText(int index, const QString& text)
{
    QListWidgetItem* line = item(index);
    updating_ = true;
    line->setData(TextRole, text);
    // Example: "//Doors" shows as bold "Doors" with no check box; "Doors" shows plain and
    // checkable.
    const bool group = text.startsWith(GroupPrefix);
    line->setText(group ? text.mid(GroupPrefix.size()) : text);
    QFont font = line->font();
    font.setBold(group);
    line->setFont(font);
    ApplyFlags(*line);
    updating_ = false;
}

bool TRzCheckList::ItemEnabled(int index) const
{
    return item(index)->data(EnabledRole).toBool();
}

void TRzCheckList::SetItemEnabled(int index, bool enabled)
{
    updating_ = true;
    item(index)->setData(EnabledRole, enabled);
    ApplyFlags(*item(index));
    updating_ = false;
}

int TRzCheckList::ItemState(int index) const
{
    return item(index)->data(StateRole).toInt();
}

void TRzCheckList::SetItemState(int index, int state)
{
    updating_ = true;
    item(index)->setData(StateRole, state);
    ApplyFlags(*item(index));
    updating_ = false;
}

int TRzCheckList::ImageIndex(int index) const
{
    return item(index)->data(ImageRole).toInt();
}

int TRzCheckList::DisabledImageIndex(int index) const
{
    return item(index)->data(DisabledImageRole).toInt();
}

void TRzCheckList::SetImageIndexes(int index, int imageIndex, int disabledImageIndex)
{
    updating_ = true;
    item(index)->setData(ImageRole, imageIndex);
    item(index)->setData(DisabledImageRole, disabledImageIndex);
    updating_ = false;
}

bool TRzCheckList::LoadFromFile(const QString& path)
{
    // Cleared first, so a failed read leaves an empty list.
    Clear();
    // Another program writes the list: only a regular file of a list's size is read.
    const vcl::RegularFileRead read = vcl::ReadRegularFile(path, 1024 * 1024);
    if (!read.ok())
        return false;
    LoadFromText(DecodeListFile(read.bytes));
    return true;
}

void TRzCheckList::LoadFromText(const QString& text)
{
    Clear();
    // A final newline would leave an empty last piece, which is dropped; blank lines in between
    // stay as empty items.
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString line : lines) {
        // Files with CRLF line ends leave '\r' at the end of each line.
        if (line.endsWith('\r'))
            line.chop(1);
        // Example: "@1 2 005 --- Gate" has its markers at 0, 2, 4, 8 and 12 and gives an enabled,
        // greyed "Gate" with image 5 and no disabled image. "&0 1 Gate" is the brief form, with
        // its text from index 5.
        const bool full = line.size() >= 13 && line[0] == '@' && line[2] == ' ' && line[4] == ' ' && line[8] == ' '
            && line[12] == ' ';
        const bool brief = !full && line.size() >= 5 && line[0] == '&' && line[2] == ' ' && line[4] == ' ';
        // A line without the markers is kept whole as an enabled, unchecked line with both image
        // indexes -1.
        if (!full && !brief) {
            AddItem(line);
            continue;
        }
        const int index = AddItem(line.mid(full ? 13 : 5));
        // Any flag character other than '1' disables the line.
        SetItemEnabled(index, line[1] == '1');
        // Group lines skip the state digit, since they never show a check box.
        if (!IsGroup(index))
            SetItemState(index, StateDigit(line[3]));
        if (full)
            SetImageIndexes(index, ImageField(line.mid(5, 3)), ImageField(line.mid(9, 3)));
    }
}

bool TRzCheckList::IsGroup(int index) const
{
    return ItemText(index).startsWith(GroupPrefix);
}

void TRzCheckList::ApplyFlags(QListWidgetItem& line) const
{
    const bool group = line.data(TextRole).toString().startsWith(GroupPrefix);
    Qt::ItemFlags flags = Qt::ItemIsSelectable;
    if (line.data(EnabledRole).toBool())
        flags |= Qt::ItemIsEnabled;
    if (!group)
        flags |= Qt::ItemIsUserCheckable;
    line.setFlags(flags);
    if (group)
        line.setData(Qt::CheckStateRole, QVariant());
    else
        line.setCheckState(ToCheckState(line.data(StateRole).toInt()));
}

void TRzCheckList::OnItemChanged(QListWidgetItem* line)
{
    // Skips changes the class makes itself, and lines without a check box.
    if (updating_ || !(line->flags() & Qt::ItemIsUserCheckable))
        return;
    const int state = FromCheckState(line->checkState());
    // A signal that leaves the stored state as it was emits nothing.
    if (state == line->data(StateRole).toInt())
        return;
    // Storing the state raises itemChanged again; updating_ keeps that from re-entering.
    updating_ = true;
    line->setData(StateRole, state);
    updating_ = false;
    emit Change(row(line), state);
}
