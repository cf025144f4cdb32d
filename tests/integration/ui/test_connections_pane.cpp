// SPDX-License-Identifier: GPL-3.0-or-later
// The "Connections" page: the link scheme's switch, the web service's switch, port and token,
// each acting on the running service at once, and the station's central-printing settings.
#include "SettingsWindowFixture.h"

#include "support/EventLoop.h"
#include "support/WebTestSupport.h"
#include "ui/ConnectionsPane.h"
#include "ui/RoleCellDelegate.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>

namespace {

using ConnectionsPaneTest = SettingsWindowFixture;

// A loopback port nobody listens on right now.
quint16 freePort() {
    // Port 0 lets the system pick a free port. The probe closes when it returns, so the port is
    // only free until something else takes it. A result of 0 means listen failed, and every caller
    // asserts against it.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Whether a client on `port` gets the service's answer to a request that needs no token.
bool serviceAnswers(quint16 port) {
    // SelectedPrinter takes no token, so a 200 reply shows only that the service is listening on
    // that port.
    return WebTest::exchange(port, "GET /SelectedPrinter HTTP/1.1\r\n\r\n")
        .startsWith("HTTP/1.1 200 OK\r\n");
}

// Sends a print job for "Desk 203" with the token in the Auth-Token header and returns only the
// reply body. Content-Length is computed from the body, so the two stay consistent if the body
// changes.
QByteArray printWith(quint16 port, const QString& token) {
    const QByteArray body =
        R"({"Printer":"Desk 203","Data":"^XA^XZ","ContentType":"x-application/zpl"})";
    return WebTest::bodyOf(WebTest::exchange(
        port, "POST /Print HTTP/1.1\r\nAuth-Token: " + token.toUtf8() +
                  "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body));
}

// Types `port` into the field as a user would, then ends the editing with Enter.
void typePort(QSpinBox* field, quint16 port, const std::function<void()>& whileTyped = {}) {
    // Selecting everything first makes the typed digits replace the old value instead of adding to
    // it. whileTyped runs after the digits but before Enter, so a caller can check that nothing is
    // stored until the editing ends.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::number(port));
    if (whileTyped)
        whileTyped();
    QTest::keyClick(field, Qt::Key_Return);
}

TEST_F(ConnectionsPaneTest, urlSchemeSwitchIsStoredAndLinksFollowIt) {
    // The settings text holds key:value lines, each ended by "\r". Opening the page must not
    // rewrite the file.
    open("URLScheme:True\r");
    EXPECT_TRUE(fileUnchangedSinceOpening());
    auto* scheme = child<QCheckBox>(QStringLiteral("URLSchemeChk"));
    EXPECT_TRUE(scheme->isChecked());
    scheme->click();
    EXPECT_EQ(stored(QStringLiteral("URLScheme")), QStringLiteral("False"));
    // With the scheme now off, a link in that scheme is refused with exactly one alert.
    app().app().openLink(QStringLiteral("skvln://?url=http://127.0.0.1:9/label.zpl"));
    const QStringList alerts = app().alerts().take();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().startsWith(QStringLiteral("URL Scheme Not Enabled")));
}

// Shown as the file holds it, without storing anything, and again after a change made elsewhere
// (a hand edit of the file, the command line). The token's field and "Copy" follow the switch;
// "New Token" never does.
TEST_F(ConnectionsPaneTest, webServiceGroupShowsTheSettings) {
    open("WebService:True\rWebService_Port:7123\rWebService_Token:abc-123\r");
    window().chooseTab(2);
    window().show();
    auto* service = child<QCheckBox>(QStringLiteral("WebServChk"));
    auto* port = child<QSpinBox>(QStringLiteral("WebServPortFld"));
    auto* token = child<QLineEdit>(QStringLiteral("AuthFld"));
    auto* copy = child<QPushButton>(QStringLiteral("AuthCopyBtn"));
    auto* generate = child<QPushButton>(QStringLiteral("AuthGenerateBtn"));
    auto* info = child<QLabel>(QStringLiteral("WebServInfoLbl"));
    // All six controls must be visible on the third tab before their states mean anything.
    for (QWidget* control :
         std::initializer_list<QWidget*>{service, port, token, copy, generate, info})
        EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
    // Each step writes one key through the settings store, as a hand edit would, then lists what
    // every control should show. The step with a null key checks the page as opened. For example,
    // step 2 turns the service off: the token field and Copy grey out, the port stays 7123 and
    // stays enabled, and the text gains "When the web service is on". The last step empties the
    // token, so Copy is disabled even though the service is on.
    const struct {
        const char* key;
        QVariant value;
        bool on;
        int port;
        QString token;
        bool copyEnabled;
        QString info;
    } steps[] = {
        {nullptr,
         {},
         true,
         7123,
         QStringLiteral("abc-123"),
         true,
         QStringLiteral("Web pages in this computer's browsers, and programs on this computer, "
                        "can print through http://localhost:7123 when they send this token. "
                        "Other computers cannot reach it.")},
        {"WebService", false, false, 7123, QStringLiteral("abc-123"), false,
         QStringLiteral("When the web service is on, web pages in this computer's browsers, and "
                        "programs on this computer, can print through http://localhost:7123 when "
                        "they send this token. Other computers cannot reach it.")},
        {"WebService_Port", 8124, false, 8124, QStringLiteral("abc-123"), false,
         QStringLiteral("When the web service is on, web pages")},
        {"WebService", QStringLiteral("True"), true, 8124, QStringLiteral("abc-123"), true,
         QStringLiteral("Web pages in this computer's browsers, and programs on this computer, "
                        "can print through http://localhost:8124 when")},
        {"WebService_Token", QString(), true, 8124, QString(), false, QStringLiteral("Web pages")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key ? step.key : "opened");
        // The value goes to the settings directly rather than through the pane, so the pane must
        // follow changes it did not make.
        if (step.key)
            app().settings().setValue(QString::fromLatin1(step.key), step.value);
        EXPECT_EQ(service->isChecked(), step.on);
        EXPECT_EQ(port->value(), step.port);
        EXPECT_TRUE(port->isEnabled());
        EXPECT_EQ(token->text(), step.token);
        EXPECT_EQ(token->isEnabled(), step.on);
        EXPECT_EQ(copy->isEnabled(), step.copyEnabled);
        EXPECT_TRUE(generate->isEnabled());
        // Only a prefix is compared, so later steps list just the leading words of the text.
        EXPECT_TRUE(info->text().startsWith(step.info)) << info->text().toStdString();
    }
    EXPECT_TRUE(fileUnchangedSinceOpening());
}

TEST_F(ConnectionsPaneTest, switchStartsAndStopsTheServiceOnTheStoredPort) {
    // freePort returns 0 when it cannot listen; the assert stops the test before a port of 0 is
    // written into the settings.
    const quint16 port = freePort();
    ASSERT_NE(port, 0);
    open("WebService:False\rWebService_Port:" + QByteArray::number(port) + "\r");
    auto* service = child<QCheckBox>(QStringLiteral("WebServChk"));
    // The service is off at opening, so nothing answers yet.
    EXPECT_FALSE(serviceAnswers(port));

    // One click stores True and starts a server on the stored port. Until the first start,
    // webServer is null, as the test for a token made while off shows.
    service->click();
    EXPECT_EQ(stored(QStringLiteral("WebService")), QStringLiteral("True"));
    ASSERT_NE(app().app().webServer(), nullptr);
    EXPECT_EQ(app().app().webServer()->serverPort(), port);
    EXPECT_TRUE(serviceAnswers(port));

    // The second click stops the server but keeps the object, which is why isListening is checked
    // rather than null. Neither click raises an alert.
    service->click();
    EXPECT_EQ(stored(QStringLiteral("WebService")), QStringLiteral("False"));
    EXPECT_FALSE(app().app().webServer()->isListening());
    EXPECT_FALSE(serviceAnswers(port));
    EXPECT_EQ(app().alerts().take(), QStringList());
}

// Each port typed and ended with Enter moves the running service, or says plainly why it cannot;
// nothing is stored while the digits are typed.
TEST_F(ConnectionsPaneTest, anEditedPortMovesTheServiceOrSaysWhyNot) {
    // The occupant keeps its port for the whole test, so the second step's port is sure to be
    // taken.
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
    const quint16 first = freePort();
    open("WebService:True\rWebService_Port:" + QByteArray::number(first) + "\r");
    // The service is started explicitly so it answers on the first port before any edit.
    app().app().startWebService();
    ASSERT_TRUE(serviceAnswers(first));
    window().chooseTab(2);
    window().show();
    auto* field = child<QSpinBox>(QStringLiteral("WebServPortFld"));
    // Free port: the service moves. Occupied port: the port is still stored, but the server stops
    // listening and one alert names the port. A free port again: the service listens once more
    // with no alert.
    const struct {
        quint16 port;
        bool listens;
        QStringList alerts;
    } steps[] = {
        {freePort(), true, {}},
        {occupant.serverPort(),
         false,
         {QStringLiteral("Port %1 is in use by another program. Choose another port in "
                         "Connections.")
              .arg(occupant.serverPort())}},
        {freePort(), true, {}},
    };
    // Holds the previous step's port, so each step can check that the old port went quiet and that
    // nothing was stored mid-typing.
    quint16 before = first;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.port);
        ASSERT_NE(step.port, 0);
        // While digits are still being typed, the stored port must still be the previous one.
        typePort(field, step.port, [&] {
            EXPECT_EQ(stored(QStringLiteral("WebService_Port")), QString::number(before));
        });
        EXPECT_EQ(stored(QStringLiteral("WebService_Port")), QString::number(step.port));
        EXPECT_EQ(app().alerts().take(), step.alerts);
        // The occupant's port is skipped, because that port belongs to the test's own listener,
        // not the service.
        if (before != occupant.serverPort()) {
            EXPECT_FALSE(serviceAnswers(before));
        }
        EXPECT_EQ(app().app().webServer()->isListening(), step.listens);
        if (step.listens) {
            EXPECT_TRUE(serviceAnswers(step.port));
        }
        // The text follows the typed port even when the service could not listen there. The
        // trailing space keeps "localhost:812 " from matching a text that says "localhost:8124".
        EXPECT_TRUE(child<QLabel>(QStringLiteral("WebServInfoLbl"))
                        ->text()
                        .contains(QStringLiteral("http://localhost:%1 ").arg(step.port)));
        before = step.port;
    }
}

TEST_F(ConnectionsPaneTest, aNewTokenIsWhatTheRunningServiceAcceptsAndCopyTakesIt) {
    const quint16 port = freePort();
    open("WebService:True\rWebService_Port:" + QByteArray::number(port) +
         "\rWebService_Token:old\r");
    // The service is started so the new token can be checked against a running server.
    app().app().startWebService();
    ASSERT_TRUE(serviceAnswers(port));
    // A generated token is exactly 22 characters: letters, digits or "-".
    const QRegularExpression shape(QStringLiteral("^[a-zA-Z0-9-]{22}$"));
    child<QPushButton>(QStringLiteral("AuthGenerateBtn"))->click();
    const QString first = stored(QStringLiteral("WebService_Token"));
    child<QPushButton>(QStringLiteral("AuthGenerateBtn"))->click();
    const QString second = stored(QStringLiteral("WebService_Token"));
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(shape.match(second).hasMatch()) << second.toStdString();
    // Two clicks give two different tokens, and the field shows the latest one.
    EXPECT_NE(first, second);
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("AuthFld"))->text(), second);

    // The running service refuses the old token at once, without a restart, and takes the new one.
    // The Jobs list is empty in its reply.
    EXPECT_EQ(printWith(port, QStringLiteral("old")),
              QByteArray(R"({"ErrorDescription":"Invalid Auth Token","Status":"Error"})"));
    EXPECT_EQ(printWith(port, second), QByteArray(R"({"Jobs":[],"Status":"Success"})"));

    // Copy puts the shown token on the system clipboard and confirms with a single alert.
    child<QPushButton>(QStringLiteral("AuthCopyBtn"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), second);
    EXPECT_EQ(app().alerts().take(), QStringList{QStringLiteral("Token Copied")});
}

