/*
 * Simulates a wireless hub that answers four message types from the PC: panel configuration,
 * reader list or scan, reader provisioning and wireless on/off. Answer filters each message, takes
 * mutex_ and builds the replies from the panels' state; the setters change that state, the
 * silenced types, the readers kept ready and the status under the same lock. The private helpers
 * Find, PanelReports, WirelessReport, ReaderScan, ReaderList and Modify take no lock themselves
 * and run only inside Answer's lock. Each reply starts at zero and has its fields written at fixed
 * byte offsets.
 */
#include "sim/WirelessPanels.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

#include <cstdio>

namespace sim {

namespace MessageType = comm::MessageType;

namespace {

constexpr std::size_t PanelReportLength = 62;
constexpr std::size_t WirelessReportLength = 40;
constexpr std::uint8_t HubNode = 0;

// Stops at the first zero byte, after length bytes or at the end of the message, whichever comes
// first; bytes 'A','B',0,'C' read from 0 with length 4 give "AB".
std::string TextAt(const Bytes& m, std::size_t at, std::size_t length)
{
    std::string text;
    for (std::size_t i = at; i < at + length && i < m.size() && m[i] != 0; ++i)
        text += char(m[i]);
    return text;
}

// Writes no terminator and drops what would pass the end of the message, so it relies on the
// buffer being zero-filled already.
void PutText(Bytes& m, std::size_t at, const std::string& text)
{
    for (std::size_t i = 0; i < text.size() && at + i < m.size(); ++i)
        m[at + i] = std::uint8_t(text[i]);
}

// Byte 2 carries the type being acknowledged.
Bytes Ack(std::uint8_t acknowledged)
{
    return { comm::PcNode, HubNode, acknowledged, MessageType::Ack, 0, 0 };
}

} // namespace

void WirelessPanels::AddPanel(Panel panel)
{
    std::lock_guard lock(mutex_);
    panels_.push_back(std::move(panel));
}

// Returns a copy, or a default Panel when no serial matches.
WirelessPanels::Panel WirelessPanels::PanelState(const std::string& serial) const
{
    std::lock_guard lock(mutex_);
    for (const Panel& panel : panels_)
        if (panel.serial == serial)
            return panel;
    return {};
}

void WirelessPanels::SetStatus(int status)
{
    std::lock_guard lock(mutex_);
    status_ = status;
}

void WirelessPanels::KeepReady(const std::string& reader)
{
    std::lock_guard lock(mutex_);
    keepReady_.insert(reader);
}

void WirelessPanels::Silence(std::uint8_t type)
{
    std::lock_guard lock(mutex_);
    silent_.insert(type);
}

void WirelessPanels::Unsilence(std::uint8_t type)
{
    std::lock_guard lock(mutex_);
    silent_.erase(type);
}

void WirelessPanels::AnswerTwice(bool twice)
{
    std::lock_guard lock(mutex_);
    twice_ = twice;
}

std::string WirelessPanels::LastSiteKey() const
{
    std::lock_guard lock(mutex_);
    return siteKey_;
}

WirelessPanels::Panel* WirelessPanels::Find(const std::string& serial)
{
    for (Panel& panel : panels_)
        if (panel.serial == serial)
            return &panel;
    return nullptr;
}

std::optional<std::vector<Bytes>> WirelessPanels::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    // Anything shorter than 16 bytes, or not addressed to the hub node, gets nullopt rather than
    // an answer.
    if (m.size() < 16 || m[0] != HubNode)
        return std::nullopt;
    const std::uint8_t type = m[3];
    if (type != MessageType::RequestPanelConfig && type != MessageType::RequestWirelessReaders
        && type != MessageType::ModifyWirelessReaders && type != MessageType::SetWirelessConfig)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    // A silenced type gets an empty answer, which differs from nullopt: the message is taken but
    // nothing is sent back.
    if (silent_.count(type))
        return std::vector<Bytes> {};
    if (type == MessageType::RequestPanelConfig)
        return PanelReports();

    const std::string serial = TextAt(m, 6, 7);
    Panel* panel = Find(serial);
    std::vector<Bytes> out { Ack(type) };
    // A serial that matches no panel gets the ack alone.
    if (!panel)
        return out;
    switch (type) {
    case MessageType::RequestWirelessReaders: {
        // Byte 14 equal to 0x40 asks for a scan (kind 2); any other value asks for the list of
        // readers heard (kind 0).
        const std::vector<Bytes> rows = m[14] == 0x40 ? ReaderScan(*panel) : ReaderList(*panel);
        out.insert(out.end(), rows.begin(), rows.end());
        break;
    }
    case MessageType::ModifyWirelessReaders:
        // The site key is kept even when a nonzero status blocks the change; the kind-1 report
        // sent back carries that status.
        siteKey_ = TextAt(m, 16, 8);
        if (status_ == 0)
            Modify(*panel, m[14], TextAt(m, 24, 7));
        out.push_back(WirelessReport(1, *panel));
        break;
    default: // Set Wireless Config
        siteKey_ = TextAt(m, 16, 8);
        // A value of 1 turns wireless on, 2 turns it off, and any other value leaves it as it is.
        if (m[14] == 1 || m[14] == 2)
            panel->wirelessOn = m[14] == 1;
        break;
    }
    return out;
}

