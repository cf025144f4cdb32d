// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsCommand.h"

#include "platform/Alerts.h"
#include "platform/TextRules.h"
#include "settings/RandomText.h"
#include "settings/SettingInput.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsMap.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The key as the program spells it, or an empty text when the program does not read `key`.
QString knownSpelling(const QString& key) {
    // The known keys are scanned in order, and the first match in any letter case wins. So
    // "broker_url" comes back in the program's own spelling.
    const SettingsMap keys = SettingsFile::knownKeys();
    for (const auto& [known, value] : keys.entries()) {
        if (TextRules::equalsNoCase(known, key))
            return known;
    }
    return {};
}

// What "get" and "list" show of a value: a password only as whether it is set, so that it does
// not end up on a screen, in a terminal's scroll-back or in a support request.
QString shownText(const QString& key, const QVariant& value) {
    const QString text = SettingValue::toText(value);
    // Only a set password is masked. An unset one prints as an empty line, so the user can still
    // see that it is unset.
    if (TextRules::equalsNoCase(key, u"Broker_Password") && !text.isEmpty())
        return QStringLiteral("********");
    return text;
}

QString unknownKey(const QString& key) {
    return QStringLiteral(
               "There is no setting \"%1\". \"skelvane config list\" shows the settings.")
        .arg(key);
}

} // namespace

// `alerts` is held by reference, so it must outlive this command.
SettingsCommand::SettingsCommand(QString supportFolder, Alerts& alerts)
    : m_folder(std::move(supportFolder)), m_alerts(alerts) {}

QString SettingsCommand::usage() const {
    return QStringLiteral(
               "usage: skelvane config get KEY | set KEY VALUE | new-token | list\n"
               "  get KEY        prints the value of KEY\n"
               "  set KEY VALUE  stores VALUE for KEY: True or False, a whole number or a text, "
               "as KEY takes\n"
               "  new-token      stores a new web-service token (WebService_Token) and prints it\n"
               "  list           prints every setting as KEY:VALUE, one per line\n"
               "Broker_Password shows as ******** once set.\n"
               "Broker_Roles names printers for central printing: ROLE=QUEUE or "
               "ROLE=QUEUE,SIZE entries separated by \";\", such as\n"
               "  \"shipping-4x6=Zebra_GK420d,4.00x6.00;returns=Zebra_ZD420\".\n"
               "Keys match in any letter case; a key the file lacks shows the value Skelvane "
               "takes without it.\n"
               "The settings file is %1; a running Skelvane takes a change at once.")
        .arg(QDir(m_folder).filePath(QString::fromLatin1(SettingsFile::FileName)));
}

// Each command runs only with its exact word count. For example, "get A B" falls through to the
// message that get takes one key. The return value is 0 on success, Failed when the command ran
// and failed, and Misused when it was asked wrongly.
int SettingsCommand::run(const QStringList& arguments, QByteArray& out) {
    const QString command = arguments.value(0);
    const qsizetype words = arguments.size();
    if (command == u"get" && words == 2)
        return get(arguments[1], out);
    if (command == u"set" && words == 3)
        return set(arguments[1], arguments[2]);
    if (command == u"new-token" && words == 1)
        return newToken(out);
    if (command == u"list" && words == 1)
        return list(out);
    if ((command == u"help" || command == u"--help" || command == u"-h") && words == 1) {
        out += usage().toUtf8() + '\n';
        return 0;
    }
    if (command.isEmpty())
        return misused(QStringLiteral("config needs a command."));
    if (command == u"get" || command == u"set" || command == u"new-token" || command == u"list")
        return misused(QStringLiteral("config %1 takes %2.")
                           .arg(command, command == u"get"   ? QStringLiteral("one key")
                                         : command == u"set" ? QStringLiteral("a key and a value")
                                                             : QStringLiteral("nothing more")));
    return misused(QStringLiteral("config has no command \"%1\".").arg(command));
}

// The problem is always followed by the full usage, so the user sees the right form at once.
int SettingsCommand::misused(const QString& problem) {
    m_alerts.show(problem + QLatin1Char('\n') + usage());
    return Misused;
}

// Every known key starts at its default, and the file's entries are laid over those defaults.
// Entries the program does not know are listed too, apart from blank keys. This returns false only
// when a file exists and cannot be read; any other load result goes on with the values the store
// holds.
bool SettingsCommand::current(SettingsMap& shown) {
    shown = SettingsFile::knownKeys();
    SettingsStore store(m_folder, m_alerts);
    // Reading never writes: without a file the program would start from the defaults.
    if (QFileInfo::exists(store.filePath()) &&
        store.load() == SettingsStore::LoadResult::Unreadable)
        return false;
    for (const auto& [key, value] : store.values().entries()) {
        if (!key.trimmed().isEmpty())
            shown.set(key, value);
    }
    return true;
}

int SettingsCommand::get(const QString& key, QByteArray& out) {
    SettingsMap shown;
    if (!current(shown))
        return Failed;
    // Keys absent from both the defaults and the file are refused with the pointer to "list".
    if (!shown.contains(key)) {
        m_alerts.show(unknownKey(key));
        return Failed;
    }
    out += shownText(key, shown.value(key)).toUtf8() + '\n';
    return 0;
}

int SettingsCommand::list(QByteArray& out) {
    SettingsMap shown;
    if (!current(shown))
        return Failed;
    // The entries print in the order SettingsMap gives them, each as KEY:VALUE.
    for (const auto& [key, value] : shown.entries())
        out += (key + QLatin1Char(':') + shownText(key, value)).toUtf8() + '\n';
    return 0;
}

int SettingsCommand::set(const QString& key, const QString& text) {
    // The key is turned into its known spelling first, so the check and the file both see one
    // spelling. An unknown key is refused before the settings file is touched.
    const QString known = knownSpelling(key);
    if (known.isEmpty()) {
        m_alerts.show(unknownKey(key));
        return Failed;
    }
    const SettingInput::Typed value = SettingInput::typed(known, text);
    if (!value.problem.isEmpty()) {
        // The problems from SettingInput end without a full stop, so one is added here.
        m_alerts.show(value.problem + QLatin1Char('.'));
        return Failed;
    }
    return store(known, value.value) ? 0 : Failed;
}

int SettingsCommand::newToken(QByteArray& out) {
    // The token is printed only after it has been stored, so a printed token is always the one
    // saved.
    const QString token = RandomText::token();
    if (!store(QStringLiteral("WebService_Token"), token))
        return Failed;
    out += token.toUtf8() + '\n';
    return 0;
}

bool SettingsCommand::store(const QString& key, const QVariant& value) {
    // The file is loaded before the one key is changed, so saving keeps every other setting it
    // holds.
    SettingsStore store(m_folder, m_alerts);
    // A file that cannot be read is the user's to mend: saving over it would lose their settings.
    // A missing one becomes the defaults, as at a first start.
    if (store.load() == SettingsStore::LoadResult::Unreadable)
        return false;
    store.setValue(key, value);
    // The exit code depends on whether the save succeeded.
    return store.save();
}
