// Firmware upload through the boot loader on the pseudo-terminal: the frames and their check value, a
// whole load to the new firmware's prompt, refusals and silences, and images refused before the capture.
#include "PanelkitFixture.h"

#include "panelkit/FirmwareImage.h"
#include "panelkit/LoaderFrames.h"

#include <QCryptographicHash>
#include <QStatusBar>
#include <list>

using namespace panelkittest;
using namespace panelkit;

namespace {

// Tests of the firmware loader against a simulated boot loader on a pseudo-terminal. The first
// test checks the frame layout from MakeLoaderFrame and MakeLoaderEndFrame directly. The fixture
// tests write an image file, start the form and press Load, answering the boxes from a queue, then
// inspect the simulator's frames, flash and start flag. Extra simulators kept in a std::list let
// one test run several loads, each on a new simulator whose address stays valid as more are added.
TEST(LoaderFrames, FramesCarryNumberedBlocksFilledAfterTheImage)
{
    const auto end = MakeLoaderEndFrame();
    EXPECT_EQ(Bytes(end.begin(), end.end()), (Bytes { 0x01, 0x00, 0x08, 0x10, 0x80, 0x27, 0x76, 0x00 }));

    const Bytes one = { 0x5A };
    const LoaderFrame single = MakeLoaderFrame(one, 0);
    // After the 7-byte header comes one image byte. The rest of the block is filled with
    // alternating characters, and bytes 1031 and 1032 hold LoaderCheck of everything before them,
    // high byte first.
    EXPECT_EQ(Bytes(single.begin(), single.begin() + 8), (Bytes { 0x01, 0x04, 0x09, 0x10, 0x80, 0x26, 0, 0x5A }));
    for (std::size_t i = 1; i < LoaderBlockSize; ++i)
        ASSERT_EQ(single[7 + i], i % 2 ? '>' : '|') << i;
    const std::uint16_t check = LoaderCheck(single.data(), 1031);
    EXPECT_EQ(single[1031], check >> 8);
    EXPECT_EQ(single[1032], check & 0xFF);

    Bytes image(2048);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 13);
    // Block 1 carries image bytes 1024 to 2047 after the header, with its number in byte 6. Block
    // 256 puts 0 there.
    const LoaderFrame second = MakeLoaderFrame(image, 1);
    EXPECT_EQ(second[6], 1);
    EXPECT_TRUE(std::equal(second.begin() + 7, second.begin() + 1031, image.begin() + 1024));
    EXPECT_EQ(MakeLoaderFrame(image, 256)[6], 0);
}

class FwloaderTest : public PanelkitFixture {
protected:
    FwloaderTest() { UseLoader(bootLoader); }
    // The line's thread stops before the loaders it may be feeding go.
    ~FwloaderTest() override
    {
        if (form)
            form->FormClose();
        clock.reset();
        form.reset();
        pty.reset();
    }

    // Writes the first product's image, with its SHA-256 file when withDigest.
    void WriteImage(const Bytes& image, bool withDigest = true, const QByteArray& digestOf = {})
    {
        // The file name is fixed, so a later call replaces the earlier image.
        const QString path = QDir(folder).filePath("lpxe291.enc");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
        file.close();
        if (!withDigest)
            return;
        // digestOf lets a test hash other bytes than it writes, so the digest disagrees with the
        // image. A null array hashes the image itself. The line is the hex digest, two spaces and
        // the file name.
        const QByteArray bytes = digestOf.isNull()
            ? QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size()))
            : digestOf;
        QFile digest(path + ".sha256");
        ASSERT_TRUE(digest.open(QIODevice::WriteOnly));
        digest.write(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  lpxe291.enc\n");
    }

    // Deterministic content: byte i is the low eight bits of (i * 7919) >> 3. For example, i = 8
    // gives 63352 >> 3 = 7919, low byte 0xEF.
    static Bytes Image(std::size_t size)
    {
        Bytes image(size);
        for (std::size_t i = 0; i < size; ++i)
            image[i] = static_cast<std::uint8_t>((i * 7919) >> 3);
        return image;
    }

    // Starts and loads: OK to the product question, OK to the power-cycle prompt.
    void Load()
    {
        Start();
        boxes.Answer(vcl::mrOk);
        form->btnLoadClick();
    }

    sim::BootLoader bootLoader;
    std::list<sim::BootLoader> more;
};

TEST_F(FwloaderTest, AWholeImageReachesTheFlashAndTheNewFirmwareStarts)
{
    // 256 full blocks of 1024 plus 300 bytes needs 257 frames. The flash holds 257 whole blocks,
    // and the tail after the image is filled as LoaderFill gives for each offset within its block.
    const Bytes image = Image(256 * LoaderBlockSize + 300); // 257 blocks, the last one short
    WriteImage(image);
    Load();
    EXPECT_EQ(form->StatusText(), "New firmware has started") << boxes.Texts().join(" | ").toStdString();
    EXPECT_TRUE(boxes.Texts().contains("Remove power from the panel, Click 'OK', then repower the panel"));
    EXPECT_EQ(bootLoader.FramesReceived(), 257);
    EXPECT_EQ(bootLoader.EndFrames(), 1);
    EXPECT_TRUE(bootLoader.Started());
    const Bytes flash = bootLoader.Flash();
    ASSERT_EQ(flash.size(), 257 * LoaderBlockSize);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    for (std::size_t i = image.size(); i < flash.size(); ++i)
        ASSERT_EQ(flash[i], LoaderFill(i % LoaderBlockSize)) << i;
    EXPECT_EQ(loader.StatusText(), "Firmware load complete");
}

