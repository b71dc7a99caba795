// The Service tab of the panel properties dialog: the Wiegand card format the panel accepts and its
// facility-code list, each read from the panel, edited, and sent to this panel or to every panel of the
// open links.
#include "config/FacEntryForm.h"
#include "config/PanelPropsForm.h"
#include "config/PanelPropsTexts.h"
#include "config/PanelPropsWidgets.h"

#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "comm/WiegandSettings.h"
#include "services/ExplorerServices.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

using namespace panelprops;

namespace {

constexpr int MaxWiegandBits = 40;
constexpr int DefaultCustomBits = 31;

QString ParityText(const QString& count = QString())
{
    return LoadLangString(kParityLabel) + count;
}

} // namespace

// Builds the Service tab into ServiceSheet. It has two boxes: the Wiegand format grid and the
// facility-code list, each with an Edit, Send, Refresh and Send-to-all row. The handlers are
// connected only at the end, so the setChecked, setValue and setText calls made while building
// fire none of them. Every control starts locked: use-default is ticked, the bit count is
// read-only, the slider and parity boxes are disabled, and both send buttons stay off until Edit
// is pressed.
void TfrmPropQVACB::BuildServiceTab()
{
    auto* service = new QVBoxLayout(ServiceSheet);
    GroupBox2 = new QGroupBox(LoadLangString(kCustomWiegand), ServiceSheet);
    GroupBox2->setObjectName("GroupBox2");
    auto* wiegand = new QGridLayout(GroupBox2);
    wiegand->addWidget(NamedLabel("Label11", LoadLangString(kTotalBitsLabel), GroupBox2), 0, 0);
    edtWgnBits = new QLineEdit(GroupBox2);
    edtWgnBits->setObjectName("edtWgnBits");
    // The validator lets through up to three digits. The real ceiling of MaxWiegandBits is
    // enforced in edtWgnBitsChange, not here.
    edtWgnBits->setValidator(new QIntValidator(0, 999, edtWgnBits));
    SetEditable(edtWgnBits, false);
    wiegand->addWidget(edtWgnBits, 0, 1);
    chkBxUseDef = new QCheckBox(LoadLangString(kUseDefault), GroupBox2);
    chkBxUseDef->setObjectName("chkBxUseDef");
    chkBxUseDef->setChecked(true);
    chkBxUseDef->setEnabled(false);
    wiegand->addWidget(chkBxUseDef, 0, 2);
    wiegand->addWidget(NamedLabel("Label16", LoadLangString(kSelectedPositions), GroupBox2), 1, 0);
    SliderIdPos = new QSlider(Qt::Vertical, GroupBox2);
    SliderIdPos->setObjectName("SliderIdPos");
    // The starting range 0..29 is the default custom format of 31 bits minus its two parity bits.
    // edtWgnBitsChange resets the maximum whenever the bit count changes.
    SliderIdPos->setRange(0, 29);
    SliderIdPos->setValue(0);
    SliderIdPos->setEnabled(false);
    // A track bar with a tick per bit, tall enough to tell each of its thirty positions apart.
    SliderIdPos->setTickPosition(QSlider::TicksBothSides);
    SliderIdPos->setTickInterval(1);
    // Gives four pixels per position from the maximum at build time: 4 × (29 + 1) = 120. Later
    // changes to the maximum do not resize it.
    SliderIdPos->setMinimumHeight(4 * (SliderIdPos->maximum() + 1));
    wiegand->addWidget(SliderIdPos, 1, 1, 3, 1);
    wiegand->addWidget(NamedLabel("Label26", LoadLangString(kFacLabel), GroupBox2), 1, 2);
    LblFacBits = NamedLabel("LblFacBits", " ", GroupBox2);
    wiegand->addWidget(LblFacBits, 1, 3);
    wiegand->addWidget(NamedLabel("Label30", LoadLangString(kIdLabel), GroupBox2), 2, 2);
    lblIdBits = NamedLabel("lblIdBits", " ", GroupBox2);
    wiegand->addWidget(lblIdBits, 2, 3);
    // The parity count starts at " 2" to match the custom default. chkBxUseDefClick drops it to
    // bare text when the default format is chosen.
    Label37 = NamedLabel("Label37", ParityText(" 2"), GroupBox2);
    wiegand->addWidget(Label37, 3, 2, 1, 2);
    chkBxParityOff = new QCheckBox(LoadLangString(kNoParity), GroupBox2);
    chkBxParityOff->setObjectName("chkBxParityOff");
    chkBxParityOff->setEnabled(false);
    wiegand->addWidget(chkBxParityOff, 4, 0);
    chkBxIgnoreParity = new QCheckBox(LoadLangString(kIgnoreParity), GroupBox2);
    chkBxIgnoreParity->setObjectName("chkBxIgnoreParity");
    chkBxIgnoreParity->setEnabled(false);
    wiegand->addWidget(chkBxIgnoreParity, 4, 1, 1, 2);
    auto* wiegandButtons = new QHBoxLayout;
    btnEditWiegand = NamedButton("btnEditWiegand", kEdit, kWiegandEditHint, GroupBox2);
    btnSendWiegand = NamedButton("btnSendWiegand", kSend, kWiegandSendHint, GroupBox2);
    btnSendWiegand->setEnabled(false);
    btnRefreshWeigand = NamedButton("btnRefreshWeigand", kRefresh, kWiegandRefreshHint, GroupBox2);
    btnWgnSend2All = NamedButton("btnWgnSend2All", kSendToAll, kSendToAllReadersHint, GroupBox2);
    btnWgnSend2All->setEnabled(false);
    for (QPushButton* button : { btnEditWiegand, btnSendWiegand, btnRefreshWeigand, btnWgnSend2All })
        wiegandButtons->addWidget(button);
    wiegand->addLayout(wiegandButtons, 5, 0, 1, 4);
    service->addWidget(GroupBox2);

    GroupBox10 = new QGroupBox(LoadLangString(kFacBox), ServiceSheet);
    GroupBox10->setObjectName("GroupBox10");
    auto* fac = new QVBoxLayout(GroupBox10);
    FacListBox = new QListWidget(GroupBox10);
    FacListBox->setObjectName("FacListBox");
    fac->addWidget(FacListBox);
    auto* facButtons = new QHBoxLayout;
    ServiceEditBtn = NamedButton("ServiceEditBtn", kEdit, kFacEditHint, GroupBox10);
    ServiceSendBtn = NamedButton("ServiceSendBtn", kSend, kFacSendHint, GroupBox10);
    ServiceSendBtn->setEnabled(false);
    btnServiceRefresh = NamedButton("btnServiceRefresh", kRefresh, kFacRefreshHint, GroupBox10);
    btnFacSend2All = NamedButton("btnFacSend2All", kSendToAll, kSendToAllPanelsHint, GroupBox10);
    btnFacSend2All->setEnabled(false);
    for (QPushButton* button : { ServiceEditBtn, ServiceSendBtn, btnServiceRefresh, btnFacSend2All })
        facButtons->addWidget(button);
    fac->addLayout(facButtons);
    service->addWidget(GroupBox10);
    service->addStretch();

    connect(btnEditWiegand, &QPushButton::clicked, this, [this] { btnEditWiegandClick(); });
    connect(btnSendWiegand, &QPushButton::clicked, this, [this] { btnSendWiegandClick(); });
    connect(btnRefreshWeigand, &QPushButton::clicked, this, [this] { btnRefreshWeigandClick(); });
    connect(btnWgnSend2All, &QPushButton::clicked, this, [this] { btnWgnSend2AllClick(); });
    // textChanged fires on programmatic setText and clear as well as on typing. ShowWiegandReport
    // therefore blocks this edit's signals while it fills the fields from a report.
    connect(edtWgnBits, &QLineEdit::textChanged, this, [this] { edtWgnBitsChange(); });
    connect(SliderIdPos, &QSlider::valueChanged, this, [this] { SliderIdPosChange(); });
    connect(chkBxUseDef, &QCheckBox::toggled, this, [this] { chkBxUseDefClick(); });
    connect(chkBxParityOff, &QCheckBox::toggled, this, [this] { chkBxParityOffClick(); });
    connect(chkBxIgnoreParity, &QCheckBox::toggled, this, [this] { chkBxIgnoreParityClick(); });
    connect(ServiceEditBtn, &QPushButton::clicked, this, [this] { ServiceEditBtnClick(); });
    connect(ServiceSendBtn, &QPushButton::clicked, this, [this] { ServiceSendBtnClick(); });
    connect(btnServiceRefresh, &QPushButton::clicked, this, [this] { btnServiceRefreshClick(); });
    connect(btnFacSend2All, &QPushButton::clicked, this, [this] { btnFacSend2AllClick(); });
}

