// The explorer's Properties on a Dorvelle 46TQ+ reader opens its own dialog, with its eight pages, while
// the panel dialog registered before it keeps answering the other readers.
#include "config/Prop47TqForm.h"
#include "config/Prop47TqRegistration.h"
#include "services/ConfigServices.h"
#include "services/DialogOpeners.h"
#include "texts/LangStrings.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(Prop47TqOpenerTest, DorvelleRequestOpensTheDialogAndOthersReachTheEarlierOpener)
{
    DialogOpeners dialogs;
    QStringList earlier;
    // The earlier opener records each reader name it is asked for and claims the request by
    // returning true; it is registered before the Dorvelle opener, so any request the Dorvelle
    // opener does not take is expected to reach it.
    dialogs.Register<PanelPropertiesOpening>([&](PanelPropertiesOpening& o) {
        earlier << o.Request.ReaderName;
        return true;
    });
    RegisterTqPanelProperties(dialogs);

    PanelPropertiesOpening lpx;
    lpx.Request.Dialog = PanelPropertiesDialog::Lpx;
    lpx.Request.ReaderName = "Front";
    // An Lpx request is not for the Dorvelle dialog, so it goes to the earlier opener, which
    // records Front.
    EXPECT_TRUE(dialogs.Open(lpx));
    EXPECT_EQ(earlier, QStringList { "Front" });

    PanelPropertiesOpening tq;
    tq.Request.Dialog = PanelPropertiesDialog::Dorvelle46Tq;
    tq.Request.ReaderName = "Gate";
    tq.Request.Caption = "Dorvelle 46TQ+ : Gate";
    QString shownTitle, shownName;
    // Open shows the form modally and blocks, so this zero-delay timer runs inside its event loop:
    // it reads the shown title and ID edit, then closes the form so that Open can return.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TProp47TqForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        shownTitle = form->windowTitle();
        shownName = form->IDEdit->text();
        form->close();
    });
    EXPECT_TRUE(dialogs.Open(tq));
    EXPECT_EQ(shownTitle, "Dorvelle 46TQ+ : Gate");
    EXPECT_EQ(shownName, "Gate");
    EXPECT_EQ(tq.Outcome.ReaderName, "Gate");
    // The Dorvelle request never reached the earlier opener.
    EXPECT_EQ(earlier, QStringList { "Front" });

    // Without an earlier opener the other requests open nothing.
    DialogOpeners alone;
    RegisterTqPanelProperties(alone);
    // With only the Dorvelle opener registered, Open reports false for the Lpx request.
    EXPECT_FALSE(alone.Open(lpx));
}

TEST(Prop47TqOpenerTest, EightPagesByNameAndCaptionWithTheServicePagesHidden)
{
    // Built with empty links and never shown, so only the page layout and captions are checked.
    TProp47TqForm form(Prop47TqLinks {});
    struct Page {
        const char* name;
        QString caption;
        bool visible;
    };
    const Page pages[] = { { "CardsSheet", LoadLangString(1670), true }, { "DoorSheet", LoadLangString(1710), true },
        { "SettingsSheet", LoadLangString(1750), true }, { "ConfigSheet", LoadLangString(1839), true },
        { "TransSheet", LoadLangString(950), true }, { "UtilSheet", LoadLangString(1810), true },
        { "ServiceSheet", LoadLangString(3449), false }, { "SheetHalls", LoadLangString(3046), false } };
    ASSERT_EQ(form.PageControl1->count(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(pages[i].name);
        EXPECT_EQ(form.PageControl1->widget(i)->objectName(), pages[i].name);
        EXPECT_EQ(form.PageControl1->tabText(i), pages[i].caption);
        // The Service and Halls pages are hidden at construction; the other six are visible.
        EXPECT_EQ(form.PageControl1->isTabVisible(i), pages[i].visible);
    }
    EXPECT_EQ(LoadLangString(3046), "Halls");
}

} // namespace
