// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/CentralPrintingGroup.h"

#include "platform/Alerts.h"
#include "platform/TextRules.h"
#include "settings/SettingInput.h"
#include "settings/SettingsStore.h"
#include "ui/PaneLayout.h"
#include "ui/StationRolesTable.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Matched against SettingsStore's change notices without regard to case.
const QString UrlKey = QStringLiteral("Broker_URL");
const QString StationKey = QStringLiteral("Broker_Station");
const QString UserKey = QStringLiteral("Broker_User");
const QString PasswordKey = QStringLiteral("Broker_Password");
const QString CaFileKey = QStringLiteral("Broker_CAFile");
const QString RolesKey = QStringLiteral("Broker_Roles");

} // namespace

// `row` is advanced past every row added here, so the caller goes on below the group. The pane is
// the QObject parent and deletes the group.
CentralPrintingGroup::CentralPrintingGroup(SettingsStore& settings, PrinterCatalog& catalog,
                                           Alerts& alerts, QWidget* pane, QGridLayout* grid,
                                           int& row)
    : QObject(pane), m_settings(settings), m_alerts(alerts), m_pane(pane) {
    auto* title = new QLabel(QStringLiteral("Central Printing"), pane);
    title->setObjectName(QStringLiteral("CentralPrintingLbl"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // The title spans both columns of the page's grid.
    grid->addWidget(title, row++, 0, 1, 2);

    m_stateLbl = new QLabel(QStringLiteral("Off"), pane);
    m_stateLbl->setObjectName(QStringLiteral("BrokerStateLbl"));
    m_stateLbl->setWordWrap(true);
    // Read by keyboard and screen reader like a field, but never edited.
    m_stateLbl->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The label takes column 0 and the shown state column 1 of the same row; the row advances only
    // after the second widget.
    grid->addWidget(PaneLayout::label(QStringLiteral("State:"), m_stateLbl, pane), row, 0);
    m_stateLbl->setAccessibleName(QStringLiteral("Central Printing State"));
    grid->addWidget(m_stateLbl, row++, 1);

    // addField registers each field in m_fields, so every field must be added before the
    // connection loop further down.
    QLineEdit* url = addField(UrlKey, QStringLiteral("&Broker:"), QStringLiteral("BrokerFld"),
                              QStringLiteral("Broker"), grid, row);
    url->setPlaceholderText(QStringLiteral("mqtts://broker.example:8883"));
    url->setToolTip(QStringLiteral("The MQTT broker the station connects to: mqtt://HOST:PORT or "
                                   "mqtts://HOST:PORT. Empty: central printing is off."));
    QLineEdit* station =
        addField(StationKey, QStringLiteral("&Station:"), QStringLiteral("BrokerStationFld"),
                 QStringLiteral("Station"), grid, row);
    station->setPlaceholderText(QStringLiteral("pack-07"));
    station->setToolTip(QStringLiteral("This station's name: 1 to 64 letters A to Z, digits, "
                                       "\"_\" or \"-\"."));
    // Limits typing to the rule's 64 characters; the characters allowed are not checked here.
    station->setMaxLength(64);
    QLineEdit* user = addField(UserKey, QStringLiteral("&User:"), QStringLiteral("BrokerUserFld"),
                               QStringLiteral("User"), grid, row);
    user->setPlaceholderText(QStringLiteral("The station's name"));
    QLineEdit* password =
        addField(PasswordKey, QStringLiteral("Pass&word:"), QStringLiteral("BrokerPasswordFld"),
                 QStringLiteral("Password"), grid, row);
    // The password is shown as echo characters while typing.
    password->setEchoMode(QLineEdit::Password);

    m_caFileFld = new QLineEdit(pane);
    m_caFileFld->setObjectName(QStringLiteral("BrokerCAFileFld"));
    m_caFileFld->setPlaceholderText(QStringLiteral("PEM file, for mqtts"));
    grid->addWidget(PaneLayout::label(QStringLiteral("C&A file:"), m_caFileFld, pane), row, 0);
    m_caFileFld->setAccessibleName(QStringLiteral("CA file"));
    m_caFileBtn = new QPushButton(QStringLiteral("Choose…"), pane);
    m_caFileBtn->setObjectName(QStringLiteral("BrokerCAFileBtn"));
    m_caFileBtn->setAccessibleName(QStringLiteral("Choose CA File"));
    // Kept from becoming an auto-default button, so Enter in a field does not press "Choose…".
    m_caFileBtn->setAutoDefault(false);
    auto* caRow = new QHBoxLayout;
    caRow->setSpacing(6);
    caRow->addWidget(m_caFileFld, 1);
    caRow->addWidget(m_caFileBtn);
    grid->addLayout(caRow, row++, 1);
    // Registered by hand since it was built beside its button, so it is stored and refreshed like
    // the other fields.
    m_fields.append({CaFileKey, m_caFileFld});

    m_roles = new StationRolesTable(catalog, pane);
    auto* rolesLabel = PaneLayout::label(QStringLiteral("&Roles:"), m_roles->table(), pane);
    m_roles->table()->setAccessibleName(QStringLiteral("Printer Roles"));
    // Over the table, which takes the page's whole width for its three columns.
    grid->addWidget(rolesLabel, row++, 0);
    // The table spans both columns of the row below its label.
    grid->addWidget(m_roles, row++, 0, 1, 2);

    // Each lambda holds its own copy of the field, that is its key and edit pointer.
    for (const Field& field : std::as_const(m_fields)) {
        connect(field.edit, &QLineEdit::editingFinished, this,
                [this, field] { storeField(field); });
    }
    connect(m_caFileBtn, &QPushButton::clicked, this, &CentralPrintingGroup::chooseCaFile);
    connect(m_roles, &StationRolesTable::rolesEdited, this, &CentralPrintingGroup::storeRoles);
    // A change made elsewhere (the settings file edited by hand or from the command line) shows,
    // unless the user is typing in that field.
    connect(&m_settings, &SettingsStore::changed, this, [this](const QString& key) {
        // A field with isModified set holds the user's unfinished typing and is left alone.
        for (const Field& field : std::as_const(m_fields)) {
            if (TextRules::equalsNoCase(key, field.key) && !field.edit->isModified())
                showField(field);
        }
        if (TextRules::equalsNoCase(key, RolesKey))
            showRoles();
    });
}

// Adds a labelled row, advances `row` and registers the field for storing and refreshing.
QLineEdit* CentralPrintingGroup::addField(const QString& key, const QString& label,
                                          const QString& objectName, const QString& accessibleName,
                                          QGridLayout* grid, int& row) {
    auto* edit = new QLineEdit(m_pane);
    edit->setObjectName(objectName);
    grid->addWidget(PaneLayout::label(label, edit, m_pane), row, 0);
    edit->setAccessibleName(accessibleName);
    grid->addWidget(edit, row++, 1);
    m_fields.append({key, edit});
    return edit;
}

// Refreshes every field from the settings and clears their modified flags.
void CentralPrintingGroup::load() {
    for (const Field& field : std::as_const(m_fields))
        showField(field);
    showRoles();
}

void CentralPrintingGroup::setState(const QString& text) {
    m_stateLbl->setText(text);
}

// Clearing the modified flag marks the text as the stored one, so later change notices may replace
// it again.
void CentralPrintingGroup::showField(const Field& field) {
    field.edit->setText(m_settings.values().text(field.key));
    field.edit->setModified(false);
}

void CentralPrintingGroup::storeField(const Field& field) {
    // A password is taken as typed; spaces around the other texts are a paste's, not the user's.
    const QString text =
        field.key == PasswordKey ? field.edit->text() : field.edit->text().trimmed();
    // Cleared before storing: from here on the field no longer counts as being typed in, so a
    // change notice for its key can refresh it.
    field.edit->setModified(false);
    // Nothing new is stored. Reshowing puts back the stored form, dropping any spaces that were
    // trimmed.
    if (text == m_settings.values().text(field.key)) {
        showField(field);
        return;
    }
    // Refused: the field goes back to the value the settings hold.
    if (!store(field.key, text))
        showField(field);
}

void CentralPrintingGroup::showRoles() {
    const QList<StationRole> roles = m_settings.brokerRoles();
    // Rebuilt only when it differs, so the table is not redrawn after the user's own accepted
    // edit.
    if (roles != m_roles->roles())
        m_roles->showRoles(roles);
}

void CentralPrintingGroup::storeRoles(const QList<StationRole>& roles) {
    // Whether the store succeeds is not checked here: the showRoles call below covers both
    // outcomes.
    store(RolesKey, StationRoles::format(roles));
    // Taken: the table already shows it. Refused: it shows the stored roles again.
    showRoles();
}

bool CentralPrintingGroup::store(const QString& key, const QString& text) {
    // The settings' rules turn the text into a typed value, or give a problem that says why it is
    // refused.
    const SettingInput::Typed value = SettingInput::typed(key, text);
    if (!value.problem.isEmpty()) {
        // A refused password is not repeated: the problem names the rule only.
        m_alerts.show(value.problem + QLatin1Char('.'));
        return false;
    }
    // Written and saved at once; nothing is kept back for a later save.
    m_settings.setValue(key, value.value);
    m_settings.save();
    return true;
}

void CentralPrintingGroup::chooseCaFile() {
    // The QPointer turns null once the dialog deletes itself on close, so only a dialog that is
    // still open is raised and focused instead of being opened a second time.
    if (m_caDialog) {
        m_caDialog->raise();
        m_caDialog->activateWindow();
        return;
    }
    const QString current = m_settings.brokerCaFile();
    m_caDialog = new QFileDialog(m_pane->window(), QStringLiteral("Choose the Broker's CA File"),
                                 current.isEmpty() ? QString() : QFileInfo(current).path());
    m_caDialog->setObjectName(QStringLiteral("BrokerCAFileDlg"));
    m_caDialog->setAttribute(Qt::WA_DeleteOnClose);
    // Only one file that already exists can be chosen.
    m_caDialog->setFileMode(QFileDialog::ExistingFile);
    m_caDialog->setNameFilters(
        {QStringLiteral("Certificates (*.pem *.crt)"), QStringLiteral("All files (*)")});
    // Opened, not run: the event thread goes on while the dialog is up.
    connect(m_caDialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        // Only a path the settings accept is shown, and the field shows the settings' value for
        // it.
        if (store(CaFileKey, path))
            m_caFileFld->setText(m_settings.brokerCaFile());
    });
    m_caDialog->open();
}
