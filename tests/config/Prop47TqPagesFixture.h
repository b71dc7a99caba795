#pragma once
// The Dorvelle panel dialog offscreen against a simulated Dorvelle node behind a converter on loopback
// TCP, with the real engine, the main window's message pump and every timer on the test clock, over a
// real database. Node 3 is the Dorvelle (firmware 2.30); node 4 is another panel on the same line.
#include "RespondTick.h"
#include "cards/CardLineFixture.h"
#include "config/Prop47TqForm.h"
#include "data/DownloadSites.h"
#include "services/ExplorerServices.h"
#include "sim/ReaderCardStatus.h"
#include "sim/ReaderCards.h"
#include "sim/ReaderConfigMemory.h"
#include "sim/ReaderEventStats.h"
#include "sim/ReaderLimitedUse.h"
#include "sim/ReaderServiceMemory.h"
#include "sim/ReaderSettings.h"
#include "support/ActivityLog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace tqpagestest {

namespace MessageType = comm::MessageType;
using sim::Bytes;

constexpr std::uint8_t Tq = 3;
constexpr std::uint8_t Other = 4;

struct RecordingSingleReader : RecordingExplorer {
    void BackupSingleReader(const QString& reader, int node) override
    {
        calls << QString("BackupSingleReader %1 %2").arg(reader).arg(node);
    }
    void RestoreSingleReader(const QString& reader, int node) override
    {
        calls << QString("RestoreSingleReader %1 %2").arg(reader).arg(node);
    }
};

class TqPagesLine : public CardLineFixture {
protected:
    TqPagesLine()
    {
        line.bus.SetResponder([this](const sim::ReceivedMessage& m) {
            std::optional<std::vector<Bytes>> out;
            for (auto answer : { &TqPagesLine::FromService, &TqPagesLine::FromCardStatus, &TqPagesLine::FromCards,
                     &TqPagesLine::FromLimitedUse, &TqPagesLine::FromConfigMemory, &TqPagesLine::FromEventStats,
                     &TqPagesLine::FromSettings })
                if ((out = (this->*answer)(m)))
                    return *out;
            return std::vector<Bytes> {};
        });
        host.runState = &main;
        main.ExpPriv = PrivFull;
        main.LocationLoggedIn = true;
        configMemory.AddReader(Tq, 1, 230, false);
        sim::ReaderServiceMemory::Node node;
        node.serial = "TQ46000003";
        node.serviceQuarters = 25;
        service.AddReader(Tq, node);
        cardMemory.AddReader(Tq);
        limitedUse.AddReader(Tq);
        cardStatus.AddReader(Tq);
        eventStats.AddReader(Tq, 812, 7);
        eventStats.AddReader(Other, 5, 1);
        settings.AddReader(Tq, { 1, 230, 0, 0, "TQ46000003", "Gate" });
    }

    void SetUpSite() override { downloadsites::AddLocation(db(), "Main"); }

    void TearDown() override
    {
        dialog.reset();
        CardLineFixture::TearDown();
    }

    Prop47TqLinks Links()
    {
        Prop47TqLinks links;
        links.Engine = &engine;
        links.State = &main;
        links.Shell = &main;
        links.Explorer = &explorer;
        links.CardHolders = cards.get();
        links.ActivityLog = dm.get();
        links.JobDialog = job.get();
        links.Transactions = &neighbours.transactions;
        return links;
    }

    // The dialog of the Dorvelle node, shown and opened.
    TProp47TqForm& Make()
    {
        dialog = std::make_unique<TProp47TqForm>(Links());
        dialog->Port = line.handle;
        dialog->NodeId = Tq;
        dialog->ReaderName = "Gate";
        dialog->LocationName = "Main";
        dialog->IconImageIndex = 24;
        dialog->show();
        shownAt = clock->Elapsed();
        dialog->FormShow();
        Run(500);
        return *dialog;
    }

    // Runs to just after the dialog's next re-request tick.
    void RunToRespondTick() { Run(MsToNextTick(clock->Elapsed(), shownAt, TProp47TqForm::RespondInterval)); }

    // The dialog turned to one of its pages, whose refresh has run.
    TProp47TqForm& MakeOn(QWidget* TProp47TqForm::*page)
    {
        TProp47TqForm& form = Make();
        form.PageControl1->setCurrentWidget(form.*page);
        Run(500);
        return form;
    }

    void Run(std::int64_t ms) { StepUntil([] { return false; }, ms); }

    // The messages of a type the PC sent to the Dorvelle node, in order.
    std::vector<Bytes> SentToTq(std::uint8_t type) const { return line.Sent(type, Tq); }

    // The message without its CRC.
    static Bytes Body(const Bytes& message) { return Bytes(message.begin(), message.end() - 2); }

    std::optional<std::vector<Bytes>> FromService(const sim::ReceivedMessage& m) { return service.Answer(m); }
    std::optional<std::vector<Bytes>> FromCardStatus(const sim::ReceivedMessage& m) { return cardStatus.Answer(m); }
    std::optional<std::vector<Bytes>> FromCards(const sim::ReceivedMessage& m) { return cardMemory.Answer(m); }
    std::optional<std::vector<Bytes>> FromLimitedUse(const sim::ReceivedMessage& m) { return limitedUse.Answer(m); }
    std::optional<std::vector<Bytes>> FromConfigMemory(const sim::ReceivedMessage& m) { return configMemory.Answer(m); }
    std::optional<std::vector<Bytes>> FromEventStats(const sim::ReceivedMessage& m) { return eventStats.Answer(m); }
    std::optional<std::vector<Bytes>> FromSettings(const sim::ReceivedMessage& m) { return settings.Answer(m); }

    sim::ReaderConfigMemory configMemory;
    sim::ReaderServiceMemory service { &configMemory };
    sim::ReaderCards cardMemory;
    sim::ReaderLimitedUse limitedUse;
    sim::ReaderCardStatus cardStatus { cardMemory, limitedUse };
    sim::ReaderEventStats eventStats;
    sim::ReaderSettings settings; // reader ID and time-date of the opening
    RecordingSingleReader explorer;
    std::unique_ptr<TProp47TqForm> dialog;
    std::int64_t shownAt = 0; // when the dialog's re-request timer started
};

} // namespace tqpagestest
