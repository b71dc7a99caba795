/*
 * Builds the controls shared by both output dialogs and keeps Members in step with them. FormShow
 * fills the controls from Members while loading_ is set. Each field's exit rule or change handler
 * writes its value back into Members. done then runs the focused field's rule and the card-range
 * check before accepting. Exit rules run from eventFilter when a field loses focus, and refusing_
 * stops a refusal's own focus moves from triggering them again. EditOutputFunction copies the
 * caller's members in, runs the dialog and copies them back only when it is accepted.
 */
#include "config/OutputDialog.h"

#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int CaptionText = 3807;
constexpr int TypeBoxText = 3600;
constexpr int ParametersText = 3608;
constexpr int ExpireText = 3609;
constexpr int MinutesSecondsText = 3610;
constexpr int TimedText = 3611;
constexpr int ToggleText = 3612;
constexpr int CardStartText = 3613;
constexpr int EndText = 1673;
constexpr int TimeZoneText = 157;
constexpr int ErrorsText = 3620;
// FirstErrorText is the first of ErrorItems consecutive text ids, one for each error-list item in
// order.
constexpr int FirstErrorText = 3621;
constexpr int OkText = 1650;
constexpr int CancelText = 1651;
constexpr int CardAboveZeroText = 436;
constexpr int CardAtMost65535Text = 438;
constexpr int InvalidTimeText = 553;
constexpr int EndBelowStartText = 554;
// The zone list holds zoneDoorText followed by the numbers 2 to ZoneItems, so it has 15 entries.
// Index i above 0 stands for zone i + 1.
constexpr int ZoneItems = 15;

// Only shows the error box; each caller puts the focus back into its field itself.
void Refuse(const QString& text, QWidget* parent)
{
    vcl::MessageDlg(text, vcl::MsgKind::Error, vcl::mbOK, parent);
}

} // namespace

