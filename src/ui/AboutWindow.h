// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

// "About": the product icon and name, the version, the licence, the project's web address and
// the maker's name. Deleted when closed; the settings window keeps at most one.
class AboutWindow final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutWindow)
public:
    AboutWindow(const QString& version, const QString& webSite, QWidget* parent = nullptr);
};
