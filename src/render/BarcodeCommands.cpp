// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/BarcodeCommands.h"

#include "render/CommandArgs.h"
#include "render/LabelState.h"

#include <zint.h>

#include <algorithm>

namespace BarcodeCommands {
namespace {

constexpr int MaxHeight = 32000;

char orientation(const CommandArgs& args, qsizetype i, char fallback) {
    const char r = args.letter(i, fallback);
    return (r == 'N' || r == 'R' || r == 'I' || r == 'B') ? r : fallback;
}

BarcodeSymbol::Text line(const CommandArgs& args, qsizetype shown, qsizetype above, bool fallback) {
    if (!args.yes(shown, fallback))
        return BarcodeSymbol::Text::None;
    return args.yes(above, false) ? BarcodeSymbol::Text::Above : BarcodeSymbol::Text::Below;
}

QByteArray digits(const QByteArray& data) {
    QByteArray out;
    for (const char c : data) {
        if (c >= '0' && c <= '9')
            out.append(c);
    }
    return out;
}

// The GS1 check digit of a string of digits (weights 3 and 1 from the right).
char checkDigit(const QByteArray& d) {
    int sum = 0;
    for (qsizetype i = 0; i < d.size(); ++i)
        sum += (d[d.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
    return char('0' + (10 - sum % 10) % 10);
}

// Whether ^BC data in mode N asks for subset C: it starts in it (">;") or changes to it (">5").
bool asksForSubsetC(const QByteArray& data) {
    for (qsizetype i = 0; i + 1 < data.size(); ++i) {
        if (data[i] != '>')
            continue;
        if (data[i + 1] == ';' || data[i + 1] == '5')
            return true;
        ++i; // the invocation's second character is not data
    }
    return false;
}

// ^BC in mode N takes subset codes (">:" and so on) in its data; zint takes none,
// so they are dropped and ">0" and ">=" become the characters they stand for.
QByteArray code128Data(const QByteArray& data) {
    QByteArray out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] == '>' && i + 1 < data.size()) {
            const char code = data[i + 1];
            ++i;
            if (code == '0')
                out.append('>');
            else if (code == '=')
                out.append('~');
            continue;
        }
        out.append(data[i]);
    }
    return out;
}

void code128(BarcodeSymbol& s, const CommandArgs& args, const QByteArray& data) {
    s.text = line(args, 2, 3, true);
    const char mode = args.letter(5, 'N');
    if (mode == 'D') {
        // The data names its application identifiers in parentheses.
        s.symbology = BARCODE_GS1_128;
        s.inputMode = GS1_MODE | GS1PARENS_MODE | GS1NOCHECK_MODE;
        s.data = data;
    } else if (mode == 'U') {
        // UCC case mode: 19 digits (padded or cut), an SSCC after its AI, with its check digit.
        QByteArray d = digits(data).left(19);
        d = QByteArray(19 - d.size(), '0') + d;
        s.symbology = BARCODE_GS1_128;
        s.inputMode = GS1_MODE | GS1NOCHECK_MODE;
        s.data = '[' + d.left(2) + ']' + d.mid(2) + checkDigit(d);
    } else if (mode == 'A') {
        // The printer packs runs of digits into subset C itself, as zint does.
        s.symbology = BARCODE_CODE128;
        s.data = data;
    } else {
        // A printer keeps to subset B (or A where the data starts it) unless the data asks for
        // subset C; where it does, zint's choice of subsets is the nearest.
        s.symbology = asksForSubsetC(data) ? BARCODE_CODE128 : BARCODE_CODE128B;
        s.data = code128Data(data);
    }
}

// ^BQ's data: the error correction level and the input mode, a comma, then the data; in manual
// mode a character-mode letter (and for bytes a four-digit count) comes first.
void qrCode(BarcodeSymbol& s, const CommandArgs& args, const QByteArray& data, int dotsPerMm) {
    s.symbology = BARCODE_QRCODE;
    s.module = int(args.integer(2, std::max(1, dotsPerMm / 4), 1, 10));
    s.height = 0;
    s.rotation = 'N'; // QR codes print upright only
    const qsizetype comma = data.indexOf(',');
    char level = 'Q';
    QByteArray payload = data;
    if (comma >= 0 && comma <= 2) {
        level = comma > 0 ? char(data[0] & ~0x20) : 'Q';
        const bool manual = comma > 1 && (data[1] & ~0x20) == 'M';
        payload = data.mid(comma + 1);
        if (manual && !payload.isEmpty()) {
            const char kind = char(payload[0] & ~0x20);
            payload = payload.mid(kind == 'B' ? 5 : 1);
        }
    }
    const QByteArray levels = "LMQH";
    s.option1 = int(std::max<qsizetype>(0, levels.indexOf(level))) + 1;
    s.data = payload;
}

} // namespace