TEST_F(FwloaderTest, RefusalsAndSilencesOfOneBlock)
{
    struct Row {
        const char* name;
        int refusals;
        int silences;
        const char* message; // nullptr: the load goes on to the end
    };
    // Four refusals or three silences are retried and the load finishes; one more of either aborts
    // it with the row's message.
    const std::vector<Row> rows = {
        { "four refusals", 4, 0, nullptr },
        { "three silences", 0, 3, nullptr },
        { "five refusals", 5, 0, "Communication error, too many retries" },
        { "four silences", 0, 4, "Communication error, timeout" },
    };
    const Bytes image = Image(3 * LoaderBlockSize);
    WriteImage(image);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new simulator so counts and flash start from nothing.
        sim::BootLoader& fresh = more.emplace_back();
        UseLoader(fresh);
        fresh.RefuseNext(row.refusals);
        fresh.IgnoreNext(row.silences);
        boxes.Clear();
        // The previous row's form is closed and its clock dropped before Load starts again.
        if (form) {
            form->FormClose();
            clock.reset();
        }
        Load();
        // A failing block is sent once per refusal or silence, and nothing after it.
        EXPECT_EQ(fresh.FramesReceived(), (row.message ? 0 : 3) + row.refusals + row.silences);
        if (row.message) {
            EXPECT_TRUE(boxes.Texts().contains(row.message)) << boxes.Texts().join(" | ").toStdString();
            EXPECT_EQ(loader.StatusText(), "Communication error");
            EXPECT_EQ(fresh.EndFrames(), 0);
            EXPECT_TRUE(fresh.Flash().empty());
        } else {
            EXPECT_EQ(fresh.EndFrames(), 1);
            EXPECT_EQ(fresh.Flash(), image);
            EXPECT_EQ(form->StatusText(), "New firmware has started");
        }
    }
}

TEST_F(FwloaderTest, ABadImageIsRefusedBeforeAnythingGoesOnTheLine)
{
    const Bytes image = Image(5000);
    struct Row {
        const char* name;
        std::function<void()> write;
        QString message;
    };
    const QString mismatch = "The firmware image does not match its SHA-256 file; it may be damaged.";
    const std::vector<Row> rows = {
        { "corrupted", [&] {
             Bytes bad = image;
             // One flipped bit at offset 4000, while the digest is that of the good image.
             bad[4000] ^= 0x40;
             WriteImage(bad, true, QByteArray(reinterpret_cast<const char*>(image.data()), 5000));
         },
            mismatch },
        { "truncated", [&] {
             // Only the first 4096 bytes are written, with the digest of all 5000.
             WriteImage(Bytes(image.begin(), image.begin() + 4096), true,
                 QByteArray(reinterpret_cast<const char*>(image.data()), 5000));
         },
            mismatch },
        { "empty", [&] { WriteImage({}); }, "The firmware image is empty." },
        { "oversized", [&] { WriteImage(Bytes(MaxFirmwareImageSize + 1, 0x11)); },
            "The firmware image is larger than 4 MiB." },
        { "missing", [&] { QFile::remove(QDir(folder).filePath("lpxe291.enc")); }, "Could not find load file!" },
    };
    Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.write();
        boxes.Clear();
        boxes.Answer(vcl::mrOk);
        form->btnLoadClick();
        EXPECT_EQ(boxes.Texts().last(), row.message);
        // For every row no modal window opened, so the load stopped before the capture.
        EXPECT_TRUE(modalShown.isEmpty());
    }
    // Time is advanced after all rows so that any delayed sending would reach the simulator, which
    // must still have seen no byte.
    clock->Advance(1000);
    EXPECT_EQ(bootLoader.BytesSeen(), 0u);
    EXPECT_EQ(bootLoader.FramesReceived(), 0);
    EXPECT_TRUE(bootLoader.Flash().empty());
}

TEST_F(FwloaderTest, WithoutADigestFileTheTechnicianConfirmsSizeAndDigest)
{
    const Bytes image = Image(1500);
    WriteImage(image, false);
    Start();
    // Answers are used in order: OK to the product question, then No to the box that must show the
    // 1500-byte size and the hex SHA-256.
    boxes.Answer(vcl::mrOk);
    boxes.Answer(vcl::mrNo);
    form->btnLoadClick();
    const QString sha = QCryptographicHash::hash(
        QByteArray(reinterpret_cast<const char*>(image.data()), 1500), QCryptographicHash::Sha256).toHex();
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_TRUE(boxes.Texts()[1].contains("1500 bytes"));
    EXPECT_TRUE(boxes.Texts()[1].contains(sha));
    EXPECT_TRUE(modalShown.isEmpty());

    boxes.Clear();
    boxes.Answer(vcl::mrOk);
    boxes.Answer(vcl::mrYes);
    form->btnLoadClick();
    const Bytes flash = bootLoader.Flash();
    // 1500 bytes round up to two 1024-byte blocks.
    ASSERT_EQ(flash.size(), 2 * LoaderBlockSize);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    EXPECT_EQ(bootLoader.EndFrames(), 1);
}

TEST_F(FwloaderTest, ACaptureAnswerWithoutTheReadyMarkAbortsTheLoad)
{
    // Per the test's name, this script makes the simulator answer the capture without the ready
    // mark. The load must end with "Load aborted" and no frames.
    sim::BootLoader& notReady = more.emplace_back(sim::BootLoader::Script { true, false, 0 });
    UseLoader(notReady);
    WriteImage(Image(100));
    Load();
    EXPECT_TRUE(boxes.Texts().contains("Load aborted"));
    EXPECT_EQ(notReady.FramesReceived(), 0);
    EXPECT_EQ(notReady.EndFrames(), 0);
}

} // namespace
