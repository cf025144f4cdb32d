// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/ZplInterpreter.h"

#include "printing/ZplGraphicCodec.h"
#include "printing/ZplTokenizer.h"
#include "render/BarcodeCommands.h"
#include "render/BarcodeDrawer.h"
#include "render/CommandArgs.h"
#include "render/FieldText.h"
#include "render/GraphicField.h"
#include "render/LabelCanvas.h"
#include "render/ShapeDrawing.h"
#include "render/TextField.h"
#include "render/ZplFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool is(const ZplToken& token, const char* name) {
    return token.name[0] == name[0] && token.name[1] == name[1];
}

CommandArgs argsOf(const ZplToken& token) {
    return CommandArgs(token.parameters(), token.end);
}

// Field data is bounded: no real field comes near, and every drawer's work grows with it.
constexpr qsizetype MaxFieldData = 64 * 1024;
constexpr int MaxCoordinate = 32000;

// Commands that change nothing in the picture: media, speed, darkness, copies.
bool noInk(const ZplToken& token) {
    static const char* const names[] = {"PQ", "PR", "MD", "MN", "MT", "MM", "JU", "SD", "CC",
                                        "CT", "PF", "MF", "JM", "TA", "JS", "PH", "SN", "XB"};
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char* n) { return is(token, n); });
}

} // namespace

// Stored formats and graphics together: far beyond any printer's memory for them.
constexpr qint64 MaxStoredBytes = 64 * 1024 * 1024;

ZplInterpreter::ZplInterpreter(const RenderOptions& options, LabelSink sink)
    : m_options(options), m_sink(std::move(sink)), m_stored(MaxStoredBytes) {}

ZplInterpreter::~ZplInterpreter() = default;

bool ZplInterpreter::run(const QByteArray& zpl) {
    // Recalling a stored format runs it again; together the recalls may run a few times the
    // program's own size, so that the time stays linear in the input.
    m_recallBudget = 16 * qint64(zpl.size()) + 1024 * 1024;
    ZplTokenizer tokens(zpl);
    ZplToken token;
    while (!m_stopped && tokens.next(token))
        command(token, tokens);
    if (!m_stopped && m_canvas)
        endLabel();
    return m_error.isEmpty() && !m_stopped;
}

void ZplInterpreter::refuse(const QString& why) {
    m_error = why;
    m_stopped = true;
}

void ZplInterpreter::skip(const ZplToken& token) {
    const char prefix = token.kind == ZplToken::Kind::Control ? '~' : '^';
    QString name(QLatin1Char{prefix});
    for (const char c : token.name) {
        if (c >= '!' && c <= '~')
            name += QLatin1Char(c);
    }
    ++m_skipped[name];
}

void ZplInterpreter::command(const ZplToken& token, const ZplTokenizer& rest) {
    if (token.kind == ZplToken::Kind::Text)
        return;
    if (token.kind == ZplToken::Kind::Control) {
        if (is(token, "DG"))
            storeGraphic(token);
        else if (!noInk(token))
            skip(token);
        return;
    }
    if (m_inRecall && (is(token, "XA") || is(token, "XZ") || is(token, "DF") || is(token, "XF")))
        return; // a stored format is run inside the label that recalls it
    if (is(token, "XA")) {
        beginLabel(rest);
        return;
    }
    if (!m_canvas)
        return; // outside a label nothing is drawn
    if (m_canvas->overBudget()) {
        refuse(QStringLiteral("The label draws too much to be drawn."));
        return;
    }
    if (m_storing && !is(token, "XZ"))
        return;
    if (storedCommand(token, rest) || labelCommand(token) || fieldCommand(token) ||
        graphicCommand(token) || noInk(token))
        return;
    skip(token);
}

