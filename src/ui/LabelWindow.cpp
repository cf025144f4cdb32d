// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/LabelWindow.h"

#include "render/RenderOptions.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

QPushButton* button(const QString& text, const QString& accessibleName, QWidget* parent) {
    auto* made = new QPushButton(text, parent);
    made->setAccessibleName(accessibleName);
    made->setAutoDefault(false);
    return made;
}

} // namespace

LabelWindow::LabelWindow(const TrackedJob& job, int dotsPerInch, const LabelDrawer& drawer,
                         QWidget* parent)
    : QWidget(parent, Qt::Window), m_file(job.file), m_printer(job.printer),
      m_sentAt(QLocale().toString(job.submittedAt.toLocalTime(), QLocale::ShortFormat)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Label \u2014 ") + job.file);
    setAccessibleName(QStringLiteral("Label of %1").arg(job.file));

    // File names and the renderer's words are shown as they are, never read as markup.
    m_details = new QLabel(this);
    m_details->setTextFormat(Qt::PlainText);
    m_details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_details->setAccessibleName(QStringLiteral("Job details"));
    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAccessibleName(QStringLiteral("Preview message"));
    m_message->hide();

    m_picture = new QLabel;
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setAccessibleName(QStringLiteral("Label picture"));
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_picture);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setWidgetResizable(false);
    // The arrow keys and Page Up/Down move a label larger than the window.
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    m_scroll->setAccessibleName(QStringLiteral("Label"));
    m_scroll->viewport()->installEventFilter(this);
    // The label is white paper in either appearance; a darker surround shows its edges.
    m_scroll->setBackgroundRole(QPalette::Dark);

    m_fitButton = button(QStringLiteral("Zoom to &Fit"), QStringLiteral("Zoom to Fit"), this);
    m_fitButton->setCheckable(true);
    m_actualButton =
        button(QStringLiteral("&Actual Size (1:1)"), QStringLiteral("Actual Size"), this);
    m_actualButton->setCheckable(true);
    m_previous = button(QStringLiteral("&Previous"), QStringLiteral("Previous Label"), this);
    m_next = button(QStringLiteral("&Next"), QStringLiteral("Next Label"), this);
    m_counter = new QLabel(this);
    auto* close = button(QStringLiteral("Close"), QStringLiteral("Close"), this);
    connect(m_fitButton, &QPushButton::clicked, this, [this] { setFit(true); });
    connect(m_actualButton, &QPushButton::clicked, this, [this] { setFit(false); });
    connect(m_previous, &QPushButton::clicked, this, [this] { showLabel(m_index - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showLabel(m_index + 1); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this,
            &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_fitButton);
    buttons->addWidget(m_actualButton);
    buttons->addStretch();
    buttons->addWidget(m_previous);
    buttons->addWidget(m_counter);
    buttons->addWidget(m_next);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_details);
    layout->addWidget(m_message);
    layout->addWidget(m_scroll, 1);
    layout->addLayout(buttons);
    const QList<QWidget*> order{m_scroll, m_fitButton, m_actualButton, m_previous, m_next, close};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    draw(job, dotsPerInch, drawer);
    resize(480, 620);
    if (m_labels.isEmpty()) {
        m_scroll->hide();
        const QList<QWidget*> pictureControls{m_fitButton, m_actualButton, m_previous, m_next,
                                              m_counter};
        for (QWidget* control : pictureControls)
            control->hide();
        close->setFocus();
        resize(420, sizeHint().height());
    }
    showLabel(0);
    setFit(true);
}

QString LabelWindow::message() const {
    return m_message->isHidden() ? QString() : m_message->text();
}

