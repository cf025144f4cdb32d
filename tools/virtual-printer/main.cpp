// SPDX-License-Identifier: GPL-3.0-or-later
// skelvane-virtual-printer --port N --folder DIR [--label NAME]
// Stands in for a network label printer on loopback; every job lands as a file in DIR and is
// told in a line on standard output.
#include "PrinterListener.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"),
                      QStringLiteral("TCP port on 127.0.0.1 (0: any free one)."),
                      QStringLiteral("port"), QStringLiteral("9100")});
    parser.addOption({QStringLiteral("folder"), QStringLiteral("Folder that receives each job."),
                      QStringLiteral("folder")});
    parser.addOption({QStringLiteral("label"),
                      QStringLiteral("Name placed in each job's file name."),
                      QStringLiteral("label"), QStringLiteral("printer")});
    parser.process(app);

    PrinterListener listener;
    listener.setKeepInMemory(false);
    listener.setJobFolder(parser.value(QStringLiteral("folder")),
                          parser.value(QStringLiteral("label")));
    if (!listener.listen(QHostAddress::LocalHost,
                         parser.value(QStringLiteral("port")).toUShort())) {
        QTextStream(stderr) << "skelvane-virtual-printer: " << listener.errorString() << '\n';
        return 1;
    }
    // The chosen port goes to standard output so a script can pick port 0 and learn it.
    QTextStream(stdout) << listener.port() << Qt::endl;
    // Then one line per job, so whoever started it sees each label arrive.
    const QString label = parser.value(QStringLiteral("label"));
    QObject::connect(&listener, &PrinterListener::jobReceived, &app,
                     [label](const QByteArray& bytes, const QString& filePath) {
                         QTextStream out(stdout);
                         out << label << ": job of " << bytes.size() << " bytes";
                         if (filePath.isEmpty())
                             out << ", not kept" << Qt::endl;
                         else
                             out << ", kept as " << filePath << Qt::endl;
                     });
    return app.exec();
}
