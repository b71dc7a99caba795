#pragma once
// The configuration memory of the readers on one simulated line, kept per node with the reader's model,
// firmware revision and whether its link has a gateway. Each reader answers the configuration requests
// (settings, inputs, outputs, card format, anti-passback, holiday pages, door schedule and time zones,
// transaction log, input polarity, battery monitoring, facility codes) from its memory, in the form its
// model and firmware have, and stores and acknowledges the matching set messages. A set message whose
// form (length, flags) does not fit the reader is refused (acknowledged with bit 7). Blocks a model lacks
// are neither answered nor stored. A set message to node 0 is a broadcast: every reader of the memory
// stores it and none acknowledges it.
//
// The configuration report also carries the reader's serial number and service counter when given, and
// the group report (61) tells membership of IN Readers (224) and OUT Readers (225) from a ReaderGroups by
// the reader's serial number. Readers of the short input layout report the flags of inputs 1 and 3 in
// each other's places, as the panels do. A QV-TWL (model 11) takes its output settings with one record or
// with two.
//
// Knobs per node: silent, answer only from the n-th message on, refuse every set.
//
// Plug it into a PanelBus responder beside the other memories:
//     memory.Answer(m).value_or(std::vector<sim::Bytes> {})
#include "sim/PanelBus.h"

#include <string>

#include <array>
#include <map>
#include <mutex>
#include <optional>

namespace sim {

class ReaderGroups;

struct ReaderConfig {
    std::array<std::uint8_t, 10> settings {}; // as Set Configuration carries them (message bytes 6-15)
    std::array<std::uint8_t, 114> inputs {}; // input bits, then four 28-byte text slots
    Bytes outputs; // 10 bytes (one output, short form), 12 or 24 (long records); sized by the model
    std::uint8_t wiegandSize = 0, wiegandPosition = 0;
    std::array<std::uint8_t, 10> apb {}; // as Set APB carries them
    std::array<std::uint8_t, 198> holidays {}; // three 66-byte pages
    std::uint8_t daylightMode = 0;
    std::array<std::uint8_t, 64> doorSchedule {};
    std::array<std::array<std::uint8_t, 68>, 16> zones {}; // zones 2-15: 64 schedule bytes, 4 date bytes
    std::array<std::uint8_t, 12> transLog {};
    std::uint8_t inputPolarity = 0, secondRelay = 0;
    bool battery = false;
    std::array<std::uint8_t, 32> fac {}; // sixteen 16-bit codes (three used by a 46TQ+)
    std::uint8_t facCount = 0;

    bool operator==(const ReaderConfig&) const = default;
};

class ReaderConfigMemory {
public:
    enum class OutputForm { Short, OneOutput, TwoOutputs };

    // A reader of that model and firmware, with a factory-blank memory unless one is given.
    void AddReader(std::uint8_t node, std::uint8_t model, std::uint16_t firmware, bool gateway,
        std::optional<ReaderConfig> memory = std::nullopt);
    void SetSilent(std::uint8_t node, bool silent);
    void SetAnswerFrom(std::uint8_t node, int nth); // counts every message to the node from 1
    void SetRefuseSets(std::uint8_t node, bool refuse);
    // What the configuration report carries beside the memory.
    void SetIdentity(std::uint8_t node, const std::string& serial, std::uint16_t serviceCounter);
    // Group reports answered from this membership (none answered without it).
    void AnswerGroupReports(const ReaderGroups* groups) { groups_ = groups; }

    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

    ReaderConfig Memory(std::uint8_t node) const;
    // Every set message the node received, as received.
    std::vector<Bytes> SetMessages(std::uint8_t node) const;
    // Every request the node received.
    std::vector<Bytes> Requests(std::uint8_t node) const;

    static OutputForm OutputFormOf(std::uint8_t model, std::uint16_t firmware);
    static bool HasOutputs(std::uint8_t model) { return model >= 3; }
    static bool HasTransLog(std::uint8_t model, std::uint16_t firmware) { return model >= 4 || firmware >= 230; }
    static bool HasFac(std::uint8_t model) { return model != 2; }
    // Fills every byte the readers keep with varied values, leaving 0 in bits no message carries back.
    // Input polarity and battery monitoring only on a gateway link, where they can be read.
    static ReaderConfig Seeded(std::uint8_t model, std::uint16_t firmware, int seed, bool gateway = false);

private:
    struct Reader {
        std::uint8_t model = 3;
        std::uint16_t firmware = 0;
        bool gateway = false;
        ReaderConfig memory;
        bool silent = false;
        int answerFrom = 1;
        int messages = 0;
        bool refuse = false;
        std::vector<Bytes> sets;
        std::vector<Bytes> requests;
        std::string serial;
        std::uint16_t serviceCounter = 0;
    };
    std::optional<Bytes> Report(Reader& reader, const Bytes& request) const;
    bool Store(Reader& reader, const Bytes& set) const;

    mutable std::mutex mutex_;
    std::map<std::uint8_t, Reader> readers_;
    const ReaderGroups* groups_ = nullptr;
};

} // namespace sim