// FormShow must run after Members is set, because it reads them. Exit rules write into
// dialog.Members while the dialog runs, so copying back only on Accepted is what keeps Cancel from
// changing output. When exec is given, it replaces dialog.exec().
bool EditOutputFunction(TOutputDialog& dialog, OutputMembers& output, const std::function<int(QDialog&)>& exec)
{
    dialog.Members = output;
    dialog.FormShow();
    const int result = exec ? exec(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    output = dialog.Members;
    return true;
}

TOutputDialog::TOutputDialog(const QString& zoneDoorText, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(LoadLangString(CaptionText));
    auto* column = new QVBoxLayout(this);
    auto* boxes = new QHBoxLayout;
    grpOutputType = new QGroupBox(LoadLangString(TypeBoxText), this);
    grpOutputType->setObjectName("grpOutputType");
    // The layout is parented to grpOutputType so that AddTypeButtons can reach it through
    // grpOutputType->layout().
    new QVBoxLayout(grpOutputType);
    grpParameters = new QGroupBox(LoadLangString(ParametersText), this);
    grpParameters->setObjectName("grpParameters");
    parameters_ = new QGridLayout(grpParameters);
    boxes->addWidget(grpOutputType);
    boxes->addWidget(grpParameters, 1);
    column->addLayout(boxes);

    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(name);
        return widget;
    };
    lblExpire = named(new QLabel(LoadLangString(ExpireText), grpParameters), "lblExpire");
    edtTime = named(new QLineEdit(grpParameters), "edtTime");
    // In this mask the first minutes digit may be left out, the other three digits are required,
    // and blanks show as '_'.
    edtTime->setInputMask("09:99;_");
    lblExpire->setBuddy(edtTime);
    lblExpireUnit = named(new QLabel(LoadLangString(MinutesSecondsText), grpParameters), "lblExpireUnit");
    btnTimed = named(new QRadioButton(LoadLangString(TimedText), grpParameters), "btnTimed");
    btnToggle = named(new QRadioButton(LoadLangString(ToggleText), grpParameters), "btnToggle");
    lblCardStart = named(new QLabel(LoadLangString(CardStartText), grpParameters), "lblCardStart");
    CardStartEdit = named(new QLineEdit(grpParameters), "CardStartEdit");
    lblCardStart->setBuddy(CardStartEdit);
    lblCardEnd = named(new QLabel(LoadLangString(EndText) + ": ", grpParameters), "lblCardEnd");
    CardEndEdit = named(new QLineEdit(grpParameters), "CardEndEdit");
    lblCardEnd->setBuddy(CardEndEdit);
    lblZone = named(new QLabel(LoadLangString(TimeZoneText) + ": ", grpParameters), "lblZone");
    bxZoneNumber = named(new QComboBox(grpParameters), "bxZoneNumber");
    bxZoneNumber->addItem(zoneDoorText);
    // There is no entry for zone 1. Index 0 is the door entry, index 1 is "2" and index 4 is "5",
    // so ZoneNumber z sits at index z - 1.
    for (int zone = 2; zone <= ZoneItems; ++zone)
        bxZoneNumber->addItem(QString::number(zone));
    lblZone->setBuddy(bxZoneNumber);
    lblErrors = named(new QLabel(LoadLangString(ErrorsText) + ": ", grpParameters), "lblErrors");
    chckLstBxErrors = named(new QListWidget(grpParameters), "chckLstBxErrors");
    // Each item has its own checkbox. Item n stands for bit n + 1 of ErrorMask, so bit 0 has no
    // item.
    for (int item = 0; item < ErrorItems; ++item) {
        auto* error = new QListWidgetItem(LoadLangString(FirstErrorText + item), chckLstBxErrors);
        error->setFlags(error->flags() | Qt::ItemIsUserCheckable);
        error->setCheckState(Qt::Unchecked);
    }
    lblErrors->setBuddy(chckLstBxErrors);

    parameters_->addWidget(lblExpire, 0, 0);
    parameters_->addWidget(edtTime, 0, 1);
    parameters_->addWidget(lblExpireUnit, 0, 2);
    parameters_->addWidget(btnTimed, 1, 0);
    parameters_->addWidget(btnToggle, 1, 1);
    parameters_->addWidget(lblCardStart, 2, 0);
    parameters_->addWidget(CardStartEdit, 2, 1);
    parameters_->addWidget(lblCardEnd, 3, 0);
    parameters_->addWidget(CardEndEdit, 3, 1);
    parameters_->addWidget(lblZone, 4, 0);
    parameters_->addWidget(bxZoneNumber, 4, 1);
    parameters_->addWidget(lblErrors, 5, 0, 1, 3);
    parameters_->addWidget(chckLstBxErrors, 6, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    OKBtn = named(new QPushButton(LoadLangString(OkText), this), "OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = named(new QPushButton(LoadLangString(CancelText), this), "CancelBtn");
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    column->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // FormShow's setCheckState and setCurrentIndex emit these signals. Without the loading_ guard,
    // checking item 0 would run chckLstBxErrorsExit while items 1 to 12 still hold their old
    // states, which would clear those bits in Members before they are read.
    connect(chckLstBxErrors, &QListWidget::itemChanged, this, [this] {
        if (!loading_)
            chckLstBxErrorsExit();
    });
    connect(bxZoneNumber, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_)
            bxZoneNumberChange();
    });
    // Line edits use exit rules through the event filter rather than editingFinished, so the rule
    // runs on every focus loss and can refuse by taking the focus back.
    AddExitRule(edtTime, [this] { return edtTimeExit(); });
    AddExitRule(CardStartEdit, [this] { return CardStartEditExit(); });
    AddExitRule(CardEndEdit, [this] { return CardEndEditExit(); });
}

void TOutputDialog::AddExitRule(QLineEdit* field, std::function<bool()> exit)
{
    // The dialog filters the field's events; eventFilter finds the rule by comparing the watched
    // object with each stored field.
    field->installEventFilter(this);
    exitRules_ << qMakePair(field, std::move(exit));
}

void TOutputDialog::AddTypeButtons(const QList<QPair<const char*, QString>>& buttons)
{
    // A button's code is typeButtons_.size() before it is appended. Codes therefore count up in
    // call order across all AddTypeButtons calls, starting at 0.
    for (const auto& [name, caption] : buttons) {
        auto* button = new QRadioButton(caption, grpOutputType);
        button->setObjectName(name);
        grpOutputType->layout()->addWidget(button);
        const int code = typeButtons_.size();
        typeButtons_ << button;
        connect(button, &QRadioButton::clicked, this, [this, code] { SelectType(code); });
    }
}

