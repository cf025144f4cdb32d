// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ConnectionsPane.h"

#include "platform/Alerts.h"
#include "settings/SettingValue.h"
#include "settings/SettingsStore.h"
#include "settings/RandomText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ConnectionsPane::ConnectionsPane(SettingsStore& settings, Alerts& alerts, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_alerts(alerts) {
    setObjectName(QStringLiteral("ConnectionsView1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 8);

    m_urlSchemeChk = new QCheckBox(QStringLiteral("Enable URL Scheme"), this);
    m_urlSchemeChk->setObjectName(QStringLiteral("URLSchemeChk"));
    m_urlSchemeChk->setChecked(true);
    layout->addWidget(m_urlSchemeChk);

    auto* webGroup = new QWidget(this);
    webGroup->setObjectName(QStringLiteral("webServiceGroup"));
    auto* web = new QVBoxLayout(webGroup);
    web->setContentsMargins(0, 0, 0, 0);
    m_webServChk = new QCheckBox(QStringLiteral("Enable Web Service"), webGroup);
    m_webServChk->setObjectName(QStringLiteral("WebServChk"));
    web->addWidget(m_webServChk);
    web->addWidget(new QLabel(QStringLiteral("Authentication Token"), webGroup));
    web->addWidget(
        new QLabel(QStringLiteral("Some commands require this authentication token."), webGroup));
    m_authFld = new QLineEdit(webGroup);
    m_authFld->setObjectName(QStringLiteral("AuthFld"));
    m_authFld->setReadOnly(true);
    m_authFld->setEnabled(false);
    m_authFld->setAccessibleName(QStringLiteral("Authentication Token"));
    web->addWidget(m_authFld);
    auto* buttons = new QHBoxLayout;
    m_authCopyBtn = new QPushButton(QStringLiteral("Copy"), webGroup);
    m_authCopyBtn->setObjectName(QStringLiteral("AuthCopyBtn"));
    m_authGenerateBtn = new QPushButton(QStringLiteral("Generate New Token"), webGroup);
    m_authGenerateBtn->setObjectName(QStringLiteral("AuthGenerateBtn"));
    buttons->addWidget(m_authCopyBtn);
    buttons->addWidget(m_authGenerateBtn);
    web->addLayout(buttons);
    layout->addWidget(webGroup);
    // Only the link scheme's row is shown; the web service is switched in the settings file.
    webGroup->hide();
    layout->addStretch(1);

    connect(m_urlSchemeChk, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_settings.setValue(QStringLiteral("URLScheme"), on);
        m_settings.save();
    });
    // The application starts and stops the service as "WebService" changes.
    connect(m_webServChk, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_settings.setValue(QStringLiteral("WebService"), on);
        m_settings.save();
    });
    connect(m_authCopyBtn, &QPushButton::clicked, this, &ConnectionsPane::copyToken);
    connect(m_authGenerateBtn, &QPushButton::clicked, this, &ConnectionsPane::generateToken);
}

void ConnectionsPane::load() {
    m_loading = true;
    const SettingsMap& values = m_settings.values();
    if (values.contains(QStringLiteral("URLScheme")))
        m_urlSchemeChk->setChecked(m_settings.urlScheme());
    if (values.contains(QStringLiteral("WebService")))
        m_webServChk->setChecked(m_settings.webService());
    if (values.contains(QStringLiteral("WebService_Token")))
        m_authFld->setText(m_settings.webServiceToken());
    m_loading = false;
}

void ConnectionsPane::generateToken() {
    const QString token = RandomText::token();
    m_authFld->setText(token);
    m_settings.setValue(QStringLiteral("WebService_Token"), token);
    m_settings.save();
}

void ConnectionsPane::copyToken() {
    QApplication::clipboard()->setText(m_authFld->text());
    m_alerts.show(QStringLiteral("Token Copied"));
}