void ZplInterpreter::beginLabel(const ZplTokenizer& rest) {
    if (m_canvas)
        endLabel();
    // ^PW and ^LL hold for the whole label wherever they stand in it.
    ZplTokenizer ahead = rest;
    ZplToken token;
    while (ahead.next(token) && !(token.kind == ZplToken::Kind::Format && is(token, "XZ"))) {
        if (token.kind != ZplToken::Kind::Format)
            continue;
        if (is(token, "PW"))
            m_label.width = int(argsOf(token).integer(0, m_label.width, 1, 1'000'000));
        else if (is(token, "LL"))
            m_label.length = int(argsOf(token).integer(0, m_label.length, 1, 1'000'000));
    }
    const double dpmm = m_options.dotsPerMm;
    const auto dots = [&](double mm, int programmed, double fallbackMm) -> qint64 {
        if (mm > 0)
            return qint64(std::llround(mm * dpmm));
        return programmed > 0 ? programmed : qint64(std::llround(fallbackMm * dpmm));
    };
    const qint64 width = dots(m_options.widthMm, m_label.width, 101.6);
    const qint64 height = dots(m_options.heightMm, m_label.length, 152.4);
    if (width < 1 || height < 1 || width * height > MaxDots) {
        refuse(QStringLiteral("The label is %1 × %2 dots, more than the %3 million a picture may "
                              "have.")
                   .arg(width)
                   .arg(height)
                   .arg(MaxDots / 1'000'000));
        return;
    }
    // Room to draw every dot twenty times over (and a million more for small labels): far
    // beyond any real label, which covers its dots two or three times.
    m_canvas =
        std::make_unique<LabelCanvas>(int(width), int(height), width * height * 20 + 1'000'000);
    m_field = FieldState{};
    m_recall.clear();
    m_fieldValues.clear();
}

void ZplInterpreter::endLabel() {
    endField();
    if (m_storing) {
        m_storing = false;
        m_canvas.reset();
        return;
    }
    if (!m_recall.isEmpty())
        runRecalledFormat();
    if (m_stopped)
        return;
    if (m_canvas->overBudget()) {
        refuse(QStringLiteral("The label draws too much to be drawn."));
        return;
    }
    QImage image = m_canvas->take(m_label.upsideDown);
    m_canvas.reset();
    if (!m_sink(std::move(image)))
        m_stopped = true;
}

bool ZplInterpreter::labelCommand(const ZplToken& token) {
    const CommandArgs args = argsOf(token);
    if (is(token, "XZ")) {
        endLabel();
    } else if (is(token, "LH")) {
        m_label.homeX = int(args.integer(0, m_label.homeX, 0, MaxCoordinate));
        m_label.homeY = int(args.integer(1, m_label.homeY, 0, MaxCoordinate));
    } else if (is(token, "LS")) {
        m_label.shift = int(args.integer(0, 0, -9999, 9999));
    } else if (is(token, "LT")) {
        m_label.top = int(args.integer(0, 0, -120, 120));
    } else if (is(token, "PW") || is(token, "LL")) {
        // Read when the label began.
    } else if (is(token, "PO")) {
        m_label.upsideDown = args.letter(0, 'N') == 'I';
    } else if (is(token, "LR")) {
        m_label.reverseAll = args.yes(0, false);
    } else if (is(token, "FW")) {
        const char r = args.letter(0, m_label.rotation);
        if (r == 'N' || r == 'R' || r == 'I' || r == 'B')
            m_label.rotation = r;
        m_label.justification = int(args.integer(1, m_label.justification, 0, 1));
    } else if (is(token, "CF")) {
        const char name = args.letter(0, m_label.font.name);
        m_label.font = FontChoice{name, int(args.integer(1, 0, 0, MaxCoordinate)),
                                  int(args.integer(2, 0, 0, MaxCoordinate))};
    } else if (is(token, "BY")) {
        m_label.moduleWidth = int(args.integer(0, m_label.moduleWidth, 1, 10));
        m_label.ratio = args.number(1, m_label.ratio, 2.0, 3.0);
        m_label.barHeight = int(args.integer(2, m_label.barHeight, 1, MaxCoordinate));
    } else if (is(token, "CI")) {
        const auto set = int(args.integer(0, -1, 0, 99));
        if (set == 0 || set == 27 || set == 28)
            m_label.encoding = set;
        else
            skip(token);
    } else if (is(token, "FX")) {
        // A comment.
    } else {
        return false;
    }
    return true;
}

