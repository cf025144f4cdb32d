// SPDX-License-Identifier: GPL-3.0-or-later
// skelvane-virtual-printer --port N --folder DIR [--label NAME] [--dpi 203|300|600]
// Stands in for a network label printer on loopback; every job lands as a file in DIR and is
// told in a line on standard output. With a resolution, each ZPL job is also drawn as pictures
// beside its file, so its labels can be seen without a printer.
#include "LabelPictures.h"
#include "PrinterListener.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

#include <optional>

int main(int argc, char** argv) {
    // Drawing text needs a GUI application's fonts, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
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
    parser.addOption({QStringLiteral("dpi"),
                      QStringLiteral("Draw each ZPL job as PNG pictures beside its file, at this "
                                     "resolution (203, 300 or 600 dots per inch)."),
                      QStringLiteral("dpi")});
    parser.process(app);
    std::optional<LabelPictures> pictures;
    if (parser.isSet(QStringLiteral("dpi"))) {
        const int dotsPerMm = LabelPictures::dotsPerMm(parser.value(QStringLiteral("dpi")).toInt());
        if (dotsPerMm == 0) {
            QTextStream(stderr) << "skelvane-virtual-printer: --dpi takes 203, 300 or 600\n";
            return 2;
        }
        pictures.emplace(dotsPerMm);
    }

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
                     [label, &pictures](const QByteArray& bytes, const QString& filePath) {
                         QTextStream out(stdout);
                         out << label << ": job of " << bytes.size() << " bytes";
                         if (filePath.isEmpty())
                             out << ", not kept" << Qt::endl;
                         else
                             out << ", kept as " << filePath << Qt::endl;
                         if (!pictures)
                             return;
                         // The job is kept before it is drawn: a label that cannot be drawn loses
                         // nothing.
                         const LabelPictures::Outcome drawn = pictures->write(bytes, filePath);
                         for (const QString& file : drawn.files)
                             out << label << ": label drawn as " << file << Qt::endl;
                         if (!drawn.error.isEmpty())
                             out << label << ": no picture: " << drawn.error << Qt::endl;
                     });
    return app.exec();
}
