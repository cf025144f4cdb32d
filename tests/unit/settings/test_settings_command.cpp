// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RandomText.h"
#include "settings/SettingsCommand.h"
#include "settings/SettingsFile.h"
#include "support/QtPrinters.h"
#include "support/RecordingAlerts.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A support folder of the test's own, with the settings file as given (none: no file).
struct CommandFolder {
    // The support folder is created even when no file is written, so a command can still save into
    // it; passing nullopt leaves the settings file absent, which the cases run without a file rely
    // on.
    explicit CommandFolder(const std::optional<QByteArray>& file) {
        QDir().mkpath(folders.supportFolder());
        if (file)
            folders.writeFile(QStringLiteral("data/Quillmere/skelPrfs.prf"), *file);
    }
    // Names, through the support folder, the same file the constructor writes; every check of what
    // a command stored reads it here.
    QString path() const {
        return QDir(folders.supportFolder()).filePath(QStringLiteral("skelPrfs.prf"));
    }
    // Each call builds a fresh SettingsCommand over the same folder and alerts, so a later run
    // sees only what earlier runs left on disk; tests that run more than once clear out between
    // runs.
    int run(const QStringList& arguments) {
        return SettingsCommand(folders.supportFolder(), alerts).run(arguments, out);
    }

    // Declared before alerts and out, and built first, so the folders exist when the constructor
    // body runs.
    TestFolders folders;
    RecordingAlerts alerts;
    QByteArray out;
};

// Carriage-return lines as a user might leave them: a value holding a colon and a key the command
// does not know, both of which must survive every set.
const QByteArray Edited = "askPrinter:True\rWebService:False\rWebService_Port:7001\r"
                          "watchLocation:/srv/a:b\rFutureKey:some value\r";
// Its second line ends with a bare line feed, which makes every command refuse the whole file
// rather than read part of it.
const QByteArray LineFeeds = "askPrinter:True\rWebService:False\nWebService_Port:1\r";

// One command run: the file to start from, the arguments, and the status, output, stored line and
// alert it must produce.
struct CommandCase {
    const char* name;
    std::optional<QByteArray> file;
    QStringList arguments;
    // The status run returns: 0 on success, otherwise SettingsCommand::Failed or
    // SettingsCommand::Misused.
    int status;
    // The exact bytes printed; every printed value here ends with a line feed, including an empty
    // one.
    QByteArray out;
    // A line the file holds afterwards (between carriage returns); empty: the file is untouched.
    QByteArray stored = {};
    QString told = {}; // the start of the one alert; empty: none
};
// Lets GoogleTest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

