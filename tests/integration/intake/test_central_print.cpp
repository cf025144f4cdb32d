// SPDX-License-Identifier: GPL-3.0-or-later
// skelvane-central-print against a real Mosquitto from scripts/broker and a stand-in station made
// here with libmosquitto: the job it publishes, the events it prints, its exit status, the broker's
// refusals it tells, and the command lines it refuses before reaching any broker.
#include "support/TestBroker.h"
#include "support/TestFolders.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QWaitCondition>

#include <gtest/gtest.h>
#include <mosquitto.h>

namespace {

// The tool's path is fixed at build time from SKELVANE_BINARY_DIR, so the tests run the binary
// built alongside them rather than one found on PATH.
const QString Tool = QStringLiteral(SKELVANE_BINARY_DIR "/skelvane-central-print");

// A status of -1 stands both for a run that crashed and for one killed after the timeout; in the
// second case out and err stay empty.
struct ToolRun {
    int status = -1;
    QString out;
    QString err;
};

// The broker password is taken out of the inherited environment and put back only when one is
// given, so an empty password means the variable is absent and the tool must find the password
// some other way or do without.
ToolRun runTool(const QStringList& arguments, const QString& password = QString()) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("SKELVANE_BROKER_PASSWORD"));
    if (!password.isEmpty())
        env.insert(QStringLiteral("SKELVANE_BROKER_PASSWORD"), password);
    process.setProcessEnvironment(env);
    process.start(Tool, arguments);
    // Three minutes leaves room for the tool's own waits, such as the two-second --timeout case,
    // on a slow machine; a tool that hangs is killed and reaped before the test goes on.
    if (!process.waitForFinished(180'000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "skelvane-central-print did not end";
        return {};
    }
    // A normal exit reports the tool's own exit code, and a crash reports -1, which no case
    // expects.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Station "desk" as far as the broker sees it: it takes its jobs and answers each with
// "accepted" and then the final state it was told to give.
class FakeStation {
public:
    // The client keeps its session on the broker (clean session is false) and passes this as user
    // data, so each capture-free callback can cast it back to the station.
    FakeStation(int port, QString finalState) : m_final(std::move(finalState)) {
        mosquitto_lib_init();
        m_client = mosquitto_new("skelvane-desk", false, this);
        mosquitto_username_pw_set(m_client, "desk", "d-secret");
        // Subscribing only after a successful CONNACK means a refused connection never subscribes,
        // and ready() then waits out its deadline and reports false.
        mosquitto_connect_callback_set(m_client, [](mosquitto* client, void*, int rc) {
            if (rc == 0)
                mosquitto_subscribe(client, nullptr, "skelvane/desk/jobs", 1);
        });
        mosquitto_subscribe_callback_set(m_client,
                                         [](mosquitto*, void* self, int, int, const int*) {
                                             static_cast<FakeStation*>(self)->setSubscribed();
                                         });
        // The callbacks run on libmosquitto's own thread, started by mosquitto_loop_start, which
        // is why the subscribed flag and the job list sit behind m_mutex.
        mosquitto_message_callback_set(
            m_client, [](mosquitto* client, void* self, const mosquitto_message* message) {
                static_cast<FakeStation*>(self)->answer(
                    client,
                    QByteArray(static_cast<const char*>(message->payload), message->payloadlen));
            });
        // This records only that the connect call and the loop thread started; whether the broker
        // accepted the station is learnt later, through the subscription.
        m_connected = mosquitto_connect(m_client, "127.0.0.1", port, 60) == MOSQ_ERR_SUCCESS &&
                      mosquitto_loop_start(m_client) == MOSQ_ERR_SUCCESS;
    }
    // The disconnect comes first so that mosquitto_loop_stop, called without force, can wait for
    // the loop thread to end on its own before the client is destroyed.
    ~FakeStation() {
        mosquitto_disconnect(m_client);
        mosquitto_loop_stop(m_client, false);
        mosquitto_destroy(m_client);
        mosquitto_lib_cleanup();
    }
    // Copying is forbidden because the broker callbacks hold this pointer.
    FakeStation(const FakeStation&) = delete;
    FakeStation& operator=(const FakeStation&) = delete;

    // Whether it is connected and subscribed, so that what is published next reaches it.
    bool ready() {
        // A failed start returns at once instead of waiting out the full minute.
        if (!m_connected)
            return false;
        QMutexLocker lock(&m_mutex);
        QDeadlineTimer deadline(60'000);
        // wait returns false once the deadline passes, and the loop also covers spurious wake-ups,
        // so the answer is whatever the flag holds when the wait ends.
        while (!m_subscribed && m_subscribedChanged.wait(&m_mutex, deadline)) {
        }
        return m_subscribed;
    }
    // The list is returned as a copy taken under the lock, since the loop thread may be appending
    // to it at the same moment.
    QList<QJsonObject> jobs() {
        QMutexLocker lock(&m_mutex);
        return m_jobs;
    }

private:
    void setSubscribed() {
        QMutexLocker lock(&m_mutex);
        m_subscribed = true;
        m_subscribedChanged.wakeAll();
    }
    // A payload that is not JSON gives an empty object, and the job is still recorded, with an
    // empty key in the answers.
    void answer(mosquitto* client, const QByteArray& payload) {
        const QJsonObject job = QJsonDocument::fromJson(payload).object();
        {
            QMutexLocker lock(&m_mutex);
            m_jobs.append(job);
        }
        // Events go out in a fixed order: a decoy for another key, then "accepted" with JobId 0,
        // then the final state with JobId 7.
        const QString key = job.value(QStringLiteral("Key")).toString();
        // Another sender's job of the same station, which central-print must pass over.
        publish(client, QJsonObject{{QStringLiteral("Key"), QStringLiteral("someone-else")},
                                    {QStringLiteral("State"), QStringLiteral("printed")}});
        publish(client, QJsonObject{{QStringLiteral("Key"), key},
                                    {QStringLiteral("State"), QStringLiteral("accepted")},
                                    {QStringLiteral("Printer"), QStringLiteral("Desk 4")},
                                    {QStringLiteral("JobId"), 0},
                                    {QStringLiteral("Reason"), QString()}});
        // An empty final state stops after "accepted", which leaves the tool waiting for an end
        // that never comes.
        if (m_final.isEmpty())
            return;
        publish(client, QJsonObject{{QStringLiteral("Key"), key},
                                    {QStringLiteral("State"), m_final},
                                    {QStringLiteral("Printer"), QStringLiteral("Desk 4")},
                                    {QStringLiteral("JobId"), 7},
                                    {QStringLiteral("Reason"), QStringLiteral("as told")}});
    }
    // Events are published at QoS 1 and not retained, and the result of the publish is not
    // checked.
    static void publish(mosquitto* client, const QJsonObject& event) {
        const QByteArray bytes = QJsonDocument(event).toJson(QJsonDocument::Compact);
        mosquitto_publish(client, nullptr, "skelvane/desk/events", int(bytes.size()),
                          bytes.constData(), 1, false);
    }

    QString m_final;
    mosquitto* m_client = nullptr;
    bool m_connected = false;
    QMutex m_mutex;
    bool m_subscribed = false;
    QWaitCondition m_subscribedChanged;
    QList<QJsonObject> m_jobs;
};

class CentralPrintTest : public ::testing::Test {
protected:
    // Each test gets a fresh broker that knows two stations and the central user, so one test's
    // sessions and queues cannot leak into the next.
    void SetUp() override {
        if (!TestBroker::available())
            GTEST_SKIP() << "mosquitto is not installed (scripts/install-deps installs it)";
        // Stations "desk" and "desk-2" and the central user.
        broker = std::make_unique<TestBroker>(
            QStringList{QStringLiteral("desk:d-secret"), QStringLiteral("desk-2:d2-secret")},
            QStringLiteral("central:c-secret"));
        ASSERT_TRUE(broker->start());
        // The label's file name holds a space, so the tool has to take its path argument whole.
        label = folders.writeFile(QStringLiteral("order 1.zpl"), Label);
    }
    // Arguments are built as broker, station, the test's own options, and the label path last, for
    // example "--broker URL --station desk --role r LABEL".
    QStringList toDesk(const QStringList& more) const {
        return QStringList{QStringLiteral("--broker"), broker->url(), QStringLiteral("--station"),
                           QStringLiteral("desk")} +
               more + QStringList{label};
    }

    // The non-ASCII text checks that the job's Data field carries the file's UTF-8 bytes
    // unchanged.
    const QByteArray Label = QByteArrayLiteral("^XA^FO50,50^A0N,50,50^FDGrüße 1^FS^XZ\n");
    TestFolders folders;
    std::unique_ptr<TestBroker> broker;
    QString label;
};

TEST_F(CentralPrintTest, publishesTheJobAndPrintsItsEventsUntilItsEnd) {
    struct Case {
        const char* finalState;
        int status;
        const char* lastLine;
    };
    // Only "printed" ends with status 0; "failed" and "cancelled" both end with 1, and each prints
    // its state, printer, job id and reason as the last line.
    for (const Case& c : {Case{"printed", 0, "printed on Desk 4 (job 7): as told"},
                          Case{"failed", 1, "failed on Desk 4 (job 7): as told"},
                          Case{"cancelled", 1, "cancelled on Desk 4 (job 7): as told"}}) {
        SCOPED_TRACE(c.finalState);
        // Each case gets its own station, destroyed at the end of its iteration, so its job count
        // starts from zero.
        FakeStation station(broker->port(), QString::fromLatin1(c.finalState));
        ASSERT_TRUE(station.ready());
        const QString key = QStringLiteral("order-%1").arg(QLatin1String(c.finalState));
        const ToolRun run =
            runTool(toDesk({QStringLiteral("--role"), QStringLiteral("shipping-4x6"),
                            QStringLiteral("--key"), key, QStringLiteral("--size"),
                            QStringLiteral("4.00x6.00")}),
                    QStringLiteral("c-secret"));
        EXPECT_EQ(run.status, c.status) << qPrintable(run.err);
        // The decoy event for "someone-else" must not appear: exactly two lines, "accepted" and
        // then the final state.
        EXPECT_EQ(run.out,
                  QStringLiteral("accepted on Desk 4\n%1\n").arg(QLatin1String(c.lastLine)));
        ASSERT_EQ(station.jobs().size(), 1);
        const QJsonObject job = station.jobs().first();
        EXPECT_EQ(job.value(QStringLiteral("Key")).toString(), key);
        EXPECT_EQ(job.value(QStringLiteral("Role")).toString(), QStringLiteral("shipping-4x6"));
        // Asking by role must leave the choice of printer to the station, so the job carries no
        // Printer field.
        EXPECT_FALSE(job.contains(QStringLiteral("Printer")));
        EXPECT_EQ(job.value(QStringLiteral("Data")).toString().toUtf8(), Label);
        EXPECT_EQ(job.value(QStringLiteral("ContentType")).toString(),
                  QStringLiteral("x-application/zpl"));
        EXPECT_EQ(job.value(QStringLiteral("PaperSize")).toString(), QStringLiteral("4.00x6.00"));
        EXPECT_FALSE(run.out.contains(QStringLiteral("c-secret")) ||
                     run.err.contains(QStringLiteral("c-secret")));
    }
}

// Without --key the tool makes one up and prints "key <key>" first; with --repeat 3 it sends keys
// such as "<key>-1" to "<key>-3" and puts the key before each event line it prints.
TEST_F(CentralPrintTest, makesUpAKeyRepeatsAndReadsThePasswordFromAFile) {
    FakeStation station(broker->port(), QStringLiteral("printed"));
    ASSERT_TRUE(station.ready());
    const QString passwordFile = folders.writeFile(QStringLiteral("password"), "c-secret\n");
    // No password is passed here, so the environment variable is gone and the file, trailing line
    // feed and all, is the only source.
    const ToolRun run = runTool(
        toDesk({QStringLiteral("--printer"), QStringLiteral("Desk 4"), QStringLiteral("--repeat"),
                QStringLiteral("3"), QStringLiteral("--password-file"), passwordFile}));
    EXPECT_EQ(run.status, 0) << qPrintable(run.err);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    ASSERT_TRUE(lines.first().startsWith(QStringLiteral("key "))) << qPrintable(run.out);
    // mid(4) drops the "key " prefix that the check above confirmed.
    const QString key = lines.first().mid(4);
    QStringList sent;
    for (const QJsonObject& job : station.jobs()) {
        sent.append(job.value(QStringLiteral("Key")).toString());
        EXPECT_EQ(job.value(QStringLiteral("Printer")).toString(), QStringLiteral("Desk 4"));
    }
    EXPECT_EQ(sent, QStringList({key + QStringLiteral("-1"), key + QStringLiteral("-2"),
                                 key + QStringLiteral("-3")}));
    for (const QString& each : sent)
        EXPECT_TRUE(lines.contains(each + QStringLiteral(" printed on Desk 4 (job 7): as told")))
            << qPrintable(run.out);
}

TEST_F(CentralPrintTest, endsWhenTheBrokerHasItOrWhenTheTimeIsUp) {
    // Both runs below reach the station, so two jobs are recorded even though neither ever sees a
    // final state.
    FakeStation station(broker->port(), QString()); // "accepted", then nothing more
    ASSERT_TRUE(station.ready());
    ToolRun run =
        runTool(toDesk({QStringLiteral("--role"), QStringLiteral("r"), QStringLiteral("--key"),
                        QStringLiteral("k1"), QStringLiteral("--no-wait")}),
                QStringLiteral("c-secret"));
    // With --no-wait the tool ends once the broker has the job, printing nothing at all, not even
    // "accepted".
    EXPECT_EQ(run.status, 0) << qPrintable(run.err);
    EXPECT_EQ(run.out, QString());
    run = runTool(toDesk({QStringLiteral("--role"), QStringLiteral("r"), QStringLiteral("--key"),
                          QStringLiteral("k2"), QStringLiteral("--timeout"), QStringLiteral("2")}),
                  QStringLiteral("c-secret"));
    // After two seconds with no final state the tool ends with status 3, having printed only the
    // "accepted" line.
    EXPECT_EQ(run.status, 3) << qPrintable(run.err);
    EXPECT_EQ(run.out, QStringLiteral("accepted on Desk 4\n"));
    EXPECT_EQ(station.jobs().size(), 2);
}

// What the broker refuses ends with status 4 and its reason, and nothing reaches the station.
TEST_F(CentralPrintTest, tellsWhatTheBrokerRefuses) {
    struct Case {
        const char* what;
        QStringList arguments;
        const char* password;
        const char* told;
    };
    const QStringList role{QStringLiteral("--role"), QStringLiteral("r")};
    FakeStation station(broker->port(), QStringLiteral("printed"));
    ASSERT_TRUE(station.ready());
    for (const Case& c : {
             // The first case is refused when the tool connects; the second connects as desk-2 and
             // is refused only when it publishes, and --no-wait makes the tool learn of that
             // refusal instead of waiting for events.
             Case{"wrong password", role, "wrong", "the broker refused the connection"},
             // Another station's credentials may not write this station's jobs.
             Case{"other station",
                  role + QStringList{QStringLiteral("--user"), QStringLiteral("desk-2"),
                                     QStringLiteral("--no-wait")},
                  "d2-secret", "the broker refused the job"},
         }) {
        SCOPED_TRACE(c.what);
        const ToolRun run = runTool(toDesk(c.arguments), QString::fromLatin1(c.password));
        EXPECT_EQ(run.status, 4) << qPrintable(run.out);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.told))) << qPrintable(run.err);
        // The password must not be echoed back in the error text.
        EXPECT_FALSE(run.err.contains(QLatin1String(c.password)));
    }
    // A station that never subscribed has no queue on the broker: the job would be lost.
    const ToolRun lost =
        runTool({QStringLiteral("--broker"), broker->url(), QStringLiteral("--station"),
                 QStringLiteral("nobody"), QStringLiteral("--role"), QStringLiteral("r"), label},
                QStringLiteral("c-secret"));
    // Station "nobody" has never subscribed, so the broker holds no session for it.
    EXPECT_EQ(lost.status, 4);
    EXPECT_TRUE(lost.err.contains(QStringLiteral("no station has ever subscribed")))
        << qPrintable(lost.err);
    // This covers all three runs: none of them may have reached desk.
    EXPECT_TRUE(station.jobs().isEmpty());
}