// A token made while the service is off is kept, and the service stays off.
TEST_F(ConnectionsPaneTest, aTokenCanBeMadeWhileTheServiceIsOff) {
    open("WebService:False\r");
    // The token is stored even while the service is off. The server is never created, and Copy
    // stays disabled along with the off service.
    child<QPushButton>(QStringLiteral("AuthGenerateBtn"))->click();
    EXPECT_EQ(stored(QStringLiteral("WebService_Token")).size(), 22);
    EXPECT_EQ(stored(QStringLiteral("WebService")), QStringLiteral("False"));
    EXPECT_EQ(app().app().webServer(), nullptr);
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("AuthCopyBtn"))->isEnabled());
}

// Types `text` over a field's text as a user would and ends the editing with Enter.
void typeOver(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    // keyClicks with an empty text types nothing, so Delete is what clears the selected text.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Each field stores its key once edited; what the settings refuse is said, not stored, and the
// field shows the stored value again.
TEST_F(ConnectionsPaneTest, centralPrintingFieldsStoreWhatTheSettingsTake) {
    // Values that are accepted are stored with the station trimmed: " pack-07 " becomes "pack-07".
    // The password is kept as typed, leading space and colon included. A refused value raises one
    // alert, keeps the old stored value and puts it back in the field. An emptied URL removes the
    // key, which stored reports as "<absent>".
    open("Broker_URL:mqtt://old:1883\rBroker_Station:pack-01\r");
    window().chooseTab(2);
    window().show();
    const struct {
        const char* field;
        const char* key;
        QString typed;
        QString stored; // afterwards in the file
        QString alert = {};
    } steps[] = {
        {"BrokerFld", "Broker_URL", QStringLiteral("mqtts://broker.example:8883"),
         QStringLiteral("mqtts://broker.example:8883")},
        {"BrokerStationFld", "Broker_Station", QStringLiteral(" pack-07 "),
         QStringLiteral("pack-07")},
        {"BrokerUserFld", "Broker_User", QStringLiteral("central"), QStringLiteral("central")},
        {"BrokerPasswordFld", "Broker_Password", QStringLiteral(" s3cret:x"),
         QStringLiteral(" s3cret:x")},
        {"BrokerCAFileFld", "Broker_CAFile", QStringLiteral("/etc/ssl/ca.pem"),
         QStringLiteral("/etc/ssl/ca.pem")},
        {"BrokerFld", "Broker_URL", QStringLiteral("http://broker:1883"),
         QStringLiteral("mqtts://broker.example:8883"),
         QStringLiteral("Broker_URL takes mqtt://HOST:PORT or mqtts://HOST:PORT, not "
                        "\"http://broker:1883\".")},
        {"BrokerStationFld", "Broker_Station", QStringLiteral("pack/#"), QStringLiteral("pack-07"),
         QStringLiteral("Broker_Station takes 1 to 64 letters A to Z, digits, \"_\" or \"-\", "
                        "not \"pack/#\".")},
        // Emptied: central printing is off, and an empty text is not written.
        {"BrokerFld", "Broker_URL", QString(), QStringLiteral("<absent>")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.field + (": " + step.typed.toStdString()));
        auto* field = child<QLineEdit>(QString::fromLatin1(step.field));
        typeOver(field, step.typed);
        EXPECT_EQ(stored(QString::fromLatin1(step.key)), step.stored);
        // "<absent>" marks a key that is not in the file, and the field then shows empty text.
        EXPECT_EQ(field->text(), step.stored == u"<absent>" ? QString() : step.stored);
        EXPECT_EQ(app().alerts().take(),
                  step.alert.isEmpty() ? QStringList() : QStringList{step.alert});
    }
    // A change made elsewhere shows.
    app().settings().setValue(QStringLiteral("Broker_Station"), QStringLiteral("pack-09"));
    // A value written straight to the settings appears in the field without any editing.
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("BrokerStationFld"))->text(),
              QStringLiteral("pack-09"));
}

