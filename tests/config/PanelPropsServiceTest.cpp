// The Service tab of the panel properties dialog against a simulated configuration memory: the Wiegand
// format and the facility codes refreshed, edited, sent byte for byte to this reader or to every reader
// of the open links, and read back from this reader only.
#include "config/FacEntryForm.h"
#include "config/PanelPropsFixture.h"

#include "texts/LangStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>

using namespace panelpropstest;

namespace {

// Fixture for the Service tab tests. It adds to PanelPropsLine a way to open the dialog on a
// QV-LPXE, and readers for the Wiegand group and the facility code list.
class PanelPropsServiceTest : public PanelPropsLine {
protected:
    // The dialog of the QV-LPXE on its Service tab, both groups read.
    TfrmPropQVACB& OpenService(const sim::ReaderConfig& memory)
    {
        // The memory has to be in configMemory before MakeOnTab opens the dialog, because opening
        // is what reads the Wiegand format and the facility codes that the tests then check.
        configMemory.AddReader(Lpxe, 4, 314, true, memory);
        return MakeOnTab(Lpxe, 4, &TfrmPropQVACB::ServiceSheet);
    }

    // What the Wiegand group shows: the total bit count, the facility and ID bit labels, the
    // parity label and the three check boxes.
    struct Shown {
        QString total, fac, id, parity;
        bool useDefault, noParity, ignoreParity;
    };
    // Reads the widgets themselves, so each check sees what the operator sees and not a value the
    // form keeps elsewhere.
    static Shown Wiegand(const TfrmPropQVACB& form)
    {
        return { form.edtWgnBits->text(), form.LblFacBits->text(), form.lblIdBits->text(), form.Label37->text(),
            form.chkBxUseDef->isChecked(), form.chkBxParityOff->isChecked(), form.chkBxIgnoreParity->isChecked() };
    }

