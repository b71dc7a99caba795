// The Service and Halls pages of the Dorvelle 46TQ+ panel dialog: facility codes, serial number and
// service hours, and the hall sensors; both hidden until the service key sequence. Changing the service
// items needs full explorer rights, whoever typed the sequence.
#include "config/Prop47TqForm.h"
#include "config/Prop47TqPageTexts.h"
#include "config/Prop47TqServiceKeys.h"
#include "config/Prop47TqTexts.h"

#include "comm/DorvelleReports.h"
#include "comm/DorvelleSettings.h"
#include "comm/FacilityCodeList.h"
#include "comm/TQVProtocolForm.h"
#include "services/MainShell.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace tqprops;

namespace {

// Hands every keystroke made in the dialog to it before the focused control gets it, and stops the pages'
// timers when the dialog is closed.
class DialogKeyWatch : public QObject {
public:
    // Parented to the form, so it is deleted with it. It is installed on the whole application
    // because a key press goes to the focused child control, not to the dialog; the form's own
    // Hide event also passes through this filter.
    explicit DialogKeyWatch(TProp47TqForm* form)
        : QObject(form)
        , form_(form)
    {
        qApp->installEventFilter(this);
    }
    // Every path returns false, so it only watches and never takes a keystroke or hide event from
    // its receiver. A Hide of the form stops the page timers whether or not the service pages were
    // shown.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == form_ && event->type() == QEvent::Hide)
            form_->StopPageTimers();
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Keys typed in any other top-level window, including one opened from the dialog, do not
        // count toward the sequence.
        if (!widget || widget->window() != form_)
            return false;
        // A key the focused control did not take goes on to its parents: it counts once.
        const bool passedOn = event == lastEvent_ && lastReceiver_ && widget->isAncestorOf(lastReceiver_);
        lastEvent_ = event;
        lastReceiver_ = widget;
        if (passedOn)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // A control character: Ctrl with a letter.
        if ((key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
            form_->ServiceKeyPress(char(key->key() - Qt::Key_A + 1));
        else if (key->text().size() == 1 && key->text()[0].unicode() < 128)
            form_->ServiceKeyPress(char(key->text()[0].unicode()));
        return false;
    }

private:
    TProp47TqForm* form_;
    const QEvent* lastEvent_ = nullptr;
    QPointer<QWidget> lastReceiver_;
};

// Calls its callback on each mouse press of any button on the widget and still lets the press
// through. It is parented to the widget, so it goes away with it.
class ClickWatch : public QObject {
public:
    ClickWatch(QWidget* widget, std::function<void()> onClick)
        : QObject(widget)
        , onClick_(std::move(onClick))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            onClick_();
        return false;
    }

private:
    std::function<void()> onClick_;
};

QPushButton* Button(const char* name, const char* text, const char* hint, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(name);
    button->setToolTip(QString::fromLatin1(hint));
    return button;
}

} // namespace

// Fills the Service and Halls pages, which must already exist. It must run only once, since each
// run adds another key watcher and each key would then count once more.
void TProp47TqForm::BuildServiceSheet()
{
    auto* layout = new QVBoxLayout(ServiceSheet);
    GroupBox10 = new QGroupBox(QStringLiteral("Facility Codes: "), ServiceSheet);
    GroupBox10->setObjectName("GroupBox10");
    auto* codes = new QGridLayout(GroupBox10);
    const char* const names[] = { "FAC1Edit", "FAC2Edit", "FAC3Edit" };
    for (int i = 0; i < 3; ++i) {
        auto* edit = new QLineEdit(QStringLiteral("None"), GroupBox10);
        edit->setObjectName(names[i]);
        edit->setReadOnly(true);
        SetTqEditable(edit, false);
        FacEdits[std::size_t(i)] = edit;
        codes->addWidget(new QLabel(QString::number(i + 1) + ": ", GroupBox10), i, 0);
        codes->addWidget(edit, i, 1);
    }
    layout->addWidget(GroupBox10);
    auto* buttons = new QHBoxLayout;
    ServiceEditBtn = Button("ServiceEditBtn", "Edit", "Edit these items", ServiceSheet);
    ServiceSendBtn = Button("ServiceSendBtn", "Send", "Send the Settings to the Reader", ServiceSheet);
    ServiceSendBtn->setEnabled(false);
    btnServiceRefresh = Button("btnServiceRefresh", "Refresh", "Refresh Service Items from the Reader", ServiceSheet);
    buttons->addWidget(ServiceEditBtn);
    buttons->addWidget(ServiceSendBtn);
    buttons->addWidget(btnServiceRefresh);
    layout->addLayout(buttons);
    layout->addStretch();

    auto* halls = new QVBoxLayout(SheetHalls);
    bxHalls = new QGroupBox(QStringLiteral("Hall Sensors:"), SheetHalls);
    bxHalls->setObjectName("bxHalls");
    auto* lines = new QVBoxLayout(bxHalls);
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    hblHeader = new QLabel(QStringLiteral("U#  BASE  CURR  DIFF      U#  BASE  CURR  DIFF"), bxHalls);
    hblHeader->setObjectName("hblHeader");
    hblHeader->setFont(fixed);
    lines->addWidget(hblHeader);
    // HallLines is filled from index 0, and ShowHallReport writes report line k into entry k-1.
    for (int k = 0; k < comm::DorvelleHallReport::Lines; ++k) {
        auto* line = new QLabel(QStringLiteral("---"), bxHalls);
        line->setObjectName(QStringLiteral("lblLine%1").arg(k + 1));
        line->setFont(fixed);
        HallLines[std::size_t(k)] = line;
        lines->addWidget(line);
    }
    lblClickToStart = new QLabel(QStringLiteral("Click to Start"), bxHalls);
    lblClickToStart->setObjectName("lblClickToStart");
    lines->addWidget(lblClickToStart);
    halls->addWidget(bxHalls);
    tmrHalls = new vcl::TTimer(this, 1000, false);
    tmrHalls->SetOnTimer([this] { tmrHallsTimer(); });

    new DialogKeyWatch(this);
    // A click on the label reaches the box too.
    new ClickWatch(bxHalls, [this] { bxHallsClick(); });
    connect(ServiceEditBtn, &QPushButton::clicked, this, [this] { ServiceEditBtnClick(); });
    connect(ServiceSendBtn, &QPushButton::clicked, this, [this] { ServiceSendBtnClick(); });
    connect(btnServiceRefresh, &QPushButton::clicked, this, [this] { ServiceRefresh(); });
}

