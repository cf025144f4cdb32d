// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ShellRunner.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <utility>

// Records every command's words and answers from a table keyed by the words joined with single
// spaces (an lpr command also by its words without its identity, see withoutIdentity()). A command
// without an answer succeeds with no output. Started commands can be held, as a hanging tool
// would be, and answered later.
class FakeShellRunner final : public ShellRunner {
public:
    // Records the command and gives its answer at once; start() answers with it later.
    ShellResult run(const QStringList& words) {
        m_commands.append(words);
        if (m_onRun)
            m_onRun(words);
        const auto exact = m_answers.constFind(words.join(QLatin1Char(' ')));
        if (exact != m_answers.cend())
            return *exact;
        return m_answers.value(withoutIdentity(words).join(QLatin1Char(' ')),
                               ShellResult{true, QString()});
    }

    // Answers from the event loop, as a real command would; recorded at once, in start order.
    void start(const QStringList& words, QObject* context, ShellCallback done) override {
        const ShellResult result = run(words);
        QObject* receiver = context ? context : QCoreApplication::instance();
        auto answer = [result, done = std::move(done)] { done(result); };
        if (m_holding)
            m_held.append({QPointer<QObject>(receiver), std::move(answer)});
        else
            QTimer::singleShot(0, receiver, std::move(answer));
    }

    // While on, started commands get no answer until release(): they hang.
    void hold(bool on) { m_holding = on; }
    qsizetype heldCount() const { return m_held.size(); }
    // Answers the held commands from the event loop, in the order they were started.
    void release() {
        for (auto& [receiver, answer] : std::exchange(m_held, {})) {
            if (receiver)
                QTimer::singleShot(0, receiver.data(), std::move(answer));
        }
    }

    void answer(const QString& command, const QString& output, bool succeeded = true) {
        m_answers.insert(command, ShellResult{succeeded, succeeded ? output : QString()});
    }
    // Called with each command as it runs, before it answers: what happens meanwhile.
    void setOnRun(std::function<void(const QStringList&)> onRun) { m_onRun = std::move(onRun); }
    const QList<QStringList>& commands() const { return m_commands; }
    // The commands so far, each without its identity and joined with single spaces; clears the
    // record.
    QStringList takeCommandLines() {
        QStringList lines;
        for (const QStringList& words : std::exchange(m_commands, {}))
            lines.append(withoutIdentity(words).join(QLatin1Char(' ')));
        return lines;
    }
    // An lpr command's words without the submission identity and title it gives the job
    // ("-o skelvane-submission=ID" and "-T TITLE"): the identity is new at every submission.
    static QStringList withoutIdentity(QStringList words) {
        if (words.value(0) != QLatin1String("lpr"))
            return words;
        for (qsizetype i = 1; i + 1 < words.size();) {
            if ((words[i] == QLatin1String("-o") &&
                 words[i + 1].startsWith(QLatin1String("skelvane-submission="))) ||
                words[i] == QLatin1String("-T"))
                words.remove(i, 2);
            else
                ++i;
        }
        return words;
    }

private:
    QHash<QString, ShellResult> m_answers;
    QList<QStringList> m_commands;
    std::function<void(const QStringList&)> m_onRun;
    bool m_holding = false;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_held;
};