    // The facility list box's lines from top to bottom, for comparing with FacLine strings.
    QStringList FacLines(const TfrmPropQVACB& form) const
    {
        QStringList lines;
        for (int i = 0; i < form.FacListBox->count(); ++i)
            lines << form.FacListBox->item(i)->text();
        return lines;
    }
};

// Expected parity label: the loaded text followed by the count, so Parity(" 2") is for two parity
// bits; with no argument it is the text alone.
QString Parity(const char* count = "")
{
    return LoadLangString(3448) + count;
}

// Expected list line for code n. For example, FacLine(2, 300) is the loaded prefix followed by "2:
// 300".
QString FacLine(int n, int code)
{
    return LoadLangString(442) + QString::number(n) + ": " + QString::number(code);
}

TEST_F(PanelPropsServiceTest, WiegandReportsShowAsTheFormatTheyCarry)
{
    // Each case pairs a stored size and position byte with what the dialog must show. The low six
    // bits of size are the total and the position is the ID bit count. 0x9A carries 26 with its
    // top bit, which goes with No Parity, so the facility gets 26 - 16 - 0 = 10 bits and the
    // slider reaches 26. 0x5A (with Ignore Parity) and 0x1A keep two parity bits, so the facility
    // gets 8 bits and the slider reaches 24.
    struct Case {
        std::uint8_t size, position;
        QString total, fac, id, parity;
        bool useDefault, noParity, ignoreParity;
        int sliderMax;
    } cases[] = {
        { 0x9A, 16, "26", "10", "16", Parity(" 0"), false, true, false, 26 },
        { 0x5A, 16, "26", "8", "16", Parity(" 2"), false, false, true, 24 },
        { 0x1A, 16, "26", "8", "16", Parity(" 2"), false, false, false, 24 },
        { 0xC0, 16, "", "", "", Parity(" 2"), true, false, false, 29 }, // six low bits 0: the default
    };
    for (const Case& c : cases) {
        sim::ReaderConfig memory;
        memory.wiegandSize = c.size;
        memory.wiegandPosition = c.position;
        TfrmPropQVACB& form = OpenService(memory);
        SCOPED_TRACE(int(c.size));
        const Shown shown = Wiegand(form);
        EXPECT_EQ(shown.total, c.total);
        EXPECT_EQ(shown.fac, c.fac);
        EXPECT_EQ(shown.id, c.id);
        EXPECT_EQ(shown.parity, c.parity);
        EXPECT_EQ(shown.useDefault, c.useDefault);
        EXPECT_EQ(shown.noParity, c.noParity);
        EXPECT_EQ(shown.ignoreParity, c.ignoreParity);
        EXPECT_EQ(form.SliderIdPos->maximum(), c.sliderMax);
        // Each case opens a new dialog. Once both groups have been read, neither reply is still
        // pending, no replies are due and no busy cursor is left.
        EXPECT_FALSE(form.Waiting[int(PendingReply::Wiegand)]);
        EXPECT_FALSE(form.Waiting[int(PendingReply::Fac)]);
        EXPECT_EQ(form.ServiceRepliesDue, 0);
        EXPECT_FALSE(QApplication::overrideCursor());
    }
}

TEST_F(PanelPropsServiceTest, WiegandEditsAreSentByteForByte)
{
    // Each case sets the checks and the slider on a 26-bit format and gives the two bytes Send
    // must write. The slider is the facility bit count, so the ID has 26 - 2 - 8 = 16 bits with
    // parity and 26 - 0 - 10 = 16 without. The size byte is 26 (0x1A), plus 0x80 for No Parity or
    // 0x40 for Ignore Parity, and 0x10 is the 16 ID bits.
    struct Case {
        const char* name;
        bool noParity, ignoreParity;
        int slider;
        std::uint8_t size, position;
    } cases[] = {
        { "with parity", false, false, 8, 0x1A, 0x10 },
        { "without parity", true, false, 10, 0x9A, 0x10 },
        { "parity ignored", false, true, 8, 0x5A, 0x10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty memory shows the default format, so Use Default starts checked.
        TfrmPropQVACB& form = OpenService({});
        EXPECT_TRUE(form.chkBxUseDef->isChecked());
        // Edit unlocks the group and changes its own caption, which turns back once Send has read
        // the result back.
        form.btnEditWiegand->click();
        EXPECT_EQ(form.btnEditWiegand->text(), LoadLangString(1651));
        // Leaving the default offers 31 bits, two of them parity.
        form.chkBxUseDef->click();
        // The 31 bits split as 29 ID, 0 facility and 2 parity, and the slider can give the
        // facility up to all 29 ID bits.
        EXPECT_EQ(Wiegand(form).total, "31");
        EXPECT_EQ(Wiegand(form).id, "29");
        EXPECT_EQ(Wiegand(form).fac, "0");
        EXPECT_EQ(Wiegand(form).parity, Parity(" 2"));
        EXPECT_EQ(form.SliderIdPos->maximum(), 29);

        form.edtWgnBits->setText("26");
        form.chkBxParityOff->setChecked(c.noParity);
        form.chkBxIgnoreParity->setChecked(c.ignoreParity);
        form.SliderIdPos->setValue(c.slider);
        EXPECT_EQ(Wiegand(form).fac, QString::number(c.slider));
        EXPECT_EQ(Wiegand(form).id, "16");
        // Cleared so that only the Set message from this click is found.
        line.bus.Clear();
        form.btnSendWiegand->click();
        // Gives the simulated line time to carry the Set message, the reader's answer and the
        // read-back.
        Run(300);

        const std::vector<Bytes> sets = line.Sent(MessageType::SetWiegand, Lpxe);
        ASSERT_EQ(sets.size(), 1u);
        // Bytes 6 and 7 of the Set message are the size and the position, and configMemory ends up
        // holding the same two values.
        EXPECT_EQ(sets[0][6], c.size);
        EXPECT_EQ(sets[0][7], c.position);
        EXPECT_EQ(configMemory.Memory(Lpxe).wiegandSize, c.size);
        EXPECT_EQ(configMemory.Memory(Lpxe).wiegandPosition, c.position);
        // Read back: the fields show what the panel took, locked again.
        EXPECT_EQ(Wiegand(form).total, "26");
        EXPECT_EQ(Wiegand(form).id, "16");
        EXPECT_EQ(form.btnEditWiegand->text(), LoadLangString(4419));
        EXPECT_FALSE(form.btnSendWiegand->isEnabled());
        EXPECT_FALSE(form.chkBxUseDef->isEnabled());
        EXPECT_TRUE(form.edtWgnBits->isReadOnly());
        // A successful send marks the settings changed and logs an entry with the reader name and
        // the location.
        EXPECT_TRUE(form.SettingsChanged);
        EXPECT_EQ(LoggedActions(db()).last(), LoadLangString(4241) + "Loading Bay" + LoadLangString(4147) + "Main");
    }
}

TEST_F(PanelPropsServiceTest, WiegandParityChecksAndTotalLimit)
{
    sim::ReaderConfig memory;
    // 26 with both parity flags clear: a 26-bit format with two parity bits.
    memory.wiegandSize = 26;
    memory.wiegandPosition = 16;
    TfrmPropQVACB& form = OpenService(memory);
    form.btnEditWiegand->click();
    // No Parity gives every bit to the ID and drops Ignore Parity; Ignore Parity drops No Parity again.
    form.chkBxIgnoreParity->setChecked(true);
    // Checking No Parity clears Ignore Parity.
    form.chkBxParityOff->setChecked(true);
    EXPECT_FALSE(form.chkBxIgnoreParity->isChecked());
    // With No Parity, all 26 bits go to the ID, with no facility or parity bits, and the slider
    // reaches 26.
    EXPECT_EQ(Wiegand(form).id, "26");
    EXPECT_EQ(Wiegand(form).fac, "0");
    EXPECT_EQ(Wiegand(form).parity, Parity(" 0"));
    EXPECT_EQ(form.SliderIdPos->maximum(), 26);
    form.chkBxIgnoreParity->setChecked(true);
    EXPECT_FALSE(form.chkBxParityOff->isChecked());
    // Ignore Parity brings back two parity bits, so the ID falls to 26 - 2 - 0 = 24.
    EXPECT_EQ(Wiegand(form).id, "24");
    EXPECT_EQ(Wiegand(form).parity, Parity(" 2"));

    // Typing 2 then 6 sets the slider only for 26; 41 is refused and emptied.
    form.edtWgnBits->clear();
    form.edtWgnBits->setText("2");
    // A lone 2 leaves the maximum at 24, its value for 26 bits. 30 gives 28, which is 30 less the
    // 2 parity bits.
    EXPECT_EQ(form.SliderIdPos->maximum(), 24);
    form.edtWgnBits->setText("30");
    EXPECT_EQ(form.SliderIdPos->maximum(), 28);
    boxes.Clear();
    form.edtWgnBits->setText("41");
    // 41 is over the limit of 40: one message box, and the field is emptied.
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(423) + " > 40." });
    EXPECT_TRUE(form.edtWgnBits->text().isEmpty());

