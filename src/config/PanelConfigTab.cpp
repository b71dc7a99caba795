// The Configuration tab of the panel properties dialog: the limited-use range, the daily forgive hour and
// the reader type, the I/O box with its inputs (TInputSelectDlg) and outputs (TfrmOutput, TfrmOutput2), the
// input polarity and Corvane option; edited together and sent in one fixed order, each step waiting for its
// acknowledgement; refreshed by one request per part.
#include "config/PanelPropsForm.h"

#include "config/InputSelectDlg.h"
#include "config/Output2.h"
#include "config/Outputs.h"
#include "config/PanelDialogFrame.h"
#include "config/PanelPropsTexts.h"
#include "config/PanelPropsWidgets.h"

#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"

#include <QApplication>
#include <memory>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace panelprops;
namespace MessageType = comm::MessageType;

namespace {

constexpr int kLimUseRangeBox = 3407;
constexpr int kRapbBox = 3408;
constexpr int kReaderTypeBox = 3409;
constexpr int kIoBox = 3405;
constexpr int kOutputLabel = 3406;
constexpr int kInputLabel = 1841;
constexpr int kChange = 1809;
constexpr int kInputChangeHint = 1867;
constexpr int kOutputChangeHint = 3399;
constexpr int kConfigRefreshHint = 1865;
constexpr int kOff = 1844;
constexpr int kHourLabel = 1846;
constexpr int kHourRange = 1838;
constexpr int kNone = 1680;
constexpr int kInButton = 1850;
constexpr int kOutButton = 1851;
constexpr int kStartAboveEnd = 4190;
constexpr int kSentConfig = 4191;
constexpr int kFirstOutputText = 1260;
constexpr int kLockdownOutputText = 1274;
constexpr int kInputStep = 4900;
constexpr int kPolarityStep = 4901;
constexpr int kOutputStep = 4902;
// Widest limited-use range allowed: ConfigSendBtnClick rejects end - start >= 4000, so start 1
// with end 4000 (span 3999) passes but end 4001 does not. The edits' default texts, 00001 and
// 04000, sit just inside it.
constexpr int MaxLimitedUseSpan = 4000;

// A sunken, framed label that shows the current function of an input or output. Its text is only
// ever set from InputTypeText or OutputText, never typed.
QLabel* Panel(const QString& name, QWidget* parent)
{
    auto* panel = NamedLabel(name, QString(), parent);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    return panel;
}

// Text for an output function code. A doorbell output under lockdown gets its own text, codes
// above comm::OutputFunction::Last show as their number, and any other code takes the language
// string at kFirstOutputText plus the code, so code 2 reads string kFirstOutputText + 2.
QString OutputText(int function, bool lockdown)
{
    if (function == comm::OutputFunction::DoorBell && lockdown)
        return LoadLangString(kLockdownOutputText);
    // Codes 14 and 15 fit the extended record but name no function.
    if (function > comm::OutputFunction::Last)
        return QString::number(function);
    return LoadLangString(kFirstOutputText + function);
}

// Copies a stored output setting into the editor's members; lockdown only chooses the label the
// editor shows.
OutputMembers MembersOf(const comm::OutputSetting& o, bool lockdown)
{
    OutputMembers m;
    m.OutputTypeCode = o.function;
    m.ExpireSeconds = o.expiration;
    m.CardStart = o.cardStart;
    m.CardEnd = o.cardEnd;
    m.ErrorMask = o.errors;
    m.CardMode = o.cardMode;
    m.ZoneNumber = o.zone;
    m.ActivateUntil = o.activateUntil;
    m.ElapseSeconds = o.elapsed;
    // The relay sense is inverted between the two forms: a stored relayBit of 0 shows as
    // MainRelayActivate 1, and TakeMembers turns it back.
    m.MainRelayActivate = o.relayBit ? 0 : 1;
    m.LockdownLabel = lockdown ? 1 : 0;
    return m;
}

// Writes the editor's members back into a setting. For the legacy record it stops after the zone,
// so activateUntil, elapsed and relayBit keep their earlier values.
void TakeMembers(comm::OutputSetting& o, const OutputMembers& m, bool legacy)
{
    o.function = m.OutputTypeCode;
    o.expiration = m.ExpireSeconds;
    o.cardStart = m.CardStart;
    o.cardEnd = m.CardEnd;
    o.errors = m.ErrorMask;
    o.cardMode = m.CardMode;
    o.zone = m.ZoneNumber;
    if (legacy)
        return;
    o.activateUntil = m.ActivateUntil;
    o.elapsed = m.ElapseSeconds;
    o.relayBit = m.MainRelayActivate ? 0 : 1;
}

} // namespace