// The password is masked in its field and shows nowhere else on the window.
TEST_F(ConnectionsPaneTest, thePasswordIsMasked) {
    open("Broker_Password:s3cret\r");
    window().chooseTab(2);
    window().show();
    auto* field = child<QLineEdit>(QStringLiteral("BrokerPasswordFld"));
    // Password echo mode keeps text() intact but masks displayText, so the secret must not show
    // there, in any label or in any other line edit.
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->text(), QStringLiteral("s3cret"));
    EXPECT_FALSE(field->displayText().contains(QStringLiteral("s3cret")));
    for (QLabel* label : window().findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("s3cret")));
    for (QLineEdit* other : window().findChildren<QLineEdit*>()) {
        if (other != field) {
            EXPECT_FALSE(other->text().contains(QStringLiteral("s3cret")))
                << other->objectName().toStdString();
        }
    }
    // The accessible name is a fixed word, so screen readers name the field without reading its
    // value.
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Password"));
}

TEST_F(ConnectionsPaneTest, theStateOfCentralPrintingShows) {
    open("Broker_URL:mqtt://127.0.0.1:1883\rBroker_Station:pack-07\r");
    auto* state = child<QLabel>(QStringLiteral("BrokerStateLbl"));
    // The label reads "Off" even with a URL and station set. setCentralPrintingState shows any
    // text verbatim and stores nothing, as the final file check proves.
    EXPECT_EQ(state->text(), QStringLiteral("Off"));
    for (const QString& text :
         {QStringLiteral("Connecting to 127.0.0.1…"), QStringLiteral("Online"),
          QStringLiteral("Offline: connection refused; trying again at 21:40:07")}) {
        window().connectionsPane().setCentralPrintingState(text);
        EXPECT_EQ(state->text(), text);
    }
    EXPECT_TRUE(fileUnchangedSinceOpening());
}

