// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingValue.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsStore.h"
#include "support/QtPrinters.h"
#include "support/RecordingAlerts.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The exact bytes a first start saves: only the defaults that are not empty, each line ending in a
// carriage return, in this order; later tests compare against it or edit single lines of it.
const QByteArray DefaultsFile =
    "askPrinter:False\rwatchFolder:False\rwatchDelMove:0\r"
    "showNotifications:True\rmovDelDropped:False\rTranslateDPI:False\r"
    "IgnorePDFs:True\rwatchCheckFrequency:3\rURLScheme:True\rApplescript:True\r"
    "WebService:False\rWebService_Port:6632\rDisplayStyle:0\r"
    "skipincompatible:True\rFromDPI:0\rToDPI:0\r";

// A support folder of the test's own with a store on it; nothing is loaded yet.
struct StoreFolder {
    // Only creates the folder; the store member already exists but reads nothing until a test
    // calls load.
    StoreFolder() { QDir().mkpath(folders.supportFolder()); }

    // The store's own path, so every check reads the very file it writes.
    QString path() const { return store.filePath(); }
    // The relative path lands on the file store.filePath() names, which
    // missingFileSavesExactlyTheNonEmptyDefaults checks.
    void writeSettings(const QByteArray& bytes) const {
        folders.writeFile(QStringLiteral("data/Quillmere/skelPrfs.prf"), bytes);
    }

    TestFolders folders;
    RecordingAlerts alerts;
    // Declared after folders and alerts because members are built in declaration order and the
    // store takes both; moving it up would hand it members not yet built.
    SettingsStore store{folders.supportFolder(), alerts};
};

// Without a file, load reports FirstRun, writes exactly DefaultsFile and holds the full defaults,
// empty ones included though they are not written, all without an alert.
TEST(SettingsStore, missingFileSavesExactlyTheNonEmptyDefaults) {
    StoreFolder f;
    EXPECT_EQ(f.store.filePath(),
              QDir(f.folders.supportFolder()).filePath(QStringLiteral("skelPrfs.prf")));
    EXPECT_EQ(f.store.load(), SettingsStore::LoadResult::FirstRun);
    EXPECT_EQ(readAll(f.path()), DefaultsFile);
    EXPECT_EQ(f.store.values().entries(), SettingsFile::defaults().entries());
    EXPECT_TRUE(f.alerts.take().isEmpty());
}

struct RoundTripCase {
    const char* name;
    QByteArray file;
    const char* key;
    QString expectedValue;
    QByteArray expectedLineInSave; // empty: the key must not be written back
};
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Loads the case's file, reads one key as text, saves, then looks for the expected line between
// carriage returns; an empty expected line instead requires that the key is not written at all.
TEST_P(SettingsRoundTrip, readsAndWritesBackAsStored) {
    const RoundTripCase& c = GetParam();
    StoreFolder f;
    f.writeSettings(c.file);
    EXPECT_EQ(f.store.load(), SettingsStore::LoadResult::Loaded);
    EXPECT_EQ(f.store.values().text(QString::fromLatin1(c.key)), c.expectedValue);
    // ASSERT stops the case before the file is read back when save fails.
    ASSERT_TRUE(f.store.save());
    const QByteArray saved = readAll(f.path());
    // Searching for "key:" anywhere catches the key in any position, so lineWithoutColon proves a
    // line without a colon reads as an empty text and is dropped on save.
    if (c.expectedLineInSave.isEmpty())
        EXPECT_FALSE(saved.contains(QByteArray(QByteArray(c.key) + ':'))) << saved.constData();
    else
        EXPECT_TRUE(saved.contains(QByteArray('\r' + c.expectedLineInSave + '\r')))
            << saved.constData();
    EXPECT_TRUE(f.alerts.take().isEmpty());
}