// The busy cursor is pushed only when no override is active. That way a single
// restoreOverrideCursor in ReplyCounted always undoes it, however many requests were started.
void TfrmPropQVACB::SetBusyCursor()
{
    if (!QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::BusyCursor);
}

// Starts a refresh of one reply group. It shows the busy cursor, restarts the response timer, asks
// for the reply, and marks one reply as due so that its arrival restores the cursor.
void TfrmPropQVACB::RefreshGroup(PendingReply reply, int& due)
{
    SetBusyCursor();
    RestartRespondTimer();
    Request(reply);
    due = 1;
}

// Counts one reply against a group. The cursor is restored only when this was the last reply due,
// and the count never goes below zero. For example, due 1 restores the cursor and becomes 0; a
// later stray reply with due 0 leaves both alone.
void TfrmPropQVACB::ReplyCounted(int& due)
{
    if (due == 1 && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (due > 0)
        --due;
}

// The question shows how many readers the open location has, and 0 when there is no explorer link.
// It returns true only for Yes.
bool TfrmPropQVACB::ConfirmSendToAll()
{
    const int readers
        = links_.Explorer ? static_cast<int>(links_.Explorer->ReadersOfLocation(LocationName).size()) : 0;
    return vcl::MessageDlg(LoadLangString(kSendToAllQuestion).arg(readers).arg(LocationName),
               vcl::MsgKind::Confirmation, vcl::mbYesNo, this)
        == vcl::mrYes;
}

// ---- Wiegand format ----

void TfrmPropQVACB::LockWiegandFields()
{
    // Returns the Wiegand box to its read-only view. chkBxUseDef is left as it is, so SendWiegand
    // disables it separately afterwards.
    btnEditWiegand->setText(LoadLangString(kEdit));
    btnSendWiegand->setEnabled(false);
    btnWgnSend2All->setEnabled(false);
    chkBxParityOff->setEnabled(false);
    chkBxIgnoreParity->setEnabled(false);
    SliderIdPos->setEnabled(false);
    SetEditable(edtWgnBits, false);
}

void TfrmPropQVACB::btnEditWiegandClick()
{
    // The button's caption is the edit state. Reading "Cancel" means editing is active, so a press
    // ends it without sending.
    if (btnEditWiegand->text() == LoadLangString(kCancel)) {
        LockWiegandFields();
        return;
    }
    // Without send rights, Edit does nothing and shows no message; the send paths do show one.
    if (!MaySend())
        return;
    btnEditWiegand->setText(LoadLangString(kCancel));
    chkBxUseDef->setEnabled(true);
    btnSendWiegand->setEnabled(true);
    btnWgnSend2All->setEnabled(true);
    // The custom fields open only when the default format is unticked. Otherwise only the
    // use-default box, Send and Send-to-all become live.
    const bool custom = !chkBxUseDef->isChecked();
    SetEditable(edtWgnBits, custom);
    SliderIdPos->setEnabled(custom);
    chkBxParityOff->setEnabled(custom);
    chkBxIgnoreParity->setEnabled(custom);
    chkBxUseDef->setFocus();
}

void TfrmPropQVACB::chkBxUseDefClick()
{
    // Acts only while editing, which is recognised by Send being enabled. A report filling the box
    // blocks this handler's signal anyway.
    if (!btnSendWiegand->isEnabled())
        return;
    if (chkBxUseDef->isChecked()) {
        LblFacBits->clear();
        lblIdBits->clear();
        // Clearing the edit re-enters edtWgnBitsChange, which returns at once on empty text.
        // Likewise the setValue(0) below reaches SliderIdPosChange, which returns because the box
        // is ticked.
        edtWgnBits->clear();
        SetEditable(edtWgnBits, false);
        SliderIdPos->setEnabled(false);
        SliderIdPos->setValue(0);
        chkBxParityOff->setEnabled(false);
        chkBxParityOff->setChecked(false);
        chkBxIgnoreParity->setEnabled(false);
        chkBxIgnoreParity->setChecked(false);
        Label37->setText(ParityText());
    } else {
        SetEditable(edtWgnBits, true);
        SliderIdPos->setEnabled(true);
        // The slider is enabled and reset before the text is set. Setting "31" then runs
        // edtWgnBitsChange, which with parity on sets the maximum to 29 and refreshes the labels
        // to facility 0, ID 29.
        SliderIdPos->setValue(0);
        chkBxParityOff->setEnabled(true);
        chkBxIgnoreParity->setEnabled(true);
        edtWgnBits->setText(QString::number(DefaultCustomBits));
        Label37->setText(ParityText(" 2"));
    }
}

// Empty text is ignored, so clearing the field during a reset is harmless. Counts below 3 leave
// the slider as it is.
void TfrmPropQVACB::edtWgnBitsChange()
{
    const QString text = edtWgnBits->text().trimmed();
    if (text.isEmpty())
        return;
    const int bits = text.toInt();
    if (bits > MaxWiegandBits) {
        // After the error, the clear re-enters this handler with empty text, which returns before
        // touching the slider.
        vcl::MessageDlg(LoadLangString(kFail) + " > 40.", vcl::MsgKind::Error, vcl::mbOK, this);
        edtWgnBits->clear();
        edtWgnBits->setFocus();
        return;
    }
    if (bits < 3)
        return;
    // With parity, two of the total bits are parity bits. For example, 26 bits gives a maximum of
    // 24. Qt pulls the slider's value back into the new range if needed, and the explicit call
    // refreshes the labels even when the value did not change.
    SliderIdPos->setMaximum(chkBxParityOff->isChecked() ? bits : bits - 2);
    SliderIdPosChange();
}

// The slider splits the data bits. Facility bits are its value and ID bits are the rest up to its
// maximum. For example, maximum 24 and value 8 show facility 8, ID 16.
void TfrmPropQVACB::SliderIdPosChange()
{
    if (chkBxUseDef->isChecked())
        return;
    LblFacBits->setText(QString::number(SliderIdPos->value()));
    lblIdBits->setText(QString::number(SliderIdPos->maximum() - SliderIdPos->value()));
}

void TfrmPropQVACB::chkBxParityOffClick()
{
    // Needs both a bit count and a split already shown; with either empty there is nothing to
    // recompute.
    if (edtWgnBits->text().trimmed().isEmpty() || lblIdBits->text().trimmed().isEmpty())
        return;
    const int bits = edtWgnBits->text().trimmed().toInt();
    const bool noParity = chkBxParityOff->isChecked();
    // For example, 26 total bits give 24 data bits with parity, or 26 with it off.
    const int dataBits = noParity ? bits : bits - 2;
    Label37->setText(ParityText(noParity ? " 0" : " 2"));
    lblIdBits->setText(QString::number(dataBits));
    LblFacBits->setText("0");
    // Unticking ignore-parity here re-enters chkBxIgnoreParityClick, which changes nothing because
    // no-parity is then ticked and ignore is not. The two handlers cannot bounce.
    if (noParity)
        chkBxIgnoreParity->setChecked(false);
    // All data bits go to the ID: the labels say so whatever the slider's position.
    const QSignalBlocker quiet(SliderIdPos);
    SliderIdPos->setMaximum(dataBits);
}

// Keeps the two parity options exclusive from the ignore side; chkBxParityOffClick does the same
// from the other side.
void TfrmPropQVACB::chkBxIgnoreParityClick()
{
    if (chkBxIgnoreParity->isChecked() && chkBxParityOff->isChecked())
        chkBxParityOff->setChecked(false);
}

// Packs the box into the two bytes the panel takes. With use-default ticked, the total and ID
// counts are left as a default-constructed WiegandSettings holds them. Otherwise they come from
// the edit and the ID label, and an empty label reads as 0.
std::array<std::uint8_t, 2> TfrmPropQVACB::WiegandBytes() const
{
    comm::WiegandSettings settings;
    if (!chkBxUseDef->isChecked()) {
        settings.TotalBits = edtWgnBits->text().trimmed().toInt();
        settings.IdBits = lblIdBits->text().trimmed().toInt();
    }
    // "No Parity" wins when both are ticked.
    settings.NoParity = chkBxParityOff->isChecked();
    settings.IgnoreParity = !settings.NoParity && chkBxIgnoreParity->isChecked();
    return settings.Encode();
}

// Sends the format to this panel, or to all when toAll is set. Port 0 and node 0 are what the code
// passes for a send to all. The fields are locked before sending. The refresh that follows reads
// back what the panel now holds and sets one reply due for the busy cursor.
void TfrmPropQVACB::SendWiegand(bool toAll)
{
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    if (toAll && !ConfirmSendToAll())
        return;
    LockWiegandFields();
    btnEditWiegand->setEnabled(true);
    RestartRespondTimer();
    const std::array<std::uint8_t, 2> bytes = WiegandBytes();
    // With no engine link nothing goes out, but the dialog still records a change and asks for a
    // refresh.
    if (links_.Engine)
        links_.Engine->TxSetWiegand(static_cast<comm::PortHandle>(toAll ? 0 : Port),
            toAll ? std::uint8_t(0) : NodeAddress, bytes[0], bytes[1]);
    SettingsChanged = true;
    // Once any send has gone to all panels, the flag stays set for the rest of the dialog.
    SettingsSentToAll = SettingsSentToAll || toAll;
    btnRefreshWeigandClick();
    // Done after the refresh call because LockWiegandFields leaves the use-default box enabled.
    chkBxUseDef->setEnabled(false);
    if (toAll)
        LogActivity(LoadLangString(kSentWiegandToAll) + LocationName);
    else
        LogActivity(LoadLangString(kSentWiegand) + ReaderName + LoadLangString(kIn) + LocationName);
}

void TfrmPropQVACB::btnSendWiegandClick()
{
    SendWiegand(false);
}

void TfrmPropQVACB::btnWgnSend2AllClick()
{
    SendWiegand(true);
}

void TfrmPropQVACB::btnRefreshWeigandClick()
{
    // The flag is set here too: an unanswered request is asked again and given up, the cursor restored.
    RefreshGroup(PendingReply::Wiegand, ServiceRepliesDue);
}

// Fills the box from the format bytes at offsets 4 and 5 of the report. All five signal blockers
// keep the handlers quiet while the fields are filled. Without them, setting the text would run
// the 40-bit check and rescale the slider, and unticking use-default would reset the fields to the
// 31-bit default. Because the slider's handler is silent, both bit labels are set directly from
// the decoded values.
void TfrmPropQVACB::ShowWiegandReport(const std::uint8_t* m)
{
    ClearWaiting(PendingReply::Wiegand);
    const comm::WiegandSettings settings = comm::WiegandSettings::Decode(m[4], m[5]);
    const QSignalBlocker quietSlider(SliderIdPos);
    const QSignalBlocker quietBits(edtWgnBits);
    const QSignalBlocker quietDefault(chkBxUseDef);
    const QSignalBlocker quietParity(chkBxParityOff);
    const QSignalBlocker quietIgnore(chkBxIgnoreParity);
    if (settings.DefaultFormat()) {
        chkBxUseDef->setChecked(true);
        edtWgnBits->clear();
        lblIdBits->clear();
        LblFacBits->clear();
        SliderIdPos->setValue(0);
        chkBxParityOff->setChecked(false);
    } else {
        chkBxUseDef->setChecked(false);
        edtWgnBits->setText(QString::number(settings.TotalBits));
        lblIdBits->setText(QString::number(settings.IdBits));
        // The slider goes to 0 before its maximum changes. The final value is then placed within
        // the new range rather than clamped against the old one.
        SliderIdPos->setValue(0);
        chkBxParityOff->setChecked(settings.NoParity);
        chkBxIgnoreParity->setChecked(!settings.NoParity && settings.IgnoreParity);
        Label37->setText(ParityText(settings.NoParity ? " 0" : " 2"));
        LblFacBits->setText(QString::number(settings.FacilityBits()));
        SliderIdPos->setMaximum(settings.DataBits());
        SliderIdPos->setValue(settings.FacilityBits());
    }
    // The reply is counted whatever it decoded to, so the busy cursor from the refresh is
    // released.
    ReplyCounted(ServiceRepliesDue);
}

// ---- Facility codes ----

void TfrmPropQVACB::ListFacilityCodes()
{
    // Lists one line per stored code, numbered from 1 and reading Codes[n-1]. A count of 0 leaves
    // the list empty.
    FacListBox->clear();
    for (int n = 1; n <= FacCodes.Count; ++n)
        FacListBox->addItem(LoadLangString(kFacilityCodeLine) + QString::number(n) + ": "
            + QString::number(FacCodes.Codes[n - 1]));
}

// The send buttons are enabled before the entry dialog opens and stay enabled even if it is closed
// without changes. The list is redrawn afterwards, and also through the callback the dialog is
// given.
void TfrmPropQVACB::ServiceEditBtnClick()
{
    if (!MaySend())
        return;
    ServiceSendBtn->setEnabled(true);
    btnFacSend2All->setEnabled(true);
    const auto relist = [this] { ListFacilityCodes(); };
    TfrmFac entry(FacCodes, relist, this);
    // The code number starts at 1 when codes exist and at 0 for an empty list.
    entry.edtCodeNumber->setEditText(FacCodes.Count != 0 ? QStringLiteral("1") : QStringLiteral("0"));
    // A set ShowFacEntry hook shows the dialog instead of the modal exec.
    if (ShowFacEntry)
        ShowFacEntry(entry);
    else
        entry.exec();
    ListFacilityCodes();
}

// Sends the whole slot block and its count, to this panel or, with port 0 and node 0, to all.
// Afterwards it asks for the facility report. Send-to-all stays available after a single send and
// is disabled after a send to all.
void TfrmPropQVACB::SendFacilityCodes(bool toAll)
{
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    if (toAll && !ConfirmSendToAll())
        return;
    ServiceEditBtn->setEnabled(true);
    ServiceSendBtn->setEnabled(false);
    btnFacSend2All->setEnabled(!toAll);
    SetBusyCursor();
    RestartRespondTimer();
    const std::array<std::uint8_t, comm::FacilityCodeList::SlotBytes> codeBytes = FacCodes.SlotData();
    // The count is narrowed to one byte for the message.
    const auto count = static_cast<std::uint8_t>(FacCodes.Count);
    if (links_.Engine) {
        if (toAll) {
            links_.Engine->TxSetFAC16(0, 0, count, codeBytes);
            // Pauses for 100 through vcl::Delay after the send to all, before the report request
            // below.
            vcl::Delay(100);
        } else {
            links_.Engine->TxSetFAC16(static_cast<comm::PortHandle>(Port), NodeAddress, count, codeBytes);
        }
    }
    Request(PendingReply::Fac);
    SettingsChanged = true;
    SettingsSentToAll = SettingsSentToAll || toAll;
    if (toAll)
        LogActivity(LoadLangString(kSentFacToAll) + LocationName);
    else
        LogActivity(LoadLangString(kSentFac) + ReaderName + LoadLangString(kIn) + LocationName);
    // Set after the request so that ShowFacReport's ReplyCounted restores the busy cursor pushed
    // above.
    ServiceRepliesDue = 1;
}

void TfrmPropQVACB::ServiceSendBtnClick()
{
    SendFacilityCodes(false);
}

void TfrmPropQVACB::btnFacSend2AllClick()
{
    SendFacilityCodes(true);
}

void TfrmPropQVACB::btnServiceRefreshClick()
{
    RefreshGroup(PendingReply::Fac, ServiceRepliesDue);
}

void TfrmPropQVACB::ShowFacReport(const std::uint8_t* m)
{
    ClearWaiting(PendingReply::Fac);
    // Only the 16-code form holds a count and 16 slots; the length is what its form gives the message.
    const int length = static_cast<int>(comm::ReplyLength(m[3])) + (m[2] == 3 ? 28 : 0);
    comm::FacilityCodeList list;
    // The report is read into a separate list. A report that fails to parse leaves FacCodes and
    // the shown list unchanged, but the reply is still counted below so the cursor comes back.
    if (list.ReadReport(m, length)) {
        list.ClearUnusedSlots();
        FacCodes = list;
        ListFacilityCodes();
    }
    ReplyCounted(ServiceRepliesDue);
}