// "Choose…" opens a file dialog beside the window and returns at once; the chosen file is stored.
TEST_F(ConnectionsPaneTest, chooseStoresTheCaFile) {
    open("Broker_CAFile:/old/ca.pem\r");
    window().chooseTab(2);
    window().show();
    // The file is created empty so the dialog can select a file that exists.
    const QString file = makeFolder(QStringLiteral("certs")) + QStringLiteral("/ca.pem");
    QFile pem(file);
    ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
    pem.close();
    // The dialog is not modal. The click returns with it open and nothing stored yet; only
    // accepting it stores the path and fills the field, with no alert.
    child<QPushButton>(QStringLiteral("BrokerCAFileBtn"))->click();
    auto* dialog = child<QFileDialog>(QStringLiteral("BrokerCAFileDlg"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(stored(QStringLiteral("Broker_CAFile")), QStringLiteral("/old/ca.pem"));
    dialog->selectFile(file);
    static_cast<QDialog*>(dialog)->accept(); // as its "Open" does
    EXPECT_EQ(stored(QStringLiteral("Broker_CAFile")), file);
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("BrokerCAFileFld"))->text(), file);
    EXPECT_EQ(app().alerts().take(), QStringList());
}

// The editor of a role table's cell, opened as a double click or F2 opens it.
QWidget* editCell(QTableWidget* table, int row, int column) {
    // Making the cell current and then editing it opens the delegate's editor. indexWidget returns
    // that editor, or null if none opened, which every caller asserts against.
    table->setCurrentCell(row, column);
    table->editItem(table->item(row, column));
    return table->indexWidget(table->model()->index(row, column));
}