// Splits on spaces and drops empty pieces, so an argument that itself holds a space, a carriage
// return or nothing at all must be written out as a QStringList instead.
QStringList words(const char* text) {
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

class SettingsCommandCases : public ::testing::TestWithParam<CommandCase> {};

// Checks status, output, file and alerts in that order; alerts are taken last so every message
// raised during the run is counted.
TEST_P(SettingsCommandCases, printsStoresOrRefuses) {
    const CommandCase& c = GetParam();
    CommandFolder f(c.file);
    EXPECT_EQ(f.run(c.arguments), c.status);
    EXPECT_EQ(f.out, c.out);
    const QByteArray after = readAll(f.path());
    if (c.stored.isEmpty()) {
        // An untouched file must match its input byte for byte, and a case started without a file
        // must still have none afterwards, so reading never creates it.
        EXPECT_EQ(after, c.file.value_or(QByteArray()));
        EXPECT_EQ(QFile::exists(f.path()), c.file.has_value());
    } else {
        // Putting a carriage return before both sides turns this into a whole-line match:
        // "WebService:True" cannot match inside a longer key, yet the file's first line still
        // matches.
        EXPECT_TRUE(QByteArray('\r' + after).contains(QByteArray('\r' + c.stored + '\r')))
            << after.constData();
        // Whatever set writes must still be accepted by SettingsFile::parses, the same rule a hand
        // edit has to meet.
        EXPECT_TRUE(SettingsFile::parses(after)) << after.constData();
        // The rest of the file stays.
        if (c.file == Edited) {
            EXPECT_TRUE(after.contains("\rFutureKey:some value\r")) << after.constData();
        }
    }
    // take() hands over the alerts raised so far, so later tests on the same folder start from
    // none.
    const QStringList alerts = f.alerts.take();
    if (c.told.isEmpty()) {
        EXPECT_TRUE(alerts.isEmpty()) << qPrintable(alerts.join(u'\n'));
    } else {
        // ASSERT stops the case before alerts[0] is read when no alert or more than one was
        // raised.
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_TRUE(alerts[0].startsWith(c.told)) << qPrintable(alerts[0]);
    }
}

// Shared by the get and set cases for an unknown key, so both commands must word the refusal
// alike.
const QString NoSuchKey = QStringLiteral(
    "There is no setting \"Nonsense\". \"skelvane config list\" shows the settings.");
// Follows each misuse message and opens the help output.
const QString Usage = QStringLiteral("usage: skelvane config get KEY | set KEY VALUE | new-token | "
                                     "list\n");

// The name generator turns each case's name into its test name, so names must be unique and made
// only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsCommandCases,
    ::testing::Values(
        CommandCase{"getAValueOfTheFile", Edited, words("get WebService_Port"), 0, "7001\n"},
        CommandCase{"getInAnyLetterCase", Edited, words("get WATCHlocation"), 0, "/srv/a:b\n"},
        CommandCase{"getAKeyOnlyTheFileKnows", Edited, words("get FutureKey"), 0, "some value\n"},
        CommandCase{"getADefaultTheFileLacks", Edited, words("get URLScheme"), 0, "True\n"},
        CommandCase{"getAKeyNoFirstFileHolds", Edited, words("get showJobProblems"), 0, "True\n"},
        // Reading never writes the file: the program's first start still finds none.
        CommandCase{"getWithoutAFileGivesTheDefault", std::nullopt, words("get WebService_Port"), 0,
                    "6632\n"},
        CommandCase{"getAnUnknownKey", Edited, words("get Nonsense"), SettingsCommand::Failed, "",
                    "", NoSuchKey},
        CommandCase{"setASwitchInAnyLetterCase", Edited, words("set webservice true"), 0, "",
                    "WebService:True"},
        CommandCase{"setAPort", Edited, words("set WebService_Port 8080"), 0, "",
                    "WebService_Port:8080"},
        CommandCase{"setATextWithAColon",
                    Edited,
                    {QStringLiteral("set"), QStringLiteral("watchMoveLocation"),
                     QStringLiteral("/srv/done: today")},
                    0,
                    "",
                    "watchMoveLocation:/srv/done: today"},
        CommandCase{"setAKeyNoFirstFileHolds", Edited, words("set forcesize True"), 0, "",
                    "forceSize:True"},
        CommandCase{"setWithoutAFileStartsFromTheDefaults", std::nullopt,
                    words("set WebService True"), 0, "", "WebService:True"},
        CommandCase{"setASwitchToMaybe", Edited, words("set WebService maybe"),
                    SettingsCommand::Failed, "", "",
                    QStringLiteral("WebService takes True or False, not \"maybe\".")},
        CommandCase{
            "setAPortBelow1024", Edited, words("set WebService_Port 80"), SettingsCommand::Failed,
            "", "",
            QStringLiteral("WebService_Port takes a whole number from 1024 to 65535, not \"80\".")},
        CommandCase{"setAPortAbove65535", Edited, words("set WebService_Port 65536"),
                    SettingsCommand::Failed, "", "",
                    QStringLiteral("WebService_Port takes a whole number from 1024 to 65535")},
        CommandCase{"setAPortThatIsNoNumber", Edited, words("set WebService_Port 80.5"),
                    SettingsCommand::Failed, "", "",
                    QStringLiteral("WebService_Port takes a whole number from 1024 to 65535")},
        CommandCase{"setAResolutionNoPrinterHas", Edited, words("set FromDPI 250"),
                    SettingsCommand::Failed, "", "",
                    QStringLiteral("FromDPI takes 0, 152, 203, 300 or 600, not \"250\".")},
        CommandCase{"setATextOfTwoLines",
                    Edited,
                    {QStringLiteral("set"), QStringLiteral("SelectedPrinter"),
                     QStringLiteral("Desk\rWebService:True")},
                    SettingsCommand::Failed,
                    "",
                    "",
                    QStringLiteral("SelectedPrinter takes a single line of text.")},
        CommandCase{"setABroker", Edited, words("set broker_url mqtts://broker.example:8883"), 0,
                    "", "Broker_URL:mqtts://broker.example:8883"},
        CommandCase{"setABrokerWithoutAPort", Edited, words("set Broker_URL mqtt://10.0.0.5"), 0,
                    "", "Broker_URL:mqtt://10.0.0.5"},
        // An empty text turns central printing off; empty texts are not written.
        CommandCase{"setNoBroker",
                    Edited,
                    {QStringLiteral("set"), QStringLiteral("Broker_URL"), {}},
                    0,
                    "",
                    "WebService_Port:7001"},
        CommandCase{"setABrokerOfTheWeb", Edited, words("set Broker_URL http://broker:1883"),
                    SettingsCommand::Failed, "", "",
                    QStringLiteral("Broker_URL takes mqtt://HOST:PORT or mqtts://HOST:PORT, not "
                                   "\"http://broker:1883\".")},
        CommandCase{"setABrokerPortAbove65535", Edited, words("set Broker_URL mqtt://b:65536"),
                    SettingsCommand::Failed, "", "", QStringLiteral("Broker_URL takes mqtt://")},
        CommandCase{"setABrokerWithAPath", Edited, words("set Broker_URL mqtt://b:1883/x"),
                    SettingsCommand::Failed, "", "", QStringLiteral("Broker_URL takes mqtt://")},
        CommandCase{"setAStation", Edited, words("set Broker_Station Pack-07_b"), 0, "",
                    "Broker_Station:Pack-07_b"},
        CommandCase{"setAStationOf64Letters",
                    Edited,
                    {QStringLiteral("set"), QStringLiteral("Broker_Station"), QString(64, u'a')},
                    0,
                    "",
                    "Broker_Station:" + QByteArray(64, 'a')},
        CommandCase{"setAStationOf65Letters",
                    Edited,
                    {QStringLiteral("set"), QStringLiteral("Broker_Station"), QString(65, u'a')},
                    SettingsCommand::Failed,
                    "",
                    "",
                    QStringLiteral("Broker_Station takes 1 to 64")},
        // A wildcard or a level in the name would reach other stations' topics.
        CommandCase{"setAStationWithAWildcard", Edited, words("set Broker_Station pack/#"),
                    SettingsCommand::Failed, "", "",
                    QStringLiteral("Broker_Station takes 1 to 64 letters A to Z, digits, \"_\" or "
                                   "\"-\", not \"pack/#\".")},
        CommandCase{"setAStationWithAPlus", Edited, words("set Broker_Station a+b"),
                    SettingsCommand::Failed, "", "",
                    QStringLiteral("Broker_Station takes 1 to 64")},
        CommandCase{"setAPassword", Edited, words("set Broker_Password s3cret:x"), 0, "",
                    "Broker_Password:s3cret:x"},
        CommandCase{"getASetPasswordMasked", "Broker_Password:s3cret\r",
                    words("get broker_password"), 0, "********\n"},
        CommandCase{"getAnUnsetPassword", Edited, words("get Broker_Password"), 0, "\n"},
        CommandCase{"setAnUnknownKey", Edited, words("set Nonsense 1"), SettingsCommand::Failed, "",
                    "", NoSuchKey},
        CommandCase{"setAKeyOnlyTheFileKnows", Edited, words("set FutureKey x"),
                    SettingsCommand::Failed, "", "",
                    QStringLiteral("There is no setting \"FutureKey\"")},
        // The user's file is theirs to mend: nothing is saved over it, and each command says why
        // as the running program does.
        CommandCase{"getFromAFileOfLineFeeds", LineFeeds, words("get askPrinter"),
                    SettingsCommand::Failed, "", "",
                    QStringLiteral("Could not read the settings file ")},
        CommandCase{"setInAFileOfLineFeeds", LineFeeds, words("set askPrinter False"),
                    SettingsCommand::Failed, "", "",
                    QStringLiteral("Could not read the settings file ")},
        CommandCase{"listAFileOfLineFeeds", LineFeeds, words("list"), SettingsCommand::Failed, "",
                    "", QStringLiteral("Could not read the settings file ")},
        CommandCase{"newTokenInAFileOfLineFeeds", LineFeeds, words("new-token"),
                    SettingsCommand::Failed, "", "",
                    QStringLiteral("Could not read the settings file ")},
        CommandCase{"noCommand",
                    Edited,
                    {},
                    SettingsCommand::Misused,
                    "",
                    "",
                    QStringLiteral("config needs a command.\n") + Usage},
        CommandCase{"getWithoutAKey", Edited, words("get"), SettingsCommand::Misused, "", "",
                    QStringLiteral("config get takes one key.\n") + Usage},
        CommandCase{"setWithoutAValue", Edited, words("set WebService"), SettingsCommand::Misused,
                    "", "", QStringLiteral("config set takes a key and a value.\n") + Usage},
        CommandCase{"anotherCommand", Edited, words("unset WebService"), SettingsCommand::Misused,
                    "", "", QStringLiteral("config has no command \"unset\".\n") + Usage}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Prints every known key in a fixed order, using the file's value or the default when the file
// lacks it, then the keys only the file holds; lines end with a line feed rather than the file's
// carriage return, and values print whole, so watchLocation keeps its colon.
TEST(SettingsCommand, listPrintsEverySettingAsTheProgramTakesIt) {
    CommandFolder f(Edited);
    EXPECT_EQ(f.run(words("list")), 0);
    EXPECT_EQ(f.out, QByteArray("askPrinter:True\nSelectedPrinter:\nSelectedSize:\n"
                                "watchFolder:False\nwatchLocation:/srv/a:b\nwatchDelMove:0\n"
                                "watchMoveLocation:\nshowNotifications:True\nmovDelDropped:False\n"
                                "TranslateDPI:False\nIgnorePDFs:True\nwatchCheckFrequency:3\n"
                                "URLScheme:True\nApplescript:True\nWebService:False\n"
                                "WebService_Port:7001\nWebService_Token:\nDisplayStyle:0\n"
                                "skipincompatible:True\nFromDPI:0\nToDPI:0\nforceSize:False\n"
                                "TranslateExact:False\nshowJobProblems:True\n"
                                "Broker_URL:\nBroker_Station:\nBroker_User:\nBroker_Password:\n"
                                "Broker_CAFile:\nBroker_Roles:\nFutureKey:some value\n"));
    // Listing leaves the file byte for byte as it was and raises no alert.
    EXPECT_EQ(readAll(f.path()), Edited);
    EXPECT_TRUE(f.alerts.take().isEmpty());
}

// The file here holds only a user and a password, so every other line of the listing comes from
// defaults.
TEST(SettingsCommand, listMasksThePasswordOnly) {
    CommandFolder f("Broker_User:pack-07\rBroker_Password:s3cret\r");
    EXPECT_EQ(f.run(words("list")), 0);
    // The user name prints plainly; only Broker_Password is replaced, here by eight asterisks, and
    // the secret appears nowhere in the output.
    EXPECT_TRUE(f.out.contains("\nBroker_User:pack-07\n")) << f.out.constData();
    EXPECT_TRUE(f.out.contains("\nBroker_Password:********\n")) << f.out.constData();
    EXPECT_FALSE(f.out.contains("s3cret")) << f.out.constData();
}

// Runs new-token twice on one folder, then reads the token back with get.
TEST(SettingsCommand, newTokenIsStoredPrintedAndNewEachTime) {
    CommandFolder f(Edited);
    // {} builds the same default Alphabet as RandomText::Alphabet{}, whose 63 letters every token
    // must be drawn from.
    const QString alphabet = RandomText::letters({});
    QByteArrayList tokens;
    for (int i = 0; i < 2; ++i) {
        // Clearing out before each run lets chopped(1) see just this run's token and drop its
        // closing line feed.
        f.out.clear();
        ASSERT_EQ(f.run(words("new-token")), 0);
        ASSERT_TRUE(f.out.endsWith('\n'));
        const QByteArray token = f.out.chopped(1);
        // Each token is exactly 22 characters long.
        ASSERT_EQ(token.size(), 22) << token.constData();
        for (char c : token)
            EXPECT_TRUE(alphabet.contains(QLatin1Char(c))) << token.constData();
        // new-token saves the token as a whole WebService_Token line, as well as printing it.
        EXPECT_TRUE(readAll(f.path()).contains(QByteArray("\rWebService_Token:" + token + '\r')));
        tokens.append(token);
    }
    // Two runs give different tokens; with 22 characters drawn from 63 a repeat is vanishingly
    // unlikely, so this check does not flake.
    EXPECT_NE(tokens[0], tokens[1]);
    f.out.clear();
    // get prints the stored token unmasked, and it is the second one, so each new-token replaces
    // the one before.
    EXPECT_EQ(f.run(words("get WebService_Token")), 0);
    EXPECT_EQ(f.out, tokens[1] + '\n');
    EXPECT_TRUE(f.alerts.take().isEmpty());
}

TEST(SettingsCommand, helpGoesToTheOutputAndNamesTheFile) {
    CommandFolder f(Edited);
    // --help returns 0 and writes to out rather than to the alerts, starting with the same usage
    // text that follows a misuse and naming the settings file's full path.
    EXPECT_EQ(f.run(words("--help")), 0);
    EXPECT_TRUE(f.out.startsWith(Usage.toUtf8())) << f.out.constData();
    EXPECT_TRUE(f.out.contains(f.path().toUtf8())) << f.out.constData();
    EXPECT_TRUE(f.alerts.take().isEmpty());
}

} // namespace