    // Back to the default: Send gives the panel its own format.
    form.chkBxUseDef->setChecked(true);
    // The default empties the total and disables No Parity.
    EXPECT_TRUE(Wiegand(form).total.isEmpty());
    EXPECT_FALSE(form.chkBxParityOff->isEnabled());
    line.bus.Clear();
    form.btnSendWiegand->click();
    Run(300);
    const std::vector<Bytes> sets = line.Sent(MessageType::SetWiegand, Lpxe);
    ASSERT_EQ(sets.size(), 1u);
    // The default goes out as two zero bytes, and the read-back shows Use Default checked again.
    EXPECT_EQ(sets[0][6], 0);
    EXPECT_EQ(sets[0][7], 0);
    EXPECT_TRUE(Wiegand(form).useDefault);
}

TEST_F(PanelPropsServiceTest, FacilityCodesEditedInTheirEditorAndSent)
{
    sim::ReaderConfig memory;
    // Codes are stored two bytes each, high byte first: 0x007B = 123, 0x012C = 300 and 0x0005 = 5.
    // Only facCount of them are loaded, so Codes[3] stays 0 and does not become 0x7F7F.
    memory.facCount = 3;
    memory.fac = { 0x00, 0x7B, 0x01, 0x2C, 0x00, 0x05, 0x7F, 0x7F }; // a fourth code beyond the count
    TfrmPropQVACB& form = OpenService(memory);
    EXPECT_EQ(FacLines(form), (QStringList { FacLine(1, 123), FacLine(2, 300), FacLine(3, 5) }));
    EXPECT_EQ(form.FacCodes.Codes[3], 0);

    // Replacing ShowFacEntry runs the editor inside this lambda instead of as a window. The editor
    // works on the dialog's FacCodes, so the dialog's list can be checked while it is still open.
    form.ShowFacEntry = [&](TfrmFac& entry) {
        entry.FormShow();
        EXPECT_EQ(entry.edtCodeNumber->currentText(), "1");
        EXPECT_EQ(entry.edtFacValue->text(), "123");
        // Deleting code 2 moves code 3 up, shows code 1 and relists the dialog at once.
        entry.edtCodeNumber->setEditText("2");
        entry.btnDeleteClick();
        EXPECT_EQ(entry.edtCodeNumber->currentText(), "1");
        EXPECT_EQ(entry.edtFacValue->text(), "123");
        EXPECT_EQ(FacLines(form), (QStringList { FacLine(1, 123), FacLine(2, 5) }));
        // Add numbers the new code after the last one, 3, and gives it the value 0.
        entry.btnAddClick();
        EXPECT_EQ(entry.edtCodeNumber->currentText(), "3");
        EXPECT_EQ(entry.edtFacValue->text(), "0");
        // 65535 is the largest value that two bytes can hold.
        entry.edtFacValue->setText("65535");
        entry.BitBtn4Click();
    };
    // The lambda runs inside this click. After it returns, the dialog lists the three codes the
    // editor left.
    form.ServiceEditBtn->click();
    EXPECT_EQ(FacLines(form), (QStringList { FacLine(1, 123), FacLine(2, 5), FacLine(3, 65535) }));

    line.bus.Clear();
    form.ServiceSendBtn->click();
    Run(300);
    const std::vector<Bytes> sets = line.Sent(MessageType::SetFac, Lpxe);
    ASSERT_EQ(sets.size(), 1u);
    // Byte 7 is the count. Bytes 8 to 15 are the first four codes, high byte first: 123, 5, 65535
    // as 0xFF 0xFF, and 0 in the fourth slot.
    EXPECT_EQ(sets[0][7], 3);
    EXPECT_EQ(Bytes(sets[0].begin() + 8, sets[0].begin() + 16),
        (Bytes { 0x00, 0x7B, 0x00, 0x05, 0xFF, 0xFF, 0x00, 0x00 })); // the freed slot sent as 0
    // The memory takes the count of 3, and the list read back matches what was sent.
    EXPECT_EQ(configMemory.Memory(Lpxe).facCount, 3);
    EXPECT_EQ(FacLines(form), (QStringList { FacLine(1, 123), FacLine(2, 5), FacLine(3, 65535) }));
    EXPECT_TRUE(form.btnFacSend2All->isEnabled());
    EXPECT_EQ(LoggedActions(db()).last(), LoadLangString(4238) + "Loading Bay" + LoadLangString(4147) + "Main");
}

