// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/App.h"
#include "app/PrefsStore.h"
#include "app/SettingsFile.h"
#include "support/RecordingAlerts.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QString settingsPath(const TestFolders& folders) {
    return QDir(folders.supportFolder()).filePath(QStringLiteral("skelPrfs.prf"));
}

TEST(SettingsFile, firstRun_writesExactlyTheNonEmptyDefaults) {
    TestFolders folders;
    QDir().mkpath(folders.supportFolder());
    App app(folders.supportFolder());
    MainModule::LoadPrefs();
    EXPECT_TRUE(app.firstLoad);
    EXPECT_EQ(
        readAll(settingsPath(folders)),
        QByteArray("askPrinter:False\rwatchFolder:False\rwatchDelMove:0\r"
                   "showNotifications:True\rmovDelDropped:False\rTranslateDPI:False\r"
                   "IgnorePDFs:True\rwatchCheckFrequency:3\rURLScheme:True\rApplescript:True\r"
                   "WebService:False\rWebService_Port:6632\rDisplayStyle:0\r"
                   "skipincompatible:True\rFromDPI:0\rToDPI:0\r"));
}

struct RoundTripCase {
    const char* name;
    QByteArray file;
    const char* key;
    QString expectedValue;
    QByteArray expectedLineInSave; // empty: the key must not be written back
};

class SettingsRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(SettingsRoundTrip, readsAndWritesBackAsStored) {
    const RoundTripCase& c = GetParam();
    TestFolders folders;
    folders.writeFile(QStringLiteral("data/Quillmere/skelPrfs.prf"), c.file);
    App app(folders.supportFolder());
    MainModule::LoadPrefs();
    EXPECT_FALSE(app.firstLoad);
    EXPECT_EQ(app.prefs().text(QString::fromLatin1(c.key)), c.expectedValue);
    ASSERT_TRUE(MainModule::SavePrefs());
    const QByteArray saved = readAll(settingsPath(folders));
    if (c.expectedLineInSave.isEmpty())
        EXPECT_FALSE(saved.contains(QByteArray(QByteArray(c.key) + ':'))) << saved.constData();
    else
        EXPECT_TRUE(saved.contains(QByteArray('\r' + c.expectedLineInSave + '\r')))
            << saved.constData();
}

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
        RoundTripCase{"crlfKeysDoNotMatch", "askPrinter:True\r\nwatchCheckFrequency:9\r\n",
                      "watchCheckFrequency", QStringLiteral("3"), "watchCheckFrequency:3"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SettingsFile, laterLineReplacesEarlierInAnyLetterCase) {
    Prefs prefs = SettingsFile::defaults();
    SettingsFile::readInto(prefs, "skipIncompatible:True\rskipincompatible:False\r");
    EXPECT_FALSE(prefs.boolean(QStringLiteral("skipIncompatible")));
}

TEST(SettingsFile, conversionsFollowTheReadingRules) {
    EXPECT_TRUE(Convert::toBool(QStringLiteral("tRuE")));
    EXPECT_FALSE(Convert::toBool(QStringLiteral("yes")));
    EXPECT_TRUE(Convert::toBool(true));
    EXPECT_EQ(Convert::toInt(QStringLiteral("")), 0);
    EXPECT_EQ(Convert::toInt(QStringLiteral("42")), 42);
    EXPECT_EQ(Convert::toInt(QStringLiteral("abc")), 0);
    EXPECT_EQ(Convert::toInt(3.9), 3);
    EXPECT_EQ(Convert::toText(false), QStringLiteral("False"));
    EXPECT_EQ(Convert::toText(6632), QStringLiteral("6632"));
}

TEST(SettingsFile, binaryJunkAndVeryLongLinesLoadWithoutHarm) {
    QByteArray junk;
    for (int i = 0; i < 200000; ++i)
        junk.append(char(i * 7919 % 256));
    junk.append(QByteArray(5 * 1024 * 1024, 'x'));
    junk.append("\rwatchCheckFrequency:5\r");
    Prefs prefs = SettingsFile::defaults();
    SettingsFile::readInto(prefs, junk);
    EXPECT_EQ(prefs.integer(QStringLiteral("watchCheckFrequency")), 5);
    EXPECT_FALSE(SettingsFile::serialize(prefs).isEmpty());
}

TEST(SettingsFile, saveIntoAMissingFolderTellsTheUser) {
    TestFolders folders;
    App app(QDir(folders.root()).filePath(QStringLiteral("gone")));
    app.setPrefs(SettingsFile::defaults());
    RecordingAlerts::take();
    EXPECT_FALSE(MainModule::SavePrefs());
    EXPECT_EQ(RecordingAlerts::take().size(), 1);
}

} // namespace
