#pragma once
// One simulated converter on loopback TCP behind a gateway banner, whose readers log in with the
// password and keep an event memory that they report and send live.
#include "sim/PanelBus.h"
#include "sim/PanelGateway.h"
#include "sim/ReaderEvents.h"
#include "sim/ReaderLogins.h"
#include "sim/TcpPanelSimulator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct EventLine {
    explicit EventLine(const char* password)
        : events(logins)
    {
        bus.SetPassword(password);
        logins.SetStoredRecords(&events);
        bus.SetResponder([this](const sim::ReceivedMessage& m) {
            if (auto answer = logins.Answer(m))
                return *answer;
            if (extraAnswers)
                if (auto answer = extraAnswers(m))
                    return *answer;
            return events.Answer(m).value_or(std::vector<sim::Bytes> {});
        });
        sim::PanelGateway::Script script;
        script.banner = "GATEWAY IS ON";
        gateway = std::make_unique<sim::PanelGateway>(script);
        converter = std::make_unique<sim::TcpPanelSimulator>(bus);
        converter->SetFrontEnd(gateway.get());
        events.AttachLink(converter.get());
    }
    ~EventLine() { events.AttachLink(nullptr); }
    EventLine(const EventLine&) = delete;
    EventLine& operator=(const EventLine&) = delete;

    void AddReader(std::uint8_t node, const std::string& reader)
    {
        logins.AddReader(node, 0);
        events.AddReader(node, reader);
    }

    // Answers of further simulated reader parts, asked after the logins and before the event memory.
    std::function<std::optional<std::vector<sim::Bytes>>(const sim::ReceivedMessage&)> extraAnswers;
    sim::PanelBus bus;
    sim::ReaderLogins logins;
    sim::ReaderEvents events;
    std::unique_ptr<sim::PanelGateway> gateway;
    std::unique_ptr<sim::TcpPanelSimulator> converter;
};
