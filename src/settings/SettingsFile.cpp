// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsFile.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace SettingsFile {

SettingsMap defaults() {
    SettingsMap p;
    p.set(QStringLiteral("askPrinter"), false);
    p.set(QStringLiteral("SelectedPrinter"), QString());
    p.set(QStringLiteral("SelectedSize"), QString());
    p.set(QStringLiteral("watchFolder"), false);
    p.set(QStringLiteral("watchLocation"), QString());
    p.set(QStringLiteral("watchDelMove"), 0);
    p.set(QStringLiteral("watchMoveLocation"), QString());
    p.set(QStringLiteral("showNotifications"), true);
    p.set(QStringLiteral("movDelDropped"), false);
    p.set(QStringLiteral("TranslateDPI"), false);
    p.set(QStringLiteral("IgnorePDFs"), true);
    p.set(QStringLiteral("watchCheckFrequency"), 3);
    p.set(QStringLiteral("URLScheme"), true);
    p.set(QStringLiteral("Applescript"), true);
    p.set(QStringLiteral("WebService"), false);
    p.set(QStringLiteral("WebService_Port"), 6632);
    p.set(QStringLiteral("WebService_Token"), QString());
    p.set(QStringLiteral("DisplayStyle"), 0);
    p.set(QStringLiteral("skipincompatible"), true);
    p.set(QStringLiteral("FromDPI"), 0);
    p.set(QStringLiteral("ToDPI"), 0);
    return p;
}

SettingsMap knownKeys() {
    SettingsMap p = defaults();
    p.set(QStringLiteral("forceSize"), false);
    p.set(QStringLiteral("TranslateExact"), false);
    p.set(QStringLiteral("showJobProblems"), true);
    // Central printing through a broker: off while Broker_URL or Broker_Station is empty.
    p.set(QStringLiteral("Broker_URL"), QString());
    p.set(QStringLiteral("Broker_Station"), QString());
    p.set(QStringLiteral("Broker_User"), QString());
    p.set(QStringLiteral("Broker_Password"), QString());
    p.set(QStringLiteral("Broker_CAFile"), QString());
    // "ROLE=QUEUE[,SIZE]" entries separated by ";" (StationRoles).
    p.set(QStringLiteral("Broker_Roles"), QString());
    return p;
}

// Cuts the text at each CR; the piece after the last CR is stored too, so "a:1\r" also stores an
// empty key and "a:1\r\n" a key made of the line feed, both with empty values, which serialize()
// and SettingsStore::reload() skip because they trim to nothing.
void readInto(SettingsMap& prefs, const QByteArray& content) {
    const QString text = QString::fromUtf8(content);
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(QLatin1Char('\r'), start);
        const QStringView line = QStringView(text).mid(start, end < 0 ? -1 : end - start);
        // Only the first colon splits, so "a:b:c" stores key "a" with value "b:c".
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            prefs.set(line.toString(), QString());
        else
            prefs.set(line.left(colon).toString(), line.mid(colon + 1).toString());
        if (end < 0)
            break;
        start = end + 1;
    }
}

// Trailing line feeds are dropped first, then the content must end in CR: "a:1\rb:2\r\n" passes
// that step, while "a:1\rb:2" and an empty file fail it.
bool parses(const QByteArray& content) {
    QByteArray whole = content;
    while (whole.endsWith('\n'))
        whole.chop(1);
    if (!whole.endsWith('\r'))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(whole);
    if (decoder.hasError())
        return false;
    // chopped(1) drops the final CR so split() yields no empty last piece; an empty line left
    // inside fails the colon test below.
    const QStringList lines = text.chopped(1).split(QLatin1Char('\r'));
    return std::all_of(lines.begin(), lines.end(), [](const QString& line) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // colon > 0 refuses ":x"; the trim refuses " :x", whose key is only spaces.
        return colon > 0 && !line.left(colon).trimmed().isEmpty();
    });
}

QString firstFault(const QByteArray& content) {
    QByteArray whole = content;
    while (whole.endsWith('\n'))
        whole.chop(1);
    if (whole.isEmpty())
        return QStringLiteral("it is empty");
    const QList<QByteArray> lines = whole.split('\r');
    // The last piece is what follows the last carriage return: nothing in a whole file.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype number = i + 1;
        // A whole file ends in CR, so split() leaves an empty last piece that ends the walk; text
        // after the last CR is an unfinished line.
        if (i == lines.size() - 1) {
            if (line.isEmpty())
                break;
            return QStringLiteral("line %1 does not end with a carriage return").arg(number);
        }
        // Stateless: a character cut at the line's end is an error, not one awaiting more bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(line);
        if (decoder.hasError())
            return QStringLiteral("line %1 is not UTF-8 text").arg(number);
        if (text.isEmpty())
            return QStringLiteral("line %1 is empty").arg(number);
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return QStringLiteral("line %1 has no colon between a key and its value").arg(number);
        if (text.left(colon).trimmed().isEmpty())
            return QStringLiteral("line %1 has no key before its colon").arg(number);
    }
    return {};
}

// Lines are counted by CR alone, and the first LF whose previous byte is not CR returns the count
// so far: "a:1\nb:2\r" gives 1, while an LF after CR is left to carriageReturnLineFeedLine().
qsizetype bareLineFeedLine(const QByteArray& content) {
    qsizetype last = content.size();
    while (last > 0 && content[last - 1] == '\n')
        --last;
    qsizetype line = 1;
    for (qsizetype i = 0; i < last; ++i) {
        if (content[i] == '\r')
            ++line;
        else if (content[i] == '\n' && (i == 0 || content[i - 1] != '\r'))
            return line;
    }
    return 0;
}

qsizetype carriageReturnLineFeedLine(const QByteArray& content) {
    qsizetype last = content.size();
    while (last > 0 && content[last - 1] == '\n')
        --last;
    const qsizetype at = content.left(last).indexOf("\r\n");
    return at < 0 ? 0 : content.left(at).count('\r') + 1;
}

namespace {
// The number format "#########": decimal digits, rounded to a whole number, no grouping.
QString wholeNumber(const QVariant& value) {
    double number = 0;
    if (value.typeId() == QMetaType::QString)
        number = value.toString().trimmed().toDouble();
    else
        number = value.toDouble();
    // A number beyond a double's range ("1e400") has no digits to write: its text stays, so that
    // it reads back as the same number rather than as "inf", which reads as 0.
    if (!std::isfinite(number))
        return SettingValue::toText(value);
    // std::round takes halves away from zero, so "2.5" is written 3 and "-2.5" is written -3; the
    // 'f' format with no decimals keeps large values out of exponent form.
    return QString::number(std::round(number), 'f', 0);
}
} // namespace

// Entries are written in the map's order, each as key, colon, value and CR, with no line feed.
QByteArray serialize(const SettingsMap& prefs) {
    QString out;
    for (const auto& [key, value] : prefs.entries()) {
        if (key.trimmed().isEmpty())
            continue;
        const QString text = SettingValue::toText(value);
        // A value whose text is blank, such as an empty default, is not written, so it is absent
        // rather than empty when the file is read back.
        if (text.trimmed().isEmpty())
            continue;
        out += key;
        out += QLatin1Char(':');
        out += SettingValue::readsAsNumber(value) ? wholeNumber(value) : text;
        out += QLatin1Char('\r');
    }
    return out.toUtf8();
}

} // namespace SettingsFile
