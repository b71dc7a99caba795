/*
 * Opens a file or a web address with the desktop's handler, or hands the path or address to the
 * shared recorder when one is set. A missing file or a failed open is reported to the operator,
 * with the path appended to the message.
 */
#include "widgets/Launcher.h"

#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {
constexpr int FileNotFoundText = 4967;
constexpr int FileNotOpenedText = 4968;
} // namespace

TLauncher::TLauncher(const QString& name, QObject* parent)
    : QObject(parent)
{
    setObjectName(name);
}

std::function<void(const QString&)>& TLauncher::Recorder()
{
    // A function-local static, so every launcher shares one recorder.
    static std::function<void(const QString&)> recorder;
    return recorder;
}

void TLauncher::Launch()
{
    // QDir::filePath returns an absolute FileName unchanged, ignoring StartDir.
    const QString path = QDir(StartDir).filePath(FileName);
    if (Recorder()) {
        Recorder()(path);
        return;
    }
    // Existence is checked first, so a missing file gets its own message rather than the generic
    // one for a failed open.
    if (!QFileInfo::exists(path)) {
        vcl::MessageDlg(LoadLangString(FileNotFoundText) + path, vcl::MsgKind::Error);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        vcl::MessageDlg(LoadLangString(FileNotOpenedText) + path, vcl::MsgKind::Error);
}

void TLauncher::LaunchUrl(const QUrl& url)
{
    if (Recorder()) {
        Recorder()(url.toString());
        return;
    }
    if (!QDesktopServices::openUrl(url))
        vcl::MessageDlg(LoadLangString(FileNotOpenedText) + url.toString(), vcl::MsgKind::Error);
}
