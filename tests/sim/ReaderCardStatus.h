#pragma once
// The card memory of the readers on one simulated line as Request Card Status (17) reads it: the
// 4-bit zones of ReaderCards and the limited-use entries of ReaderLimitedUse, answered in numbered Card
// Status blocks (18), status blocks and limited-use blocks in either order, the last one flagged. Each
// block goes out after the PC acknowledged the one before (18); a refusal (146) ends the answer. On
// demand a block is sent twice, numbered out of turn, or held back for a number of the PC's
// acknowledgements (the PC's re-sent acknowledgement then brings it). A reader can be silent, or send
// its blocks as another node.
//
// Plug it into a PanelBus responder before ReaderCards and ReaderLimitedUse, which keep the programming
// messages.
#include "sim/PanelBus.h"
#include "sim/ReaderCards.h"
#include "sim/ReaderLimitedUse.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace sim {

// How a reader cuts its answer into blocks.
struct CardStatusShape {
    int statusCards = 200; // cards per status block
    int limitedUseCards = 50; // cards per limited-use block
    bool limitedUseFirst = false;
    int firstSequence = 1;
};

class ReaderCardStatus {
public:
    ReaderCardStatus(const ReaderCards& cards, const ReaderLimitedUse& limitedUse);

    using Shape = CardStatusShape;
    // Adds the reader, or starts it afresh: no answer running, no faults, counts at zero.
    void AddReader(std::uint8_t node, Shape shape = {});
    // Faults of the next answer, by block index (0 = the first block sent).
    void RepeatBlock(std::uint8_t node, int index);
    void SkipBlock(std::uint8_t node, int index);
    void WithholdBlock(std::uint8_t node, int index, int acknowledgements);
    void SetSilent(std::uint8_t node, bool silent);
    void SetAnswerNode(std::uint8_t node, std::uint8_t answerAs); // 0: its own
    // Blocks sent and acknowledgements taken, this far.
    int BlocksSent(std::uint8_t node) const;
    int Accepted(std::uint8_t node) const;
    int Refused(std::uint8_t node) const;
    // The answer still has blocks to send.
    bool Answering(std::uint8_t node) const;

    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

private:
    struct Reader {
        Shape shape;
        std::vector<Bytes> blocks; // the running answer
        std::size_t next = 0; // index of the block the next acknowledgement brings
        std::set<int> repeat;
        std::set<int> skip;
        std::map<int, int> withhold;
        bool repeated = false;
        bool heldBack = false; // the block at next was held back
        bool silent = false;
        std::uint8_t answerAs = 0;
        int sent = 0;
        int accepted = 0;
        int refused = 0;
    };
    std::vector<Bytes> Blocks(std::uint8_t node, std::uint8_t from, Reader& reader, int first, int last) const;
    std::vector<Bytes> SendNext(Reader& reader);

    const ReaderCards& cards_;
    const ReaderLimitedUse& limitedUse_;
    mutable std::mutex mutex_;
    std::map<std::uint8_t, Reader> readers_;
};

} // namespace sim