TEST_F(PanelPropsServiceTest, FacilityCodeEditorRefusesWhatNoCodeCanHold)
{
    TfrmPropQVACB& form = OpenService({});
    // The editor is built directly over the dialog's FacCodes. With code number 0, FormShow shows
    // the value 0.
    TfrmFac entry(form.FacCodes, {}, &form);
    entry.edtCodeNumber->setEditText("0");
    entry.FormShow();
    EXPECT_EQ(entry.edtFacValue->text(), "0");
    // One Add makes a code, Codes[0], for the cases below to write into.
    entry.btnAddClick();
    // Each value is typed in and checked on leaving the field; only 0 to 65535 is taken.
    // Non-numbers and negatives give one message and 65536 gives another. A refused value leaves
    // Codes[0] as it was, which is still 0 for the first three cases.
    struct Case {
        const char* value;
        int message; // 0: taken
        int stored;
    } cases[] = { { "abc", 2966, 0 }, { "-1", 2966, 0 }, { "65536", 2967, 0 }, { "65535", 0, 65535 }, { "7", 0, 7 } };
    for (const Case& c : cases) {
        boxes.Clear();
        entry.edtFacValue->setText(c.value);
        // edtFacValueExit returns true only when it takes the value.
        EXPECT_EQ(entry.edtFacValueExit(), c.message == 0) << c.value;
        EXPECT_EQ(boxes.Texts(), c.message ? QStringList { LoadLangString(c.message) } : QStringList {}) << c.value;
        EXPECT_EQ(form.FacCodes.Codes[0], c.stored) << c.value;
    }
    // A refused value keeps the click it came with from running.
    entry.edtFacValue->setText("abc");
    entry.btnAddClick();
    // The refused value stops the Add, so there is still one code.
    EXPECT_EQ(form.FacCodes.Count, 1);
    // A seventeenth code is refused.
    entry.edtFacValue->setText("1");
    // Adds with the value 1 until 16 codes are held.
    while (form.FacCodes.Count < 16)
        entry.btnAddClick();
    boxes.Clear();
    // A seventeenth Add shows one message and leaves 16 codes.
    entry.btnAddClick();
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(561) });
    EXPECT_EQ(form.FacCodes.Count, 16);
}