bool ZplInterpreter::fieldCommand(const ZplToken& token) {
    const CommandArgs args = argsOf(token);
    if (is(token, "FO") || is(token, "FT")) {
        m_field.x = int(args.integer(0, 0, 0, MaxCoordinate));
        m_field.y = int(args.integer(1, 0, 0, MaxCoordinate));
        m_field.typeset = is(token, "FT");
        m_field.justification = int(args.integer(2, -1, 0, 1));
    } else if (is(token, "FS")) {
        endField();
    } else if (is(token, "FD") || is(token, "FV")) {
        const char* begin = token.parameters();
        m_field.data = QByteArray(begin, std::min<qsizetype>(token.end - begin, MaxFieldData));
    } else if (is(token, "TB")) {
        const char r = args.letter(0, '\0');
        if (r == 'N' || r == 'R' || r == 'I' || r == 'B')
            m_field.rotation = r;
        FieldBlock block;
        block.width = int(args.integer(1, 0, 0, MaxCoordinate));
        block.height = int(args.integer(2, 0, 0, MaxCoordinate));
        m_field.block = block;
    } else if (is(token, "FN")) {
        m_field.number = int(args.integer(0, 0, 0, 9999));
    } else if (is(token, "FR")) {
        m_field.reverse = true;
    } else if (is(token, "FH")) {
        const QByteArrayView t(token.parameters(), token.end - token.parameters());
        m_field.hexIndicator = t.isEmpty() || t[0] == '\r' || t[0] == '\n' ? '_' : t[0];
    } else if (is(token, "FB")) {
        FieldBlock block;
        block.width = int(args.integer(0, 0, 0, MaxCoordinate));
        block.lines = int(args.integer(1, 1, 1, 9999));
        block.spacing = int(args.integer(2, 0, -9999, 9999));
        const char j = args.letter(3, 'L');
        block.justification = (j == 'C' || j == 'R' || j == 'J') ? j : 'L';
        block.indent = int(args.integer(4, 0, 0, 9999));
        m_field.block = block;
    } else if (token.name[0] == 'B') {
        m_field.barcode = QByteArray(token.name, 2);
        m_field.barcodeArgs = QByteArray(token.parameters(), token.end - token.parameters());
    } else if (token.name[0] == 'A' && token.name[1] != '@') {
        const char r = args.letter(0, '\0');
        if (r == 'N' || r == 'R' || r == 'I' || r == 'B')
            m_field.rotation = r;
        m_field.font = FontChoice{token.name[1] ? token.name[1] : m_label.font.name,
                                  int(args.integer(1, 0, 0, MaxCoordinate)),
                                  int(args.integer(2, 0, 0, MaxCoordinate))};
    } else {
        return false;
    }
    return true;
}

Ink ZplInterpreter::fieldInk(char colour) const {
    if (m_field.reverse || m_label.reverseAll)
        return Ink::Reverse;
    return colour == 'W' ? Ink::White : Ink::Black;
}

qint64 ZplInterpreter::fieldX() const {
    return qint64(m_label.homeX) + m_field.x - m_label.shift;
}

qint64 ZplInterpreter::fieldY() const {
    return qint64(m_label.homeY) + m_field.y + m_label.top;
}

