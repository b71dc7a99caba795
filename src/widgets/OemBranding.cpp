/*
 * Reads the branding file and its picture through ReadRegularFile with size limits, and records a
 * path that names something other than a regular file so that ShowRefusedOemFile can report it.
 */
#include "widgets/OemBranding.h"

#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/RegularFile.h"
#include "texts/LangStrings.h"

#include <QStringDecoder>

namespace {

constexpr qint64 kMaxOemConfigBytes = 64 * 1024;
constexpr qint64 kMaxOemPictureBytes = 32 * 1024 * 1024;
constexpr int kNotRegularFileText = 4837;

} // namespace

OemConfig ReadOemConfig()
{
    OemConfig config;
    const QString path = vcl::FileBesideProgram("OemConfig.ini");
    const vcl::RegularFileRead read = vcl::ReadRegularFile(path, kMaxOemConfigBytes);
    if (read.outcome == vcl::RegularFileRead::NotRegular)
        config.refusedFile = path;
    // Any other outcome counts as present, even a read that then fails and leaves lines empty.
    config.present = read.outcome != vcl::RegularFileRead::Missing && read.outcome != vcl::RegularFileRead::NotRegular;
    if (!read.ok())
        return config;
    QString text = QStringDecoder(QStringDecoder::Utf8)(read.bytes);
    // Carriage returns are removed so that files with CRLF line ends split into the same lines.
    text.remove('\r');
    config.lines = text.split('\n');
    // A final newline leaves one empty last element: "A\nB\n" splits to "A", "B", "" and becomes
    // "A", "B". split always returns at least one element, so last() has one to read.
    if (config.lines.last().isEmpty())
        config.lines.removeLast();
    return config;
}

OemPicture LoadOemPicture(const QString& path)
{
    OemPicture loaded;
    if (path.isEmpty())
        return loaded;
    const vcl::RegularFileRead read = vcl::ReadRegularFile(path, kMaxOemPictureBytes);
    if (read.outcome == vcl::RegularFileRead::NotRegular)
        loaded.refusedFile = path;
    if (read.ok())
        loaded.picture.loadFromData(read.bytes);
    return loaded;
}

void ShowRefusedOemFile(const QString& path, QWidget* parent)
{
    vcl::MessageDlg(LoadLangString(kNotRegularFileText) + path, vcl::MsgKind::Error, vcl::mbOK, parent);
}
