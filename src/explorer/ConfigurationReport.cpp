/*
 * Decodes a reader's Configuration Report into a TConfigurationReport, reads a reader's name from
 * a Reader ID report, and writes a found reader as one NEWRDRS row. Every byte is read through
 * ByteAt or ReportFieldText, so a short message gives zeros or a shorter text and is never read
 * past its end. AppendNewReader takes DecodeConfigurationReport's result and writes the serial
 * number as the reader's first name.
 */
#include "explorer/ConfigurationReport.h"

#include "platform/ads/Table.h"

namespace {

// ReaderModel codes that the decoding tells apart.
constexpr int LpxModel = 3;
constexpr int LpxeModel = 4;
// A reader of model 3 with firmware 3.00 or later is the later model.
constexpr int LpxeFirmware = 300;

std::uint8_t ByteAt(std::span<const std::uint8_t> message, std::size_t index)
{
    // Bytes past the end read as 0, so a truncated report gives Node, Model or Firmware 0 rather
    // than an out-of-range read.
    return index < message.size() ? message[index] : 0;
}

} // namespace

QString ReportFieldText(std::span<const std::uint8_t> message, std::size_t offset, std::size_t width)
{
    QString text;
    // The loop stops at the first of three limits: width bytes, the message's end, or a NUL. An
    // offset at or past the end gives an empty text.
    for (std::size_t i = offset; i < offset + width && i < message.size(); ++i) {
        const std::uint8_t byte = message[i];
        if (byte == 0)
            break;
        // One byte outside 0x20..0x7E discards the whole text, not just that byte, so a name with
        // one control byte becomes empty.
        if (byte < 0x20 || byte > 0x7E)
            return QString();
        text += QChar(byte);
    }
    return text;
}

TConfigurationReport DecodeConfigurationReport(std::span<const std::uint8_t> message)
{
    TConfigurationReport report;
    report.Node = ByteAt(message, 1);
    report.Serial = ReportFieldText(message, 4, SerialNumberWidth);
    report.Model = ByteAt(message, 2);
    // Big-endian: bytes 0x01 and 0x2C give 1 x 256 + 44 = 300, which the model check below treats
    // as the later firmware.
    report.Firmware = ByteAt(message, 14) * 256 + ByteAt(message, 15);
    // The top two bits of byte 19 (0..3) are the whole reader number for the older model and the
    // low part for later ones.
    const int lowBits = ByteAt(message, 19) >> 6;
    // Model 3 counts as the older model until its firmware reaches LpxeFirmware. It is then
    // relabelled, and the check below recomputes its number.
    if (report.Model == LpxModel) {
        report.ReaderNumber = lowBits;
        if (report.Firmware >= LpxeFirmware)
            report.Model = LpxeModel;
    }
    // Byte 18's low three bits form the high part: [18]&7 = 2 and lowBits 1 give 2 x 4 + 1 = 9, so
    // the range is 0..31.
    if (report.Model >= LpxeModel)
        report.ReaderNumber = (ByteAt(message, 18) & 0x07) * 4 + lowBits;
    return report;
}

QString DecodeReaderName(std::span<const std::uint8_t> message)
{
    // One byte beyond the field tells a name that fills it from one that runs past it.
    const QString name = ReportFieldText(message, 4, ReaderNameWidth + 1);
    return static_cast<std::size_t>(name.size()) > ReaderNameWidth ? QString() : name;
}

void AppendNewReader(ads::TAdsTable& newReaders, const TConfigurationReport& report, const QString& location,
    int port, const QString& group)
{
    // Append opens the new row and Post stores it, and the field writes in between fill that row.
    newReaders.Append();
    newReaders.FieldByName("SERIAL_NUM").SetString(report.Serial);
    newReaders.FieldByName("NODE_ID").SetInteger(report.Node);
    newReaders.FieldByName("SW_REV").SetInteger(report.Firmware);
    newReaders.FieldByName("COMM_OK").SetBool(true);
    newReaders.FieldByName("LOCATION").SetString(location);
    newReaders.FieldByName("RDR_NUM").SetInteger(report.ReaderNumber);
    newReaders.FieldByName("READER_ID").SetString(report.Serial);
    newReaders.FieldByName("RDR_TYPE").SetInteger(report.Model);
    newReaders.FieldByName("COM_HANDEL").SetInteger(port);
    newReaders.FieldByName("GROUP_ID").SetString(group);
    newReaders.FieldByName("PANEL_SN").SetString(QString());
    newReaders.Post();
}
