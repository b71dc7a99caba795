// The program started in each of the seven languages: every action, menu and control of its main window
// that shows a text in English shows another one in the other languages, unless that language's string
// file holds the same text. The walk takes whatever the window holds once the program runs.
#include "app/Startup.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "support/StringFile.h"
#include "support/TempFolder.h"
#include "support/WidgetTreeDump.h"

#include "texts/LangStrings.h"

#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QCoreApplication>
#include <QTextStream>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

const QStringList Languages { "en", "nl", "fr", "de", "it", "pt", "es" };

// Every text of one language file, as shown (without the mnemonic marks).
QSet<QString> StringFileTexts(const QString& language)
{
    QSet<QString> texts;
    for (const QString& text : StringFile(language))
        texts << QString(text).remove('&').trimmed();
    return texts;
}

void WriteLanguage(int number)
{
    QFile file(vcl::WritableFileBesideProgram("qv_language.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Language]\r\nValue=" + QByteArray::number(number) + "\r\n");
}

// Dialogs the window owns are windows of their own.
bool InDialog(const QObject* object)
{
    for (const QObject* o = object; o; o = o->parent())
        if (qobject_cast<const QDialog*>(o))
            return true;
    return false;
}

// Every text the window shows or offers as a hint, by where it is.
QMap<QString, QString> WindowTexts(const TQVMainForm& form)
{
    QMap<QString, QString> texts;
    const auto add = [&](const QString& where, const QString& text) {
        if (!text.trimmed().isEmpty() && !where.contains("qt_"))
            texts.insert(where, text);
    };
    for (const QAction* action : form.findChildren<QAction*>()) {
        if (action->isSeparator())
            continue;
        if (InDialog(action))
            continue;
        add(WidgetTreePath(action) + ":text", action->text());
        if (action->toolTip() != QString(action->text()).remove('&'))
            add(WidgetTreePath(action) + ":hint", action->toolTip());
    }
    for (const QMenu* menu : form.findChildren<QMenu*>())
        if (!InDialog(menu))
            add(WidgetTreePath(menu) + ":title", menu->title());
    for (const QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
        if (InDialog(button))
            continue;
        add(WidgetTreePath(button) + ":text", button->text());
        add(WidgetTreePath(button) + ":hint", button->toolTip());
    }
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        if (InDialog(label))
            continue;
        add(WidgetTreePath(label) + ":text", label->text());
        add(WidgetTreePath(label) + ":hint", label->toolTip());
    }
    for (const QGroupBox* box : form.findChildren<QGroupBox*>())
        if (!InDialog(box))
            add(WidgetTreePath(box) + ":title", box->title());
    for (const QTabWidget* tabs : form.findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count() && !InDialog(tabs); ++i)
            add(WidgetTreePath(tabs) + ":tab" + QString::number(i), tabs->tabText(i));
    for (const QTreeWidget* tree : form.findChildren<QTreeWidget*>())
        for (int c = 0; c < tree->columnCount(); ++c)
            add(WidgetTreePath(tree) + ":column" + QString::number(c), tree->headerItem()->text(c));
    for (const QWidget* widget : form.findChildren<QWidget*>())
        if (!qobject_cast<const QAbstractButton*>(widget) && !qobject_cast<const QLabel*>(widget) && !InDialog(widget))
            add(WidgetTreePath(widget) + ":hint", widget->toolTip());
    return texts;
}

// A text that reads the same in every language: no letters (numbers, "4:3"), or the program's version.
bool LanguageNeutral(const QString& text)
{
    static const QRegularExpression letters("\\p{L}");
    return !letters.match(text).hasMatch();
}

// The main window's texts of the program started in a language, on the database of folder; dump, when
// given, receives the whole widget tree of the started window.
QMap<QString, QString> StartedWindowTexts(int language, const QString& folder, QStringList* dump = nullptr)
{
    WriteLanguage(language);
    qputenv("TALVEX_DATABASE", folder.toUtf8());
    qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
    vcl::Registry::WriteString("Administration", "Operator", "ADMIN");
    vcl::Registry::DeleteValue("Com", "lastLocation");
    vcl::MessageBoxRecorder boxes;
    QString input = "scripted\n";
    QTextStream stream(&input);
    QMap<QString, QString> texts;
    {
        TTalvexProgram program;
        const TStartResult started = StartTalvex(program, { "ADMIN", "-" },
            QString("LanguagesTest-%1").arg(QCoreApplication::applicationPid()),
            [&](TQVMainForm& form) {
                form.PasswordInput = &stream;
                form.StartProgram = [](const QString&) { return true; };
            });
        EXPECT_EQ(started, TStartResult::Running);
        if (program.MainForm) {
            texts = WindowTexts(*program.MainForm);
            if (dump)
                *dump = WidgetTreeDump(*program.MainForm);
            program.MainForm->ShuttingDown = true;
        }
    }
    Neighbours = TNeighbourServices();
    qunsetenv("TALVEX_DATABASE");
    qunsetenv("TALVEX_ADMIN_PASSWORD");
    return texts;
}

} // namespace

TEST(MainWindowLanguages, NoTextStaysEnglishUnlessTheLanguageSaysItSo)
{
    TempFolder database;
    const QMap<QString, QString> english = StartedWindowTexts(0, database.path());
    ASSERT_GT(english.size(), 200);
    for (int language = 1; language < Languages.size(); ++language) {
        SCOPED_TRACE(Languages[language].toStdString());
        const QSet<QString> own = StringFileTexts(Languages[language]);
        ASSERT_FALSE(own.isEmpty());
        const QMap<QString, QString> texts = StartedWindowTexts(language, database.path());
        QStringList englishLeft;
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            const QString shown = QString(it.value()).remove('&').trimmed();
            const QString before = QString(english.value(it.key())).remove('&').trimmed();
            if (shown != before || LanguageNeutral(shown))
                continue;
            QString bare = shown;
            bare.remove(QRegularExpression("\\.\\.\\.$"));
            if (own.contains(shown) || own.contains(bare))
                continue;
            englishLeft << it.key() + " = \"" + shown + "\"";
        }
        EXPECT_TRUE(englishLeft.isEmpty()) << englishLeft.join('\n').toStdString();
    }
    WriteLanguage(0);
}

// With TALVEX_WINDOW_DUMP naming a folder, the started window's widget tree in English and in French is
// written there (english.txt, french.txt), so that two builds of the program can be compared line by line.
TEST(MainWindowLanguages, DumpsTheStartedWindowWhenAsked)
{
    const QString folder = qEnvironmentVariable("TALVEX_WINDOW_DUMP");
    if (folder.isEmpty())
        GTEST_SKIP() << "TALVEX_WINDOW_DUMP names no folder";
    TempFolder database;
    for (const auto& [language, name] : { std::pair { 0, "english" }, std::pair { 2, "french" } }) {
        QStringList dump;
        StartedWindowTexts(language, database.path(), &dump);
        ASSERT_GT(dump.size(), 200);
        QFile file(folder + "/" + name + ".txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(dump.join('\n').toUtf8() + "\n");
    }
    WriteLanguage(0);
}
