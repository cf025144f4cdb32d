// SPDX-License-Identifier: GPL-3.0-or-later
#include "printers/ZplStatusReply.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace ZplStatusReply {
namespace {

constexpr char Stx = '\x02';
constexpr char Etx = '\x03';

using State = PrinterCondition::State;

// One flag of the error report: its bit in the last group, the reason web clients read, the
// state it puts the printer in and, for errors, its plain words.
struct ErrorFlag {
    quint32 bit;
    const char* reason;
    State state;
    const char* words;
};

constexpr ErrorFlag ErrorFlags[] = {
    {0x1, "paper-out", State::PaperOut, nullptr},
    {0x2, "ribbon-out", State::RibbonOut, nullptr},
    {0x4, "head-open", State::HeadOpen, nullptr},
    {0x8, "cutter-fault", State::Error, "cutter fault"},
    {0x10, "head-too-hot", State::Error, "print head too hot"},
    {0x20, "motor-too-hot", State::Error, "motor too hot"},
    {0x40, "bad-printhead-element", State::Error, "bad print head element"},
    {0x80, "printhead-not-detected", State::Error, "print head not detected"},
    {0x100, "invalid-firmware-configuration", State::Error, "invalid firmware configuration"},
    {0x200, "printhead-thermistor-open", State::Error, "print head thermistor open"},
    {0x1000, "paper-jam", State::Error, "paper jam during retract"},
    {0x2000, "presenter-not-running", State::Error, "presenter not running"},
    {0x4000, "paper-feed-error", State::Error, "paper feed error"},
    {0x8000, "paper-path-blocked", State::Error, "clear paper path failed"},
    {0x40000, "black-mark-calibration-error", State::Error, "black mark calibration error"},
    {0x80000, "black-mark-not-found", State::Error, "black mark not found"},
};

// Warnings name what needs care soon; the printer still prints.
struct WarningFlag {
    quint32 bit;
    const char* reason;
};

constexpr WarningFlag WarningFlags[] = {
    {0x1, "calibrate-media"},
    {0x2, "clean-printhead"},
    {0x4, "replace-printhead"},
    {0x8, "paper-near-end"},
};

// The contents of every whole STX…ETX block, in order; a block cut short is left out.
QList<QByteArray> blocks(const QByteArray& reply) {
    QList<QByteArray> found;
    qsizetype start = -1;
    for (qsizetype i = 0; i < reply.size(); ++i) {
        if (reply[i] == Stx) {
            start = i + 1;
        } else if (reply[i] == Etx && start >= 0) {
            found.append(reply.mid(start, i - start));
            start = -1;
        }
    }
    return found;
}

bool isErrorReport(const QByteArray& block) {
    return block.contains("ERRORS:");
}

// A 0/1 flag field; nothing for anything else.
std::optional<bool> flag(const QList<QByteArray>& fields, qsizetype index) {
    if (index >= fields.size())
        return std::nullopt;
    const QByteArray field = fields[index].trimmed();
    if (field == "0")
        return false;
    if (field == "1")
        return true;
    return std::nullopt;
}

// A condition the host status shows: its reason, and the state it puts the printer in (Ready
// for those that are no problem).
struct HostFlag {
    qsizetype field;
    const char* reason;
    State state;
    const char* words;
};

// String 1: b paper out, c pause, k under and l over temperature.
constexpr HostFlag FirstStringFlags[] = {
    {1, "paper-out", State::PaperOut, nullptr},
    {2, "paused", State::Paused, nullptr},
    {10, "head-too-cold", State::Error, "print head too cold"},
    {11, "head-too-hot", State::Error, "print head too hot"},
};
// String 2: o head up, p ribbon out, t label waiting to be taken.
constexpr HostFlag SecondStringFlags[] = {
    {2, "head-open", State::HeadOpen, nullptr},
    {3, "ribbon-out", State::RibbonOut, nullptr},
    {7, "label-waiting", State::Ready, nullptr},
};
// The fields each string must hold whole to count: the flags that tell a problem.
constexpr qsizetype FirstStringNeeds = 3;
constexpr qsizetype SecondStringNeeds = 4;

// The labels remaining in the batch (uuuuuuuu of string 2); -1 when not there or not a number.
int labelsRemaining(const QList<QByteArray>& second) {
    if (second.size() <= 8)
        return -1;
    const QByteArray count = second[8].trimmed();
    const bool digits =
        !count.isEmpty() && count.size() <= 8 &&
        std::all_of(count.cbegin(), count.cend(), [](char c) { return c >= '0' && c <= '9'; });
    return digits ? count.toInt() : -1;
}

// One "NAME:" line of an error report.
struct FlagLine {
    bool read = false; // the line was there and whole
    bool any = false;  // F: some flag of the groups is set
    quint32 last = 0;  // the last group: the one that names conditions
};

// The flags of the "NAME:" line of an error report: "F GGGGGGGG HHHHHHHH".
FlagLine flagLine(const QByteArray& block, const char* name) {
    const qsizetype at = block.indexOf(name);
    if (at < 0)
        return {};
    qsizetype end = block.indexOf('\n', at);
    if (end < 0)
        end = block.size();
    const QByteArray line = block.mid(at + qstrlen(name), end - at - qsizetype(qstrlen(name)));
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() != 3 || (parts[0] != "0" && parts[0] != "1"))
        return {};
    quint32 groups[2] = {};
    for (int i = 0; i < 2; ++i) {
        const QByteArray& hex = parts[i + 1];
        bool ok = hex.size() <= 8;
        groups[i] = ok ? hex.toUInt(&ok, 16) : 0;
        if (!ok)
            return {};
    }
    const bool any = parts[0] == "1";
    // A report that says no flag is set yet sets one is not a report.
    if (!any && (groups[0] != 0 || groups[1] != 0))
        return {};
    return {true, any, groups[1]};
}

