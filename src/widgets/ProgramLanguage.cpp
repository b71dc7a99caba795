#include "widgets/ProgramLanguage.h"

#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <array>
#include <memory>

namespace {

// Message-box words of the string table.
constexpr int ConfirmText = 4978;
constexpr int ErrorText = 4979;
constexpr int InformationText = 4980;
constexpr int WarningText = 4270;
constexpr int YesText = 161;
constexpr int NoText = 426;
constexpr int OkText = 1650;
constexpr int CancelText = 1651;

// The one translator of Qt's own texts, replaced when the language changes.
QTranslator* qtTranslator = nullptr;

// Yes and No keep their Alt key on their first letter.
QString Mnemonic(const QString& word)
{
    return word.isEmpty() || word.contains('&') ? word : '&' + word;
}

} // namespace

QString QtTranslationName(int language)
{
    // In the string table's order: English, Dutch, French, German, Italian, Portuguese, Spanish. Qt
    // translates Portuguese in its Brazilian form only.
    constexpr std::array<const char*, LanguageCount> codes { "", "nl", "fr", "de", "it", "pt_BR", "es" };
    if (language <= 0 || language >= LanguageCount)
        return {};
    return QStringLiteral("qtbase_") + QLatin1String(codes[static_cast<std::size_t>(language)]);
}

void ApplyProgramLanguage(int language)
{
    if (qtTranslator) {
        QCoreApplication::removeTranslator(qtTranslator);
        delete qtTranslator;
        qtTranslator = nullptr;
    }
    const QString name = QtTranslationName(language);
    if (!name.isEmpty() && QCoreApplication::instance()) {
        auto translator = std::make_unique<QTranslator>();
        // Without the translations installed Qt's texts stay English; the program runs on.
        if (translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            qtTranslator = translator.release();
            QCoreApplication::installTranslator(qtTranslator);
        }
    }
    vcl::SetMessageBoxTexts([] {
        return vcl::MessageBoxTexts { LoadLangString(ConfirmText), LoadLangString(ErrorText),
            LoadLangString(WarningText), LoadLangString(InformationText), Mnemonic(LoadLangString(YesText)),
            Mnemonic(LoadLangString(NoText)), LoadLangString(OkText), LoadLangString(CancelText) };
    });
}