// ---- Showing ----

void TOutputDialog::FormShow()
{
    loading_ = true;
    (Members.CardMode ? btnTimed : btnToggle)->setChecked(true);
    edtTime->setText(TimeText(Members.ExpireSeconds));
    // ZoneNumber 0 and ZoneNumber 1 both show index 0, the door entry.
    bxZoneNumber->setCurrentIndex(Members.ZoneNumber != 0 ? Members.ZoneNumber - 1 : 0);
    // The card numbers are padded to five digits, so 42 shows as "00042". ReadCardField reads the
    // zeros back as decimal.
    CardStartEdit->setText(QString("%1").arg(Members.CardStart, 5, 10, QChar('0')));
    CardEndEdit->setText(QString("%1").arg(Members.CardEnd, 5, 10, QChar('0')));
    for (int item = 0; item < ErrorItems; ++item)
        chckLstBxErrors->item(item)->setCheckState(Members.ErrorMask & (1 << (item + 1)) ? Qt::Checked : Qt::Unchecked);
    loading_ = false;
}

QString TOutputDialog::TimeText(int seconds)
{
    // For example, 125 seconds shows as "02:05". 3600 would show as "60:00", which ReadTimeField
    // refuses, so the largest value that round-trips is 3599, shown as "59:59".
    return QString("%1:%2").arg(seconds / 60, 2, 10, QChar('0')).arg(seconds % 60, 2, 10, QChar('0'));
}

void TOutputDialog::HideParameters()
{
    ShowExpiration(false);
    ShowCardRange(false);
    ShowErrors(false);
    ShowZones(false);
    // Every type selection starts from all rows hidden and the box enabled. The subclass's
    // SelectType disables the box for types that have no parameters.
    grpParameters->setEnabled(true);
}

void TOutputDialog::ShowExpiration(bool shown)
{
    for (QWidget* control : std::initializer_list<QWidget*> { lblExpire, edtTime, lblExpireUnit })
        control->setVisible(shown);
}

void TOutputDialog::ShowCardRange(bool shown)
{
    // Virtual; TfrmOutput2 overrides it.
    for (QWidget* control :
        std::initializer_list<QWidget*> { btnTimed, btnToggle, lblCardStart, CardStartEdit, lblCardEnd, CardEndEdit })
        control->setVisible(shown);
}

void TOutputDialog::ShowErrors(bool shown)
{
    lblErrors->setVisible(shown);
    chckLstBxErrors->setVisible(shown);
}

void TOutputDialog::ShowZones(bool shown)
{
    lblZone->setVisible(shown);
    bxZoneNumber->setVisible(shown);
}

// ---- Leaving fields ----

bool TOutputDialog::ReadTimeField(QLineEdit* field, std::uint16_t& seconds)
{
    // The text is minutes:seconds; it is read as the time of day 00:mm:ss.
    const QStringList parts = field->text().split(':');
    // The text must split into exactly two parts. For example, "5:07" gives 307 seconds, while
    // "1:75" is refused because its seconds are 60 or more.
    bool minutesRead = false, secondsRead = false;
    const int minutes = parts.size() == 2 ? parts[0].trimmed().toInt(&minutesRead) : 0;
    const int secs = parts.size() == 2 ? parts[1].trimmed().toInt(&secondsRead) : 0;
    // Text that does not parse, negative parts and seconds over 59 get a refusal quoting the text
    // behind "00:". Minutes over 59 get the separate language text below.
    if (!minutesRead || !secondsRead || minutes < 0 || secs < 0 || secs >= 60) {
        Refuse("'00:" + field->text() + "' is not a valid time", this);
        field->setFocus();
        return false;
    }
    if (minutes >= 60) {
        Refuse(LoadLangString(InvalidTimeText), this);
        field->setFocus();
        return false;
    }
    // The largest accepted value is 59 * 60 + 59 = 3599, which fits in the 16-bit member.
    seconds = static_cast<std::uint16_t>(minutes * 60 + secs);
    return true;
}

