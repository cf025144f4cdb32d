// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SelectPrinterDialog.h"

#include "ui/Appearance.h"
#include "ui/TemplateImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>

SelectPrinterDialog::SelectPrinterDialog(PrinterChoiceModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_model(model) {
    setModal(true);
    setWindowTitle(model.title());
    setFixedSize(429, 148);

    const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Appearance::windowBackground(dark));
    // The theme's own dark fields and check boxes would vanish on the dark background.
    if (dark)
        palette.setColor(QPalette::Base, Appearance::fieldBackground());
    setPalette(palette);
    setAutoFillBackground(true);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("iconCanv"));
    icon->setGeometry(20, 0, 30, 30);
    icon->setPixmap(QPixmap::fromImage(TemplateImage::productIcon(30)));

    auto* title = new QLabel(QStringLiteral("Select a printer"), this);
    title->setObjectName(QStringLiteral("Label1"));
    title->setGeometry(62, 0, 280, 29);
    QFont light = title->font();
    light.setPointSize(16);
    light.setWeight(QFont::Light);
    title->setFont(light);

    auto* separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("Separator1"));
    separator->setFrameShape(QFrame::HLine);
    separator->setGeometry(0, 39, 429, 4);

    m_printers = new QComboBox(this);
    m_printers->setObjectName(QStringLiteral("printersPopup"));
    m_printers->setGeometry(20, 51, 292, 20);
    m_printers->setAccessibleName(QStringLiteral("Printer"));

    // Enter prints, as soon as there is a printer to print on.
    m_print = new QPushButton(QStringLiteral("Print"), this);
    m_print->setObjectName(QStringLiteral("printBtn"));
    m_print->setGeometry(329, 52, 80, 20);
    m_print->setDefault(true);

    m_sizes = new QComboBox(this);
    m_sizes->setObjectName(QStringLiteral("paperSizePopup"));
    m_sizes->setGeometry(20, 84, 292, 20);
    m_sizes->setAccessibleName(QStringLiteral("Paper Size"));

    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelBtn"));
    cancelButton->setGeometry(329, 84, 80, 20);

    m_useForAll = new QCheckBox(QStringLiteral("Use for all in current print job"), this);
    m_useForAll->setObjectName(QStringLiteral("useForAllChk"));
    m_useForAll->setGeometry(20, 117, 297, 20);

    // Down the choices first, then the buttons.
    setTabOrder(m_printers, m_sizes);
    setTabOrder(m_sizes, m_useForAll);
    setTabOrder(m_useForAll, m_print);
    setTabOrder(m_print, cancelButton);

    fillPrinters();
    fillSizes();

    connect(m_printers, &QComboBox::currentIndexChanged, this,
            &SelectPrinterDialog::onPrinterRowChanged);
    connect(m_sizes, &QComboBox::currentIndexChanged, this, &SelectPrinterDialog::onSizeRowChanged);
    connect(m_print, &QPushButton::clicked, this, &SelectPrinterDialog::onPrintClicked);
    connect(cancelButton, &QPushButton::clicked, this, &SelectPrinterDialog::reject);
    connect(&m_model, &QObject::destroyed, this, [this] { m_answered = true; });
    connect(&m_model, &PrinterChoiceModel::printersChanged, this, [this] {
        fillPrinters();
        fillSizes();
    });

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void SelectPrinterDialog::fillPrinters() {
    m_filling = true;
    m_printers->clear();
    if (m_model.hasPrinters()) {
        m_printers->addItem(QStringLiteral("Please Select"));
        // A prompt, not a printer: it cannot be picked again once a printer is.
        if (auto* rows = qobject_cast<QStandardItemModel*>(m_printers->model()))
            rows->item(0)->setEnabled(false);
        for (const PrinterRef& printer : m_model.printers().printers)
            m_printers->addItem(printer->description());
        m_printers->setCurrentIndex(m_model.printers().selectedRow);
    }
    m_print->setEnabled(m_model.canAccept());
    m_filling = false;
}

void SelectPrinterDialog::fillSizes() {
    m_filling = true;
    const SizeListing& sizes = m_model.sizes();
    m_sizes->clear();
    if (sizes.hasRows) {
        m_sizes->addItem(QStringLiteral("Please Select"));
        for (const PaperSizeRef& size : sizes.sizes)
            m_sizes->addItem(size->name());
        m_sizes->setCurrentIndex(sizes.selectedRow);
    }
    m_sizes->setEnabled(sizes.enabled);
    m_filling = false;
}

void SelectPrinterDialog::onPrinterRowChanged(int row) {
    if (m_filling)
        return;
    m_model.selectPrinterRow(row);
    m_print->setEnabled(m_model.canAccept());
    fillSizes();
}

void SelectPrinterDialog::onSizeRowChanged(int row) {
    if (!m_filling)
        m_model.selectSizeRow(row);
}

void SelectPrinterDialog::onPrintClicked() {
    if (m_answered || !m_model.canAccept())
        return;
    m_answered = true;
    // The dialog goes first: the answer may start the next file, and with it the next dialog.
    accept();
    m_model.accept(m_useForAll->isChecked());
}

// Cancel, Escape and the window's close button: the dispatch goes on without this file.
void SelectPrinterDialog::reject() {
    QDialog::reject();
    if (m_answered)
        return;
    m_answered = true;
    m_model.cancel();
}

void SelectPrinterDialog::mousePressEvent(QMouseEvent* event) {
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QDialog::mousePressEvent(event);
}

void SelectPrinterDialog::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void SelectPrinterDialog::ask(PrinterChoiceModel& model) {
    // No exec(): a nested event loop would run the dispatch's and the web service's events
    // inside this call. The choice arrives through the model instead.
    auto* dialog = new SelectPrinterDialog(model);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // The model ends with the choice; a dialog still up then would show rows of nothing.
    connect(&model, &QObject::destroyed, dialog, &QObject::deleteLater);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}