void TfrmPropQVACB::BuildConfigTab()
{
    auto* config = qobject_cast<QVBoxLayout*>(ConfigSheet->layout());
    // Each box goes just before the sheet layout's current last item, so that item stays at the
    // bottom while the boxes are added in order.
    auto insert = [config](QWidget* box) { config->insertWidget(config->count() - 1, box); };

    LimUseRangeBox->setTitle(LoadLangString(kLimUseRangeBox));
    LimUseRangeBox->setEnabled(false);
    auto* range = new QHBoxLayout(LimUseRangeBox);
    range->addWidget(NamedLabel("Label26", QStringLiteral("Start: "), LimUseRangeBox));
    LimUseStartEdit = new QLineEdit("00001", LimUseRangeBox);
    LimUseStartEdit->setObjectName("LimUseStartEdit");
    range->addWidget(LimUseStartEdit);
    range->addWidget(NamedLabel("Label27", QStringLiteral("End: "), LimUseRangeBox));
    LimUseEndEdit = new QLineEdit("04000", LimUseRangeBox);
    LimUseEndEdit->setObjectName("LimUseEndEdit");
    range->addWidget(LimUseEndEdit);

    RAPBBox = new QGroupBox(LoadLangString(kRapbBox), ConfigSheet);
    RAPBBox->setObjectName("RAPBBox");
    RAPBBox->setEnabled(false);
    auto* rapb = new QHBoxLayout(RAPBBox);
    DailyRAPBOffButton = new QRadioButton(LoadLangString(kOff), RAPBBox);
    DailyRAPBOffButton->setObjectName("DailyRAPBOffButton");
    // The On button's text is the language string right after the Off one.
    DailyRAPBOnButton = new QRadioButton(LoadLangString(kOff + 1), RAPBBox);
    DailyRAPBOnButton->setObjectName("DailyRAPBOnButton");
    // At build, On is checked and the hour edit is usable; choosing Off disables the hour edit
    // through DailyRAPBOffButtonClick.
    DailyRAPBOnButton->setChecked(true);
    DialyRAPBHourEdit = new QLineEdit("00", RAPBBox);
    DialyRAPBHourEdit->setObjectName("DialyRAPBHourEdit");
    rapb->addWidget(DailyRAPBOffButton);
    rapb->addWidget(DailyRAPBOnButton);
    rapb->addWidget(NamedLabel("Label28", LoadLangString(kHourLabel) + ":", RAPBBox));
    rapb->addWidget(DialyRAPBHourEdit);
    rapb->addWidget(NamedLabel("Label29", LoadLangString(kHourRange), RAPBBox));
    insert(RAPBBox);

    PrimaryTypeBox = new QGroupBox(LoadLangString(kReaderTypeBox), ConfigSheet);
    PrimaryTypeBox->setObjectName("PrimaryTypeBox");
    PrimaryTypeBox->setEnabled(false);
    auto* primary = new QHBoxLayout(PrimaryTypeBox);
    PrimaryNoneButton = new QRadioButton(LoadLangString(kNone), PrimaryTypeBox);
    PrimaryNoneButton->setObjectName("PrimaryNoneButton");
    PrimaryNoneButton->setChecked(true);
    PrimaryInButton = new QRadioButton(LoadLangString(kInButton), PrimaryTypeBox);
    PrimaryInButton->setObjectName("PrimaryInButton");
    PrimaryOutButton = new QRadioButton(LoadLangString(kOutButton), PrimaryTypeBox);
    PrimaryOutButton->setObjectName("PrimaryOutButton");
    for (QRadioButton* button : { PrimaryNoneButton, PrimaryInButton, PrimaryOutButton })
        primary->addWidget(button);
    insert(PrimaryTypeBox);

    InputBox = new QGroupBox(LoadLangString(kIoBox), ConfigSheet);
    InputBox->setObjectName("InputBox");
    InputBox->setEnabled(false);
    auto* io = new QGridLayout(InputBox);
    const char* labelNames[] = { "Label24", "Label25", "lblInput3", "lblInput4" };
    // Four input rows fill grid rows 0 to 3. Each button passes its 1-based input number, which
    // InputChangeBtnClick turns back into the array index.
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        InputLabels[i] = NamedLabel(labelNames[i], LoadLangString(kInputLabel) + " " + n + ": ", InputBox);
        InputPanels[i] = Panel("Input" + n + "Panel", InputBox);
        InputPanels[i]->setText(InputTypeText(0, false));
        InputChangeBtns[i] = NamedButton(qPrintable("Input" + n + "ChangeBtn"), kChange, kInputChangeHint, InputBox);
        InputChangeBtns[i]->setEnabled(false);
        io->addWidget(InputLabels[i], i, 0);
        io->addWidget(InputPanels[i], i, 1);
        io->addWidget(InputChangeBtns[i], i, 2);
        connect(InputChangeBtns[i], &QPushButton::clicked, this, [this, i] { InputChangeBtnClick(i + 1); });
    }
    Label15 = NamedLabel("Label15", LoadLangString(kOutputLabel), InputBox);
    OutputPanel = Panel("OutputPanel", InputBox);
    OutputPanel->setText(OutputText(0, false));
    btnOutput1Change = NamedButton("btnOutput1Change", kChange, kOutputChangeHint, InputBox);
    btnOutput1Change->setEnabled(false);
    lblOutput2 = NamedLabel("lblOutput2", LoadLangString(kOutputLabel) + " 2:", InputBox);
    Output2Panel = Panel("Output2Panel", InputBox);
    Output2Panel->setText(OutputText(0, false));
    btnOutput2Change = NamedButton("btnOutput2Change", kChange, kOutputChangeHint, InputBox);
    btnOutput2Change->setEnabled(false);
    // The two outputs take grid rows 4 and 5, under the inputs.
    io->addWidget(Label15, 4, 0);
    io->addWidget(OutputPanel, 4, 1);
    io->addWidget(btnOutput1Change, 4, 2);
    io->addWidget(lblOutput2, 5, 0);
    io->addWidget(Output2Panel, 5, 1);
    io->addWidget(btnOutput2Change, 5, 2);
    insert(InputBox);
    // Inputs 3 and 4 and output 2 start hidden, so after build only inputs 1 and 2 and output 1
    // show.
    for (int i = 2; i < 4; ++i)
        for (QWidget* row : std::initializer_list<QWidget*> { InputLabels[i], InputPanels[i], InputChangeBtns[i] })
            row->setVisible(false);
    for (QWidget* row : std::initializer_list<QWidget*> { lblOutput2, Output2Panel, btnOutput2Change })
        row->setVisible(false);

    // The Corvane box starts hidden as well as disabled; SetConfigControls only ever changes its
    // enabled state.
    gBoxSecurity->setVisible(false);
    gBoxSecurity->setEnabled(false);
    auto* security = new QHBoxLayout(gBoxSecurity);
    cBoxUserSecureRelay = new QCheckBox(QStringLiteral("Use Corvane"), gBoxSecurity);
    cBoxUserSecureRelay->setObjectName("cBoxUserSecureRelay");
    security->addWidget(cBoxUserSecureRelay);

    auto* buttons = new QHBoxLayout;
    ConfigEditBtn = NamedButton("ConfigEditBtn", kEdit, 0, ConfigSheet);
    ConfigSendBtn = NamedButton("ConfigSendBtn", kSend, 0, ConfigSheet);
    ConfigSendBtn->setEnabled(false);
    ConfigRefreshBtn = NamedButton("ConfigRefreshBtn", kRefresh, kConfigRefreshHint, ConfigSheet);
    for (QPushButton* button : { ConfigEditBtn, ConfigSendBtn, ConfigRefreshBtn })
        buttons->addWidget(button);
    config->addLayout(buttons);
    // The tab starts locked: every editable control is off and the first button reads Edit.
    LockConfig();

    connect(ConfigEditBtn, &QPushButton::clicked, this, [this] { ConfigEditBtnClick(); });
    connect(ConfigSendBtn, &QPushButton::clicked, this, [this] { ConfigSendBtnClick(); });
    connect(ConfigRefreshBtn, &QPushButton::clicked, this, [this] { ConfigRefreshBtnClick(); });
    connect(DailyRAPBOffButton, &QRadioButton::clicked, this, [this] { DailyRAPBOffButtonClick(); });
    connect(DailyRAPBOnButton, &QRadioButton::clicked, this, [this] { DailyRAPBOnButtonClick(); });
    // PrimaryType codes: 0 for none, 1 for in, 2 for out.
    connect(PrimaryNoneButton, &QRadioButton::clicked, this, [this] { PrimaryTypeButtonClick(0); });
    connect(PrimaryInButton, &QRadioButton::clicked, this, [this] { PrimaryTypeButtonClick(1); });
    connect(PrimaryOutButton, &QRadioButton::clicked, this, [this] { PrimaryTypeButtonClick(2); });
    connect(btnOutput1Change, &QPushButton::clicked, this, [this] { OutputChangeBtnClick(1); });
    connect(btnOutput2Change, &QPushButton::clicked, this, [this] { OutputChangeBtnClick(2); });
    connect(cBoxUserSecureRelay, &QCheckBox::clicked, this, [this] { cBoxUserSecureRelayClick(); });
}

