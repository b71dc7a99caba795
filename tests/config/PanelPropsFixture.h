#pragma once
// The panel properties dialog offscreen against simulated readers behind a converter on loopback TCP,
// with the real engine, the main window's message pump and every timer on the test clock, over a real
// database. Node 5 is a QV-LPX (model 3), node 9 a QV-LPXE (model 4); the line has a gateway.
#include "cards/CardLineFixture.h"
#include "config/PanelPropsForm.h"
#include "data/DownloadSites.h"
#include "services/CardHolderServices.h"
#include "services/SitePaneTargets.h"
#include "sim/ReaderCardStatus.h"
#include "sim/ReaderCards.h"
#include "sim/ReaderConfigMemory.h"
#include "sim/ReaderDoorState.h"
#include "sim/ReaderEventStats.h"
#include "sim/ReaderLimitedUse.h"
#include "sim/ReaderSettings.h"
#include "support/ActivityLog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace panelpropstest {

namespace MessageType = comm::MessageType;
using sim::Bytes;

constexpr std::uint8_t Lpx = 5;
constexpr std::uint8_t Lpxe = 9;

// The time-zone editor and the icon chooser as the dialog asks for them.
struct RecordingSitePane : SitePaneTargets {
    std::vector<TimeZoneEditorRequest> editors;
    bool sendInEditor = false;
    void OpenTimeZoneEditor(const TimeZoneEditorRequest& request) override
    {
        editors.push_back(request);
        request.Sent = sendInEditor;
    }
};

struct RecordingNodeChanges : RecordingExplorer {
    bool changeSucceeds = true;
    bool ChangeReaderNodeId(int port, int newNode, const QString& serial) override
    {
        calls << QString("ChangeReaderNodeId %1 %2 %3").arg(port).arg(newNode).arg(serial);
        return changeSucceeds;
    }
    void SetReaderIcon(int newImage, const QString& reader, int oldImage, const QString& location, int node) override
    {
        calls << QString("SetReaderIcon %1 %2 %3 %4 %5").arg(newImage).arg(reader).arg(oldImage).arg(location).arg(node);
    }
    // The readers a Send to All reaches, as the question names them.
    QList<SiteReader> ReadersOfLocation(const QString& /*location*/) override { return QList<SiteReader>(4); }
    void BackupSingleReader(const QString& reader, int node) override
    {
        calls << QString("BackupSingleReader %1 %2").arg(reader).arg(node);
    }
    void RestoreSingleReader(const QString& reader, int node) override
    {
        calls << QString("RestoreSingleReader %1 %2").arg(reader).arg(node);
    }
    void SetReaderInOutGroup(int port, int group, const QString& reader, int node, int image) override
    {
        calls << QString("SetReaderInOutGroup %1 %2 %3 %4 %5").arg(port).arg(group).arg(reader).arg(node).arg(image);
    }
    bool renameSucceeds = true;
    bool RenameReader(int port, const QString& oldName, const QString& newName, int node, const QString& location,
        int image) override
    {
        calls << QString("RenameReader %1 %2 %3 %4 %5 %6").arg(port).arg(oldName, newName).arg(node).arg(location).arg(image);
        return renameSucceeds;
    }
};

class PanelPropsLine : public CardLineFixture {
protected:
    PanelPropsLine()
    {
        line.gatewayType = 1;
        line.bus.SetResponder([this](const sim::ReceivedMessage& m) {
            if (firstAnswer)
                if (auto out = firstAnswer(m))
                    return *out;
            for (auto answer : { &PanelPropsLine::FromCardStatus, &PanelPropsLine::FromSettings,
                     &PanelPropsLine::FromDoors, &PanelPropsLine::FromCards, &PanelPropsLine::FromLimitedUse,
                     &PanelPropsLine::FromConfigMemory, &PanelPropsLine::FromEventStats })
                if (auto out = (this->*answer)(m))
                    return *out;
            return std::vector<Bytes> {};
        });
        host.runState = &main;
        main.ExpPriv = PrivFull;
        main.LocationLoggedIn = true;
        settings.AddReader(Lpx, { 3, 230, 0, 0, "LPX0000005", "Front Door" });
        settings.AddReader(Lpxe, { 4, 314, 311, 118, "LPE0000009", "Loading Bay" });
        for (std::uint8_t node : { Lpx, Lpxe }) {
            doors.AddReader(node, "door");
            cardMemory.AddReader(node);
            limitedUse.AddReader(node);
            cardStatus.AddReader(node);
        }
        configMemory.AddReader(Lpx, 3, 230, true);
        configMemory.AddReader(Lpxe, 4, 314, true);
        eventStats.AddReader(Lpx, 40, 2);
        eventStats.AddReader(Lpxe, 300, 12);
    }