// Roles are added, renamed, given a printer and a size, and removed, each stored at once as
// Broker_Roles; a role list the settings refuse is said and shown as stored.
TEST_F(ConnectionsPaneTest, rolesAreAddedEditedAndRemoved) {
    open("Broker_Roles:returns=Desk300\r");
    window().chooseTab(2);
    window().show();
    auto* table = child<QTableWidget>(QStringLiteral("BrokerRolesTbl"));
    // shown reads the model's value, such as the queue name "Desk300". cellText reads what the
    // delegate draws, such as "Desk 300", or "Default" for an empty size.
    const auto shown = [table](int row, int column) {
        return table->model()->index(row, column).data().toString();
    };
    // What a cell reads as on the screen.
    const auto cellText = [table](int row, int column) {
        QStyleOptionViewItem option;
        static_cast<RoleCellDelegate*>(table->itemDelegate())
            ->initStyleOption(&option, table->model()->index(row, column));
        return option.text;
    };
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(shown(0, 0), QStringLiteral("returns"));
    EXPECT_EQ(shown(0, 1), QStringLiteral("Desk300"));
    EXPECT_EQ(cellText(0, 1), QStringLiteral("Desk 300"));
    EXPECT_EQ(cellText(0, 2), QStringLiteral("Default"));

    // "Add": the first label printer, under a new name that is then typed over.
    child<QPushButton>(QStringLiteral("BrokerRoleAddBtn"))->click();
    // Add stores at once a role named role-1 on the first label printer and opens an editor on the
    // new name cell.
    EXPECT_EQ(stored(QStringLiteral("Broker_Roles")),
              QStringLiteral("returns=Desk300;role-1=Desk203"));
    auto* name = qobject_cast<QLineEdit*>(table->indexWidget(table->model()->index(1, 0)));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->accessibleName(), QStringLiteral("Role"));
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("shipping-4x6"));
    // The view takes the editor's text from the event loop.
    QTest::keyClick(name, Qt::Key_Return);
    // The view commits the editor's text from the event loop, so the stored roles are polled until
    // the rename lands.
    EXPECT_TRUE(spinUntil([&] {
        return stored(QStringLiteral("Broker_Roles")) ==
               QStringLiteral("returns=Desk300;shipping-4x6=Desk203");
    }));

    // The printer, from the catalog's label printers by the names users know.
    auto* printer = qobject_cast<QComboBox*>(editCell(table, 1, 1));
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->currentText(), QStringLiteral("Desk 203"));
    // Down selects the next printer, and the choice is stored at once, with no Enter.
    QTest::keyClick(printer, Qt::Key_Down);
    EXPECT_EQ(stored(QStringLiteral("Broker_Roles")),
              QStringLiteral("returns=Desk300;shipping-4x6=Desk300"));

    // The size, from that printer's sizes.
    auto* size = qobject_cast<QComboBox*>(editCell(table, 1, 2));
    ASSERT_NE(size, nullptr);
    // Item 0 is always "Default", meaning no size. Picking item 1 appends ",SIZE" to that role.
    ASSERT_GE(size->count(), 2);
    EXPECT_EQ(size->itemText(0), QStringLiteral("Default"));
    const QString sizeName = size->itemText(1);
    QTest::keyClick(size, Qt::Key_Down);
    EXPECT_EQ(stored(QStringLiteral("Broker_Roles")),
              QStringLiteral("returns=Desk300;shipping-4x6=Desk300,") + sizeName);
    EXPECT_EQ(app().alerts().take(), QStringList());

    // A name given twice is refused and the table shows the stored roles again.
    name = qobject_cast<QLineEdit*>(editCell(table, 1, 0));
    ASSERT_NE(name, nullptr);
    name->selectAll();
    // "Returns" differs from "returns" only in case and is refused as a duplicate, so role names
    // compare without case.
    QTest::keyClicks(name, QStringLiteral("Returns"));
    QTest::keyClick(name, Qt::Key_Return);
    QStringList alerts;
    // The refusal arrives from the event loop, so alerts are gathered with += until one appears;
    // none taken early are lost.
    spinUntil([&] { return !(alerts += app().alerts().take()).isEmpty(); });
    EXPECT_EQ(alerts,
              QStringList{QStringLiteral("Broker_Roles takes ROLE=QUEUE or ROLE=QUEUE,SIZE "
                                         "entries separated by \";\": the role \"Returns\" is "
                                         "given twice.")});
    EXPECT_EQ(stored(QStringLiteral("Broker_Roles")),
              QStringLiteral("returns=Desk300;shipping-4x6=Desk300,") + sizeName);
    EXPECT_EQ(shown(1, 0), QStringLiteral("shipping-4x6"));

    // "Remove": the current row's role; the last one leaves no roles.
    table->setCurrentCell(0, 0);
    child<QPushButton>(QStringLiteral("BrokerRoleRemoveBtn"))->click();
    EXPECT_EQ(stored(QStringLiteral("Broker_Roles")),
              QStringLiteral("shipping-4x6=Desk300,") + sizeName);
    ASSERT_EQ(table->rowCount(), 1);
    table->setCurrentCell(0, 0);
    child<QPushButton>(QStringLiteral("BrokerRoleRemoveBtn"))->click();
    EXPECT_EQ(stored(QStringLiteral("Broker_Roles")), QStringLiteral("<absent>"));
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("BrokerRoleRemoveBtn"))->isEnabled());
    EXPECT_EQ(app().alerts().take(), QStringList());

    // A change made elsewhere shows.
    app().settings().setValue(QStringLiteral("Broker_Roles"), QStringLiteral("labels=Desk203"));
    // Roles written straight to the settings rebuild the table.
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(shown(0, 0), QStringLiteral("labels"));
    EXPECT_EQ(cellText(0, 1), QStringLiteral("Desk 203"));
}

