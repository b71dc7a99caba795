// Files others can place, put there as a FIFO, a directory or a device: every reader of such files
// refuses them at once (a FIFO without a writer would hold an ordinary open for ever) and says which
// file it refused; a regular file or a link to one reads as before.
#include "platform/vcl/FirmwareImage.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/RegularFile.h"

#include "support/TempFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

enum class Kind { Fifo, Directory, Device };

// Puts a file of the kind at path: a device node when this user may make one, else a link to /dev/null.
bool Place(Kind kind, const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    switch (kind) {
    case Kind::Fifo:
        return ::mkfifo(native.constData(), 0600) == 0;
    case Kind::Directory:
        return QDir().mkpath(path);
    case Kind::Device:
        return ::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0 || QFile::link("/dev/null", path);
    }
    return false;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray Sha256Line(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  image.bin\n";
}

} // namespace

TEST(RegularFileTest, AFifoADirectoryOrADeviceInPlaceOfAnyReadFileIsRefusedAtOnceByName)
{
    const QByteArray image(100, 'x');
    // Each reader: what it makes of the folder with the file at "target" replaced, and whether that
    // was a refusal naming the file.
    struct Reader {
        const char* name;
        const char* target;
        std::function<bool(const QDir&, const QString& target)> refused;
    };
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
    };
    for (const Reader& reader : readers) {
        for (const Kind kind : { Kind::Fifo, Kind::Directory, Kind::Device }) {
            SCOPED_TRACE(std::string(reader.name) + " as kind " + std::to_string(int(kind)));
            TempFolder temp;
            const QDir folder(temp.path());
            WriteFile(folder.filePath("image.bin"), image);
            WriteFile(folder.filePath("image.bin.sha256"), Sha256Line(image));
            const QString target = folder.filePath(reader.target);
            QFile::remove(target);
            ASSERT_TRUE(Place(kind, target));
            QElapsedTimer held;
            held.start();
            EXPECT_TRUE(reader.refused(folder, target));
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

    EXPECT_EQ(vcl::ReadRegularFile(folder.filePath("linked.bin"), 100).bytes, image);
    EXPECT_EQ(vcl::ReadRegularFile(folder.filePath("image.bin"), 99).outcome, vcl::RegularFileRead::TooLarge);
    EXPECT_EQ(vcl::ReadRegularFile(folder.filePath("none"), 99).outcome, vcl::RegularFileRead::Missing);
    EXPECT_EQ(vcl::ReadFirmwareImage(folder.filePath("image.bin"), 4096).verdict, vcl::FirmwareImage::Ok);
    EXPECT_EQ(vcl::ReadFirmwareImage(folder.filePath("linked.bin"), 4096).verdict, vcl::FirmwareImage::NoDigest);
    vcl::TIniFile ini(folder.filePath("a.ini"));
    EXPECT_FALSE(ini.Refused());
    EXPECT_EQ(ini.ReadString("S", "k", {}), "v");
    EXPECT_TRUE(ini.WriteString("S", "k2", "w"));
    EXPECT_FALSE(vcl::TIniFile(folder.filePath("missing.ini")).Refused());
}