void addReason(PrinterCondition& condition, const char* reason) {
    const QString text = QString::fromLatin1(reason);
    if (!condition.reasons.contains(text))
        condition.reasons.append(text);
}

// The state shown when several hold: the one that comes first in the enum's order of problems.
void raise(State& state, State problem) {
    if (state == State::Unknown || state == State::Ready || int(problem) < int(state))
        state = problem;
}

} // namespace

bool isComplete(const QByteArray& reply) {
    const QList<QByteArray> found = blocks(reply);
    const auto reports = std::count_if(found.cbegin(), found.cend(), isErrorReport);
    return reports > 0 && found.size() - reports >= 3;
}

PrinterCondition parse(const QByteArray& reply) {
    QList<QByteArray> strings;
    FlagLine errors;
    FlagLine warnings;
    for (const QByteArray& block : blocks(reply)) {
        if (isErrorReport(block)) {
            errors = flagLine(block, "ERRORS:");
            warnings = flagLine(block, "WARNINGS:");
        } else {
            strings.append(block);
        }
    }

    PrinterCondition condition;
    State state = State::Unknown;
    QStringList errorWords;
    // Reads one host status string's flags; false when a flag it needs is not a 0 or 1.
    const auto readString = [&](qsizetype index, const auto& flags, qsizetype needs) {
        if (index >= strings.size())
            return false;
        const QList<QByteArray> fields = strings[index].split(',');
        for (qsizetype i = 0; i < needs; ++i) {
            if (i > 0 && !flag(fields, i))
                return false;
        }
        for (const HostFlag& hostFlag : flags) {
            if (!flag(fields, hostFlag.field).value_or(false))
                continue;
            addReason(condition, hostFlag.reason);
            if (hostFlag.state != State::Ready)
                raise(state, hostFlag.state);
            if (hostFlag.words)
                errorWords.append(QString::fromLatin1(hostFlag.words));
        }
        return true;
    };
    const bool first = readString(0, FirstStringFlags, FirstStringNeeds);
    const bool second = readString(1, SecondStringFlags, SecondStringNeeds);
    if (second)
        condition.labelsRemaining = labelsRemaining(strings[1].split(','));
    if (errors.read && errors.any) {
        quint32 unnamed = errors.last;
        for (const ErrorFlag& error : ErrorFlags) {
            if ((errors.last & error.bit) == 0)
                continue;
            unnamed &= ~error.bit;
            addReason(condition, error.reason);
            raise(state, error.state);
            const QString words = QString::fromLatin1(error.words);
            if (error.words && !errorWords.contains(words))
                errorWords.append(words);
        }
        // Flags of other groups or bits without a name: an error all the same, without words.
        if (unnamed != 0 || errors.last == 0) {
            addReason(condition, "printer-error");
            raise(state, State::Error);
        }
    }
    if (warnings.read && warnings.any) {
        for (const WarningFlag& warning : WarningFlags) {
            if (warnings.last & warning.bit)
                addReason(condition, warning.reason);
        }
    }
    // Nothing wrong is certain only when both strings said so.
    if (state == State::Unknown && first && second)
        state = State::Ready;
    condition.state = state;
    condition.errorText = errorWords.join(QStringLiteral(", "));
    return condition;
}

} // namespace ZplStatusReply
