// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/CupsPrinterState.h"

#include "platform/TextRules.h"

#include <QStringList>

#include <algorithm>

namespace CupsPrinterState {

const char Request[] = R"({
	OPERATION Get-Printer-Attributes
	GROUP operation-attributes-tag
	ATTR charset attributes-charset utf-8
	ATTR language attributes-natural-language en
	ATTR uri printer-uri $uri
	ATTR name requesting-user-name $user
	ATTR keyword requested-attributes printer-state,printer-state-reasons
	STATUS successful-ok
	DISPLAY printer-state
	DISPLAY printer-state-reasons
}
)";

namespace {

using State = PrinterCondition::State;

// The fields of one CSV line: commas separate, double quotes enclose, "" inside quotes is one.
QStringList csvFields(const QString& line) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == QLatin1Char('"') && i + 1 < line.size() &&
            line[i + 1] == QLatin1Char('"')) {
            field += c;
            ++i;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char(',') && !quoted) {
            fields.append(std::exchange(field, {}));
        } else {
            field += c;
        }
    }
    fields.append(field);
    return fields;
}

// A reason without its severity ("media-empty-error" is "media-empty").
QString bare(const QString& reason) {
    for (const char* suffix : {"-error", "-warning", "-report"}) {
        if (reason.endsWith(QLatin1String(suffix)))
            return reason.chopped(qsizetype(qstrlen(suffix)));
    }
    return reason;
}

void add(PrinterCondition& condition, const QString& reason) {
    if (!condition.reasons.contains(reason))
        condition.reasons.append(reason);
}

void raise(State& state, State problem) {
    if (state == State::Unknown || state == State::Ready || int(problem) < int(state))
        state = problem;
}

} // namespace

PrinterCondition parse(const QString& ipptoolOutput) {
    PrinterCondition condition;
    const QStringList lines = TextRules::lines(ipptoolOutput);
    const qsizetype header = lines.indexOf(QStringLiteral("printer-state,printer-state-reasons"));
    if (header < 0 || header + 1 >= lines.size())
        return condition;
    const QStringList row = csvFields(lines[header + 1]);
    if (row.size() != 2)
        return condition;
    const QString printerState = row[0].trimmed();
    const bool stopped = printerState == QLatin1String("stopped") || printerState == u'5';
    const bool running = printerState == QLatin1String("idle") ||
                         printerState == QLatin1String("processing") || printerState == u'3' ||
                         printerState == u'4';
    if (!stopped && !running)
        return condition;

    State state = State::Unknown;
    bool offline = false;
    QStringList errorWords;
    if (stopped) {
        add(condition, QStringLiteral("paused"));
        raise(state, State::Paused);
    }
    for (const QString& field : row[1].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString full = field.trimmed();
        const QString reason = bare(full);
        if (reason == QLatin1String("none") || reason.isEmpty()) {
            continue;
        } else if (reason == QLatin1String("media-empty") ||
                   reason == QLatin1String("media-needed")) {
            add(condition, QStringLiteral("paper-out"));
            raise(state, State::PaperOut);
        } else if (reason == QLatin1String("cover-open") || reason == QLatin1String("door-open")) {
            add(condition, QStringLiteral("head-open"));
            raise(state, State::HeadOpen);
        } else if (reason == QLatin1String("marker-supply-empty")) {
            add(condition, QStringLiteral("ribbon-out"));
            raise(state, State::RibbonOut);
        } else if (reason == QLatin1String("paused")) {
            add(condition, QStringLiteral("paused"));
            raise(state, State::Paused);
        } else if (reason == QLatin1String("offline") ||
                   reason == QLatin1String("connecting-to-device") ||
                   reason == QLatin1String("timed-out")) {
            offline = true;
            add(condition, QStringLiteral("offline"));
        } else if (reason == QLatin1String("media-jam") ||
                   (full.endsWith(QLatin1String("-error")) &&
                    !reason.startsWith(QLatin1String("cups-")))) {
            // media-jam and any other error CUPS names: its keyword in plain words. Only
            // keywords' own characters make it through, as they come from outside.
            QString words = reason;
            words.replace(QLatin1Char('-'), QLatin1Char(' '));
            const bool plain = std::all_of(reason.cbegin(), reason.cend(), [](QChar c) {
                return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
            });
            if (!plain)
                continue;
            add(condition, reason);
            if (!errorWords.contains(words))
                errorWords.append(words);
            raise(state, State::Error);
        }
    }
    if (state == State::Unknown && !offline)
        state = State::Ready;
    condition.state = state;
    condition.errorText = errorWords.join(QStringLiteral(", "));
    return condition;
}

} // namespace CupsPrinterState