void TfrmPropQVACB::ShowInputRows()
{
    // Redraws all four input panels from Inputs, hidden rows included.
    for (int i = 0; i < 4; ++i)
        InputPanels[i]->setText(InputTypeText(Inputs[i].code, LockdownFlag));
}

void TfrmPropQVACB::ShowOutputRows()
{
    OutputPanel->setText(OutputText(Outputs[0].function, LockdownFlag));
    Output2Panel->setText(OutputText(Outputs[1].function, LockdownFlag));
}

namespace {

void SetConfigControls(TfrmPropQVACB& form, bool editable)
{
    // NetworkNodeBox and NodeIDEdit are under this same lock, so Edit and Send also cover the node
    // ID.
    for (QWidget* box : std::initializer_list<QWidget*> { form.InputBox, form.LimUseRangeBox, form.gBoxSecurity,
             form.RAPBBox, form.PrimaryTypeBox, form.NetworkNodeBox, form.ConfigSendBtn })
        box->setEnabled(editable);
    for (QPushButton* change : form.InputChangeBtns)
        change->setEnabled(editable);
    // The outputs of models 7 and 10 are shown, never sent: they cannot be changed here.
    const bool outputsTaken = form.Layouts().dialogSendsOutputs;
    form.btnOutput1Change->setEnabled(editable && outputsTaken);
    form.btnOutput2Change->setEnabled(editable && outputsTaken);
    for (QLineEdit* edit : { form.NodeIDEdit, form.DialyRAPBHourEdit, form.LimUseStartEdit, form.LimUseEndEdit })
        SetEditable(edit, editable);
}

} // namespace