bool TOutputDialog::edtTimeExit()
{
    // The member changes only when the text is taken. After a refusal, ExpireSeconds keeps its
    // previous value.
    return ReadTimeField(edtTime, Members.ExpireSeconds);
}

bool TOutputDialog::ReadCardField(QLineEdit* field, std::uint16_t& card)
{
    bool read = false;
    // Leading zeros and surrounding spaces parse. Only 1 to 65535 passes, so the cast below loses
    // nothing.
    const qlonglong number = field->text().trimmed().toLongLong(&read);
    QString refusal;
    if (!read)
        refusal = "'" + field->text() + "' is not a valid integer value";
    else if (number < 1)
        refusal = LoadLangString(CardAboveZeroText);
    else if (number > 65535)
        refusal = LoadLangString(CardAtMost65535Text);
    if (!refusal.isEmpty()) {
        Refuse(refusal, this);
        field->setFocus();
        return false;
    }
    card = static_cast<std::uint16_t>(number);
    return true;
}

bool TOutputDialog::CardStartEditExit()
{
    if (!ReadCardField(CardStartEdit, Members.CardStart))
        return false;
    // A start above the end pulls the end up to the same value, in both the member and its text.
    // An end below the start is not corrected here; done refuses it for the card-range type.
    if (Members.CardStart > Members.CardEnd) {
        CardEndEdit->setText(CardStartEdit->text());
        Members.CardEnd = Members.CardStart;
    }
    return true;
}

bool TOutputDialog::CardEndEditExit()
{
    // The end is not compared with the start here.
    return ReadCardField(CardEndEdit, Members.CardEnd);
}

void TOutputDialog::chckLstBxErrorsExit()
{
    for (int item = 0; item < ErrorItems; ++item) {
        // Every bit from 1 to 13 is rewritten from its checkbox. Bits 0, 14 and 15 keep whatever
        // value they had.
        const auto bit = static_cast<std::uint16_t>(1 << (item + 1));
        if (chckLstBxErrors->item(item)->checkState() == Qt::Checked)
            Members.ErrorMask |= bit;
        else
            Members.ErrorMask &= static_cast<std::uint16_t>(~bit);
    }
}

void TOutputDialog::bxZoneNumberChange()
{
    const int item = bxZoneNumber->currentIndex();
    // Index 0 gives zone 0 and any other index i gives i + 1, so index 3 gives zone 4.
    Members.ZoneNumber = static_cast<std::uint8_t>(item <= 0 ? 0 : item + 1);
}

bool TOutputDialog::eventFilter(QObject* watched, QEvent* event)
{
    // An exit rule's refusal box and setFocus call cause further focus-outs. Without refusing_,
    // those would run the rules again and stack message boxes.
    if (event->type() == QEvent::FocusOut && !refusing_) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A message box or a menu taking the focus is no leaving of the field.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            refusing_ = true;
            for (const auto& [field, exit] : exitRules_)
                if (field == watched)
                    exit();
            refusing_ = false;
        }
    }
    // The event is always passed on, never consumed, so the field still loses its focus normally.
    return QDialog::eventFilter(watched, event);
}

// OK reached from inside a field (Enter) leaves that field first; false when it refused its text.
bool TOutputDialog::CommitFields()
{
    // Only the field holding the focus is committed here. Every other field's value was already
    // taken when it was left.
    QWidget* focused = focusWidget();
    for (const auto& [field, exit] : exitRules_)
        if (field == focused)
            return exit();
    return true;
}

void TOutputDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        // The flag keeps a refusal raised by CommitFields from also running through eventFilter
        // when its message box takes the focus.
        refusing_ = true;
        const bool taken = CommitFields();
        refusing_ = false;
        if (!taken)
            return;
        // The reversed range is refused only for the card-range type; other types accept any start
        // and end.
        if (Members.OutputTypeCode == OutputType::CardRange && Members.CardEnd < Members.CardStart) {
            Refuse(LoadLangString(EndBelowStartText), this);
            CardEndEdit->setFocus();
            return;
        }
        // The error mask is read once more from the checkboxes, so Members holds their final state
        // when the dialog is accepted.
        chckLstBxErrorsExit();
    }
    // A rejected result skips every check and closes the dialog at once.
    QDialog::done(result);
}
