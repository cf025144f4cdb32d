// SPDX-License-Identifier: GPL-3.0-or-later
// skelvane-virtual-printer --port N --folder DIR [--label NAME] [--dpi 203|300|600]
//     [--state STATE] [--state-file FILE] [--waiting-folder DIR] [--no-status] [--log FILE]
// Stands in for a network ZPL printer on loopback; every job lands as a file in DIR and is told
// in a line on standard output. With a resolution, each ZPL job is also drawn as pictures beside
// its file, so its labels can be seen without a printer. It answers the status requests ~HS and
// ~HQES from its state (ready, paper-out, head-open, ribbon-out or paused), which the state file
// can change while it runs; in any state but ready, jobs wait and print once it is ready again.
#include "LabelPictures.h"
#include "PrinterListener.h"
#include "StateFile.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <optional>

namespace {

QString option(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace

int main(int argc, char** argv) {
    // Drawing text needs a GUI application's fonts, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({option("port"), QStringLiteral("TCP port on 127.0.0.1 (0: any free one)."),
                      QStringLiteral("port"), QStringLiteral("9100")});
    parser.addOption({option("folder"), QStringLiteral("Folder that receives each job."),
                      QStringLiteral("folder")});
    parser.addOption({option("label"), QStringLiteral("Name placed in each job's file name."),
                      QStringLiteral("label"), QStringLiteral("printer")});
    parser.addOption({option("dpi"),
                      QStringLiteral("Draw each ZPL job as PNG pictures beside its file, at this "
                                     "resolution (203, 300 or 600 dots per inch)."),
                      QStringLiteral("dpi")});
    parser.addOption({option("state"),
                      QStringLiteral("The state at start: ready, paper-out, head-open, "
                                     "ribbon-out or paused."),
                      QStringLiteral("state"), QStringLiteral("ready")});
    parser.addOption({option("state-file"),
                      QStringLiteral("A file holding the state, read whenever it changes and at "
                                     "each connection."),
                      QStringLiteral("file")});
    parser.addOption({option("waiting-folder"),
                      QStringLiteral("Folder where jobs wait while the printer is not ready "
                                     "(default: \"waiting\" inside the job folder)."),
                      QStringLiteral("folder")});
    parser.addOption(
        {option("no-status"), QStringLiteral("Never answer status requests (~HS, ~HQES).")});
    parser.addOption({option("log"),
                      QStringLiteral("Append a line per connection to this file: opened, closed "
                                     "(UTC, ms), status|job|empty, bytes."),
                      QStringLiteral("file")});
    parser.process(app);
    QTextStream err(stderr);
    std::optional<LabelPictures> pictures;
    if (parser.isSet(option("dpi"))) {
        const int dotsPerMm = LabelPictures::dotsPerMm(parser.value(option("dpi")).toInt());
        if (dotsPerMm == 0) {
            err << "skelvane-virtual-printer: --dpi takes 203, 300 or 600\n";
            return 2;
        }
        pictures.emplace(dotsPerMm);
    }
    const auto initial = VirtualPrinter::stateFromName(parser.value(option("state")));
    if (!initial) {
        err << "skelvane-virtual-printer: --state takes ready, paper-out, head-open, ribbon-out "
               "or paused\n";
        return 2;
    }
    QFile log(parser.value(option("log")));
    if (parser.isSet(option("log")) && !log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        err << "skelvane-virtual-printer: cannot write " << log.fileName() << '\n';
        return 1;
    }

    PrinterListener listener;
    listener.setKeepInMemory(false);
    const QString label = parser.value(option("label"));
    listener.setJobFolder(parser.value(option("folder")), label);
    listener.setWaitingFolder(parser.value(option("waiting-folder")));
    listener.setAnswersStatus(!parser.isSet(option("no-status")));
    listener.setState(*initial);
    std::optional<StateFile> stateFile;
    if (parser.isSet(option("state-file"))) {
        stateFile.emplace(parser.value(option("state-file")));
        QObject::connect(&*stateFile, &StateFile::stateRead, &listener, &PrinterListener::setState);
        QObject::connect(&*stateFile, &StateFile::unknownState, &app, [&err](const QString& text) {
            err << "skelvane-virtual-printer: unknown state \"" << text << "\"" << Qt::endl;
        });
        // Read before each connection's bytes, so a request never sees a state already replaced.
        QObject::connect(&listener, &PrinterListener::connectionOpened, &*stateFile,
                         &StateFile::read);
        stateFile->read();
    }
    if (!listener.listen(QHostAddress::LocalHost, parser.value(option("port")).toUShort())) {
        err << "skelvane-virtual-printer: " << listener.errorString() << '\n';
        return 1;
    }
    // The chosen port goes to standard output so a script can pick port 0 and learn it.
    QTextStream(stdout) << listener.port() << Qt::endl;
    if (log.isOpen()) {
        QObject::connect(&listener, &PrinterListener::connectionClosed, &app,
                         [&log](const PrinterListener::Connection& connection) {
                             log.write(PrinterListener::logLine(connection).toUtf8() + '\n');
                             log.flush();
                         });
    }
    // Then one line per job and per change of state, so whoever started it sees each label arrive.
    QObject::connect(&listener, &PrinterListener::stateChanged, &app,
                     [label](VirtualPrinter::State state) {
                         QTextStream(stdout)
                             << label << ": now " << VirtualPrinter::stateName(state) << Qt::endl;
                     });
    QObject::connect(&listener, &PrinterListener::jobWaiting, &app,
                     [label, &listener](const QByteArray& bytes, const QString& filePath) {
                         QTextStream out(stdout);
                         out << label << ": waiting ("
                             << VirtualPrinter::stateName(listener.state()) << "): job of "
                             << bytes.size() << " bytes";
                         if (filePath.isEmpty())
                             out << ", not kept" << Qt::endl;
                         else
                             out << ", kept as " << filePath << Qt::endl;
                     });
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
