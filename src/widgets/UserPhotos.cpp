/*
 * Decodes and loads card-holder photos and builds their file names and paths. JPEG bytes go
 * through libjpeg with its errors turned into a longjmp back into DecodeInto, which DecodeJpeg
 * sets up and cleans after; LoadPhotoFile reads a size-limited regular file and picks the decoder
 * by extension, with PNG as the fallback. Names keep only letters, digits, '-' and '_', and
 * PhotoPathInside resolves a name against the folder's canonical path.
 */
#include "widgets/UserPhotos.h"

#include "platform/vcl/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {

// The largest photo file read; a picture of a card holder is far smaller.
constexpr qint64 kMaxPhotoFileBytes = 16 * 1024 * 1024;


// The error manager comes first, so the pointer libjpeg holds in info->err can be cast back to the
// whole struct in JpegFail.
struct TJpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TJpegError*>(info->err)->jump, 1);
}

// Drops libjpeg's warnings and trace messages instead of printing them.
void JpegQuiet(j_common_ptr, int) { }

// Decodes into rows the caller owns; false on any libjpeg error. Nothing between setjmp and the jump
// owns a C++ object.
bool DecodeInto(const QByteArray& bytes, jpeg_decompress_struct& info, TJpegError& error, QImage& image)
{
    // setjmp returns nonzero when JpegFail jumps back; DecodeJpeg destroys the decompressor either
    // way.
    if (setjmp(error.jump))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
        static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    // Asks for three-component RGB so each scanline matches Format_RGB888's byte layout; any other
    // output is refused below.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_width == 0 || info.output_height == 0 || info.output_components != 3)
        return false;
    image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    if (image.isNull())
        return false;
    while (info.output_scanline < info.output_height) {
        // Writes straight into the image's row; output_scanline advances by one per call.
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

bool IsSafeNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == '-' || c == '_';
}

QString SafePart(const QString& text)
{
    QString out;
    for (const QChar c : text.trimmed())
        if (IsSafeNameChar(c))
            out += c;
    return out;
}

} // namespace

QImage DecodeJpeg(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        return {};
    jpeg_decompress_struct info {};
    TJpegError error {};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.emit_message = JpegQuiet;
    QImage image;
    const bool ok = DecodeInto(bytes, info, error, image);
    jpeg_destroy_decompress(&info);
    return ok ? image : QImage();
}

QImage LoadPhotoFile(const QString& path)
{
    // Anyone may put a file in the photo folder: only a regular file of a photo's size is read.
    const vcl::RegularFileRead read = vcl::ReadRegularFile(path, kMaxPhotoFileBytes);
    if (!read.ok())
        return {};
    const QByteArray& bytes = read.bytes;
    const QString suffix = QFileInfo(path).suffix().toLower();
    QImage image;
    if (suffix == "jpg" || suffix == "jpeg")
        image = DecodeJpeg(bytes);
    else
        image = QImage::fromData(bytes);
    // A file whose extension does not match its contents still loads when it is PNG.
    if (image.isNull())
        image = QImage::fromData(bytes, "PNG");
    return image;
}

QString PhotoFolder(const QString& databaseFolder)
{
    return QDir(databaseFolder).filePath("User_photos");
}

QString PhotoFileName(
    const QString& lastName, const QString& firstName, qint64 card, const QString& chosenFile)
{
    // For "O'Neil", "Ann Marie", card 42 and "photo.jpg" this gives "ONeil-AnnMarie-42.jpg".
    const QString suffix = SafePart(QFileInfo(chosenFile).suffix());
    QString name = SafePart(lastName) + "-" + SafePart(firstName) + "-" + QString::number(card);
    if (!suffix.isEmpty())
        name += "." + suffix;
    return name;
}

QString PhotoPathInside(const QString& folder, const QString& name)
{
    if (name.isEmpty() || name.contains('/') || name.contains('\\') || name == "." || name == "..")
        return {};
    const QString root = QDir(folder).canonicalPath();
    if (root.isEmpty())
        return {};
    const QFileInfo file(QDir(root).filePath(name));
    // A link inside the folder must not lead out of it.
    if (file.exists() || file.isSymLink()) {
        const QString target = file.canonicalFilePath();
        // The resolved target must sit directly in the folder, not below it or elsewhere; a link
        // that cannot be resolved gives empty.
        if (target.isEmpty() || QFileInfo(target).absolutePath() != root)
            return {};
        return target;
    }
    return file.absoluteFilePath();
}