std::vector<Bytes> WirelessPanels::PanelReports() const
{
    std::vector<Bytes> out;
    for (const Panel& panel : panels_) {
        Bytes report(PanelReportLength, 0);
        report[0] = comm::PcNode;
        report[1] = panel.node;
        report[3] = MessageType::PanelConfigReport;
        PutText(report, 24, panel.serial);
        report[37] = panel.wirelessOn ? 1 : 0;
        if (!panel.hubSerial.empty()) {
            report[41] = 1;
            PutText(report, 42, panel.hubSerial);
            // Set only when the panel has a hub.
            report[51] = panel.hubProvisioned ? 0x80 : 0;
        }
        out.push_back(report);
        // With twice_ set, every panel's report is sent twice in a row.
        if (twice_)
            out.push_back(report);
    }
    return out;
}

Bytes WirelessPanels::WirelessReport(int kind, const Panel& panel) const
{
    Bytes report(WirelessReportLength, 0);
    report[0] = comm::PcNode;
    report[1] = panel.node;
    report[2] = std::uint8_t(kind);
    report[3] = MessageType::WirelessReport;
    // Every wireless report carries the current status in byte 6.
    report[6] = std::uint8_t(status_);
    PutText(report, 8, panel.serial);
    return report;
}

// Kind 2: the wired readers and the wireless readers provisioned here, then the closing row.
std::vector<Bytes> WirelessPanels::ReaderScan(const Panel& panel) const
{
    std::vector<Bytes> out;
    if (status_ == 0)
        for (const Reader& reader : panel.readers) {
            // Wired readers are always listed; wireless ones only when they are provisioned on
            // this panel. The closing row is a bare report with byte 7 left at 0.
            if (reader.Wireless() && reader.state != Provisioning::Here)
                continue;
            Bytes row = WirelessReport(2, panel);
            row[7] = 1;
            PutText(row, 18, reader.serial);
            row[25] = std::uint8_t(reader.model);
            out.push_back(row);
        }
    out.push_back(WirelessReport(2, panel));
    return out;
}

// Kind 0: every wireless reader the hub hears, numbered; one row with a count of 0 when there is none.
std::vector<Bytes> WirelessPanels::ReaderList(const Panel& panel) const
{
    std::vector<const Reader*> heard;
    if (panel.wirelessOn)
        for (const Reader& reader : panel.readers)
            if (reader.Wireless())
                heard.push_back(&reader);
    // A nonzero status also gives the single row with a count of 0, even when readers are heard.
    if (heard.empty() || status_ != 0)
        return { WirelessReport(0, panel) };
    std::vector<Bytes> out;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        Bytes row = WirelessReport(0, panel);
        row[4] = std::uint8_t(i);
        row[5] = std::uint8_t(heard.size());
        PutText(row, 18, heard[i]->serial);
        char signal[3];
        // The low byte as two hex digits plus the terminator: a signal of 0x1A5 gives "A5".
        std::snprintf(signal, sizeof signal, "%02X", heard[i]->signal & 0xFF);
        PutText(row, 33, signal);
        // '1' stands for provisioned here, '0' for ready and '2' for any other state.
        row[35] = heard[i]->state == Provisioning::Here ? '1' : heard[i]->state == Provisioning::Ready ? '0' : '2';
        out.push_back(row);
    }
    return out;
}

// Commands 1 and 2 provision the named ready reader, or every ready one, except readers in
// keepReady_. Commands 3 and 4 return the named provisioned reader, or every one, to ready.
// Command 5 takes over every reader provisioned elsewhere and records the second field as the
// replaced panel.
void WirelessPanels::Modify(Panel& panel, int command, const std::string& second)
{
    for (Reader& reader : panel.readers) {
        if (!reader.Wireless())
            continue;
        const bool named = reader.serial == second;
        switch (command) {
        case 1:
        case 2:
            if ((command == 2 || named) && reader.state == Provisioning::Ready && !keepReady_.count(reader.serial))
                reader.state = Provisioning::Here;
            break;
        case 3:
        case 4:
            if ((command == 4 || named) && reader.state == Provisioning::Here)
                reader.state = Provisioning::Ready;
            break;
        case 5:
            if (reader.state == Provisioning::Elsewhere)
                reader.state = Provisioning::Here;
            break;
        default:
            break;
        }
    }
    if (command == 5)
        panel.replacedPanel = second;
}

} // namespace sim
