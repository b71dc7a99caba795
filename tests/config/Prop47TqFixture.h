#pragma once
// The Dorvelle 46TQ+ panel dialog offscreen against simulated Dorvelle panels behind a converter on
// loopback TCP, with the real engine, the main window's message pump and every timer on the test clock,
// over a real database. Node 7 and node 8 are 46TQ+ panels.
#include "PanelPropsFixture.h"
#include "RespondTick.h"

#include "config/Prop47TqForm.h"
#include "config/TimeDateForm.h"
#include "comm/NetMessage.h"
#include "sim/DorvellePanel.h"
#include "texts/LangStrings.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>

namespace tqtest {

using namespace panelpropstest;

constexpr std::uint8_t Tq = 7;
constexpr std::uint8_t OtherTq = 8;

// The memory the panels start with: latch 5 s, remote Out, 9600 baud, timed anti-passback 12 min,
// limited-use cards 100 to 199, forgive hour 6; input 1 Door Monitor, input 2 Tamper, input 3 User
// Defined "Lobby" with Remote Open and Bell (as the Set carries them).
inline sim::ReaderConfig StartMemory()
{
    sim::ReaderConfig memory;
    memory.settings = { 12 << 3, 0x80 | 5, 4 << 5, 0, 0, 100, 0, 199, 0, 6 };
    memory.inputs[0] = (3 << 5) | (1 << 2) | (7 >> 1);
    memory.inputs[1] = 0x80 | 0x02 | 0x04;
    const std::string lobby = "Lobby";
    std::copy(lobby.begin(), lobby.end(), memory.inputs.begin() + 2 + 2 * 28);
    return memory;
}

// The explorer whose rename gives the panel its new name, as the real one does, unless it fails.
struct TqExplorer : RecordingNodeChanges {
    comm::TQVProtocolForm* engine = nullptr;
    bool RenameReader(int port, const QString& oldName, const QString& newName, int node, const QString& location,
        int image) override
    {
        RecordingNodeChanges::RenameReader(port, oldName, newName, node, location, image);
        if (renameSucceeds && engine) {
            std::array<std::uint8_t, 20> name {};
            const QByteArray text = newName.toLatin1();
            std::copy_n(text.begin(), std::min<qsizetype>(text.size(), 20), name.begin());
            engine->TxSetRdrId(static_cast<comm::PortHandle>(port), static_cast<std::uint8_t>(node), name);
        }
        return renameSucceeds;
    }
    // The explorer's group change reaches the panel (the panels keep their memberships).
    std::function<void(std::uint8_t node, bool in, bool out)> onGroupChange;
    void SetReaderInOutGroup(int port, int group, const QString& reader, int node, int image) override
    {
        RecordingNodeChanges::SetReaderInOutGroup(port, group, reader, node, image);
        if (onGroupChange)
            onGroupChange(static_cast<std::uint8_t>(node), group == comm::InReadersAddress, group == comm::OutReadersAddress);
    }
};

class Prop47TqLine : public CardLineFixture {
protected:
    Prop47TqLine()
    {
        line.bus.SetResponder([this](const sim::ReceivedMessage& m) {
            return panels.Answer(m).value_or(std::vector<sim::Bytes> {});
        });
        host.runState = &main;
        main.ExpPriv = PrivFull;
        main.LocationLoggedIn = true;
        panels.AddReader(Tq, { "Gate", "TQ00000007", 223, 0x19 }, StartMemory());
        panels.AddReader(OtherTq, { "Yard", "TQ00000008", 230, 1 }, StartMemory());
        panels.SetGroups(Tq, false, true);
        explorer.engine = &engine;
        explorer.onGroupChange = [this](std::uint8_t node, bool in, bool out) { panels.SetGroups(node, in, out); };
    }

    void SetUpSite() override
    {
        downloadsites::AddLocation(db(), "Main");
        timeDate = std::make_unique<TfrmTimeDate>(main, &engine);
        timeDate->edtDate->setText(QLocale().toString(QDate(2026, 12, 15), QLocale::ShortFormat));
        timeDate->edtTime->setText("10:45");
    }

