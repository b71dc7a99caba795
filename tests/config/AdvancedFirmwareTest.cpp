// The firmware group of the Advanced Settings dialog: what the definitions file offers for each model and
// firmware, the download into the panel, into a reader behind it and into a hub by serial number, the
// lost, refused and missing acknowledgements, Abort, and the images that are refused before a byte goes out.
#include "config/AdvancedSettingsFixture.h"

#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace panelpropstest;

namespace {

// Short name for the Yes answer that the message box recorder hands out.
constexpr int Yes = vcl::mrYes;

// The fields used below (tcp, dialog, job, store, line, boxes, main) come from
// AdvancedSettingsLine.
class AdvancedFirmwareTest : public AdvancedSettingsLine {
protected:
    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        // The name is resolved inside FirmwareFolder, so a name starting with "../" writes one
        // folder above it. The refusal cases depend on this.
        QFile file(QDir(FirmwareFolder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // An image with its SHA-256 file beside it.
    QByteArray WriteImage(const QString& name, int size, char seed = 1)
    {
        QByteArray image(size, 0);
        // Byte i is seed + 7·i, wrapping in char. Seed 3 gives 3, 10, 17, and so on. Different
        // seeds keep images of equal size distinct.
        for (int i = 0; i < size; ++i)
            image[i] = static_cast<char>(seed + i * 7);
        WriteFile(name, image);
        // The digest file follows sha256sum's layout: hex digest, two spaces, file name, newline.
        WriteFile(name + ".sha256", QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex() + "  " + name.toLatin1() + "\n");
        return image;
    }

    void WriteDefinitions(const QByteArray& text) { WriteFile("qv_fw_defs.ini", text); }

    // The panel dialog of node 9 as a model with those firmware texts, the Advanced dialog working on it
    // and the definitions read.
    TfrmTcp& OfferFor(int model, const QString& controller, const QString& second)
    {
        // The firmware texts are set, and tcp->Panel is pointed at the form, before the
        // definitions are loaded, so the offer is computed from these values.
        TfrmPropQVACB& form = Make(Lpxe, model, false);
        form.ControllerFirmware = controller;
        form.SecondFirmware = second;
        tcp->Panel = &form;
        tcp->LoadFirmwareDefinitions();
        return *tcp;
    }

    static Bytes AsBytes(const QByteArray& image) { return Bytes(image.begin(), image.end()); }

    // Returns the store's blocks of one message type, in the order they arrived.
    std::vector<sim::FirmwareStore::Block> BlocksOfType(std::uint8_t type) const
    {
        std::vector<sim::FirmwareStore::Block> found;
        for (const auto& block : store.Blocks())
            if (block.type == type)
                found.push_back(block);
        return found;
    }
};

TEST_F(AdvancedFirmwareTest, TheOfferFollowsTheDefinitionsAndTheReportedFirmware)
{
    const QString upToDate = LoadLangString(4649), notFound = LoadLangString(4650), notAvailable = LoadLangString(4652);
    const QString available = "Ver %1" + LoadLangString(4651);
    WriteImage("lpxe.bin", 10);
    WriteImage("u2.bin", 10);
    WriteImage("u22.bin", 10);
    WriteImage("tx.bin", 10);
    WriteImage("twl.bin", 10);
    // Each section is keyed by model. keld.bin is never written, and TovelX_R's file lies outside
    // the firmware folder. No section exists for Tovel9 or TovelX, and the cases expect the Tovel8
    // section to be read for Tovel9 and no section for TovelX.
    const QByteArray ini = "[QV-LPXE]\r\nfw_file=lpxe.bin\r\nfw_date=2024-03-01\r\nfw_ver=3.20\r\n"
                           "[QV-LPXE-U2]\r\nfw_file=u2.bin\r\nfw_ver=1.30\r\n"
                           "[QV-LPXE-U2-2]\r\nfw_file=u22.bin\r\nfw_ver=2.10\r\n"
                           "[QV-KELD]\r\nfw_file=keld.bin\r\nfw_ver=9.00\r\n"
                           "[Tovel8]\r\nfw_file=tx.bin\r\nfw_ver=9.00\r\n"
                           "[TovelX_R]\r\nfw_file=../outside.bin\r\nfw_ver=1.50\r\n"
                           "[QV-TWL]\r\nfw_file=twl.bin\r\nfw_ver=1.40\r\n";
    // The outside file exists, so TovelX_R's "not found" comes from the file's location and not
    // from a missing file.
    WriteFile("../outside.bin", "x");
    struct Case {
        const char* name;
        int model;
        const char* controller;
        const char* second;
        QString panelLabel;
        bool panelEnabled;
        const char* readerCaption; // nullptr: no reader button
        QString readerLabel;
        bool readerEnabled;
    } cases[] = {
        { "LPXE 3.01 has no loader", 4, "3.01", "1.20", notAvailable, false, nullptr, {}, false },
        { "LPXE 3.02 older file", 4, "3.02", "1.20", available.arg("3.20"), true, nullptr, {}, false },
        { "LPXE newer than the file", 4, "3.25", "1.20", upToDate, false, "Reader Mod", available.arg("1.30"), true },
        { "LPXE 3.13 module 1.14", 4, "3.13", "1.14", available.arg("3.20"), true, nullptr, {}, false },
        { "LPXE module 1.15 reads U2", 4, "3.13", "1.15", available.arg("3.20"), true, "Reader Mod",
            available.arg("1.30"), true },
        { "LPXE module 2.00 reads U2-2", 4, "3.13", "2.00", available.arg("3.20"), true, "Reader Mod",
            available.arg("2.10"), true },
        { "LPXE module up to date", 4, "3.13", "2.10", available.arg("3.20"), true, "Reader Mod", upToDate, false },
        { "two-digit major is newer", 4, "10.00", "1.20", upToDate, false, "Reader Mod", available.arg("1.30"), true },
        { "KELD file missing", 5, "1.00", "", notFound, false, nullptr, {}, false },
        { "Tovel9 reads Tovel8, never enabled", 7, "1.00", "1.00", notFound, false, "Tovel9", {}, false },
        { "TovelX-R file outside the folder", 14, "1.00", "1.00", notFound, false, "TovelX-R", notFound, false },
        { "TovelX without section: up to date, offered", 13, "1.00", "1.00", notFound, false, "TovelX", upToDate, true },
        { "QV-TWL 1.19 not loadable", 11, "1.00", "1.19", notFound, false, "QV-TWL", LoadLangString(2923), false },
        { "QV-TWL 1.20 rule R", 11, "1.00", "1.20", notFound, false, "QV-TWL", available.arg("1.40"), true },
    };
    WriteDefinitions(ini);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The label is cleared before each case so a label left from the previous case cannot pass
        // a check.
        tcp->lblRdrBtn->clear();
        TfrmTcp& offer = OfferFor(c.model, c.controller, c.second);
        EXPECT_EQ(offer.gBoxfwUpdates->title(), LoadLangString(4648) + c.controller);
        EXPECT_EQ(offer.lblPanelBtn->text(), c.panelLabel);
        EXPECT_EQ(offer.btnPanelFW->isEnabled(), c.panelEnabled);
        // The panel button reads QV-LPXE for model 4 and QV-KELD for every other model.
        EXPECT_EQ(offer.btnPanelFW->text(), c.model == 4 ? "QV-LPXE" : "QV-KELD");
        EXPECT_EQ(offer.btnReaderFW->isHidden(), c.readerCaption == nullptr);
        if (c.readerCaption) {
            // For model 4 the reader button's caption comes from text 2922, not from
            // readerCaption.
            EXPECT_EQ(offer.btnReaderFW->text(), c.model == 4 ? LoadLangString(2922) : QString(c.readerCaption));
            EXPECT_EQ(offer.lblRdrBtn->text(), c.readerLabel);
            EXPECT_EQ(offer.btnReaderFW->isEnabled(), c.readerEnabled);
        }
    }
}

TEST_F(AdvancedFirmwareTest, ImagesArriveWholeInThePanelAReaderAndAHub)
{
    const QByteArray panelImage = WriteImage("lpxe.bin", 300, 3);
    const QByteArray readerImage = WriteImage("tovelx.bin", 117, 5);
    const QByteArray hubImage = WriteImage("hub.bin", 250, 9);
    WriteDefinitions("[QV-LPXE]\r\nfw_file=lpxe.bin\r\nfw_date=2024-03-01\r\nfw_ver=9.00\r\n"
                     "[QV-KELD]\r\nfw_file=lpxe.bin\r\nfw_ver=0.50\r\n"
                     "[TovelX]\r\nfw_file=tovelx.bin\r\nfw_date=2024-04-01\r\nfw_ver=9.00\r\n");

    // The panel's own firmware, from its button.
    TfrmTcp& tcp = OpenAdvanced(4);
    ASSERT_TRUE(tcp.btnPanelFW->isEnabled());
    boxes.Answer(Yes);
    tcp.btnPanelFW->click();
    // The question names the definitions' version, its date and the model.
    EXPECT_EQ(boxes.Texts().value(0), LoadLangString(4666) + "9.00(" + LoadLangString(4667) + "2024-03-01) "
            + LoadLangString(4668) + " QV-LPXE" + LoadLangString(4669));
    auto panelLoad = store.LoadOf(4);
    ASSERT_TRUE(panelLoad);
    EXPECT_TRUE(panelLoad->complete);
    EXPECT_EQ(panelLoad->image, AsBytes(panelImage));
    std::vector<std::tuple<int, int, int>> blocks;
    for (const auto& b : BlocksOfType(MessageType::DownloadReaderSw))
        blocks.emplace_back(b.phase, b.number, b.length);
    // 300 bytes in blocks of 116 gives 116, 116 and 68. The blocks are numbered 0 to 2, with phase
    // 1 on the first block, 0 in the middle and 2 on the last.
    EXPECT_EQ(blocks, (std::vector<std::tuple<int, int, int>> { { 1, 0, 116 }, { 0, 1, 116 }, { 2, 2, 68 } }));
    EXPECT_TRUE(dialog->FirmwareSent);
    EXPECT_EQ(job->DetailLines().value(0), LoadLangString(4663));
    EXPECT_TRUE(tcp.isEnabled());
    dialog->close();

    // A TovelX behind a multi-reader panel: phase 5, device kind 13; the job waits for report 194.
    boxes.Clear();
    TfrmTcp& reader = OpenAdvanced(13);
    dialog->ControllerFirmware = "1.00";
    dialog->SecondFirmware = "1.00";
    reader.LoadFirmwareDefinitions();
    ASSERT_TRUE(reader.btnReaderFW->isEnabled());
    boxes.Answer(Yes);
    reader.btnReaderFW->click();
    // Lets the job run on until the reader's result arrives.
    Run(300);
    auto readerLoad = store.LoadOf(13);
    ASSERT_TRUE(readerLoad);
    EXPECT_TRUE(readerLoad->complete);
    EXPECT_EQ(readerLoad->image, AsBytes(readerImage));
    const auto readerBlocks = BlocksOfType(MessageType::DownloadReaderSw);
    // 117 bytes gives one full block of 116, sent in phase 5, then a last block of 1 byte in phase
    // 2.
    EXPECT_EQ(readerBlocks[readerBlocks.size() - 2].phase, 5);
    EXPECT_EQ(readerBlocks.back().phase, 2);
    EXPECT_EQ(readerBlocks.back().length, 1);
    EXPECT_FALSE(reader.WaitingForLoadResult());
    EXPECT_EQ(job->DetailLines().value(0), LoadLangString(2926));
    EXPECT_TRUE(job->DetailLines().contains(LoadLangString(2925)));
    dialog->close();

    // The hub's firmware through the sender the wireless set-up uses, by serial number.
    FirmwareFileSender& sender = tcp;
    // The serial-number path sends DownloadFirmware messages in blocks of 108. 250 bytes gives
    // 108, 108 and 34, three blocks in all.
    ASSERT_TRUE(sender.SendFirmwareFileBySerial(
        line.handle, QDir(FirmwareFolder()).filePath("hub.bin"), WirelessHubFirmwareDevice, "KELD042"));
    auto hubLoad = store.LoadOf(WirelessHubFirmwareDevice);
    ASSERT_TRUE(hubLoad);
    EXPECT_TRUE(hubLoad->complete);
    EXPECT_EQ(hubLoad->serial, "KELD042");
    EXPECT_EQ(hubLoad->image, AsBytes(hubImage));
    const auto serialBlocks = BlocksOfType(MessageType::DownloadFirmware);
    ASSERT_EQ(serialBlocks.size(), 3u);
    EXPECT_EQ(serialBlocks[0].length, 108);
    EXPECT_EQ(serialBlocks[0].phase, 5);
}

TEST_F(AdvancedFirmwareTest, LostRefusedAndMissingAcknowledgementsAndAbort)
{
    const QByteArray image = WriteImage("lpxe.bin", 300);
    struct Case {
        const char* name;
        int withhold, refuse;
        bool abort;
        bool sent;
        QString lastLine;
        int messages; // block messages on the line
        std::uint8_t lastPhase;
        int lastNumber, lastLength;
    } cases[] = {
        { "lost acknowledgements", 3, 0, false, true, LoadLangString(4663), 6, 2, 2, 68 },
        { "a refused block", 0, 1, false, true, LoadLangString(4663), 4, 2, 2, 68 },
        { "four silences", 4, 0, false, false, LoadLangString(4660), 5, 8, 0, 116 },
        { "four refusals", 0, 4, false, false, LoadLangString(4660), 5, 8, 0, 116 },
        { "abort", 0, 0, true, false, LoadLangString(4662), 2, 8, 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmTcp& tcp = OpenAdvanced(4);
        // The store's counters and the line are reset so that each case counts only its own
        // blocks.
        store.Reset();
        store.WithholdNext(c.withhold);
        store.RefuseNext(c.refuse);
        line.bus.Clear();
        if (c.abort)
            QTimer::singleShot(0, job.get(), [this] { job->btnAbort->click(); });
        tcp.FirmwareFilePath = QDir(FirmwareFolder()).filePath("lpxe.bin");
        // Returns true only when the whole image was acknowledged.
        EXPECT_EQ(tcp.SendFirmwareFile(4, true, true), c.sent);
        Run(300);
        EXPECT_FALSE(tcp.FirmwareSendActive);
        EXPECT_EQ(job->DetailLines().value(0), c.lastLine);
        const auto blocks = store.Blocks();
        ASSERT_EQ(int(blocks.size()), c.messages);
        EXPECT_EQ(blocks.back().phase, c.lastPhase);
        EXPECT_EQ(blocks.back().number, c.lastNumber);
        EXPECT_EQ(blocks.back().length, c.lastLength);
        const auto load = store.LoadOf(4);
        ASSERT_TRUE(load);
        EXPECT_EQ(load->complete, c.sent);
        if (c.sent)
            EXPECT_EQ(load->image, AsBytes(image));
        else
            EXPECT_TRUE(load->dropped);
        dialog->close();
    }
}

TEST_F(AdvancedFirmwareTest, UnfitImagesAreRefusedBeforeAByteGoesOut)
{
    WriteImage("good.bin", 200);
    WriteFile("empty.bin", {});
    WriteFile("empty.bin.sha256", QCryptographicHash::hash({}, QCryptographicHash::Sha256).toHex());
    WriteFile("damaged.bin", QByteArray(200, 'x'));
    WriteFile("damaged.bin.sha256", QByteArray(64, '0'));
    WriteFile("plain.bin", QByteArray(200, 'y'));
    {
        QFile big(QDir(FirmwareFolder()).filePath("big.bin"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte over the largest image that MaxBlocks blocks can carry.
        ASSERT_TRUE(big.resize(TfrmTcp::MaxBlocks * TfrmTcp::BlockBytes + 1));
    }
    // The link points outside the firmware folder. Its target is written just after the link is
    // made.
    QFile::link(QDir(folder.path()).filePath("secret.bin"), QDir(FirmwareFolder()).filePath("link.bin"));
    WriteFile("../secret.bin", QByteArray(200, 's'));
    struct Case {
        const char* name;
        QString path;
        QString line;
        // 0 means no question is expected. boxes.Shown() must then stay empty.
        int answer; // to the question of an image without its SHA-256 file
    } cases[] = {
        { "missing", "gone.bin", LoadLangString(4665), 0 },
        { "outside the folder", "../secret.bin", LoadLangString(4665), 0 },
        { "a link out of the folder", "link.bin", LoadLangString(4665), 0 },
        { "empty", "empty.bin", LoadLangString(2928), 0 },
        { "oversized", "big.bin", LoadLangString(2929).arg(TfrmTcp::MaxBlocks * TfrmTcp::BlockBytes), 0 },
        { "digest mismatch", "damaged.bin", LoadLangString(2930), 0 },
        { "no digest, declined", "plain.bin", LoadLangString(2932), vcl::mrNo },
    };
    TfrmTcp& tcp = OpenAdvanced(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.bus.Clear();
        boxes.Clear();
        if (c.answer)
            boxes.Answer(c.answer);
        tcp.FirmwareFilePath = QDir(FirmwareFolder()).filePath(c.path);
        // Every unfit image fails before a block reaches the store, and shows its own detail line.
        EXPECT_FALSE(tcp.SendFirmwareFile(4, true, true));
        Run(200);
        EXPECT_TRUE(store.Blocks().empty());
        EXPECT_EQ(job->DetailLines().value(0), c.line);
        EXPECT_EQ(boxes.Shown().size(), c.answer ? 1u : 0u);
    }
    // Without its SHA-256 file an image goes once the operator has seen its size and digest.
    boxes.Clear();
    boxes.Answer(Yes);
    tcp.FirmwareFilePath = QDir(FirmwareFolder()).filePath("plain.bin");
    // Answering Yes lets plain.bin go. The one question shown must contain the image's hex SHA-256
    // digest.
    EXPECT_TRUE(tcp.SendFirmwareFile(4, true, true));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Texts()[0].contains(QCryptographicHash::hash(QByteArray(200, 'y'), QCryptographicHash::Sha256).toHex())) << boxes.Texts()[0].toStdString();
    EXPECT_TRUE(store.LoadOf(4)->complete);
}

TEST_F(AdvancedFirmwareTest, ALockedOperatorLoadsNothing)
{
    WriteImage("lpxe.bin", 50);
    WriteDefinitions("[QV-LPXE]\r\nfw_file=lpxe.bin\r\nfw_ver=9.00\r\n");
    // ExpPriv 1 disables the panel button. Calling its handler directly must also send nothing and
    // ask no question.
    main.ExpPriv = 1;
    TfrmTcp& tcp = OfferFor(4, "3.14", "1.00");
    EXPECT_FALSE(tcp.btnPanelFW->isEnabled());
    boxes.Answer(Yes);
    tcp.btnPanelFWClick();
    EXPECT_TRUE(store.Blocks().empty());
    EXPECT_TRUE(boxes.Shown().empty());
}

} // namespace
