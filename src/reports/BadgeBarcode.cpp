#include "reports/BadgeBarcode.h"

#include <zint.h>

#include <memory>

int ZintSymbology(int barcodeType)
{
    static constexpr int symbologies[] = {
        BARCODE_C25INTER, // Code 2_5_interleaved
        BARCODE_C25IND, // Code 2_5_industrial
        BARCODE_C25STANDARD, // Code 2_5_matrix
        BARCODE_CODE39, // Code 39
        BARCODE_EXCODE39, // Code 39 Extended
        BARCODE_CODE128, // Code 128A
        BARCODE_CODE128B, // Code 128B
        BARCODE_CODE128, // Code 128C
        BARCODE_CODE93, // Code 93 (libzint's Code 93 takes the full character set)
        BARCODE_CODE93, // Code 93 Extended
        BARCODE_MSI_PLESSEY, // Code MSI
        BARCODE_POSTNET, // Code Post Net
        BARCODE_CODABAR, // Code Coda bar
        BARCODE_EANX, // Code EAN8 (EAN-8 for up to 7 digits)
        BARCODE_EANX, // Code EAN13
        BARCODE_UPCA, // Code UPC_A
        BARCODE_UPCE, // Code UPC_E0
        BARCODE_UPCE, // Code UPC_E1
        BARCODE_EANX, // Code UPC_Supp2 (a two-digit add-on is an EAN-2)
        BARCODE_EANX, // Code UPC_Supp5
        BARCODE_GS1_128, // Code EAN 128A
        BARCODE_GS1_128, // Code EAN 128B
        BARCODE_GS1_128, // Code EAN 128C
    };
    if (barcodeType < 0 || barcodeType >= static_cast<int>(std::size(symbologies)))
        return 0;
    return symbologies[barcodeType];
}

std::optional<BarcodeBars> MakeBarcode(int barcodeType, const QString& text, double height)
{
    const int symbology = ZintSymbology(barcodeType);
    if (symbology == 0 || text.isEmpty())
        return std::nullopt;
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        return std::nullopt;
    symbol->symbology = symbology;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    symbol->scale = 0.5f; // one unit a module
    // Zint's check characters where the symbology offers them optionally.
    if (symbology == BARCODE_CODE39 || symbology == BARCODE_EXCODE39)
        symbol->option_2 = 0;
    const QByteArray data = text.toUtf8();
    const int error = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
        static_cast<int>(data.size()));
    if (error >= ZINT_ERROR)
        return std::nullopt;
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector)
        return std::nullopt;
    const zint_vector& vector = *symbol->vector;
    BarcodeBars result;
    const double scaleY = vector.height > 0 ? height / vector.height : 1;
    for (const zint_vector_rect* rect = vector.rectangles; rect; rect = rect->next)
        result.bars.push_back(QRectF(rect->x, rect->y * scaleY, rect->width, rect->height * scaleY));
    result.width = vector.width;
    result.height = height;
    return result;
}