TEST_F(ConnectionsPaneTest, tabGoesThroughTheControlsInReadingOrder) {
    open("WebService:True\rWebService_Token:abc-123\r");
    window().chooseTab(2);
    window().show();
    // Only these objects are compared. The labels between them are left out, except the state
    // label, which must take focus.
    const QStringList expected = {
        QStringLiteral("URLSchemeChk"),      QStringLiteral("WebServChk"),
        QStringLiteral("WebServPortFld"),    QStringLiteral("AuthFld"),
        QStringLiteral("AuthCopyBtn"),       QStringLiteral("AuthGenerateBtn"),
        QStringLiteral("BrokerStateLbl"),    QStringLiteral("BrokerFld"),
        QStringLiteral("BrokerStationFld"),  QStringLiteral("BrokerUserFld"),
        QStringLiteral("BrokerPasswordFld"), QStringLiteral("BrokerCAFileFld"),
        QStringLiteral("BrokerCAFileBtn"),   QStringLiteral("BrokerRolesTbl"),
        QStringLiteral("BrokerRoleAddBtn"),  QStringLiteral("BrokerRoleRemoveBtn")};
    // The loop walks the focus chain once round, from the first expected control back to it. It
    // records each expected name the first time only, so controls outside the list and repeat
    // visits do not count.
    QStringList order;
    QWidget* widget = child<QWidget>(expected.first());
    do {
        if (expected.contains(widget->objectName()) && !order.contains(widget->objectName()))
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != child<QWidget>(expected.first()));
    EXPECT_EQ(order, expected);
}

