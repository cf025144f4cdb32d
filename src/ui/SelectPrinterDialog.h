// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrinterChoice.h"

#include <QDialog>

class QCheckBox;
class QComboBox;

// "Select a printer": the modal choice of printer and label size for one batch. A new dialog is
// made for every showing; "Print" is the only way out.
class SelectPrinterDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectPrinterDialog)
public:
    explicit SelectPrinterDialog(Printers::SelectPrinterModel& model, QWidget* parent = nullptr);

    // Installed as the printer choice's way to ask the user.
    class Runner final : public Printers::SelectPrinterSeam {
    public:
        void selectPrinter(Printers::SelectPrinterModel& model) override;
    };

protected:
    void reject() override {}
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void fillPrinters();
    void fillSizes();
    void printersPopup_Change(int row);
    void paperSizePopup_Change(int row);
    void printBtn_Pressed();

    Printers::SelectPrinterModel& m_model;
    QComboBox* printersPopup;
    QComboBox* paperSizePopup;
    QCheckBox* useForAllChk;
    QPoint m_dragOffset;
    bool m_filling = false;
};