std::optional<BarcodeSymbol> symbol(const QByteArray& command, const CommandArgs& args,
                                    const QByteArray& data, const LabelState& label, char rotation,
                                    int dotsPerMm) {
    BarcodeSymbol s;
    s.dotsPerMm = dotsPerMm;
    s.module = label.moduleWidth;
    s.height = label.barHeight;
    s.data = data;
    const auto height = [&](qsizetype i) {
        s.height = int(args.integer(i, label.barHeight, 1, MaxHeight));
    };
    // The usual layout: orientation, height, line shown, line above.
    const auto common = [&](int symbology, bool textByDefault) {
        s.symbology = symbology;
        s.rotation = orientation(args, 0, rotation);
        height(1);
        s.text = line(args, 2, 3, textByDefault);
    };
    if (command == "BC") {
        s.rotation = orientation(args, 0, rotation);
        height(1);
        code128(s, args, data);
    } else if (command == "B3") {
        s.symbology = BARCODE_CODE39;
        s.rotation = orientation(args, 0, rotation);
        s.option2 = args.yes(1, false) ? 1 : 0;
        height(2);
        s.text = line(args, 3, 4, true);
        s.ratio = label.ratio;
    } else if (command == "BA") {
        common(BARCODE_CODE93, true);
    } else if (command == "B2") {
        common(BARCODE_C25INTER, true);
        s.option2 = args.yes(4, false) ? 1 : 0;
        s.ratio = label.ratio;
    } else if (command == "BK") {
        s.symbology = BARCODE_CODABAR;
        s.rotation = orientation(args, 0, rotation);
        height(2);
        s.text = line(args, 3, 4, true);
        s.ratio = label.ratio;
        const char start = args.letter(5, 'A');
        const char stop = args.letter(6, 'A');
        s.data = start + data + stop;
    } else if (command == "BE") {
        common(BARCODE_EANX, true);
        s.data = digits(data).left(12);
    } else if (command == "B8") {
        common(BARCODE_EANX, true);
        s.data = digits(data).left(7);
    } else if (command == "BU") {
        common(BARCODE_UPCA, true);
        s.data = digits(data).left(11);
    } else if (command == "B9") {
        common(BARCODE_UPCE, true);
        s.data = digits(data).left(7);
    } else if (command == "BQ") {
        qrCode(s, args, data, dotsPerMm);
    } else if (command == "BX") {
        if (args.integer(2, 200, 0, 200) != 200)
            return std::nullopt; // only ECC 200 is drawn
        s.symbology = BARCODE_DATAMATRIX;
        s.rotation = orientation(args, 0, rotation);
        s.module = int(args.integer(1, label.moduleWidth, 1, 1000));
        s.height = 0;
        s.option3 = DM_SQUARE;
    } else if (command == "B0") {
        s.symbology = BARCODE_AZTEC;
        s.rotation = orientation(args, 0, rotation);
        s.module = int(args.integer(1, std::max(1, dotsPerMm / 4), 1, 10));
        s.height = 0;
    } else if (command == "BR") {
        // GS1 DataBar: the kind, the module (magnification) and the linear part's height.
        static const int kinds[] = {BARCODE_DBAR_OMN,    BARCODE_DBAR_OMN, BARCODE_DBAR_STK,
                                    BARCODE_DBAR_OMNSTK, BARCODE_DBAR_LTD, BARCODE_DBAR_EXP};
        const auto kind = int(args.integer(1, 1, 1, 12));
        if (kind > 6)
            return std::nullopt; // the EAN/UPC and composite kinds are not drawn
        s.symbology = kinds[kind - 1];
        s.rotation = orientation(args, 0, rotation);
        s.module = int(args.integer(2, std::max(1, dotsPerMm / 4), 1, 10));
        s.height = int(args.integer(4, 25, 1, MaxHeight));
        if (kind == 6) {
            s.inputMode = GS1_MODE | (data.contains('(') ? GS1PARENS_MODE : 0);
        } else {
            s.data = digits(data).left(13);
        }
    } else if (command == "BD") {
        // MaxiCode: modes 2 and 3 carry a structured primary message, the first fifteen bytes:
        // class of service (3), country (3), postal code (9, or 6 in mode 3); zint takes it as
        // postal code, country, class.
        const auto mode = int(args.integer(0, 2, 2, 6));
        s.symbology = BARCODE_MAXICODE;
        s.option1 = mode;
        s.height = 0;
        s.module = 0; // drawn at its fixed size
        s.rotation = 'N';
        if (mode <= 3) {
            const QByteArray head = data.left(15);
            s.primary = head.mid(6) + head.mid(3, 3) + head.left(3);
            s.data = data.mid(15);
        }
    } else if (command == "B7") {
        s.symbology = BARCODE_PDF417;
        s.rotation = orientation(args, 0, rotation);
        height(1);
        s.option1 = int(args.integer(2, -1, 0, 8));
        s.option2 = int(args.integer(3, 0, 1, 30));
    } else {
        return std::nullopt;
    }
    return s;
}

} // namespace BarcodeCommands