// Drops any half-typed sequence. ServicePagesShown is left as it is, so pages already shown stay
// shown.
void TProp47TqForm::ShowServiceSheet()
{
    ServiceKeyCount = 0;
}

// Collects three keys, the first of which must equal the first service key, then compares all
// three at once and starts over either way. For example, Ctrl+S, Ctrl+S, 4, 6 stores Ctrl+S,
// Ctrl+S, 4 and fails; the 6 is then dropped because it is not Ctrl+S, so the whole sequence must
// be typed again.
void TProp47TqForm::ServiceKeyPress(char key)
{
    if (ServicePagesShown)
        return;
    if (ServiceKeyCount == 0 && key != prop47tq::ServiceKeys[0])
        return;
    ServiceKeys[std::size_t(ServiceKeyCount++)] = key;
    if (ServiceKeyCount < 3)
        return;
    ServiceKeyCount = 0;
    if (ServiceKeys != prop47tq::ServiceKeys)
        return;
    ServicePagesShown = true;
    PageControl1->setTabVisible(PageControl1->indexOf(ServiceSheet), true);
    PageControl1->setTabVisible(PageControl1->indexOf(SheetHalls), true);
}

// The configuration report fills the serial number and service hours, and the facility report
// fills the three codes; each report handler clears its own flag. With no engine, nothing is
// requested and the flags stay as they were.
void TProp47TqForm::ServiceRefresh()
{
    if (!links_.Engine)
        return;
    const auto port = static_cast<comm::PortHandle>(Port);
    links_.Engine->TxRequestConfig(port, NodeId);
    ConfigPending = true;
    links_.Engine->TxRequestFAC(port, NodeId);
    FacCodesPending = true;
}

// Needs send rights even after the service sequence. It only unlocks the five fields; Send locks
// them again.
void TProp47TqForm::ServiceEditBtnClick()
{
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    for (QLineEdit* edit : { ServiceHoursEdit, FacEdits[0], FacEdits[1], FacEdits[2], SerialNumberEdit }) {
        edit->setReadOnly(false);
        SetTqEditable(edit, true);
    }
    ServiceEditBtn->setEnabled(false);
    ServiceSendBtn->setEnabled(true);
}

