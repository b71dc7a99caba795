// The Configuration page of the Dorvelle 46TQ+ panel dialog: the three inputs, the limited-use card range,
// the daily anti-passback forgive hour, the node address and the primary and remote reader types; the
// input configuration and group reports.
#include "config/Prop47TqForm.h"

#include "config/InputSelectDlg.h"
#include "config/Prop47TqTexts.h"

#include "comm/DorvelleReports.h"
#include "comm/NetMessage.h"
#include "comm/TQVProtocolForm.h"
#include "services/ExplorerServices.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace tqprops;

namespace {

// Creates a QLabel owned by parent and carrying the given object name; the caller still places it
// in a layout.
QLabel* NamedLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// Creates a page button from string ids; a hintId of 0 leaves the button without a tooltip.
QPushButton* PageButton(const QString& name, int captionId, int hintId, QWidget* parent)
{
    auto* button = new QPushButton(LoadLangString(captionId), parent);
    button->setObjectName(name);
    if (hintId)
        button->setToolTip(LoadLangString(hintId));
    return button;
}

QGroupBox* Box(const char* name, const QString& caption, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// Unlike the other helpers this one also adds the button to layout; Qt radio buttons sharing a
// parent are auto-exclusive, so each group box forms its own choice.
QRadioButton* Radio(const char* name, int captionId, QWidget* parent, QLayout* layout)
{
    auto* button = new QRadioButton(LoadLangString(captionId), parent);
    button->setObjectName(name);
    layout->addWidget(button);
    return button;
}

QLineEdit* Edit(const char* name, const QString& text, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

// Builds the page as a grid: inputs across row 0, the limited-use range and anti-passback in row
// 1, the node address in row 2, the two reader types in row 3 and the buttons in row 4, with row 5
// taking spare height. The page starts locked. The toggled handlers are connected only after the
// default choices are set, so those defaults neither mark the primary type as changed nor touch
// the hour edit.
void TProp47TqForm::BuildConfigSheet()
{
    auto* layout = new QGridLayout(ConfigSheet);
    InputBox = Box("InputBox", LoadLangString(kInputsBox) + ": ", ConfigSheet);
    auto* inputs = new QGridLayout(InputBox);
    // One row per input: label, panel with the input's type text, change button; each panel shows
    // InputTypeText(0, false) until a report or an edit replaces it.
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        // The labels get the names Label24 to Label26, from 24 + i for i = 0, 1, 2.
        inputs->addWidget(NamedLabel(QString("Label%1").arg(24 + i), LoadLangString(kInput) + " " + n + ": ", InputBox), i, 0);
        InputPanels[i] = NamedLabel("Input" + n + "Panel", InputTypeText(0, false), InputBox);
        inputs->addWidget(InputPanels[i], i, 1);
        InputChangeBtns[i] = PageButton("Input" + n + "ChangeBtn", kChange, kInputChangeHint, InputBox);
        inputs->addWidget(InputChangeBtns[i], i, 2);
        // i is captured by value, so the button in row i passes the 1-based input number; the
        // third button passes 3.
        connect(InputChangeBtns[i], &QPushButton::clicked, this, [this, i] { InputChangeBtnClick(i + 1); });
    }
    layout->addWidget(InputBox, 0, 0, 1, 2);

    LimUseRangeBox = Box("LimUseRangeBox", LoadLangString(kLimUseRangeBox) + ": ", ConfigSheet);
    auto* range = new QHBoxLayout(LimUseRangeBox);
    range->addWidget(NamedLabel("Label27", LoadLangString(kStart) + ": ", LimUseRangeBox));
    LimUseStartEdit = Edit("LimUseStartEdit", "0", LimUseRangeBox);
    range->addWidget(LimUseStartEdit);
    range->addWidget(NamedLabel("Label28", LoadLangString(kEnd) + ": ", LimUseRangeBox));
    LimUseEndEdit = Edit("LimUseEndEdit", "0", LimUseRangeBox);
    range->addWidget(LimUseEndEdit);
    layout->addWidget(LimUseRangeBox, 1, 0);

    RAPBBox = Box("RAPBBox", LoadLangString(kDailyRapbBox) + ": ", ConfigSheet);
    auto* rapb = new QHBoxLayout(RAPBBox);
    DailyRAPBOffButton = Radio("DailyRAPBOffButton", kOff, RAPBBox, rapb);
    DailyRAPBOnButton = Radio("DailyRAPBOnButton", kOn, RAPBBox, rapb);
    rapb->addWidget(NamedLabel("Label29", LoadLangString(kHour) + ":", RAPBBox));
    // The hour edit is enabled by the on button and disabled by the off button once their handlers
    // are connected below.
    DialyRAPBHourEdit = Edit("DialyRAPBHourEdit", "00", RAPBBox);
    rapb->addWidget(DialyRAPBHourEdit);
    rapb->addWidget(NamedLabel("Label31", LoadLangString(kHourRange), RAPBBox));
    layout->addWidget(RAPBBox, 1, 1);

    NetworkNodeBox = Box("NetworkNodeBox", LoadLangString(kNetworkNodeBox) + ": ", ConfigSheet);
    auto* node = new QHBoxLayout(NetworkNodeBox);
    NodeIDEdit = Edit("NodeIDEdit", QString(), NetworkNodeBox);
    node->addWidget(NodeIDEdit);
    node->addWidget(NamedLabel("Label30", LoadLangString(kNodeRange), NetworkNodeBox));
    layout->addWidget(NetworkNodeBox, 2, 0);

    PrimaryTypeBox = Box("PrimaryTypeBox", LoadLangString(kPrimaryTypeBox) + ": ", ConfigSheet);
    auto* primary = new QHBoxLayout(PrimaryTypeBox);
    PrimaryNoneButton = Radio("PrimaryNoneButton", kNone, PrimaryTypeBox, primary);
    PrimaryInButton = Radio("PrimaryInButton", kIn, PrimaryTypeBox, primary);
    PrimaryOutButton = Radio("PrimaryOutButton", kOut, PrimaryTypeBox, primary);
    layout->addWidget(PrimaryTypeBox, 3, 0);

    RemoteTypeBox = Box("RemoteTypeBox", LoadLangString(kRemoteTypeBox) + ": ", ConfigSheet);
    auto* remote = new QHBoxLayout(RemoteTypeBox);
    RemoteNoneButton = Radio("RemoteNoneButton", kNone, RemoteTypeBox, remote);
    RemoteInButton = Radio("RemoteInButton", kIn, RemoteTypeBox, remote);
    RemoteOutButton = Radio("RemoteOutButton", kOut, RemoteTypeBox, remote);
    layout->addWidget(RemoteTypeBox, 3, 1);

    // Edit, Send and Refresh sit in one row spanning both grid columns, pushed left by the
    // stretch.
    auto* buttons = new QHBoxLayout;
    ConfigEditBtn = PageButton("ConfigEditBtn", kEdit, kConfigEditHint, ConfigSheet);
    ConfigSendBtn = PageButton("ConfigSendBtn", kSend, kConfigSendHint, ConfigSheet);
    ConfigRefreshBtn = PageButton("ConfigRefreshBtn", kRefresh, kConfigRefreshHint, ConfigSheet);
    for (QPushButton* button : { ConfigEditBtn, ConfigSendBtn, ConfigRefreshBtn })
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons, 4, 0, 1, 2);
    layout->setRowStretch(5, 1);

    // These run before any toggled handler exists, so PrimaryTypeChanged stays unset and the hour
    // edit keeps its current enabled state.
    DailyRAPBOnButton->setChecked(true);
    PrimaryNoneButton->setChecked(true);
    RemoteNoneButton->setChecked(true);
    LockConfig();

    // A button checked by a report runs its operation as a click would (toggled, not clicked).
    const auto onChecked = [this](QRadioButton* button, std::function<void()> run) {
        // toggled fires on unchecking too, so only the newly checked button of a box runs its
        // operation; setChecked on a button already checked sends no signal.
        connect(button, &QRadioButton::toggled, this, [run = std::move(run)](bool on) {
            if (on)
                run();
        });
    };
    onChecked(DailyRAPBOffButton, [this] { DialyRAPBHourEdit->setEnabled(false); });
    onChecked(DailyRAPBOnButton, [this] { DialyRAPBHourEdit->setEnabled(true); });
    // The index in each array is the reader type stored: 0 none, 1 in, 2 out, the same order
    // SendPrimaryReaderType uses for GroupAddresses.
    const std::array<QRadioButton*, 3> primaries { PrimaryNoneButton, PrimaryInButton, PrimaryOutButton };
    const std::array<QRadioButton*, 3> remotes { RemoteNoneButton, RemoteInButton, RemoteOutButton };
    for (int type = 0; type < 3; ++type) {
        // Only the primary type is flagged as changed, so SendPrimaryReaderType acts on it; the
        // remote type is just stored.
        onChecked(primaries[type], [this, type] {
            PrimaryReaderType = type;
            PrimaryTypeChanged = true;
        });
        onChecked(remotes[type], [this, type] { RemoteReaderType = type; });
    }
    connect(ConfigEditBtn, &QPushButton::clicked, this, [this] { ConfigEditBtnClick(); });
    connect(ConfigSendBtn, &QPushButton::clicked, this, [this] { ConfigSendBtnClick(); });
    connect(ConfigRefreshBtn, &QPushButton::clicked, this, [this] { ConfigRefreshBtnClick(); });
}

namespace {

// Enables or disables the page's editable controls together; a disabled group box also disables
// the widgets inside it, and the change buttons and line edits are set one by one as well.
// ConfigEditBtn is not in the lists, so it stays usable as the Edit/Cancel toggle.
void SetConfigFields(TProp47TqForm& form, bool editable)
{
    for (QWidget* control : std::initializer_list<QWidget*> { form.InputBox, form.LimUseRangeBox, form.RAPBBox,
             form.PrimaryTypeBox, form.NetworkNodeBox, form.RemoteTypeBox, form.ConfigSendBtn })
        control->setEnabled(editable);
    for (QPushButton* button : form.InputChangeBtns)
        button->setEnabled(editable);
    for (QLineEdit* edit : { form.NodeIDEdit, form.DialyRAPBHourEdit, form.LimUseStartEdit, form.LimUseEndEdit })
        SetTqEditable(edit, editable);
}

} // namespace

// Makes the page read-only and puts the Edit caption back, which ConfigEditBtnClick reads as the
// current mode.
void TProp47TqForm::LockConfig()
{
    ConfigEditBtn->setText(LoadLangString(kEdit));
    SetConfigFields(*this, false);
}

// Asks for the configuration, input configuration and group reports at once; ConfigRepliesDue
// counts the three answers, and the busy cursor ends when it reaches zero. The pending flags are
// set even without an engine, so the respond timer keeps asking for the first one still
// unanswered.
void TProp47TqForm::ConfigRefreshBtnClick()
{
    SetBusyCursor();
    ConfigRepliesDue = 3;
    if (comm::TQVProtocolForm* engine = links_.Engine) {
        const auto port = static_cast<comm::PortHandle>(Port);
        engine->TxRequestConfig(port, NodeId);
        engine->TxRequestInputConfig(port, NodeId);
        engine->TxRequestGrpRpt(port, NodeId);
    }
    ConfigPending = InputConfigPending = GroupPending = true;
}

void TProp47TqForm::ConfigEditBtnClick()
{
    // The caption is the mode flag: Cancel means edit mode is on, so this click leaves it without
    // sending and without a rights check.
    if (ConfigEditBtn->text() == LoadLangString(kCancel)) {
        LockConfig();
        return;
    }
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    ConfigEditBtn->setText(LoadLangString(kCancel));
    SetConfigFields(*this, true);
}

// Edits one input locally: the dialog works on a copy of Inputs[input - 1], and only an accepted
// dialog stores the result, updates the panel and sets InputsChanged. Nothing is sent until
// ConfigSendBtnClick calls SendInputConfig.
void TProp47TqForm::InputChangeBtnClick(int input)
{
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    // input is 1-based; values outside 1 to 3 are ignored.
    if (input < 1 || input > 3)
        return;
    InputFunctionEdit edit;
    edit.Input = Inputs[input - 1];
    edit.ShowBell = true;
    // The nested dialog runs through ExecNested, which turns stay-on-top off during it and back on
    // after.
    if (!EditInputFunction(edit, this, [this](QDialog& dialog) { return ExecNested(dialog); }))
        return;
    InputsChanged = true;
    Inputs[input - 1] = edit.Input;
    InputPanels[input - 1]->setText(InputTypeText(edit.Input.code, false));
}

// Validates all fields, then sends in a fixed order: input configuration, settings, node change,
// primary type. The settings go to the address the panel has before the change.
// SendPrimaryReaderType runs last, so it uses NodeId as SendNodeIdChange left it.
void TProp47TqForm::ConfigSendBtnClick()
{
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    // Every field is checked before the first message; a refusal leaves the page in edit mode.
    const std::optional<comm::DorvelleSettings> settings = CheckedSettings();
    if (!settings)
        return;
    // Example: start 500 and end 300 is refused here; start 300 and end 500 goes on to the span
    // test with a span of 200.
    if (settings->LimitedUseStart > settings->LimitedUseEnd) {
        vcl::MessageDlg(LoadLangString(kStartAboveEnd), vcl::MsgKind::Error, vcl::mbOK, this);
        LimUseStartEdit->setFocus();
        return;
    }
    // Start is no greater than end by now, so the difference is never negative.
    if (settings->LimitedUseEnd - settings->LimitedUseStart > comm::DorvelleLimitedUseSpan) {
        vcl::MessageDlg(LoadLangString(kLimUseOver4000), vcl::MsgKind::Error, vcl::mbOK, this);
        LimUseStartEdit->setFocus();
        return;
    }
    std::optional<int> node;
    // The node is checked only if the operator changed the edit, so an untouched edit never blocks
    // the send. " 12 " trims to 12; empty or non-numeric text fails toInt and is refused.
    if (NodeIDEdit->isModified()) {
        bool ok = false;
        node = NodeIDEdit->text().trimmed().toInt(&ok);
        if (!ok || *node < comm::DorvelleFirstNode || *node > comm::DorvelleLastNode) {
            vcl::MessageDlg(LoadLangString(kNodeOutOfRange), vcl::MsgKind::Error, vcl::mbOK, this);
            NodeIDEdit->setFocus();
            return;
        }
    }
    // Locking comes first, so the page is read-only again as soon as anything is sent; every
    // return above leaves edit mode on.
    LockConfig();
    SendInputConfig();
    SendConfiguration(*settings);
    SendNodeIdChange();
    SendPrimaryReaderType();
    SettingsChanged = true;
    LogActivity(LoadLangString(kSentConfig) + ReaderInLocation());
}

// Sends the input configuration only after an input was edited, then asks for it back so the
// panels show what the panel stored. The flag is cleared before sending, so a second call does
// nothing. InputConfigPending keeps the respond timer asking until ShowInputConfigReport clears
// it.
void TProp47TqForm::SendInputConfig()
{
    if (!InputsChanged)
        return;
    InputsChanged = false;
    const std::vector<std::uint8_t> data = comm::EncodeInputConfig(Inputs, comm::InputLayout::Short);
    if (comm::TQVProtocolForm* engine = links_.Engine) {
        const auto port = static_cast<comm::PortHandle>(Port);
        engine->TxSetInputConfig(port, NodeId, data, false);
        engine->TxRequestInputConfig(port, NodeId);
    }
    InputConfigPending = true;
}

// Changes the panel address through the explorer only for a modified, valid and different value.
// The modified mark is cleared first, so each edit is acted on once. On success NodeId takes the
// new value; on refusal the edit shows the old NodeId again.
void TProp47TqForm::SendNodeIdChange()
{
    if (!NodeIDEdit->isModified())
        return;
    NodeIDEdit->setModified(false);
    bool ok = false;
    const int node = NodeIDEdit->text().trimmed().toInt(&ok);
    // A value equal to the current NodeId needs no change and is dropped without a message.
    if (!ok || node < comm::DorvelleFirstNode || node > comm::DorvelleLastNode || node == NodeId)
        return;
    if (links_.Explorer && links_.Explorer->ChangeReaderNodeId(Port, node, PanelSerialNumber)) {
        NodeId = static_cast<std::uint8_t>(node);
        // The panel answers from its new address now.
        RegisterReplies();
    } else {
        NodeIDEdit->setText(QString::number(NodeId));
        NodeIDEdit->setModified(false);
    }
}

void TProp47TqForm::SendPrimaryReaderType()
{
    if (!PrimaryTypeChanged)
        return;
    PrimaryTypeChanged = false;
    // Indexed by PrimaryReaderType: 0 (none) maps to address 0, 1 to the in-readers group, 2 to
    // the out-readers group.
    static constexpr int GroupAddresses[] = { 0, comm::InReadersAddress, comm::OutReadersAddress };
    if (PrimaryReaderType < 0 || PrimaryReaderType > 2)
        return;
    // The explorer leaves the other group and joins this one, awaiting each, and updates the site tables.
    if (links_.Explorer)
        links_.Explorer->SetReaderInOutGroup(
            Port, GroupAddresses[PrimaryReaderType], ReaderName.trimmed(), NodeId, IconImageIndex);
    // The group report is requested again so the radio buttons show the group the panel reports.
    if (links_.Engine)
        links_.Engine->TxRequestGrpRpt(static_cast<comm::PortHandle>(Port), NodeId);
    GroupPending = true;
}

// Takes an input configuration report for this node only (node byte at m[1]); an undecodable
// report changes nothing and is not counted. The three decoded inputs replace Inputs and the panel
// texts, overwriting any local edit not yet sent.
void TProp47TqForm::ShowInputConfigReport(const std::uint8_t* m)
{
    if (m[1] != NodeId)
        return;
    const auto inputs = comm::DecodeInputConfigReport(m, ReportLength, comm::InputLayout::Short);
    if (!inputs)
        return;
    InputConfigPending = false;
    for (int i = 0; i < 3; ++i) {
        Inputs[i] = (*inputs)[i];
        InputPanels[i]->setText(InputTypeText(Inputs[i].code, false));
    }
    ReplyCounted(ConfigRepliesDue);
}

// Checks the button of the reported primary type; any type but In or Out shows as None. Checking
// runs the toggled handler, which stores PrimaryReaderType and sets PrimaryTypeChanged, but only
// when the choice actually changes.
void TProp47TqForm::ShowGroupReport(const std::uint8_t* m)
{
    const auto groups = comm::DorvelleGroups::Read(m, ReportLength);
    if (!groups)
        return;
    GroupPending = false;
    using Primary = comm::DorvelleGroups::Primary;
    (groups->Type == Primary::In ? PrimaryInButton : groups->Type == Primary::Out ? PrimaryOutButton : PrimaryNoneButton)
        ->setChecked(true);
    ReplyCounted(ConfigRepliesDue);
}
