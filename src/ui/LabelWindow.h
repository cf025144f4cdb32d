// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printing/TrackedJob.h"
#include "render/LabelPictures.h"

#include <QImage>
#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;

// "Show Label" of a recent job: the pictures of the bytes handed to lpr (its kept copy), with the
// printer, the label's size and the time it was sent. The labels are drawn once, when the window
// is made; one shows at a time, with "Previous" and "Next" for the others, zoomed to fit the
// window or at one screen pixel per dot. A PDF job, a copy over 1 MB or one that is gone shows a
// plain sentence instead. Deleted when closed.
class LabelWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabelWindow)
public:
    // Larger copies are not drawn, as the web preview refuses them: drawing must not hold the
    // event thread for long.
    static constexpr qint64 MaxBytes = 1024 * 1024;

    // `dotsPerInch`: the printer's, 0 when not known.
    LabelWindow(const TrackedJob& job, int dotsPerInch, const LabelDrawer& drawer,
                QWidget* parent = nullptr);

    const QList<QImage>& labels() const { return m_labels; }
    int shownLabel() const { return m_index; }
    bool fitsWindow() const { return m_fit; }
    // The sentence shown instead of a picture; empty while a picture shows.
    QString message() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void draw(const TrackedJob& job, int dotsPerInch, const LabelDrawer& drawer);
    void showLabel(int index);
    void setFit(bool fit);
    void updatePicture();

    QLabel* m_details = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_picture = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_fitButton = nullptr;
    QPushButton* m_actualButton = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_counter = nullptr;
    QList<QImage> m_labels;
    QString m_file;
    QString m_printer;
    QString m_sentAt;
    int m_dotsPerInch = 203;
    int m_index = 0;
    bool m_fit = true;
};
