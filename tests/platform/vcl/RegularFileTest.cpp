// Files others can place, put there as a FIFO, a directory or a device: every reader of such files
// refuses them at once (a FIFO without a writer would hold an ordinary open for ever) and says which
// file it refused; a regular file or a link to one reads as before.
#include "platform/dbf/DbfTable.h"
#include "platform/vcl/FirmwareImage.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/RegularFile.h"

#include "support/DbfWriter.h"
#include "support/NonRegularFile.h"
#include "support/TempFolder.h"
#include "support/Watchdog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>

namespace {

// WriteOnly truncates the file, so the file ends up holding exactly these bytes.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A hex SHA-256 digest, two spaces, the image's name and a newline. The firmware reader finds this
// file by appending ".sha256" to the image path, so a link under another name has no digest.
QByteArray Sha256Line(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  image.bin\n";
}

// An old installation's table with a memo column: OLD.DBF and OLD.FPT.
QString SaveOldTable(const QDir& folder)
{
    // Each column is a name, a type letter and a width. The 'M' memo column makes the writer
    // produce the .FPT file as well.
    DbfWriter writer({ { "NAME", 'C', 8 }, { "NOTE", 'M', 10 } });
    writer.Row({ "Lee", QByteArray("memo") });
    return writer.Save(folder.path(), "OLD");
}

// What opening the old table raised, or "(opened)".
std::string OldTableRefusal(const QDir& folder)
{
    // The constructor and Verify together open both files, and an EDbfError from either becomes
    // its message.
    try {
        dbf::TDbfTable table(folder.filePath("OLD.DBF"));
        table.Verify();
    } catch (const dbf::EDbfError& error) {
        return error.what();
    }
    return "(opened)";
}

} // namespace

TEST(RegularFileTest, AFifoADirectoryOrADeviceInPlaceOfAnyReadFileIsRefusedAtOnceByName)
{
    // At 100 bytes, the image is well under the 4096-byte limit the firmware reader is given.
    const QByteArray image(100, 'x');
    // Each reader: what it makes of the folder with the file at "target" replaced, and whether that
    // was a refusal naming the file.
    struct Reader {
        const char* name;
        const char* target;
        std::function<bool(const QDir&, const QString& target)> refused;
    };
    // For the digest case, the reader opens the image, but the refusal must name the digest file;
    // the table cases check the message instead of the target.
    const Reader readers[] = {
        { "plain read", "list.txt",
            [](const QDir&, const QString& target) {
                return vcl::ReadRegularFile(target, 1024).outcome == vcl::RegularFileRead::NotRegular;
            } },
        { "INI file", "qv_fw_defs.ini",
            [](const QDir&, const QString& target) {
                const vcl::TIniFile ini(target);
                return ini.Refused() && ini.FileName() == target && ini.ReadSections().isEmpty()
                    && !vcl::TIniFile(target).WriteString("S", "k", "v");
            } },
        { "firmware image", "image.bin",
            [](const QDir&, const QString& target) {
                const vcl::FirmwareImage read = vcl::ReadFirmwareImage(target, 4096);
                return read.verdict == vcl::FirmwareImage::NotRegular && read.refusedFile == target && read.bytes.isEmpty();
            } },
        { "firmware digest", "image.bin.sha256",
            [](const QDir& folder, const QString& target) {
                const vcl::FirmwareImage read = vcl::ReadFirmwareImage(folder.filePath("image.bin"), 4096);
                return read.verdict == vcl::FirmwareImage::NotRegular && read.refusedFile == target && read.bytes.isEmpty();
            } },
        { "old table", "OLD.DBF",
            [](const QDir& folder, const QString&) {
                return OldTableRefusal(folder) == "OLD.DBF: is not a regular file";
            } },
        { "old table's memo file", "OLD.FPT",
            [](const QDir& folder, const QString&) {
                return OldTableRefusal(folder) == "OLD.FPT: is not a regular file";
            } },
    };
    // Every reader is tried against every kind of non-regular file, each in a fresh folder. All
    // files start as regular ones before the target is replaced, so only that file differs.
    for (const Reader& reader : readers) {
        for (const NonRegularKind kind : kNonRegularKinds) {
            SCOPED_TRACE(std::string(reader.name) + " as a " + NonRegularKindName(kind));
            TempFolder temp;
            const QDir folder(temp.path());
            WriteFile(folder.filePath("image.bin"), image);
            WriteFile(folder.filePath("image.bin.sha256"), Sha256Line(image));
            SaveOldTable(folder);
            const QString target = folder.filePath(reader.target);
            ASSERT_TRUE(PlaceNonRegularFile(kind, target));
            QElapsedTimer held;
            held.start();
            EXPECT_TRUE(reader.refused(folder, target));
            // The one-second bound is what shows that the read did not block on the replaced file.
            EXPECT_LT(held.elapsed(), 1000);
        }
    }
}