bool ZplInterpreter::graphicCommand(const ZplToken& token) {
    const CommandArgs args = argsOf(token);
    const qint64 x = fieldX();
    qint64 y = fieldY();
    if (is(token, "GB")) {
        const qint64 t = args.integer(2, 1, 1, MaxCoordinate);
        const qint64 w = std::max(t, args.integer(0, t, 0, MaxCoordinate));
        const qint64 h = std::max(t, args.integer(1, t, 0, MaxCoordinate));
        ShapeDrawing::box(*m_canvas, x, m_field.typeset ? y - h : y, w, h, t,
                          int(args.integer(4, 0, 0, 8)), fieldInk(args.letter(3, 'B')));
    } else if (is(token, "GC")) {
        const qint64 d = args.integer(0, 3, 3, 4095);
        ShapeDrawing::ellipse(*m_canvas, x, m_field.typeset ? y - d : y, d, d,
                              args.integer(1, 1, 1, 4095), fieldInk(args.letter(2, 'B')));
    } else if (is(token, "GE")) {
        const qint64 t = args.integer(2, 1, 1, 4095);
        const qint64 w = std::max(t, args.integer(0, t, 3, 4095));
        const qint64 h = std::max(t, args.integer(1, t, 3, 4095));
        ShapeDrawing::ellipse(*m_canvas, x, m_field.typeset ? y - h : y, w, h, t,
                              fieldInk(args.letter(3, 'B')));
    } else if (is(token, "GD")) {
        const qint64 t = args.integer(2, 1, 1, MaxCoordinate);
        const qint64 w = std::max(t, args.integer(0, t, 3, MaxCoordinate));
        const qint64 h = std::max(t, args.integer(1, t, 3, MaxCoordinate));
        const char o = args.letter(4, 'R');
        ShapeDrawing::diagonal(*m_canvas, x, m_field.typeset ? y - h : y, w, h, t,
                               o == 'R' || o == '/', fieldInk(args.letter(3, 'B')));
    } else if (is(token, "GF")) {
        const GraphicField::Outcome outcome =
            GraphicField::draw(*m_canvas, token.parameters(), token.end, x, y, m_field.typeset,
                               fieldInk('B'), MaxDots);
        if (!outcome.error.isEmpty())
            refuse(outcome.error);
        else if (outcome.skipped)
            skip(token);
    } else {
        return false;
    }
    return true;
}

FieldPlacement::Origin ZplInterpreter::fieldOrigin() const {
    const int justification =
        m_field.justification >= 0 ? m_field.justification : m_label.justification;
    return {double(fieldX()), double(fieldY()), m_field.typeset, justification == 1};
}

char ZplInterpreter::fieldRotation() const {
    return m_field.rotation ? m_field.rotation : m_label.rotation;
}

QByteArray ZplInterpreter::fieldBytes() const {
    QByteArray data = *m_field.data;
    // Line breaks in a program are layout, never data.
    data.replace('\r', QByteArray()).replace('\n', QByteArray());
    return FieldText::unescaped(data, m_field.hexIndicator);
}

QString ZplInterpreter::fieldText() const {
    return FieldText::decoded(fieldBytes(), m_label.encoding);
}

void ZplInterpreter::endField() {
    if (m_field.number >= 0 && !m_inRecall && !m_recall.isEmpty()) {
        // The recalling label's data for the stored format's field.
        if (m_field.data)
            m_fieldValues.insert(m_field.number, *m_field.data);
        m_field = FieldState{};
        return;
    }
    if (m_field.number >= 0 && m_inRecall && m_fieldValues.contains(m_field.number))
        m_field.data = m_fieldValues.value(m_field.number);
    if (m_field.data && m_field.barcode.isEmpty())
        drawText();
    else if (m_field.data)
        drawBarcode();
    m_field = FieldState{};
}

void ZplInterpreter::drawBarcode() {
    const CommandArgs args(m_field.barcodeArgs.constData(),
                           m_field.barcodeArgs.constData() + m_field.barcodeArgs.size());
    const std::optional<BarcodeSymbol> wanted = BarcodeCommands::symbol(
        m_field.barcode, args, fieldBytes(), m_label, fieldRotation(), m_options.dotsPerMm);
    FieldPlacement::Origin origin = fieldOrigin();
    // A printer sets a QR code placed by ^FO lower by the ^BY bar height, and labels are laid
    // out around that.
    if (m_field.barcode == "BQ" && !origin.typeset)
        origin.y += m_label.barHeight;
    // A symbology not drawn, or data the symbology cannot hold, leaves the field out.
    if (!wanted || !BarcodeDrawer::draw(*m_canvas, *wanted, origin, fieldInk('B')).isEmpty())
        ++m_skipped[QStringLiteral("^") + QString::fromLatin1(m_field.barcode)];
}

void ZplInterpreter::drawText() {
    FontChoice choice = m_field.font.value_or(m_label.font);
    if (choice.name == m_label.font.name && choice.height == 0 && choice.width == 0)
        choice = m_label.font;
    const std::optional<ZplFont> font = ZplFont::choose(choice);
    if (!font) {
        ++m_skipped[QStringLiteral("^A") + QLatin1Char(choice.name)];
        return;
    }
    TextField::draw(*m_canvas, fieldText(), *font, fieldRotation(), fieldOrigin(), m_field.block,
                    fieldInk('B'));
}