    void TearDown() override
    {
        dialog.reset();
        CardLineFixture::TearDown();
        timeDate.reset();
    }

    Prop47TqLinks Links()
    {
        Prop47TqLinks links;
        links.Engine = &engine;
        links.State = &main;
        links.Shell = &main;
        links.Explorer = &explorer;
        links.CardHolders = &cardHolders;
        links.ActivityLog = dm.get();
        links.SitePane = &sitePane;
        links.Config = &neighbours.config;
        links.JobDialog = job.get();
        links.Transactions = &neighbours.transactions;
        links.TimeDate = timeDate.get();
        links.ExecNested = [this](QDialog& nested) { return nestedShown ? nestedShown(nested) : 0; };
        return links;
    }

    // The dialog of a panel on the line, shown and opened (its Settings Refresh answered).
    TProp47TqForm& Open(std::uint8_t node = Tq, bool settle = true, std::unique_ptr<TProp47TqForm> made = nullptr)
    {
        dialog = made ? std::move(made) : std::make_unique<TProp47TqForm>(Links());
        dialog->Port = line.handle;
        dialog->NodeId = node;
        dialog->ReaderName = node == Tq ? "Gate" : "Yard";
        dialog->LocationName = "Main";
        dialog->IconImageIndex = 24;
        dialog->IDEdit->setText(dialog->ReaderName);
        dialog->show();
        shownAt = clock->Elapsed();
        dialog->FormShow();
        if (settle)
            Answered(*dialog);
        return *dialog;
    }

    // Runs until the dialog waits for no report, and the line is quiet.
    void Answered(const TProp47TqForm& f)
    {
        StepUntil([&] {
            return !(f.StatusPending || f.ReaderIdPending || f.ConfigPending || f.TimeDatePending || f.InputConfigPending
                || f.GroupPending || f.FacCodesPending || f.TransStatsPending || f.TransLogPending);
        }, 3000);
        Run(100);
    }

    // Lets the line and the timers run this long.
    void Run(std::int64_t ms) { StepUntil([] { return false; }, ms); }

    // Runs to just after the dialog's next re-request tick.
    void RunToRespondTick() { Run(MsToNextTick(clock->Elapsed(), shownAt, TProp47TqForm::RespondInterval)); }

    // The messages the node received from the mark on (types), broadcasts included.
    std::vector<int> TypesSince(std::size_t mark, std::uint8_t node = Tq) const
    {
        std::vector<int> types;
        const std::vector<sim::Bytes> all = panels.Received(node);
        for (std::size_t i = mark; i < all.size(); ++i)
            types.push_back(all[i][3]);
        return types;
    }
    std::size_t Mark(std::uint8_t node = Tq) const { return panels.Received(node).size(); }
    // The data bytes (from byte 6, without the CRC) of the messages of a type the node received since mark.
    std::vector<sim::Bytes> DataSince(std::size_t mark, int type, std::uint8_t node = Tq) const
    {
        std::vector<sim::Bytes> data;
        const std::vector<sim::Bytes> all = panels.Received(node);
        for (std::size_t i = mark; i < all.size(); ++i)
            if (all[i][3] == type)
                data.emplace_back(all[i].begin() + 6, all[i].end() - 2);
        return data;
    }

    // The holiday dialog as the panel dialog asks for it.
    struct Holidays : RecordingCardHolders {
        std::vector<ReaderHolidaysRequest> shown;
        bool send = false;
        bool ShowReaderHolidays(ReaderHolidaysRequest& request) override
        {
            request.Sent = send && request.SendAllowed;
            shown.push_back(request);
            return true;
        }
    };

    sim::ReaderConfigMemory configMemory;
    sim::ReaderDoorState doors;
    sim::DorvellePanel panels { configMemory, doors };
    TqExplorer explorer;
    RecordingSitePane sitePane;
    Holidays cardHolders;
    std::unique_ptr<TfrmTimeDate> timeDate;
    std::function<int(QDialog&)> nestedShown;
    std::unique_ptr<TProp47TqForm> dialog;
    std::int64_t shownAt = 0; // when the dialog's re-request timer started
};

} // namespace tqtest
