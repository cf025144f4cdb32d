// SPDX-License-Identifier: GPL-3.0-or-later
// The floor the app is measured against: a bare Qt widgets program that listens on the port it is
// given and wakes once a second, doing nothing else. Its start-up time, idle CPU and memory are
// what any Qt program of this shape costs here.
#include <QApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTcpServer server;
    if (argc < 2 || !server.listen(QHostAddress::LocalHost, quint16(QByteArray(argv[1]).toUInt())))
        return 1;
    // A window built and never shown, as the app keeps its settings window.
    QWidget window;
    window.resize(200, 100);
    QTimer tick;
    tick.setTimerType(Qt::CoarseTimer);
    tick.start(1000);
    return QApplication::exec();
}