void TfrmPropQVACB::LockConfig()
{
    ConfigEditBtn->setText(LoadLangString(kEdit));
    SetConfigControls(*this, false);
}

void TfrmPropQVACB::ConfigEditBtnClick()
{
    // The Edit button doubles as Cancel, and its current text decides which it is. Cancel only
    // locks the controls again; edited fields and the stored Inputs and Outputs stay as they are.
    if (ConfigEditBtn->text() == LoadLangString(kCancel)) {
        LockConfig();
        return;
    }
    // Entering edit mode needs MaySend to pass; otherwise nothing changes and the button still
    // reads Edit.
    if (!MaySend())
        return;
    ConfigEditBtn->setText(LoadLangString(kCancel));
    SetConfigControls(*this, true);
}

void TfrmPropQVACB::DailyRAPBOffButtonClick()
{
    DialyRAPBHourEdit->setEnabled(false);
}

void TfrmPropQVACB::DailyRAPBOnButtonClick()
{
    DialyRAPBHourEdit->setEnabled(true);
}

void TfrmPropQVACB::PrimaryTypeButtonClick(int type)
{
    // Only records the choice and marks it changed; nothing is sent until Send.
    PrimaryType = type;
    PrimaryTypeChanged = true;
}

void TfrmPropQVACB::cBoxUserSecureRelayClick()
{
    // The Corvane option travels in the input polarity message, so ticking it marks the polarity
    // as changed.
    SecureRelayOption = cBoxUserSecureRelay->isChecked() ? 1 : 0;
    PolarityChanged = true;
}