    void SetUpSite() override
    {
        downloadsites::AddLocation(db(), "Main");
        cards->ExecPanelDialogView = [this](QDialog& view) { return viewShown ? viewShown(view) : 0; };
    }

    void TearDown() override
    {
        dialog.reset();
        CardLineFixture::TearDown();
    }

    PanelPropsLinks Links()
    {
        PanelPropsLinks links;
        links.Engine = &engine;
        links.State = &main;
        links.Shell = &main;
        links.Explorer = &explorer;
        links.CardHolders = cards.get();
        links.ActivityLog = dm.get();
        links.SitePane = &sitePane;
        links.Config = &neighbours.config;
        links.JobDialog = job.get();
        links.Transactions = &neighbours.transactions;
        links.Advanced = advanced;
        return links;
    }

    // The dialog of a reader on the line, shown; opened runs its opening requests.
    TfrmPropQVACB& Make(std::uint8_t node, int model, bool opened = true)
    {
        dialog = std::make_unique<TfrmPropQVACB>(Links());
        dialog->ModelCode = model;
        dialog->Port = line.handle;
        dialog->NodeAddress = node;
        dialog->ReaderName = node == Lpx ? "Front" : "Bay";
        dialog->LocationName = "Main";
        dialog->IconIndex = 24;
        dialog->show();
        if (opened)
            dialog->FormShow();
        return *dialog;
    }

    // The dialog opened and turned to one of its tabs, whose refresh has run.
    TfrmPropQVACB& MakeOnTab(std::uint8_t node, int model, QWidget* TfrmPropQVACB::*tab)
    {
        TfrmPropQVACB& form = Make(node, model);
        form.PageControl1->setCurrentWidget(form.*tab);
        Run(300);
        return form;
    }

    // Lets the line and the timers run this long.
    void Run(std::int64_t ms) { StepUntil([] { return false; }, ms); }

    // The message types the PC sent to a node, in order.
    std::vector<int> TypesSent(std::uint8_t node) const
    {
        std::vector<int> types;
        for (const sim::ReceivedMessage& m : line.bus.Received())
            if (m.bytes.size() > 3 && m.bytes[0] == node)
                types.push_back(m.bytes[3]);
        return types;
    }

    // A report from the panel side, framed and written by the converter.
    void Inject(Bytes report, CardLine& from)
    {
        ASSERT_TRUE(from.converter.SendMessage(std::move(report)));
        ASSERT_TRUE(RealTimeUntil([&] { return from.converter.Quiet(); }));
        RealTimeUntil([] { return false; }, std::chrono::milliseconds(50));
        Run(100);
    }

    std::optional<std::vector<Bytes>> FromCardStatus(const sim::ReceivedMessage& m) { return cardStatus.Answer(m); }
    std::optional<std::vector<Bytes>> FromSettings(const sim::ReceivedMessage& m) { return settings.Answer(m); }
    std::optional<std::vector<Bytes>> FromDoors(const sim::ReceivedMessage& m) { return doors.Answer(m); }
    std::optional<std::vector<Bytes>> FromCards(const sim::ReceivedMessage& m) { return cardMemory.Answer(m); }
    std::optional<std::vector<Bytes>> FromLimitedUse(const sim::ReceivedMessage& m) { return limitedUse.Answer(m); }
    std::optional<std::vector<Bytes>> FromConfigMemory(const sim::ReceivedMessage& m) { return configMemory.Answer(m); }
    std::optional<std::vector<Bytes>> FromEventStats(const sim::ReceivedMessage& m) { return eventStats.Answer(m); }

    sim::ReaderSettings settings;
    sim::ReaderDoorState doors;
    sim::ReaderCards cardMemory;
    sim::ReaderLimitedUse limitedUse;
    sim::ReaderCardStatus cardStatus { cardMemory, limitedUse };
    // Wiegand format, facility codes, event exclusion (the configuration report is ReaderSettings').
    sim::ReaderConfigMemory configMemory;
    sim::ReaderEventStats eventStats;
    RecordingNodeChanges explorer;
    RecordingSitePane sitePane;
    std::function<int(QDialog&)> viewShown;
    std::unique_ptr<TfrmPropQVACB> dialog;
    TfrmTcp* advanced = nullptr; // the Advanced Settings dialog the panel dialogs get
    // Asked before the simulated parts above (set before the test clock starts).
    std::function<std::optional<std::vector<Bytes>>(const sim::ReceivedMessage&)> firstAnswer;
};

} // namespace panelpropstest