// Values are kept as written when read but saved in their known form: "0007" reads as "0007" and
// saves as 7, and SKIPINCOMPATIBLE saves as skipincompatible, while a value too large for a whole
// number stays as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRoundTrip,
    ::testing::Values(
        RoundTripCase{"colonInValue", "askPrinter:True\rwatchLocation:/Volumes/a:b/c\r",
                      "watchLocation", QStringLiteral("/Volumes/a:b/c"),
                      "watchLocation:/Volumes/a:b/c"},
        RoundTripCase{"leadingZeros", "askPrinter:True\rwatchCheckFrequency:0007\r",
                      "watchCheckFrequency", QStringLiteral("0007"), "watchCheckFrequency:7"},
        RoundTripCase{"otherLetterCase", "askPrinter:True\rSKIPINCOMPATIBLE:False\r",
                      "skipIncompatible", QStringLiteral("False"), "skipincompatible:False"},
        RoundTripCase{"lineWithoutColon", "askPrinter:True\rjust words\r", "just words", QString(),
                      ""},
        RoundTripCase{"unknownKeyKept", "askPrinter:True\rFutureKey:some value\r", "FutureKey",
                      QStringLiteral("some value"), "FutureKey:some value"},
        // A file that holds only some keys: the defaults fill in the rest.
        RoundTripCase{"partialFileKeepsTheOtherDefaults", "WebService_Port:8080", "URLScheme",
                      QStringLiteral("True"), "URLScheme:True"},
        RoundTripCase{"partialFileValueApplies", "WebService_Port:8080", "WebService_Port",
                      QStringLiteral("8080"), "WebService_Port:8080"},
        // Too large to be a whole number: kept as written rather than saved as "inf", which
        // would read back as 0.
        RoundTripCase{"hugeNumberKeptAsWritten", "askPrinter:True\rwatchCheckFrequency:1e400\r",
                      "watchCheckFrequency", QStringLiteral("1e400"), "watchCheckFrequency:1e400"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SettingsStore, corruptFileLoadsWithoutHarm) {
    // Binary junk (without line feeds, which make a file unreadable) and a 700 KB line around one
    // readable entry.
    QByteArray junk;
    // The bytes step by 7919 modulo 256, so i = 1 gives 239 and i = 2 gives 222; since 7919 is
    // odd, the 200000 bytes pass through every byte value, zero and carriage return included.
    for (int i = 0; i < 200000; ++i)
        junk.append(char(i * 7919 % 256));
    // Line feeds are swapped for spaces, since any bare line feed makes the whole file unreadable;
    // the carriage returns stay and cut the junk into many broken lines.
    junk.replace('\n', ' ');
    // 200000 + 716800 + 22 = 916822 bytes, so the file stays under the 1 MiB limit while still
    // holding a very long line.
    junk.append(QByteArray(700 * 1024, 'x'));
    junk.append("\rwatchCheckFrequency:5\r");
    StoreFolder f;
    f.writeSettings(junk);
    // load still reports Loaded, though the junk lines lack colons and are not UTF-8, without
    // raising an alert.
    EXPECT_EQ(f.store.load(), SettingsStore::LoadResult::Loaded);
    // The one readable line sets 5, and keys the junk does not hold, such as showNotifications,
    // keep their defaults.
    EXPECT_EQ(f.store.values().integer(QStringLiteral("watchCheckFrequency")), 5);
    EXPECT_TRUE(f.store.showNotifications());
    // save succeeds afterwards and writes a file that is not empty.
    EXPECT_TRUE(f.store.save());
    EXPECT_FALSE(readAll(f.path()).isEmpty());
    EXPECT_TRUE(f.alerts.take().isEmpty());
}

TEST(SettingsStore, unreadableFileTellsTheUserAndKeepsTheDefaults) {
    StoreFolder f;
    // A folder in the file's place exists but cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(f.path()));
    // load reports Unreadable, alerts once with the path, keeps the defaults and leaves the folder
    // where it was.
    EXPECT_EQ(f.store.load(), SettingsStore::LoadResult::Unreadable);
    const QStringList alerts = f.alerts.take();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(
        alerts[0].startsWith(QStringLiteral("Could not read the settings file ") + f.path()))
        << qPrintable(alerts[0]);
    EXPECT_EQ(f.store.values().entries(), SettingsFile::defaults().entries());
    EXPECT_TRUE(QFileInfo(f.path()).isDir());
}

// load starts from scratch: a value set in the session is gone afterwards, and loaded is emitted
// once for this call.
TEST(SettingsStore, loadStartsAfreshAndAnnouncesIt) {
    StoreFolder f;
    f.writeSettings("askPrinter:True\r");
    int loads = 0;
    QObject::connect(&f.store, &SettingsStore::loaded, [&] { ++loads; });
    f.store.setValue(QStringLiteral("SessionOnly"), QStringLiteral("x"));
    f.store.load();
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(f.store.askPrinter());
    EXPECT_FALSE(f.store.contains(QStringLiteral("SessionOnly")));
}

TEST(SettingsStore, saveReplacesTheWholeFileAndLeavesNothingElse) {
    StoreFolder f;
    f.writeSettings("askPrinter:True\rLongKey:" + QByteArray(10000, 'v') + '\r');
    f.store.load();
    // Removing the long key before saving must leave no trace of its 10000 bytes in the file.
    f.store.remove(QStringLiteral("LongKey"));
    ASSERT_TRUE(f.store.save());
    // The saved file is the defaults with askPrinter as loaded, and nothing else sits beside it in
    // the folder, so saving leaves no extra file behind.
    EXPECT_EQ(readAll(f.path()),
              QByteArray(DefaultsFile).replace("askPrinter:False", "askPrinter:True"));
    EXPECT_EQ(QDir(f.folders.supportFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("skelPrfs.prf")});
}

// Files this process writes may grow to `bytes` at most while it lives; larger writes fail
// (instead of raising SIGXFSZ), as they would on a full disk.
class FileSizeLimit {
public:
    // The old limit and signal handler are saved first so the destructor can restore both;
    // ignoring SIGXFSZ makes an oversized write fail with an error instead of ending the test
    // process.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit changes; the hard limit stays, so the destructor may raise the soft
        // limit back.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // Not copyable: a copy's destructor would restore the limit and handler while the original
    // still expects them in force.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST(SettingsStore, failedSaveLeavesThePreviousFileIntact) {
    StoreFolder f;
    const QByteArray previous = "askPrinter:True\rwatchLocation:/srv/labels\r";
    f.writeSettings(previous);
    f.store.load();
    // A 1 MiB value makes the save exceed the 64 KiB limit, so writing fails partway through.
    f.store.setValue(QStringLiteral("watchLocation"), QString(1024 * 1024, QLatin1Char('x')));
    {
        // The limit is held only for the save and lifted before the file is read back.
        const FileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(f.store.save());
    }
    // The previous bytes are still there after the failed save, so a failed save leaves no partial
    // file in place of the old one.
    EXPECT_EQ(readAll(f.path()), previous);
    const QStringList alerts = f.alerts.take();
    ASSERT_EQ(alerts.size(), 1);
    // The one alert names the failed save.
    EXPECT_TRUE(alerts[0].startsWith(QStringLiteral("Could not save the settings file ")))
        << qPrintable(alerts[0]);
}

TEST(SettingsStore, saveIntoAMissingFolderTellsTheUser) {
    TestFolders folders;
    RecordingAlerts alerts;
    // The store is pointed at a folder that does not exist under the test root.
    SettingsStore store(QDir(folders.root()).filePath(QStringLiteral("gone")), alerts);
    // save returns false and alerts once.
    EXPECT_FALSE(store.save());
    EXPECT_EQ(alerts.take().size(), 1);
}

// The unknown key was written first, but it ends the saved file after the known keys, keeping its
// first spelling while taking the value set as "futurekey".
TEST(SettingsStore, unknownKeysKeepTheirPlaceAndFirstSpelling) {
    StoreFolder f;
    f.writeSettings("FutureKey:one\raskPrinter:True\r");
    f.store.load();
    f.store.setValue(QStringLiteral("futurekey"), QStringLiteral("two"));
    // A key set in another letter case is saved under its known spelling, and the bool false is
    // written as False.
    f.store.setValue(QStringLiteral("ASKPRINTER"), false);
    ASSERT_TRUE(f.store.save());
    const QByteArray saved = readAll(f.path());
    EXPECT_TRUE(saved.startsWith("askPrinter:False\r")) << saved.constData();
    EXPECT_TRUE(saved.endsWith("\rFutureKey:two\r")) << saved.constData();
    EXPECT_FALSE(saved.contains("futurekey")) << saved.constData();
}

// Every setValue and remove emits changed with the key, even when the value does not change, as
// the two watchFolder sets show, and none of them writes the file.
TEST(SettingsStore, everySetAndRemoveIsAnnouncedButNotSaved) {
    StoreFolder f;
    f.store.load();
    const QByteArray onDisk = readAll(f.path());
    QStringList announced;
    QObject::connect(&f.store, &SettingsStore::changed,
                     [&](const QString& key) { announced.append(key); });
    f.store.setValue(QStringLiteral("watchFolder"), true);
    f.store.setValue(QStringLiteral("watchFolder"), true);
    f.store.setValue(QStringLiteral("FutureKey"), QStringLiteral("x"));
    f.store.remove(QStringLiteral("FutureKey"));
    EXPECT_EQ(announced, (QStringList{QStringLiteral("watchFolder"), QStringLiteral("watchFolder"),
                                      QStringLiteral("FutureKey"), QStringLiteral("FutureKey")}));
    EXPECT_TRUE(f.store.watchFolder());
    EXPECT_EQ(readAll(f.path()), onDisk);
}

// IgnorePDFs:false in lower case allows PDFs, a period of 0.5 reads as 1000 ms, and watchDelMove:1
// does not delete after printing.
TEST(SettingsStore, typedReadersFollowTheFileRules) {
    StoreFolder f;
    f.writeSettings("IgnorePDFs:false\rwatchCheckFrequency:0.5\rwatchDelMove:1\r");
    f.store.load();
    EXPECT_TRUE(f.store.pdfsAllowed());
    EXPECT_EQ(f.store.watchPeriodMs(), 1000);
    EXPECT_FALSE(f.store.deleteAfterPrint());
    f.store.setValue(QStringLiteral("watchCheckFrequency"), QStringLiteral("999999"));
    // 999999 is capped at one day: 24 * 60 * 60 * 1000 = 86400000 ms.
    EXPECT_EQ(f.store.watchPeriodMs(), 24 * 60 * 60 * 1000);
    // PDFs need the key present and off; folders are searched by extension unless it is off.
    f.store.remove(QStringLiteral("IgnorePDFs"));
    f.store.remove(QStringLiteral("skipincompatible"));
    EXPECT_FALSE(f.store.pdfsAllowed());
    EXPECT_TRUE(f.store.skipIncompatible());
}

// One save of a key and value, with the file mode expected afterwards.
struct ModeCase {
    const char* name;
    QByteArray file;
    const char* key;
    const char* value;
    // True: 0600 is expected after the save; false: 0644.
    bool ownerOnly;
};
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsFileMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SettingsFileMode, onlyTheOwnerReadsAFileWithThePassword) {
    const ModeCase& c = GetParam();
    StoreFolder f;
    f.writeSettings(c.file);
    // The file starts out readable by all, so a 0600 result shows that save narrowed it.
    ASSERT_TRUE(QFile::setPermissions(f.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup |
                                                    QFileDevice::ReadOther));
    ASSERT_EQ(f.store.load(), SettingsStore::LoadResult::Loaded);
    f.store.setValue(QString::fromLatin1(c.key), QString::fromLatin1(c.value));
    ASSERT_TRUE(f.store.save());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(f.path()).constData(), &status), 0);
    // Only the permission bits are compared; a password already in the file keeps it owner-only
    // when another key is set, while an empty password leaves it at 0644.
    EXPECT_EQ(status.st_mode & 0777, c.ownerOnly ? 0600u : 0644u);
    EXPECT_TRUE(f.alerts.take().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFileMode,
    ::testing::Values(ModeCase{"passwordSet", DefaultsFile, "Broker_Password", "s3cret", true},
                      ModeCase{"otherKeyBesideAPassword", "Broker_Password:s3cret\r", "Broker_User",
                               "pack-07", true},
                      ModeCase{"noPassword", DefaultsFile, "Broker_User", "pack-07", false},
                      ModeCase{"emptyPassword", DefaultsFile, "Broker_Password", "", false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Lines are applied in order over the defaults and keys match in any letter case, so the later,
// lower-case line wins.
TEST(SettingsFile, laterLineReplacesEarlierInAnyLetterCase) {
    SettingsMap prefs = SettingsFile::defaults();
    // readInto is called directly on a map, with no store or file behind it.
    SettingsFile::readInto(prefs, "skipIncompatible:True\rskipincompatible:False\r");
    EXPECT_FALSE(prefs.boolean(QStringLiteral("skipIncompatible")));
}

// toBool takes "true" in any case as true and other words, such as "yes", as false; toInt gives 0
// for empty or non-numeric text and cuts 3.9 down to 3; toText writes false as "False" and numbers
// as digits.
TEST(SettingValue, conversionsFollowTheReadingRules) {
    EXPECT_TRUE(SettingValue::toBool(QStringLiteral("tRuE")));
    EXPECT_FALSE(SettingValue::toBool(QStringLiteral("yes")));
    EXPECT_TRUE(SettingValue::toBool(true));
    EXPECT_EQ(SettingValue::toInt(QStringLiteral("")), 0);
    EXPECT_EQ(SettingValue::toInt(QStringLiteral("42")), 42);
    EXPECT_EQ(SettingValue::toInt(QStringLiteral("abc")), 0);
    EXPECT_EQ(SettingValue::toInt(3.9), 3);
    EXPECT_EQ(SettingValue::toText(false), QStringLiteral("False"));
    EXPECT_EQ(SettingValue::toText(6632), QStringLiteral("6632"));
}

} // namespace

struct ParseCase {
    const char* name;
    QByteArray content;
    bool parses;
    const char* fault = ""; // what the user is told about a file that does not parse
};
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsFileParse : public ::testing::TestWithParam<ParseCase> {};

// A hand edit is taken only whole: a file cut short stops inside a line.
TEST_P(SettingsFileParse, takesOnlyWholeFiles) {
    // parses and firstFault must agree: every case that parses has an empty fault, and every other
    // case names the first fault, numbering lines from 1.
    EXPECT_EQ(SettingsFile::parses(GetParam().content), GetParam().parses);
    EXPECT_EQ(SettingsFile::firstFault(GetParam().content), QString::fromUtf8(GetParam().fault));
}

// A line feed after the last carriage return is accepted, as an editor may add one; an empty file,
// an empty line, a line without a colon, an empty key or a line ending inside a UTF-8 sequence is
// not.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFileParse,
    ::testing::Values(ParseCase{"whole", DefaultsFile, true},
                      ParseCase{"editorsLineFeed", "askPrinter:True\r\n", true},
                      ParseCase{"emptyValue", "watchLocation:\r", true},
                      ParseCase{"cutInsideALine", "askPrinter:True\rWebService_Po", false,
                                "line 2 does not end with a carriage return"},
                      ParseCase{"cutAfterTheColon", "askPrinter:True\rWebService:", false,
                                "line 2 does not end with a carriage return"},
                      ParseCase{"empty", "", false, "it is empty"},
                      ParseCase{"lineWithoutColon", "askPrinter:True\rWebService\r", false,
                                "line 2 has no colon between a key and its value"},
                      ParseCase{"emptyKey", ":True\r", false, "line 1 has no key before its colon"},
                      ParseCase{"blankLine", "askPrinter:True\r\r", false, "line 2 is empty"},
                      ParseCase{"cutInsideACharacter", "watchLocation:/srv/\xc3\r", false,
                                "line 1 is not UTF-8 text"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// reload takes a file only when it is whole, applies all of it before announcing anything, and
// then emits changed only for keys whose values differ.
TEST(SettingsStore, reloadTakesAWholeEditAndAnnouncesOnlyWhatChanged) {
    StoreFolder f;
    f.writeSettings("askPrinter:False\rWebService:False\rWebService_Port:6632\rOwnKey:x\r");
    f.store.load();
    QStringList announced;
    bool wholeAtFirst = false;
    QObject::connect(&f.store, &SettingsStore::changed, [&](const QString& key) {
        // The first signal samples the store: WebService and the port already hold their new
        // values, so a listener never sees half an edit.
        if (announced.isEmpty())
            wholeAtFirst = f.store.webService() && f.store.webServicePort() == 7001;
        announced.append(key);
    });

    // Half-written: nothing is taken, and the same file whole is taken later.
    f.writeSettings("askPrinter:False\rWebService:True\rWebService_Po");
    // A file cut inside a line is refused: reload returns false and WebService stays false.
    EXPECT_FALSE(f.store.reload());
    EXPECT_FALSE(f.store.webService());
    f.writeSettings("askPrinter:False\rWebService:True\rWebService_Port:7001\r");
    // Once the file is whole the same edit is taken; OwnKey, no longer in the file, keeps its
    // value x.
    EXPECT_TRUE(f.store.reload());
    EXPECT_EQ(announced,
              (QStringList{QStringLiteral("WebService"), QStringLiteral("WebService_Port")}));
    EXPECT_TRUE(wholeAtFirst);
    EXPECT_EQ(f.store.values().text(QStringLiteral("OwnKey")), QStringLiteral("x"));
    EXPECT_EQ(f.store.webServicePort(), 7001);

    // The store's own save, and a file read already, are no news.
    announced.clear();
    // setValue announces askPrinter, so the list is cleared again after it and only save and
    // reload are watched.
    f.store.setValue(QStringLiteral("askPrinter"), true);
    announced.clear();
    ASSERT_TRUE(f.store.save());
    // Reloading the store's own save finds nothing new, and neither does reading the same file
    // again; reload returns false both when a file is refused and when nothing changed.
    EXPECT_FALSE(f.store.reload());
    EXPECT_FALSE(f.store.reload());
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_TRUE(f.alerts.take().isEmpty());
}

namespace {

// A file rewritten in place may be read when only its first lines are there: what it does not
// hold yet stays as it is, instead of falling back to the defaults.
TEST(SettingsStore, reloadOfAFileCutAtALineEndChangesOnlyTheKeysItHolds) {
    // The loaded file sets four keys that the shorter rewrite below leaves out.
    StoreFolder f;
    f.writeSettings("askPrinter:False\rWebService:True\rWebService_Port:7001\rwatchDelMove:1\r");
    f.store.load();
    QStringList announced;
    QObject::connect(&f.store, &SettingsStore::changed,
                     [&](const QString& key) { announced.append(key); });
    // Only askPrinter is in the new file, so it alone changes and is announced, while WebService,
    // the port and watchDelMove keep their loaded values.
    f.writeSettings("askPrinter:True\r");
    EXPECT_TRUE(f.store.reload());
    EXPECT_EQ(announced, QStringList{QStringLiteral("askPrinter")});
    EXPECT_TRUE(f.store.askPrinter());
    EXPECT_TRUE(f.store.webService());
    EXPECT_EQ(f.store.webServicePort(), 7001);
    EXPECT_FALSE(f.store.deleteAfterPrint());
    EXPECT_TRUE(f.alerts.take().isEmpty());
}

// A thing put in the settings file's place, with the part of the alert it must cause.
struct RefusedFileCase {
    const char* name;
    // Puts the thing in the settings file's place.
    std::function<void(const QString& path)> make;
    QString told; // part of the alert
};
void PrintTo(const RefusedFileCase& c, std::ostream* os) {
    *os << c.name;
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    // Removing first replaces a link or pipe left at the path with a new regular file, instead of
    // writing through it.
    QFile::remove(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

// Adds whole "KeyN:" lines of 40 v's until there are at least bytes, then keeps bytes - 1 and adds
// a carriage return, so the result is exactly bytes long and ends a line; lines for N below 10 are
// 46 bytes.
QByteArray wholeLines(qsizetype bytes) {
    QByteArray content;
    for (int i = 0; content.size() < bytes; ++i)
        content += "Key" + QByteArray::number(i) + ":" + QByteArray(40, 'v') + '\r';
    return content.left(bytes - 1) + '\r';
}

class SettingsFileRefused : public ::testing::TestWithParam<RefusedFileCase> {};

// Whatever lies in the file's place is never read without bound nor waited on: at start the
// defaults stay, while running the current settings stay, and the user is told once.
TEST_P(SettingsFileRefused, keepsTheSettingsAndTellsOnce) {
    // Each case runs three steps: a first load refused with one alert, a normal file then taken on
    // reload, and the thing put back and refused twice while the loaded values stay.
    const RefusedFileCase& c = GetParam();
    StoreFolder f;
    c.make(f.path());
    EXPECT_EQ(f.store.load(), SettingsStore::LoadResult::Unreadable);
    // The refused first load keeps the default, WebService off.
    EXPECT_FALSE(f.store.webService());
    QStringList alerts = f.alerts.take();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].startsWith(QStringLiteral("Could not read the settings file ") +
                                     f.path() + QStringLiteral(": ")))
        << qPrintable(alerts[0]);
    EXPECT_TRUE(alerts[0].contains(c.told)) << qPrintable(alerts[0]);

    writeBytes(f.path(), "askPrinter:False\rWebService:True\rWebService_Port:7001\r");
    EXPECT_TRUE(f.store.reload());
    ASSERT_TRUE(f.store.webService());

    c.make(f.path());
    // Two refused reloads in a row raise a single alert between them.
    EXPECT_FALSE(f.store.reload());
    EXPECT_FALSE(f.store.reload());
    alerts = f.alerts.take();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(c.told)) << qPrintable(alerts[0]);
    // While running, the values taken from the last good file stay, instead of falling back to the
    // defaults.
    EXPECT_TRUE(f.store.webService());
    EXPECT_EQ(f.store.webServicePort(), 7001);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFileRefused,
    ::testing::Values(
        RefusedFileCase{"linkToADevice",
                        [](const QString& path) {
                            QFile::remove(path);
                            // A link to an endless device; a read without a bound would never
                            // finish.
                            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
                        },
                        QStringLiteral("it is not a regular file")},
        RefusedFileCase{"namedPipe",
                        [](const QString& path) {
                            QFile::remove(path);
                            // A named pipe with no writer; opening it for reading would block, so
                            // it has to be refused before being waited on.
                            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                        },
                        QStringLiteral("it is not a regular file")},
        RefusedFileCase{"overOneMebibyte",
                        [](const QString& path) {
                            // The 17-byte first line plus one mebibyte puts the file just past the
                            // limit, which fileOfExactlyOneMebibyteIsRead shows is inclusive.
                            writeBytes(path, "WebService:False\r" + wholeLines(1024 * 1024));
                        },
                        QStringLiteral("it is larger than 1 MiB")},
        RefusedFileCase{"bareLineFeed",
                        [](const QString& path) {
                            writeBytes(path, "askPrinter:True\rWebService:False\n"
                                             "WebService_Port:1\r");
                        },
                        QStringLiteral("line 2 ends with a line feed. Every line of the settings "
                                       "file ends with a carriage return")},
        RefusedFileCase{"carriageReturnLineFeed",
                        [](const QString& path) {
                            // A carriage return followed by a line feed gets its own message,
                            // unlike a bare line feed.
                            writeBytes(path, "askPrinter:True\r\nwatchCheckFrequency:9\r\n");
                        },
                        QStringLiteral("line 1 ends with a carriage return and a line feed. Every "
                                       "line of the settings file ends with a carriage return "
                                       "(\\r) alone")},
        RefusedFileCase{
            "lineFeedLines",
            [](const QString& path) { writeBytes(path, "askPrinter:True\nWebService:False\n"); },
            QStringLiteral("line 1 ends with a line feed")}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SettingsStore, fileOfExactlyOneMebibyteIsRead) {
    StoreFolder f;
    // "WebService:True\r" is 16 bytes, so the file is exactly 1048576 bytes and still has to be
    // read.
    f.writeSettings(wholeLines(1024 * 1024 - 16) + "WebService:True\r");
    ASSERT_EQ(QFileInfo(f.path()).size(), 1024 * 1024);
    EXPECT_EQ(f.store.load(), SettingsStore::LoadResult::Loaded);
    EXPECT_TRUE(f.store.webService());
    EXPECT_TRUE(f.alerts.take().isEmpty());
}

TEST(SettingsFile, bareLineFeedLineCountsCarriageReturnLines) {
    EXPECT_EQ(SettingsFile::bareLineFeedLine("a:1\rb:2\r"), 0);
    EXPECT_EQ(SettingsFile::bareLineFeedLine("a:1\rb:2\r\n\n"), 0);
    EXPECT_EQ(SettingsFile::bareLineFeedLine("a:1\r\nb:2\r\n"), 0);
    EXPECT_EQ(SettingsFile::bareLineFeedLine("a:1\rb:2\rc:x\ny\r"), 3);
    EXPECT_EQ(SettingsFile::bareLineFeedLine("\na:1\r"), 1);
    // carriageReturnLineFeedLine numbers the first line whose carriage return is followed by a
    // line feed, skipping one after the last line: "a:1\rb:2\r\nc:3\r" gives 2, but
    // "a:1\rb:2\r\n\n" gives 0.
    EXPECT_EQ(SettingsFile::carriageReturnLineFeedLine("a:1\rb:2\r\n\n"), 0);
    EXPECT_EQ(SettingsFile::carriageReturnLineFeedLine("a:1\rb:2\r\nc:3\r"), 2);
    EXPECT_EQ(SettingsFile::carriageReturnLineFeedLine("a:1\r\nb:2\r\n"), 1);
}

} // namespace