// Refused before any broker is reached: status 2 and the reason.
TEST(CentralPrintCommandLine, refusesWhatItCannotSend) {
    TestFolders folders;
    const QString zpl = folders.writeFile(QStringLiteral("a.zpl"), "^XA^XZ");
    // A .txt extension gives no content type of its own, so the tool asks for --content-type.
    const QString unknown = folders.writeFile(QStringLiteral("a.txt"), "^XA^XZ");
    // The bytes 0xff 0xfe are not valid UTF-8, so the file is rejected as not text.
    const QString binary = folders.writeFile(QStringLiteral("b.pdf"), "%PDF-1.4\n\xff\xfe\n");
    const QString missing = folders.root() + QStringLiteral("/missing.zpl");
    // The URL itself is well formed, so the only fault each case reports is the one it names.
    const QStringList broker{QStringLiteral("--broker"), QStringLiteral("mqtt://127.0.0.1:1")};
    const QStringList station{QStringLiteral("--station"), QStringLiteral("desk")};
    const QStringList role{QStringLiteral("--role"), QStringLiteral("r")};
    struct Case {
        QStringList arguments;
        const char* told;
    };
    for (const Case& c : {
             Case{broker + role + QStringList{zpl}, "--station is missing"},
             Case{broker + station + role +
                      QStringList{QStringLiteral("--printer"), QStringLiteral("P"), zpl},
                  "give either --printer or --role"},
             Case{broker + station + QStringList{zpl}, "give either --printer or --role"},
             Case{broker + station + role + QStringList{missing}, "cannot read"},
             Case{broker + station + role +
                      QStringList{QStringLiteral("--password-file"), missing, zpl},
                  "cannot read the password file"},
             Case{broker + station + role + QStringList{unknown}, "give --content-type"},
             Case{broker + station + role + QStringList{binary}, "is not text"},
             Case{station + role + QStringList{zpl}, "--broker is missing"},
             Case{broker + station + role +
                      QStringList{QStringLiteral("--key"), QString(201, QLatin1Char('k')), zpl},
                  "--key takes 1 to 200 characters"},
         }) {
        SCOPED_TRACE(qPrintable(c.arguments.join(QLatin1Char(' '))));
        // No password is given and the variable is removed, so every refusal here comes from the
        // command line alone.
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.told))) << qPrintable(run.err);
        // A refused command line must print nothing on standard output.
        EXPECT_EQ(run.out, QString());
    }
}

} // namespace