bool ZplInterpreter::storedCommand(const ZplToken& token, const ZplTokenizer& rest) {
    if (is(token, "DF")) {
        // The format runs from here to the label's end; the label itself prints nothing.
        ZplTokenizer ahead = rest;
        ZplToken next;
        const char* end = token.end;
        while (ahead.next(next) && !(next.kind == ZplToken::Kind::Format && is(next, "XZ")))
            end = next.end;
        const QByteArray program(token.end, end - token.end);
        if (!m_stored.storeFormat(StoredObjects::key(argsOf(token).text(0), ".ZPL"), program))
            refuse(QStringLiteral("The program stores more than %1 MB of formats and graphics.")
                       .arg(MaxStoredBytes / 1024 / 1024));
        m_storing = true;
    } else if (is(token, "XF")) {
        m_recall = StoredObjects::key(argsOf(token).text(0), ".ZPL");
    } else if (is(token, "XG")) {
        const CommandArgs args = argsOf(token);
        recallGraphic(token, int(args.integer(1, 1, 1, 10)), int(args.integer(2, 1, 1, 10)));
    } else if (is(token, "IM")) {
        recallGraphic(token, 1, 1);
    } else {
        return false;
    }
    return true;
}

void ZplInterpreter::runRecalledFormat() {
    const std::optional<QByteArray> program = m_stored.format(m_recall);
    m_recall.clear();
    if (!program) {
        ++m_skipped[QStringLiteral("^XF")];
        return;
    }
    m_recallBudget -= program->size();
    if (m_recallBudget < 0) {
        refuse(QStringLiteral("The program recalls its stored formats too often."));
        return;
    }
    m_inRecall = true;
    m_field = FieldState{};
    ZplTokenizer tokens(*program);
    ZplToken token;
    while (!m_stopped && tokens.next(token))
        command(token, tokens);
    endField();
    m_inRecall = false;
}

// ~DGd:o.x,t,w,data: a graphic of t bytes in rows of w, stored for ^XG and ^IM.
void ZplInterpreter::storeGraphic(const ZplToken& token) {
    const char* p = token.parameters();
    const char* commas[3] = {};
    const char* scan = p;
    for (const char*& comma : commas) {
        comma = static_cast<const char*>(std::memchr(scan, ',', size_t(token.end - scan)));
        if (!comma) {
            skip(token);
            return;
        }
        scan = comma + 1;
    }
    const CommandArgs args(p, commas[2]);
    const qint64 total = args.integer(1, 0, 0, qint64(1) << 40);
    const qint64 rowBytes = args.integer(2, 0, 0, qint64(1) << 40);
    if (total <= 0 || rowBytes <= 0)
        return;
    if (total > MaxDots / 8 || rowBytes > MaxDots / 8) {
        refuse(QStringLiteral("A graphic of %1 bytes is larger than a label can be.").arg(total));
        return;
    }
    std::optional<QByteArray> bytes =
        ZplGraphicCodec::decode(commas[2] + 1, token.end, rowBytes, total);
    if (!bytes) {
        refuse(QStringLiteral("A graphic's data does not decode to the %1 bytes it states.")
                   .arg(total));
        return;
    }
    bytes->truncate(total / rowBytes * rowBytes);
    if (!m_stored.storeGraphic(StoredObjects::key(args.text(0), ".GRF"),
                               MonoBitmap(rowBytes, std::move(*bytes))))
        refuse(QStringLiteral("The program stores more than %1 MB of formats and graphics.")
                   .arg(MaxStoredBytes / 1024 / 1024));
}

void ZplInterpreter::recallGraphic(const ZplToken& token, int wide, int high) {
    const MonoBitmap* bitmap = m_stored.graphic(StoredObjects::key(argsOf(token).text(0), ".GRF"));
    if (!bitmap) {
        skip(token);
        return;
    }
    const qint64 rows = bitmap->rows();
    const qint64 y = m_field.typeset ? fieldY() - rows * high : fieldY();
    GraphicField::drawBits(*m_canvas, reinterpret_cast<const uchar*>(bitmap->bytes().constData()),
                           bitmap->rowBytes(), rows, fieldX(), y, fieldInk('B'), wide, high);
}