// The window is tall enough for everything on the page.
TEST_F(ConnectionsPaneTest, theWindowFitsThePage) {
    open("WebService:True\rWebService_Token:abc-123\r");
    window().show();
    window().chooseTab(2);
    // The window animates to its height for this tab, so checks wait until the content height
    // reaches the target.
    ASSERT_TRUE(spinUntil([&] { return window().contentHeight() == window().targetHeight(); }));
    QWidget& pane = window().connectionsPane();
    ASSERT_TRUE(spinUntil([&] { return pane.isVisible(); }));
    // The pane must be at least as tall as its layout needs at its current width.
    EXPECT_GE(pane.height(), pane.layout()->totalHeightForWidth(pane.width()));
    for (QWidget* control : pane.findChildren<QWidget*>()) {
        // Only the pane's own visible children are checked; each must end inside the pane.
        if (control->isVisible() && control->parentWidget() == &pane) {
            EXPECT_LE(control->geometry().bottom(), pane.height())
                << control->objectName().toStdString();
        }
    }
}

// The page scrolls: a control reached by Tab comes into view.
TEST_F(ConnectionsPaneTest, tabScrollsTheControlIntoView) {
    open("WebService:True\rBroker_Roles:returns=Desk300\r");
    window().show();
    window().chooseTab(2);
    ASSERT_TRUE(spinUntil([&] { return window().contentHeight() == window().targetHeight(); }));
    auto* scroll = child<QScrollArea>(QStringLiteral("ConnectionsScroll"));
    auto* last = child<QPushButton>(QStringLiteral("BrokerRoleAddBtn"));
    const auto inView = [scroll](QWidget* control) {
        return scroll->viewport()->rect().contains(
            QRect(control->mapTo(scroll->viewport(), QPoint()), control->size()));
    };
    // If the Add button already fits, the test would prove nothing, so it stops there.
    ASSERT_FALSE(inView(last)) << "the page no longer scrolls at this height";
    child<QWidget>(QStringLiteral("URLSchemeChk"))->setFocus(Qt::TabFocusReason);
    // Forty Tabs is more than the page's controls need; the limit only keeps a broken chain from
    // looping forever.
    for (int i = 0; i < 40 && window().focusWidget() != last; ++i)
        QTest::keyClick(window().focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(window().focusWidget(), last);
    EXPECT_TRUE(inView(last));
    // Reaching the last control must scroll the first one out of view, which shows that the page
    // really moved.
    EXPECT_FALSE(inView(child<QWidget>(QStringLiteral("URLSchemeChk"))));
}

} // namespace