void LabelWindow::draw(const TrackedJob& job, int dotsPerInch, const LabelDrawer& drawer) {
    m_dotsPerInch = dotsPerInch > 0 ? dotsPerInch : 203;
    const auto say = [this](const QString& text) {
        m_message->setText(text);
        m_message->show();
    };
    if (job.pdf) {
        say(QStringLiteral("No preview exists for a PDF job."));
        return;
    }
    QFile copy(job.copy);
    if (job.copy.isEmpty() || !copy.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("The bytes sent for this job were not kept."));
        return;
    }
    if (copy.size() > MaxBytes) {
        say(QStringLiteral("Labels Over %1 MB Are Not Previewed").arg(MaxBytes >> 20));
        return;
    }
    // Read no more than the bound even when the file grew after the size was read.
    const QByteArray bytes = copy.read(MaxBytes + 1);
    if (bytes.size() > MaxBytes) {
        say(QStringLiteral("Labels Over %1 MB Are Not Previewed").arg(MaxBytes >> 20));
        return;
    }
    // EPL, TSPL, DPL and CPL go to their printers as they are: only ZPL has a picture.
    if (!bytes.contains("^XA") && !bytes.contains("^xa")) {
        say(QStringLiteral("Only ZPL Labels Can Be Previewed"));
        return;
    }
    if (!drawer) {
        say(QStringLiteral("Preview Not Available"));
        return;
    }
    // The copy is already translated and sized for the printer: its ^PW and ^LL give the size.
    RenderOptions options;
    options.dotsPerMm = RenderOptions::dotsPerMmFor(m_dotsPerInch);
    const LabelPictures pictures = drawer(bytes, options);
    if (!pictures.error.isEmpty()) {
        say(pictures.error);
        return;
    }
    for (const QByteArray& png : pictures.pngs) {
        QImage image = QImage::fromData(png, "PNG");
        if (!image.isNull())
            m_labels.append(image.convertToFormat(QImage::Format_Grayscale8));
    }
    if (m_labels.isEmpty())
        say(QStringLiteral("The job draws no label."));
    else if (!pictures.skipped.isEmpty())
        say(QStringLiteral("Not drawn: ") + pictures.skipped.join(QStringLiteral(", ")));
}

void LabelWindow::showLabel(int index) {
    const int count = int(m_labels.size());
    m_index = count == 0 ? 0 : std::clamp(index, 0, count - 1);
    m_previous->setEnabled(m_index > 0);
    m_next->setEnabled(m_index + 1 < count);
    m_previous->setVisible(count > 1);
    m_next->setVisible(count > 1);
    m_counter->setVisible(count > 1);
    m_counter->setText(QStringLiteral("Label %1 of %2").arg(m_index + 1).arg(count));

    QStringList lines{QStringLiteral("File: ") + m_file, QStringLiteral("Printer: ") + m_printer};
    if (count > 0) {
        const QImage& label = m_labels[m_index];
        const double mmPerDot = 25.4 / m_dotsPerInch;
        lines.append(QStringLiteral("Size: %1 \u00d7 %2 mm (%3 \u00d7 %4 dots)")
                         .arg(QLocale().toString(label.width() * mmPerDot, 'f', 1),
                              QLocale().toString(label.height() * mmPerDot, 'f', 1))
                         .arg(label.width())
                         .arg(label.height()));
        m_picture->setAccessibleDescription(QStringLiteral("Label %1 of %2, %3 by %4 dots")
                                                .arg(m_index + 1)
                                                .arg(count)
                                                .arg(label.width())
                                                .arg(label.height()));
    }
    lines.append(QStringLiteral("Sent: ") + m_sentAt);
    m_details->setText(lines.join(QLatin1Char('\n')));
    updatePicture();
}

void LabelWindow::setFit(bool fit) {
    m_fit = fit;
    m_fitButton->setChecked(fit);
    m_actualButton->setChecked(!fit);
    updatePicture();
}

bool LabelWindow::eventFilter(QObject* watched, QEvent* event) {
    // The room to fit in is known once the viewport has its size, also on the first showing.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_fit)
        updatePicture();
    return QWidget::eventFilter(watched, event);
}

void LabelWindow::updatePicture() {
    if (m_labels.isEmpty())
        return;
    const QImage& label = m_labels[m_index];
    QImage shown = label;
    if (m_fit) {
        const QSize room = m_scroll->viewport()->size() - QSize(8, 8);
        const QSize fitted = label.size().scaled(room, Qt::KeepAspectRatio);
        // Shrunk smoothly, so that thin lines stay grey rather than vanish; grown in whole
        // blocks, so that bars stay sharp.
        if (room.isValid() && fitted != label.size())
            shown = label.scaled(fitted, Qt::IgnoreAspectRatio,
                                 fitted.width() < label.width() ? Qt::SmoothTransformation
                                                                : Qt::FastTransformation);
    }
    m_picture->setPixmap(QPixmap::fromImage(shown));
    m_picture->resize(shown.size());
}