void TfrmPropQVACB::InputChangeBtnClick(int input)
{
    // input is 1-based, so input 3 uses index 2 and polarity bit mask 4.
    const int i = input - 1;
    InputFunctionEdit edit;
    edit.Input = Inputs[i];
    edit.ShowNormallyClosed = GatewayPanel();
    edit.NormallyClosed = (InputPolarityBits >> i) & 1;
    // The bell choice is offered only when ModelCode is below 5.
    edit.ShowBell = ModelCode < 5;
    edit.Lockdown = LockdownFlag;
    // A cancelled editor returns false and leaves the input, the flags and the panel unchanged.
    if (!EditInputFunction(edit, this, ExecEditor))
        return;
    InputConfigChanged = true;
    if (edit.NormallyClosedChanged)
        PolarityChanged = true;
    Inputs[i] = edit.Input;
    // The normally-closed bit is stored only for ModelCode 4 or more on a gateway panel. For bits
    // 0b0001 with input 3 set to normally closed, bit 2 is cleared and then set, giving 0b0101.
    // The cast back to uint8 is needed because the bit arithmetic is done in int.
    if (ModelCode >= 4 && edit.ShowNormallyClosed)
        InputPolarityBits = static_cast<std::uint8_t>(
            (InputPolarityBits & ~(1 << i)) | (edit.NormallyClosed ? 1 << i : 0));
    InputPanels[i]->setText(InputTypeText(Inputs[i].code, LockdownFlag));
}

void TfrmPropQVACB::OutputChangeBtnClick(int output)
{
    // output is 1-based, so output 2 edits Outputs[1].
    const comm::ReaderLayouts layouts = Layouts();
    // This repeats the button lock: a layout whose outputs the dialog does not send opens no
    // editor.
    if (!layouts.dialogSendsOutputs)
        return;
    comm::OutputSetting& setting = Outputs[output - 1];
    // Only output 1 under the legacy layout uses the legacy editor and record; output 2 always
    // gets TfrmOutput2.
    const bool legacy = output == 1 && layouts.dialogOutputs == comm::OutputLayout::Legacy;
    OutputMembers members = MembersOf(setting, LockdownFlag);
    std::unique_ptr<TOutputDialog> editor;
    if (legacy)
        editor = std::make_unique<TfrmOutput>(this);
    else
        editor = std::make_unique<TfrmOutput2>(this);
    if (!EditOutputFunction(*editor, members, ExecEditor))
        return;
    TakeMembers(setting, members, legacy);
    OutputConfigChanged = true;
    ShowOutputRows();
}

