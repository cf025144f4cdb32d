// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CrashReport.h"

#include "app/CallStack.h"
#include "app/CrashReportFolder.h"
#include "app/KeyNotFoundError.h"
#include "app/NilObjectError.h"
#include "app/ProgramError.h"
#include "app/TestHooks.h"
#include "platform/SupportFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSslSocket>
#include <QTcpSocket>

#include <cxxabi.h>

#include <any>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <typeinfo>
#include <variant>

namespace CrashReport {
namespace {

QString demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return QString::fromLocal8Bit(status == 0 && readable ? readable.get() : name);
}

// Output of one command, or nothing when it could not run or failed.
std::optional<QString> commandOutput(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(2000) || !process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

} // namespace

QUrl endpoint() {
    if (TestHooks::enabled() && qEnvironmentVariableIsSet("SKELVANE_CRASH_REPORT_URL"))
        return QUrl(qEnvironmentVariable("SKELVANE_CRASH_REPORT_URL"));
    return QUrl(QString::fromUtf8(BuildAddress));
}

QString typeName(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type ? demangle(type->name()) : QString();
    }
}

QStringList stack(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ProgramError& own) {
        return own.stack();
    } catch (...) {
        return CallStack::current(1);
    }
}

QString machineDescription() {
    // What the machine is: the kernel line from "uname -a" and the processor from "lscpu".
    const std::optional<QString> kernel =
        commandOutput(QStringLiteral("uname"), {QStringLiteral("-a")});
    const std::optional<QString> processor = commandOutput(QStringLiteral("lscpu"), {});
    if (!kernel && !processor)
        return QStringLiteral("Linux: Error Getting Details");
    QStringList parts;
    parts.append(kernel.value_or(QStringLiteral("Linux: Error Getting Details")));
    if (processor)
        parts.append(*processor);
    return parts.join(QLatin1Char('\n'));
}

QString details(const QString& type, const QStringList& frames, const QString& machine) {
    return type + QStringLiteral("\n\n") + frames.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
           machine + QLatin1Char('\n');
}

QString plainReport(const QString& appName, const QString& version, const QString& kind,
                    const QString& detailText) {
    return QStringLiteral("App: ") + appName + QStringLiteral("\nVersion: ") + version +
           QStringLiteral("\n\n") + kind + QStringLiteral("\n\n") + detailText;
}

QByteArray formBody(const QString& plain) {
    QString html = plain;
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    html = QStringLiteral("<html><body>") + html + QStringLiteral("</body></html>");
    // Encoded as the content type says: a stack frame with "&" or "+" must not cut the fields.
    return QByteArray("reportPlain=") + plain.toUtf8().toPercentEncoding() +
           QByteArray("&report=") + html.toUtf8().toPercentEncoding();
}

int postForm(const QUrl& url, const QByteArray& body, int timeoutMs) {
    const QString scheme = url.scheme().toLower();
    const bool tls = scheme == QLatin1String("https");
    if ((!tls && scheme != QLatin1String("http")) || url.host().isEmpty())
        return 0;
    QElapsedTimer clock;
    clock.start();
    const auto remaining = [&] { return int(qMax<qint64>(1, timeoutMs - clock.elapsed())); };

    std::unique_ptr<QTcpSocket> socket;
    if (tls) {
        auto secure = std::make_unique<QSslSocket>();
        secure->connectToHostEncrypted(url.host(), quint16(url.port(443)));
        if (!secure->waitForEncrypted(remaining()))
            return 0;
        socket = std::move(secure);
    } else {
        socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(url.host(), quint16(url.port(80)));
        if (!socket->waitForConnected(remaining()))
            return 0;
    }

    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (url.port() > 0)
        host += ':' + QByteArray::number(url.port());
    const QByteArray request =
        "POST " + url.path(QUrl::FullyEncoded).toUtf8() +
        (url.hasQuery() ? '?' + url.query(QUrl::FullyEncoded).toUtf8() : QByteArray()) +
        " HTTP/1.1\r\nHost: " + host +
        "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    socket->write(request);
    while (socket->bytesToWrite() > 0) {
        if (clock.elapsed() >= timeoutMs || !socket->waitForBytesWritten(remaining()))
            return 0;
    }
    // Only the status line matters; the answer's body is not used.
    QByteArray answer;
    while (!answer.contains("\r\n") && answer.size() < 4096) {
        if (clock.elapsed() >= timeoutMs || !socket->waitForReadyRead(remaining()))
            break;
        answer += socket->readAll();
    }
    const QList<QByteArray> status = answer.left(answer.indexOf("\r\n")).split(' ');
    return status.size() >= 2 ? status.at(1).toInt() : 0;
}

[[noreturn]] void endAfter(std::exception_ptr error) {
    static std::atomic_bool reporting = false;
    // An error while reporting ends at once.
    if (!reporting.exchange(true)) {
        try {
            report(error);
        } catch (...) {
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // Straight out: the program's state is not to be trusted after an unhandled error.
    std::_Exit(EXIT_FAILURE);
}

void installTerminateHandler() {
    std::set_terminate([] {
        if (std::exception_ptr error = std::current_exception())
            endAfter(error);
        std::abort();
    });
}

bool report(std::exception_ptr error) {
    if (!error)
        return true;
    const QString machine = machineDescription();
    const QString detailText = details(typeName(error), stack(error), machine);
    send(kindOf(error), detailText);
    return false;
}

QString kindOf(std::exception_ptr error) {
    if (!error)
        return {};
    // The first kind of the list that the error belongs to; handlers are tried in that order.
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_cast&) { // std::bad_any_cast too
        return QStringLiteral("IllegalCastException");
    } catch (const KeyNotFoundError&) {
        return QStringLiteral("KeyNotFoundException");
    } catch (const std::out_of_range&) {
        return QStringLiteral("OutOfBoundsException");
    } catch (const std::bad_alloc&) {
        return QStringLiteral("OutOfMemoryException");
    } catch (const std::regex_error&) {
        return QStringLiteral("RegExException");
    } catch (const std::bad_variant_access&) {
        return QStringLiteral("TypeMismatchException");
    } catch (const std::invalid_argument&) { // text that does not read as what was asked for
        return QStringLiteral("UnsupportedFormatException");
    } catch (const NilObjectError&) {
        return QStringLiteral("NilObjectException");
    } catch (const std::bad_optional_access&) {
        return QStringLiteral("NilObjectException");
    } catch (const std::bad_weak_ptr&) {
        return QStringLiteral("NilObjectException");
    } catch (const std::bad_function_call&) {
        return QStringLiteral("NilObjectException");
    } catch (const std::bad_typeid&) {
        return QStringLiteral("NilObjectException");
    } catch (...) {
        return {};
    }
}

void send(const QString& kind, const QString& detailText) {
    const QString appName = QCoreApplication::instance()
                                ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                : QStringLiteral("skelvane");
    const QString plain = plainReport(appName, QStringLiteral(SKELVANE_VERSION), kind, detailText);
    const QUrl address = endpoint();
    if (!address.isEmpty()) {
        postForm(address, formBody(plain), SendTimeoutMs);
        return;
    }
    const QString saved = CrashReportFolder::save(
        CrashReportFolder::path(SupportFolder::defaultPath()), plain, QDateTime::currentDateTime());
    // Also for the journal of a headless run, where nobody sees the next start's alert.
    if (!saved.isEmpty())
        std::fprintf(stderr, "skelvane: crash report saved in %s\n", qPrintable(saved));
}

} // namespace CrashReport