// Adds a second line, "South", whose readers 3 and 4 answer from southMemory. Putting it in
// lineSlots makes its readers a target for the Send to All buttons.
class PanelPropsServiceTwoLines : public PanelPropsServiceTest {
protected:
    PanelPropsServiceTwoLines()
    {
        lineSlots.push_back(&south);
        south.AnswerFrom(southMemory);
        southMemory.AddReader(3, 3, 230, false);
        southMemory.AddReader(4, 4, 314, false);
    }
    CardLine south { "South" };
    sim::ReaderConfigMemory southMemory;
};

TEST_F(PanelPropsServiceTwoLines, SendToAllAsksThenReachesEveryReaderAndReadsBackOnlyItsOwn)
{
    TfrmPropQVACB& form = OpenService({});
    form.btnEditWiegand->click();
    form.chkBxUseDef->click();
    form.edtWgnBits->setText("26");
    form.SliderIdPos->setValue(8);

    // No: nothing is sent.
    boxes.Clear();
    boxes.Answer(vcl::mrNo);
    line.bus.Clear();
    form.btnWgnSend2All->click();
    Run(300);
    // The question is built from the loaded text with 4 and the location name.
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(2969).arg(4).arg("Main") });
    EXPECT_TRUE(line.Sent(MessageType::SetWiegand).empty());
    // After No, nothing goes out and the button stays usable.
    EXPECT_TRUE(form.btnWgnSend2All->isEnabled());

    boxes.Answer(vcl::mrYes);
    form.btnWgnSend2All->click();
    // One facility code, 77, is set in the form directly, and the Edit and Send to All buttons are
    // enabled by hand before the second Send to All.
    form.FacCodes.Count = 1;
    form.FacCodes.Codes[0] = 77;
    form.ServiceEditBtn->setEnabled(true);
    boxes.Answer(vcl::mrYes);
    form.btnFacSend2All->setEnabled(true);
    form.btnFacSend2All->click();
    // 500 ms covers both sends on both lines.
    Run(500);
    for (std::uint8_t node : { Lpx, Lpxe }) {
        // On both lines, each reader gets 0x1A (26 bits with parity), position 0x10 and a count of
        // 1. fac[1] is the low byte of the first code, 77.
        EXPECT_EQ(configMemory.Memory(node).wiegandSize, 0x1A) << int(node);
        EXPECT_EQ(configMemory.Memory(node).facCount, 1) << int(node);
    }
    for (std::uint8_t node : { 3, 4 }) {
        EXPECT_EQ(southMemory.Memory(node).wiegandSize, 0x1A) << int(node);
        EXPECT_EQ(southMemory.Memory(node).wiegandPosition, 0x10) << int(node);
        EXPECT_EQ(southMemory.Memory(node).fac[1], 77) << int(node);
    }
    // Only the dialog's own reader is asked to report.
    EXPECT_EQ(line.Sent(MessageType::RequestWiegand).size(), 1u);
    EXPECT_EQ(line.Sent(MessageType::RequestWiegand, Lpxe).size(), 1u);
    EXPECT_TRUE(south.Sent(MessageType::RequestWiegand).empty());
    EXPECT_TRUE(south.Sent(MessageType::RequestFac).empty());
    // The form records that settings went to all readers, and the last two log entries both name
    // location Main.
    EXPECT_TRUE(form.SettingsSentToAll);
    const QStringList log = LoggedActions(db());
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList { LoadLangString(4243) + "Main", LoadLangString(4242) + "Main" }));
}