// First step of Send. It returns true without sending when nothing changed or no protocol engine
// is linked. The flag is cleared before the transmit, so a step that failed is not sent again by
// the next Send unless an input is edited again.
bool TfrmPropQVACB::SendInputConfig()
{
    if (!InputConfigChanged || !links_.Engine)
        return true;
    InputConfigChanged = false;
    const comm::ReaderLayouts layouts = Layouts();
    // The blanking below works on this copy, so sending never alters the stored Inputs.
    comm::InputSettings sent = Inputs;
    // The QV-LPX and QV-LPXE have two inputs: the third slot of the short layout stays empty.
    if (layouts.inputs == comm::InputLayout::Short)
        sent[2] = sent[3] = {};
    // Cleared right before each transmit that expects an acknowledgement; the unacknowledged
    // legacy output send leaves it alone.
    AckReceived = false;
    const auto data = comm::EncodeInputConfig(sent, layouts.inputs);
    links_.Engine->TxSetInputConfig(
        static_cast<comm::PortHandle>(Port), NodeAddress, data, layouts.inputs == comm::InputLayout::Long);
    return ConfirmStep(MessageType::SetInputConfig, kInputStep, PendingReply::InputConfig);
}

bool TfrmPropQVACB::SendInputPolarity()
{
    if (!PolarityChanged)
        return true;
    // The flag is cleared before the gateway check, so a polarity or Corvane change on a panel
    // that is not a gateway is dropped without any message.
    PolarityChanged = false;
    if (!GatewayPanel() || !links_.Engine)
        return true;
    AckReceived = false;
    // One message carries both the normally-closed bits and the Corvane option.
    const auto data = comm::EncodeInputPolarity({ InputPolarityBits, SecureRelayOption != 0 });
    links_.Engine->TxSetInputPolarity(static_cast<comm::PortHandle>(Port), NodeAddress, data);
    return ConfirmStep(MessageType::SetInputPolarity, kPolarityStep, PendingReply::InputPolarity);
}

bool TfrmPropQVACB::SendOutputConfig()
{
    if (!OutputConfigChanged)
        return true;
    OutputConfigChanged = false;
    const comm::ReaderLayouts layouts = Layouts();
    // When this dialog does not send outputs, the change is dropped, its flag already cleared.
    if (!layouts.dialogSendsOutputs || !links_.Engine)
        return true;
    const auto port = static_cast<comm::PortHandle>(Port);
    const auto data = comm::EncodeOutputConfig(Outputs, layouts.dialogOutputs);
    if (layouts.dialogOutputs == comm::OutputLayout::Legacy) {
        // The legacy record is not acknowledged.
        links_.Engine->TxSetOutputCfg(port, NodeAddress, 0, data);
        // With no acknowledgement to wait for, the output configuration is requested back instead,
        // and the step counts as done.
        Request(PendingReply::OutputConfig);
        return true;
    }
    AckReceived = false;
    links_.Engine->TxSetOutput2Cfg(
        port, NodeAddress, static_cast<std::uint8_t>(comm::OutputCount(layouts.dialogOutputs)), data);
    return ConfirmStep(MessageType::SetOutputConfig, kOutputStep, PendingReply::OutputConfig);
}

