// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingInput.h"

#include "platform/TextRules.h"
#include "settings/SettingsFile.h"
#include "settings/StationRoles.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace SettingInput {
namespace {

// The numbers the program or the settings window can make sense of; other number keys take any
// whole number.
struct NumberRule {
    QStringView key;
    qint64 lowest;
    qint64 highest;
    QList<qint64> only; // when not empty, the values taken
};

const std::array<NumberRule, 6>& numberRules() {
    static const std::array<NumberRule, 6> rules{{
        {u"WebService_Port", 1024, 65535, {}},
        {u"watchCheckFrequency", 1, 24 * 60 * 60, {}},
        {u"watchDelMove", 0, 1, {}},
        {u"DisplayStyle", 0, 2, {}},
        {u"FromDPI", 0, 600, {0, 152, 203, 300, 600}},
        {u"ToDPI", 0, 600, {0, 152, 203, 300, 600}},
    }};
    return rules;
}

const NumberRule* ruleFor(const QString& key) {
    const auto& rules = numberRules();
    const auto rule = std::find_if(rules.begin(), rules.end(), [&key](const NumberRule& r) {
        return TextRules::equalsNoCase(r.key, key);
    });
    return rule == rules.end() ? nullptr : &*rule;
}

bool numberFits(const NumberRule* rule, qint64 number) {
    if (!rule)
        return true;
    if (!rule->only.isEmpty())
        return rule->only.contains(number);
    return number >= rule->lowest && number <= rule->highest;
}

QString numberProblem(const QString& key, const NumberRule* rule) {
    if (!rule)
        return QStringLiteral("%1 takes a whole number").arg(key);
    if (!rule->only.isEmpty()) {
        QStringList values;
        for (qint64 value : rule->only)
            values.append(QString::number(value));
        const QString last = values.takeLast();
        return QStringLiteral("%1 takes %2 or %3")
            .arg(key, values.join(QStringLiteral(", ")), last);
    }
    return QStringLiteral("%1 takes a whole number from %2 to %3")
        .arg(key)
        .arg(rule->lowest)
        .arg(rule->highest);
}

// Texts with a form of their own; an empty text is always taken (the setting is off).
struct TextRule {
    QStringView key;
    const char* pattern;
    const char* takes;
};

const std::array<TextRule, 2>& textRules() {
    static const std::array<TextRule, 2> rules{{
        {u"Broker_URL", R"(^mqtts?://[A-Za-z0-9.-]{1,253}(:[0-9]{1,5})?/?$)",
         "mqtt://HOST:PORT or mqtts://HOST:PORT"},
        // The name becomes a part of topics and of the client id: nothing that could widen either.
        {u"Broker_Station", R"(^[A-Za-z0-9_-]{1,64}$)",
         "1 to 64 letters A to Z, digits, \"_\" or \"-\""},
    }};
    return rules;
}

QString textProblem(const QString& key, const QString& text) {
    for (const TextRule& rule : textRules()) {
        if (!TextRules::equalsNoCase(rule.key, key) || text.isEmpty())
            continue;
        const QRegularExpression form(QString::fromLatin1(rule.pattern));
        const QRegularExpressionMatch match = form.match(text);
        // A port is 1 to 65535.
        const bool portFits =
            match.captured(1).isEmpty() ||
            (match.captured(1).mid(1).toInt() >= 1 && match.captured(1).mid(1).toInt() <= 65535);
        if (!match.hasMatch() || !portFits)
            return QStringLiteral("%1 takes %2").arg(key, QString::fromLatin1(rule.takes));
    }
    return {};
}

Typed refused(const QString& problem, const QString& text) {
    return {QVariant(), QStringLiteral("%1, not \"%2\"").arg(problem, text)};
}

} // namespace

Typed typed(const QString& key, const QString& text) {
    const QVariant model = SettingsFile::knownKeys().value(key);
    switch (model.typeId()) {
    case QMetaType::Bool:
        if (TextRules::equalsNoCase(text, u"True"))
            return {true, {}};
        if (TextRules::equalsNoCase(text, u"False"))
            return {false, {}};
        return refused(QStringLiteral("%1 takes True or False").arg(key), text);
    case QMetaType::Int:
    case QMetaType::LongLong: {
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]{1,18}$"));
        const NumberRule* rule = ruleFor(key);
        if (!digits.match(text).hasMatch() || !numberFits(rule, text.toLongLong()))
            return refused(numberProblem(key, rule), text);
        return {text.toLongLong(), {}};
    }
    default:
        // A line break would end the entry inside the file and start another.
        if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
            return {QVariant(), QStringLiteral("%1 takes a single line of text").arg(key)};
        if (const QString problem = textProblem(key, text); !problem.isEmpty())
            return refused(problem, text);
        // The station reads no role at all from a list it cannot read: the whole list is refused,
        // naming the entry at fault rather than repeating a long text.
        if (QString problem;
            TextRules::equalsNoCase(key, u"Broker_Roles") && !StationRoles::parse(text, &problem)) {
            return {QVariant(), QStringLiteral("%1 takes ROLE=QUEUE or ROLE=QUEUE,SIZE entries "
                                               "separated by \";\": %2")
                                    .arg(key, problem)};
        }
        return {text, {}};
    }
}

} // namespace SettingInput