TEST(RegularFileTest, RegularFilesAndLinksToThemReadAsBeforeUpToTheirLimit)
{
    TempFolder temp;
    const QDir folder(temp.path());
    const QByteArray image(100, 'x');
    WriteFile(folder.filePath("image.bin"), image);
    WriteFile(folder.filePath("image.bin.sha256"), Sha256Line(image));
    ASSERT_TRUE(QFile::link(folder.filePath("image.bin"), folder.filePath("linked.bin")));
    WriteFile(folder.filePath("a.ini"), "[S]\r\nk=v\r\n");

    // The limit is inclusive: a 100-byte file reads with a limit of 100, while a limit of 99 gives
    // TooLarge.
    EXPECT_EQ(vcl::ReadRegularFile(folder.filePath("linked.bin"), 100).bytes, image);
    EXPECT_EQ(vcl::ReadRegularFile(folder.filePath("image.bin"), 99).outcome, vcl::RegularFileRead::TooLarge);
    EXPECT_EQ(vcl::ReadRegularFile(folder.filePath("none"), 99).outcome, vcl::RegularFileRead::Missing);
    EXPECT_EQ(vcl::ReadFirmwareImage(folder.filePath("image.bin"), 4096).verdict, vcl::FirmwareImage::Ok);
    EXPECT_EQ(vcl::ReadFirmwareImage(folder.filePath("linked.bin"), 4096).verdict, vcl::FirmwareImage::NoDigest);
    vcl::TIniFile ini(folder.filePath("a.ini"));
    EXPECT_FALSE(ini.Refused());
    EXPECT_EQ(ini.ReadString("S", "k", {}), "v");
    EXPECT_TRUE(ini.WriteString("S", "k2", "w"));
    // A missing file is not a refusal, since writing can create it.
    EXPECT_FALSE(vcl::TIniFile(folder.filePath("missing.ini")).Refused());
    SaveOldTable(folder);
    dbf::TDbfTable table(folder.filePath("OLD.DBF"));
    EXPECT_EQ(table.GetBlob("NOTE"), "memo");
}

TEST(RegularFileTest, AWriteReplacesALinkItselfAndRefusesByNameWhatIsNoRegularFile)
{
    // Each writer of a file others can place: whether it wrote, given the path.
    struct Writer {
        const char* name;
        std::function<bool(const QString& target)> write;
        bool readsFirst; // a file whose read was refused is not written either
    };
    const Writer writers[] = {
        { "plain write", [](const QString& target) {
             const vcl::RegularFileWrite written = vcl::WriteRegularFile(target, "new bytes\n");
             EXPECT_TRUE(written.ok() || written.error.startsWith(target + ": ")) << written.error.toStdString();
             return written.ok();
         },
            false },
        { "INI file", [](const QString& target) { return vcl::TIniFile(target).WriteString("S", "k", "v"); }, true },
    };
    for (const Writer& writer : writers) {
        for (const PlacedKind kind : kPlacedKinds) {
            const std::string name = std::string(writer.name) + " over a " + PlacedKindName(kind);
            SCOPED_TRACE(name);
            TempFolder temp, other;
            const QString target = QDir(temp.path()).filePath("settings.ini");
            // The other folder holds whatever a placed link points at, so the test can check that
            // the link's target is left alone. Kinds that cannot be made here are reported as
            // skipped.
            const Placed placed = PlaceInstead(kind, target, other.path());
            if (!placed.skipped.isEmpty()) {
                std::cout << "[  SKIPPED ] " << name << ": " << placed.skipped.toStdString() << '\n';
                continue;
            }
            ASSERT_TRUE(placed.ok);
            // A link to a regular file is always replaced. A link to a device is replaced only by
            // a writer that does not read first, because the INI reader follows the link, refuses
            // the device, and then writes nothing.
            const bool link = kind == PlacedKind::LinkToOtherFile || (kind == PlacedKind::LinkToDevice && !writer.readsFirst);
            struct stat before { };
            ::lstat(QFile::encodeName(target).constData(), &before);
            bool wrote = false;
            {
                const Watchdog watchdog(name.c_str(), 10);
                wrote = writer.write(target);
            }
            struct stat after { };
            ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &after), 0);
            EXPECT_TRUE(OtherFileUntouched(placed));
            if (link) {
                // The link itself gave way to a regular file; what it pointed to is as it was.
                EXPECT_TRUE(wrote);
                // The target is now a regular file, while /dev/zero is still a device: the write
                // replaced the link without writing through it.
                EXPECT_TRUE(S_ISREG(after.st_mode));
                EXPECT_TRUE(QFileInfo("/dev/zero").exists() && !QFileInfo("/dev/zero").isFile());
            } else {
                EXPECT_FALSE(wrote);
                // The entry's file type is unchanged, so the refused write replaced nothing.
                EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
            }
            // No temporary file is left beside it.
            EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                QStringList { "settings.ini" });
        }
    }
}

TEST(RegularFileTest, AWriteKeepsARegularFilesPermissionsOrMakesItTheOwnersAlone)
{
    TempFolder temp;
    const QString path = QDir(temp.path()).filePath("a.ini");
    WriteFile(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(vcl::WriteRegularFile(path, "new").ok());
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Masking with 07777 compares the permission bits along with the setuid, setgid and sticky
    // bits. The rewrite kept 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(vcl::ReadRegularFile(path, 10).bytes, "new");
    // With the third argument true, the file ends up readable and writable by its owner only,
    // 0600.
    ASSERT_TRUE(vcl::WriteRegularFile(path, "key", true).ok());
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}