TEST_F(PanelPropsServiceTest, RestrictedOperatorMayOnlyRefresh)
{
    // Set before the dialog opens, so the Service controls start disabled.
    main.ExpPriv = 1;
    TfrmPropQVACB& form = OpenService({});
    for (QWidget* control : std::initializer_list<QWidget*> { form.btnEditWiegand, form.btnSendWiegand,
             form.btnWgnSend2All, form.ServiceEditBtn, form.ServiceSendBtn, form.btnFacSend2All })
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(form.btnRefreshWeigand->isEnabled());
    EXPECT_TRUE(form.btnServiceRefresh->isEnabled());
    line.bus.Clear();
    boxes.Clear();
    // Calling the handlers directly, past the disabled buttons, still sends nothing. Each of the
    // three calls shows the same refusal message.
    form.btnSendWiegandClick();
    form.ServiceSendBtnClick();
    form.btnFacSend2AllClick();
    Run(100);
    EXPECT_TRUE(line.Sent(MessageType::SetWiegand).empty());
    EXPECT_TRUE(line.Sent(MessageType::SetFac).empty());
    EXPECT_EQ(boxes.Texts(), QStringList(3, LoadLangString(2965)));
}

} // namespace

namespace {

// The Wiegand slider is drawn whole, with its ticks, and keeps a few pixels for each of its positions.
TEST_F(PanelPropsServiceTest, TheWiegandSliderIsNotSqueezed)
{
    TfrmPropQVACB& form = OpenService({});
    // The dialog is shown and events are processed, so the slider has its real laid-out size.
    form.show();
    QApplication::processEvents();
    const QSlider* slider = form.SliderIdPos;
    EXPECT_NE(slider->tickPosition(), QSlider::NoTicks);
    EXPECT_GE(slider->width(), slider->sizeHint().width());
    EXPECT_GE(slider->height(), slider->sizeHint().height());
    // At least 4 pixels per position. For example, a range of 0 to 29 needs 120 pixels.
    EXPECT_GE(slider->height(), 4 * (slider->maximum() - slider->minimum() + 1));
}

} // namespace