void TProp47TqForm::ServiceSendBtnClick()
{
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    // Every edit is checked before the first message goes out.
    std::optional<std::uint16_t> hoursWord;
    // isModified is set only by typing, and setText clears it, so values a report put in are sent
    // back only if the user changed them.
    if (ServiceHoursEdit->isModified()) {
        bool ok = false;
        const int hours = ServiceHoursEdit->text().trimmed().toInt(&ok);
        // Text that does not parse and a number DorvelleServiceHoursWord gives no word for end in
        // the same message, before anything is sent.
        hoursWord = ok ? comm::DorvelleServiceHoursWord(hours) : std::nullopt;
        if (!hoursWord) {
            vcl::MessageDlg(LoadLangString(kServiceHoursInvalid), vcl::MsgKind::Error, vcl::mbOK, this);
            ServiceHoursEdit->setFocus();
            return;
        }
    }
    // The three codes travel together, so one changed edit makes all three be parsed and sent.
    // With none changed, the loop does not run and no codes are sent.
    const bool facModified = FacEdits[0]->isModified() || FacEdits[1]->isModified() || FacEdits[2]->isModified();
    comm::FacilityCodeList codes;
    codes.Count = comm::FacilityCodeList::ShortFormCodes;
    for (int i = 0; facModified && i < 3; ++i) {
        QLineEdit* edit = FacEdits[std::size_t(i)];
        const QString text = edit->text().trimmed();
        bool ok = false;
        // The no-code text maps to 0xFFFF, the value ShowFacReport shows as that text. For
        // example, "12" gives 12, while "70000" or "-1" is refused and the cursor is put in that
        // edit.
        const int code = text == LoadLangString(kNoCode) ? 0xFFFF : text.toInt(&ok);
        if (text != LoadLangString(kNoCode) && (!ok || code < 0 || code > 0xFFFF)) {
            vcl::MessageDlg(LoadLangString(kFacInvalid), vcl::MsgKind::Error, vcl::mbOK, this);
            edit->setFocus();
            return;
        }
        codes.Codes[std::size_t(i)] = static_cast<std::uint16_t>(code);
    }

    for (QLineEdit* edit : { ServiceHoursEdit, FacEdits[0], FacEdits[1], FacEdits[2], SerialNumberEdit }) {
        edit->setReadOnly(true);
        SetTqEditable(edit, false);
    }
    ServiceEditBtn->setEnabled(true);
    ServiceSendBtn->setEnabled(false);
    comm::TQVProtocolForm* engine = links_.Engine;
    const auto port = static_cast<comm::PortHandle>(Port);
    // Messages go out in this order: service hours, serial number, a configuration request that
    // reads both back, then the facility codes and their readback. The configuration request goes
    // out even when nothing changed.
    if (hoursWord) {
        if (engine)
            engine->TxSetServiceHours(port, NodeId, *hoursWord);
        ServiceHoursEdit->setModified(false);
    }
    if (SerialNumberEdit->isModified()) {
        const auto serial = comm::DorvelleSerialNumberData(SerialNumberEdit->text().toStdString());
        if (engine)
            engine->TxSetSerialNumber(port, NodeId, serial);
        SerialNumberEdit->setModified(false);
    }
    if (engine)
        engine->TxRequestConfig(port, NodeId);
    ConfigPending = true;
    if (facModified) {
        const auto data = codes.ShortFormData();
        if (engine) {
            engine->TxSetFAC(port, NodeId, data);
            engine->TxRequestFAC(port, NodeId);
        }
        FacCodesPending = true;
        for (QLineEdit* edit : FacEdits)
            edit->setModified(false);
        // Only a facility code change sets SettingsChanged; a change of hours or serial number
        // leaves it as it was.
        SettingsChanged = true;
    }
}

// Byte 1 of the report is the node. A report for another node, or one that ReadShortReport
// refuses, is dropped and FacCodesPending stays set. Clearing the modified flags keeps the shown
// codes from counting as edits at the next Send.
void TProp47TqForm::ShowFacReport(const std::uint8_t* m)
{
    comm::FacilityCodeList codes;
    if (m[1] != NodeId || !codes.ReadShortReport(m, ReportLength))
        return;
    FacCodesPending = false;
    for (int i = 0; i < 3; ++i) {
        const int code = codes.Codes[std::size_t(i)];
        FacEdits[std::size_t(i)]->setText(code == 0xFFFF ? LoadLangString(kNoCode) : QString::number(code));
        FacEdits[std::size_t(i)]->setModified(false);
    }
}

// The key watcher calls this on each Hide of the form, and it stops the card pages' timers too.
// The job progress is hidden only when the card status was still running and a shell is linked.
void TProp47TqForm::StopPageTimers()
{
    tmrHalls->SetEnabled(false);
    tmrCardActivity->SetEnabled(false);
    tmrCardDisp->SetEnabled(false);
    if (!CardStatusStopped()) {
        SetCardStatusStopped(true);
        if (links_.Shell)
            links_.Shell->HideJobProgress();
    }
}

void TProp47TqForm::bxHallsClick()
{
    // The first click hides the hint for good; each click then switches polling on or off.
    lblClickToStart->setVisible(false);
    tmrHalls->SetEnabled(!tmrHalls->Enabled());
}

void TProp47TqForm::tmrHallsTimer()
{
    if (links_.Engine)
        links_.Engine->TxRequestHallRpt(static_cast<comm::PortHandle>(Port), NodeId);
}

// A report that Read refuses changes nothing, so the lines keep their last text. Line takes
// 1-based numbers.
void TProp47TqForm::ShowHallReport(const std::uint8_t* m)
{
    const auto report = comm::DorvelleHallReport::Read(m, ReportLength);
    if (!report)
        return;
    for (int k = 1; k <= comm::DorvelleHallReport::Lines; ++k)
        HallLines[std::size_t(k - 1)]->setText(QString::fromStdString(report->Line(k)));
}
