// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CrashReport.h"
#include "app/CrashReportFolder.h"
#include "app/KeyNotFoundError.h"
#include "app/NilObjectError.h"
#include "support/QtPrinters.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <regex>
#include <stdexcept>
#include <variant>

namespace {

struct KindCase {
    const char* name;
    std::function<void()> raise;
    QString kind;
};
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class CrashReportKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(CrashReportKind, isTheFirstKindOfTheListThatFits) {
    std::exception_ptr error;
    try {
        GetParam().raise();
    } catch (...) {
        error = std::current_exception();
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(CrashReport::kindOf(error), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrashReportKind,
    ::testing::Values(
        KindCase{"badCast", [] { throw std::bad_cast(); }, QStringLiteral("IllegalCastException")},
        KindCase{"badAnyCast", [] { (void)std::any_cast<int>(std::any(QString())); },
                 QStringLiteral("IllegalCastException")},
        KindCase{"keyNotFound", [] { throw KeyNotFoundError("no such key"); },
                 QStringLiteral("KeyNotFoundException")},
        KindCase{"outOfRange", [] { (void)std::vector<int>().at(3); },
                 QStringLiteral("OutOfBoundsException")},
        KindCase{"badAlloc", [] { throw std::bad_alloc(); },
                 QStringLiteral("OutOfMemoryException")},
        KindCase{"badArrayNewLength", [] { throw std::bad_array_new_length(); },
                 QStringLiteral("OutOfMemoryException")},
        KindCase{"regex", [] { std::regex broken("(unclosed"); }, QStringLiteral("RegExException")},
        KindCase{"variant", [] { (void)std::get<int>(std::variant<int, double>(1.0)); },
                 QStringLiteral("TypeMismatchException")},
        KindCase{"unreadableNumber", [] { (void)std::stoi("label"); },
                 QStringLiteral("UnsupportedFormatException")},
        KindCase{"nilObject", [] { throw NilObjectError("absent"); },
                 QStringLiteral("NilObjectException")},
        KindCase{"emptyOptional", [] { (void)std::optional<int>().value(); },
                 QStringLiteral("NilObjectException")},
        KindCase{"emptyFunction", [] { std::function<void()>()(); },
                 QStringLiteral("NilObjectException")},
        KindCase{"expiredWeakPointer", [] { std::shared_ptr<int>(std::weak_ptr<int>()); },
                 QStringLiteral("NilObjectException")},
        KindCase{"otherRuntimeError", [] { throw std::runtime_error("other"); }, QString()},
        KindCase{"notAnException", [] { throw 42; }, QString()}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(CrashReport, noErrorCountsAsHandled) {
    EXPECT_TRUE(CrashReport::report(nullptr));
    EXPECT_EQ(CrashReport::kindOf(nullptr), QString());
}

TEST(CrashReport, ownErrorsCarryTheirTypeNameAndTheStackWhereTheyWereRaised) {
    std::exception_ptr error;
    try {
        throw NilObjectError("absent");
    } catch (...) {
        error = std::current_exception();
    }
    EXPECT_EQ(CrashReport::typeName(error), QStringLiteral("NilObjectError"));
    EXPECT_FALSE(CrashReport::stack(error).isEmpty());
}

TEST(CrashReport, reportLinesAndFormBody) {
    const QString detailText = CrashReport::details(
        QStringLiteral("std::bad_alloc"), {QStringLiteral("f(a&b, c+d)"), QStringLiteral("main")},
        QStringLiteral("Linux box 6.1"));
    EXPECT_EQ(detailText, QStringLiteral("std::bad_alloc\n\nf(a&b, c+d)\nmain\n\nLinux box 6.1\n"));
    const QString plain = CrashReport::plainReport(
        QStringLiteral("skelvane"), QStringLiteral(SKELVANE_VERSION), QString(), detailText);
    EXPECT_EQ(plain,
              QStringLiteral("App: skelvane\nVersion: " SKELVANE_VERSION "\n\n\n\n") + detailText);
    // Form-encoded, so that "&", "=" and "+" in a stack frame stay inside their field.
    const QByteArray body = CrashReport::formBody(QStringLiteral("a&b=c+d\ne"));
    EXPECT_EQ(body, QByteArray("reportPlain=a%26b%3Dc%2Bd%0Ae&report=%3Chtml%3E%3Cbody%3Ea%26b%3Dc%"
                               "2Bd%3Cbr%3Ee%3C%2Fbody%3E%3C%2Fhtml%3E"));
}

TEST(CrashReport, unreachableServerEndsTheSendWithinTheTimeOut) {
    QTcpServer silent; // accepts, never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(CrashReport::postForm(
                  QUrl(QStringLiteral("http://127.0.0.1:1/bugreporter/report.php")), "x=1", 2000),
              0);
    EXPECT_EQ(
        CrashReport::postForm(QUrl(QStringLiteral("http://127.0.0.1:%1/bugreporter/report.php")
                                       .arg(silent.serverPort())),
                              "x=1", 500),
        0);
    // Both time-outs together are 2.5 s; a send without one would wait for ever.
    EXPECT_LT(clock.elapsed(), 4 * (2000 + 500));
}

// Reports go nowhere the builder did not name, and a named address is https.
TEST(CrashReport, addressIsTheBuildsOwnAndHttps) {
    const QUrl address(QString::fromUtf8(CrashReport::BuildAddress));
    EXPECT_EQ(CrashReport::endpoint(), address);
    if (!address.isEmpty()) {
        EXPECT_EQ(address.scheme(), QStringLiteral("https"));
    }
}

// Kept reports: named by their time, never over one another, each told once.
TEST(CrashReportFolder, keepsEachReportAndTellsItOnce) {
    QTemporaryDir support;
    const QString folder = CrashReportFolder::path(support.path());
    EXPECT_TRUE(CrashReportFolder::takeUntold(folder).isEmpty());

    const QDateTime when(QDate(2025, 10, 16), QTime(9, 5, 7));
    const QString first = CrashReportFolder::save(folder, QStringLiteral("App: a\n"), when);
    const QString second = CrashReportFolder::save(folder, QStringLiteral("App: b\n"), when);
    EXPECT_EQ(first, folder + QStringLiteral("/crash-20251016-090507.txt"));
    EXPECT_EQ(second, folder + QStringLiteral("/crash-20251016-090507-2.txt"));
    EXPECT_EQ(readAll(first), QByteArray("App: a\n"));
    EXPECT_EQ(readAll(second), QByteArray("App: b\n"));

    EXPECT_EQ(CrashReportFolder::takeUntold(folder), (QStringList{first, second}));
    EXPECT_TRUE(CrashReportFolder::takeUntold(folder).isEmpty());
    const QString third =
        CrashReportFolder::save(folder, QStringLiteral("App: c\n"), when.addDays(1));
    EXPECT_EQ(CrashReportFolder::takeUntold(folder), QStringList{third});
    EXPECT_EQ(
        CrashReportFolder::notice({first, third}),
        QStringLiteral("Skelvane Quit Unexpectedly\n\nA report of the error was saved in:\n") +
            first + QLatin1Char('\n') + third);
}

TEST(CrashReportFolder, linkInTheFoldersPlaceIsNotFollowed) {
    QTemporaryDir support;
    const QString folder = CrashReportFolder::path(support.path());
    const QString elsewhere = QDir(support.path()).filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, folder));
    EXPECT_TRUE(
        CrashReportFolder::save(folder, QStringLiteral("App: a\n"), QDateTime::currentDateTime())
            .isEmpty());
    EXPECT_TRUE(CrashReportFolder::takeUntold(folder).isEmpty());
    EXPECT_TRUE(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

} // namespace
