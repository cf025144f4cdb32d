// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrinterChoiceModel.h"

#include <QDialog>

class QCheckBox;
class QComboBox;

// "Select a printer": the modal choice of printer and label size for one batch. A new dialog is
// made for every showing; "Print" is the only way out.
class SelectPrinterDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectPrinterDialog)
public:
    // `model` has been opened: the dialog shows its rows.
    explicit SelectPrinterDialog(PrinterChoiceModel& model, QWidget* parent = nullptr);

    // Shows a dialog for `model` in front of everything, modal, and returns at once; "Print"
    // accepts the model, and the dialog goes.
    static void ask(PrinterChoiceModel& model);

protected:
    void reject() override {}
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void fillPrinters();
    void fillSizes();
    void onPrinterRowChanged(int row);
    void onSizeRowChanged(int row);
    void onPrintClicked();

    PrinterChoiceModel& m_model;
    QComboBox* m_printers;
    QComboBox* m_sizes;
    QCheckBox* m_useForAll;
    QPoint m_dragOffset;
    bool m_filling = false;
};