void TfrmPropQVACB::ConfigSendBtnClick()
{
    if (!MaySend())
        return;
    // Every field is checked before the first message: a bad one refuses the whole Send.
    if (ModelCode < 4) {
        // The limited-use range is checked only when ModelCode is below 4.
        const auto start = CheckedNumber(this, LimUseStartEdit, 0, 65535);
        if (!start)
            return;
        const auto end = CheckedNumber(this, LimUseEndEdit, 0, 65535);
        if (!end)
            return;
        // Start 100 with end 50 gets the start-above-end message; start 1 with end 5000 (span
        // 4999) gets the over-4000 one.
        if (*start > *end || *end - *start >= MaxLimitedUseSpan) {
            vcl::MessageDlg(LoadLangString(*start > *end ? kStartAboveEnd : kLimUseOver4000), vcl::MsgKind::Error,
                vcl::mbOK, this);
            LimUseStartEdit->setFocus();
            return;
        }
    }
    // An empty record from BuildPanelConfig ends the Send before anything is transmitted.
    const std::optional<comm::PanelConfigRecord> record = BuildPanelConfig();
    if (!record)
        return;
    // The node ID is checked, from 1 to 223, only when its text was modified.
    if (NodeIDEdit->isModified() && !CheckedNumber(this, NodeIDEdit, 1, 223))
        return;
    SetBusyCursor();
    // The controls lock before any message is sent, so the button reads Edit again whatever the
    // steps' outcomes.
    LockConfig();
    RestartRespondTimer();
    unconfirmed_.clear();
    // Fixed order: inputs, polarity, outputs (skipped for ModelCode 9), panel record, node ID,
    // then reader type. The results returned are ignored, so a failed step does not stop the later
    // ones.
    SendInputConfig();
    SendInputPolarity();
    if (ModelCode != 9)
        SendOutputConfig();
    SendPanelConfig(*record);
    SendNodeIdChange();
    SendReaderTypeChange();
    RestartRespondTimer();
    SettingsChanged = true;
    QApplication::restoreOverrideCursor();
    // The activity log entry is written only when ReportUnconfirmed returns true.
    if (ReportUnconfirmed())
        LogActivity(LoadLangString(kSentConfig) + ReaderName + LoadLangString(kInLocation) + LocationName);
}

void TfrmPropQVACB::ConfigRefreshBtnClick()
{
    SetBusyCursor();
    RestartRespondTimer();
    // Replies to wait for: three always, one more when there is an output layout and one more for
    // a gateway panel, so up to five. Each report handler counts one down through ReplyCounted.
    ConfigRepliesDue = 3;
    for (PendingReply reply : { PendingReply::Config, PendingReply::InputConfig, PendingReply::Group })
        Request(reply);
    if (Layouts().dialogOutputs != comm::OutputLayout::None) {
        Request(PendingReply::OutputConfig);
        ++ConfigRepliesDue;
    }
    if (GatewayPanel()) {
        Request(PendingReply::InputPolarity);
        ++ConfigRepliesDue;
    }
}

void TfrmPropQVACB::ShowInputConfigReport(const std::uint8_t* m)
{
    // The pump's buffer holds MaxReceivedMessageLength bytes.
    const int length = static_cast<int>(comm::MaxReceivedMessageLength);
    ClearWaiting(PendingReply::InputConfig);
    const comm::ReaderLayouts layouts = Layouts();
    // A report that fails to decode leaves Inputs as they were, but the rows are still redrawn and
    // the reply is still counted.
    if (const auto inputs = comm::DecodeInputConfigReport(m, length, layouts.inputs)) {
        Inputs = *inputs;
        if (layouts.inputs == comm::InputLayout::Short)
            Inputs[2] = Inputs[3] = {};
    }
    ShowInputRows();
    ReplyCounted(ConfigRepliesDue);
}

void TfrmPropQVACB::ShowInputPolarityReport(const std::uint8_t* m)
{
    // The pump's buffer holds MaxReceivedMessageLength bytes.
    const int length = static_cast<int>(comm::MaxReceivedMessageLength);
    ClearWaiting(PendingReply::InputPolarity);
    if (const auto polarity = comm::DecodeInputPolarityReport(m, length)) {
        InputPolarityBits = polarity->normallyClosedBits;
        SecureRelayOption = polarity->secureRelay ? 1 : 0;
        // setChecked emits no clicked signal, so showing the report does not mark the polarity as
        // changed.
        cBoxUserSecureRelay->setChecked(polarity->secureRelay);
    }
    ReplyCounted(ConfigRepliesDue);
}

void TfrmPropQVACB::ShowOutputConfigReport(const std::uint8_t* m)
{
    // The pump's buffer holds MaxReceivedMessageLength bytes.
    const int length = static_cast<int>(comm::MaxReceivedMessageLength);
    ClearWaiting(PendingReply::OutputConfig);
    if (const auto outputs = comm::DecodeOutputConfigReport(m, length, Layouts().dialogOutputs))
        Outputs = *outputs;
    ShowOutputRows();
    ReplyCounted(ConfigRepliesDue);
}
