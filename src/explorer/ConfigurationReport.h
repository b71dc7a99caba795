#pragma once
// What a reader tells about itself when it is found: its Configuration Report (message type 8) decoded
// into the fields of a NEWRDRS row, and the texts of the reports read within their fields. Texts from a
// panel are taken only as far as their field and the received message reach, and only when every byte is
// printable ASCII.
#include <QString>
#include <cstdint>
#include <span>

namespace ads {
class TAdsTable;
}

struct TConfigurationReport {
    int Node = 0; // the source node, byte [1]
    QString Serial; // the text from [4], at most 10 characters; empty when unusable
    int Model = 0; // the ReaderModel code (RDR_TYPE)
    int Firmware = 0; // revision x 100: [14] x 256 + [15]
    int ReaderNumber = 0; // the reader's number within its panel (RDR_NUM)
};

// The width of SERIAL_NUM and of the serial-number field of the report.
constexpr std::size_t SerialNumberWidth = 10;
// The width of READER_ID and of the name field of the Reader ID report.
constexpr std::size_t ReaderNameWidth = 20;

// The text at offset: its bytes up to the first NUL, at most width of them and never past the message's
// end. Empty when any of those bytes is not printable ASCII.
QString ReportFieldText(std::span<const std::uint8_t> message, std::size_t offset, std::size_t width);

TConfigurationReport DecodeConfigurationReport(std::span<const std::uint8_t> message);

// The reader's name from a Reader ID report (the text from [4]); empty when it is longer than its field
// or holds a byte that is not printable ASCII, so that the reader keeps its serial number as its name.
QString DecodeReaderName(std::span<const std::uint8_t> message);

// Appends the NEWRDRS row of a found reader: its name is its serial number until the reader tells its own.
void AppendNewReader(ads::TAdsTable& newReaders, const TConfigurationReport& report, const QString& location,
    int port, const QString& group);
