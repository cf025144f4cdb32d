// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SelectPrinterDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

SelectPrinterDialog::SelectPrinterDialog(Printers::SelectPrinterModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint),
      m_model(model) {
    setModal(true);
    setWindowTitle(QString());
    setFixedSize(429, 148);

    const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, dark ? QColor(42, 42, 43) : QColor(245, 242, 248));
    setPalette(palette);
    setAutoFillBackground(true);

    auto* iconCanv = new QWidget(this);
    iconCanv->setObjectName(QStringLiteral("iconCanv"));
    iconCanv->setGeometry(20, 0, 30, 30);

    auto* Label1 = new QLabel(QStringLiteral("Select a printer"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(62, 0, 280, 29);
    QFont light = Label1->font();
    light.setPointSize(16);
    light.setWeight(QFont::Light);
    Label1->setFont(light);

    auto* Separator1 = new QFrame(this);
    Separator1->setObjectName(QStringLiteral("Separator1"));
    Separator1->setFrameShape(QFrame::HLine);
    Separator1->setGeometry(0, 39, 429, 4);

    printersPopup = new QComboBox(this);
    printersPopup->setObjectName(QStringLiteral("printersPopup"));
    printersPopup->setGeometry(20, 51, 292, 20);

    auto* printBtn = new QPushButton(QStringLiteral("Print"), this);
    printBtn->setObjectName(QStringLiteral("printBtn"));
    printBtn->setGeometry(329, 52, 80, 20);
    printBtn->setAutoDefault(false);
    printBtn->setDefault(false);

    paperSizePopup = new QComboBox(this);
    paperSizePopup->setObjectName(QStringLiteral("paperSizePopup"));
    paperSizePopup->setGeometry(20, 84, 292, 20);

    useForAllChk = new QCheckBox(QStringLiteral("Use for all in current print job"), this);
    useForAllChk->setObjectName(QStringLiteral("useForAllChk"));
    useForAllChk->setGeometry(20, 117, 297, 20);

    m_model.open();
    fillPrinters();
    fillSizes();

    connect(printersPopup, &QComboBox::currentIndexChanged, this,
            &SelectPrinterDialog::printersPopup_Change);
    connect(paperSizePopup, &QComboBox::currentIndexChanged, this,
            &SelectPrinterDialog::paperSizePopup_Change);
    connect(printBtn, &QPushButton::clicked, this, &SelectPrinterDialog::printBtn_Pressed);

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void SelectPrinterDialog::fillPrinters() {
    m_filling = true;
    printersPopup->clear();
    if (m_model.hasPrinters()) {
        printersPopup->addItem(QStringLiteral("Please Select"));
        for (const PrinterRef& printer : m_model.printers().printers)
            printersPopup->addItem(printer->ExternalName);
        printersPopup->setCurrentIndex(m_model.printers().selectedRow);
    }
    m_filling = false;
}

void SelectPrinterDialog::fillSizes() {
    m_filling = true;
    const Printers::SizeListing& sizes = m_model.sizes();
    paperSizePopup->clear();
    if (sizes.hasRows) {
        paperSizePopup->addItem(QStringLiteral("Please Select"));
        for (const PaperSizeRef& size : sizes.sizes)
            paperSizePopup->addItem(size->Name);
        paperSizePopup->setCurrentIndex(sizes.selectedRow);
    }
    paperSizePopup->setEnabled(sizes.enabled);
    m_filling = false;
}

void SelectPrinterDialog::printersPopup_Change(int row) {
    if (m_filling)
        return;
    m_model.printerRowSelected(row);
    fillSizes();
}

void SelectPrinterDialog::paperSizePopup_Change(int row) {
    if (!m_filling)
        m_model.sizeRowSelected(row);
}

void SelectPrinterDialog::printBtn_Pressed() {
    m_model.print(useForAllChk->isChecked());
    accept();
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

void SelectPrinterDialog::Runner::selectPrinter(Printers::SelectPrinterModel& model) {
    SelectPrinterDialog dialog(model);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    dialog.exec();
}
