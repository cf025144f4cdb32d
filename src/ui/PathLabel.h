// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// A caption followed by a path, such as "Folder: /home/…/labels", in a label as wide as the
// layout gives it: a path too long for it is elided in the middle, so that both its start and
// the folder's own name stay readable, and the whole text is in the tooltip and the accessible
// name.
class PathLabel final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PathLabel)
public:
    explicit PathLabel(const QString& fullText, QWidget* parent = nullptr);

    void setFullText(const QString& fullText);
    QString fullText() const { return m_fullText; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString m_fullText;
};
