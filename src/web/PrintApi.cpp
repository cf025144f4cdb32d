// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/PrintApi.h"

#include "intake/DispatchQueue.h"
#include "intake/DownloadFolder.h"
#include "intake/Downloader.h"
#include "intake/WebJobName.h"
#include "platform/TextRules.h"
#include "printers/PrinterCatalog.h"
#include "printing/JobTracker.h"
#include "printing/ZplForPrinter.h"
#include "printing/ZplSetSize.h"
#include "render/RenderOptions.h"
#include "settings/SettingsStore.h"
#include "web/PrintKeys.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>
#include <QUrl>
#include <QVariant>

namespace {
const QString StatusKey = QStringLiteral("Status");

QByteArray toJson(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray error(const QString& description) {
    return toJson(
        {{StatusKey, QStringLiteral("Error")}, {QStringLiteral("ErrorDescription"), description}});
}

QJsonObject printerEntry(const PrinterInfo& printer) {
    return {{QStringLiteral("PrinterName"), printer.queueName()},
            {QStringLiteral("DisplayName"), printer.description()}};
}

std::optional<QJsonObject> parseObject(const QByteArray& body) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Member values are read as text whatever their JSON type.
QString memberText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : value.toVariant().toString();
}

const QString NotAnObject = QStringLiteral("Request Body Is Not A JSON Object");
} // namespace

PrintApi::PrintApi(const SettingsStore& settings, PrinterCatalog& catalog, DispatchQueue& queue,
                   Downloader& downloader, JobTracker* tracker, std::unique_ptr<PrintKeys> keys,
                   LabelDrawer drawer, PrinterCheck check, QObject* parent)
    : QObject(parent), m_settings(settings), m_catalog(catalog), m_queue(queue),
      m_downloader(downloader), m_tracker(tracker), m_keys(std::move(keys)),
      m_drawer(std::move(drawer)), m_check(std::move(check)) {}

bool PrintApi::tokenMatches(QStringView given, QStringView configured) {
    // Digests of the folded texts have one length whatever the tokens' lengths; comparing every
    // byte of them keeps the time independent of the first difference.
    const auto digest = [](QStringView text) {
        return QCryptographicHash::hash(TextRules::foldCase(text).toUtf8(),
                                        QCryptographicHash::Sha256);
    };
    const QByteArray a = digest(given);
    const QByteArray b = digest(configured);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0 && !configured.isEmpty();
}

PrintApi::~PrintApi() = default;

void PrintApi::handle(const HttpRequest& request, HttpRespond respond) {
    // A request during start-up is answered once the printers are known, not with an empty list.
    if (!m_catalog.isLoaded()) {
        m_catalog.whenLoaded(this, [this, request, respond = std::move(respond)]() mutable {
            handle(request, std::move(respond));
        });
        return;
    }
    const auto is = [&request](QStringView type, QStringView path) {
        return TextRules::equalsNoCase(request.type, type) &&
               TextRules::equalsNoCase(request.path, path);
    };
    if (is(u"GET", u"ListPrinters"))
        respond(listPrinters());
    else if (is(u"GET", u"SelectedPrinter"))
        respond(selectedPrinter());
    else if (is(u"POST", u"PaperSizes"))
        respond(paperSizes(request.body));
    else if (is(u"POST", u"PrinterConnected"))
        respond(error(QStringLiteral("Function Not Found")));
    else if (is(u"POST", u"Print"))
        print(request.parameters, request.body, std::move(respond));
    else if (is(u"POST", u"Preview"))
        respond(preview(request.parameters, request.body));
    else if (is(u"GET", u"JobStatus"))
        respond(jobStatus(request.parameters));
    else if (is(u"GET", u"PrinterStatus"))
        printerStatus(request.parameters, std::move(respond));
    else
        respond(QByteArray());
}

QByteArray PrintApi::listPrinters() const {
    // Records never change once made, so the same records give the same reply: web pages poll
    // this, and the table is only rebuilt when printers are listed again.
    const QList<PrinterRef>& printers = m_catalog.table().printers();
    if (m_listedPrinters && *m_listedPrinters == printers)
        return m_listReply;
    QJsonArray entries;
    for (const PrinterRef& printer : printers) {
        if (printer->hasLabelDriver())
            entries.append(printerEntry(*printer));
    }
    m_listedPrinters = printers;
    m_listReply = QJsonDocument(entries).toJson(QJsonDocument::Compact);
    return m_listReply;
}

QByteArray PrintApi::selectedPrinter() const {
    const QString wanted = m_settings.selectedPrinter();
    for (const PrinterRef& printer : m_catalog.table().printers()) {
        if (printer->hasLabelDriver() && TextRules::equalsNoCase(printer->description(), wanted)) {
            QJsonObject entry = printerEntry(*printer);
            entry.insert(StatusKey, QStringLiteral("Success"));
            return toJson(entry);
        }
    }
    return toJson({{QStringLiteral("PrinterName"), QStringLiteral("Not Set")},
                   {QStringLiteral("DisplayName"), QStringLiteral("Not Set")},
                   {StatusKey, QStringLiteral("Success")}});
}

QByteArray PrintApi::paperSizes(const QByteArray& body) const {
    const auto object = parseObject(body);
    if (!object)
        return error(NotAnObject);
    const QString printerKey = QStringLiteral("Printer");
    if (!object->contains(printerKey))
        return error(QStringLiteral("No Printer Specified"));
    const QString printer = memberText(*object, printerKey);
    if (!m_catalog.contains(printer))
        return error(QStringLiteral("Printer Not Found"));
    const auto sizes = m_catalog.paperSizes(printer);
    if (!sizes)
        return error(QStringLiteral("No Sizes Found"));
    QJsonArray entries;
    for (const PaperSizeRef& size : *sizes) {
        entries.append(QJsonObject{{QStringLiteral("DisplayName"), size->name()},
                                   {QStringLiteral("InternalName"), size->keyword()}});
    }
    return QJsonDocument(entries).toJson(QJsonDocument::Compact);
}

QByteArray PrintApi::tokenError(const HttpParameters& parameters) const {
    const QString token = parameters.value(u"Auth-Token");
    if (token.isEmpty())
        return error(QStringLiteral("No Auth Token"));
    if (!tokenMatches(token, m_settings.webServiceToken()))
        return error(QStringLiteral("Invalid Auth Token"));
    return {};
}

QByteArray PrintApi::jobStatus(const HttpParameters& parameters) const {
    if (QByteArray refused = tokenError(parameters); !refused.isEmpty())
        return refused;
    bool isNumber = false;
    const int id = parameters.value(u"Id").trimmed().toInt(&isNumber);
    const auto status = m_tracker && isNumber && id > 0 ? m_tracker->statusOfId(id) : std::nullopt;
    if (!status)
        return error(QStringLiteral("Unknown Job"));
    return toJson({{StatusKey, QStringLiteral("Success")},
                   {QStringLiteral("State"), status->first},
                   {QStringLiteral("Reason"), status->second}});
}

QByteArray PrintApi::printerStatusReply(const PrinterCondition& condition) {
    QJsonObject reply{{StatusKey, QStringLiteral("Success")},
                      {QStringLiteral("State"), condition.stateName()},
                      {QStringLiteral("Reasons"), QJsonArray::fromStringList(condition.reasons)}};
    // A count the printer did not give is left out rather than made 0, which would say none.
    if (condition.labelsRemaining >= 0)
        reply.insert(QStringLiteral("LabelsRemaining"), condition.labelsRemaining);
    return toJson(reply);
}

void PrintApi::printerStatus(const HttpParameters& parameters, HttpRespond respond) {
    if (QByteArray refused = tokenError(parameters); !refused.isEmpty()) {
        respond(refused);
        return;
    }
    if (!parameters.contains(u"Printer")) {
        respond(error(QStringLiteral("No Printer Specified")));
        return;
    }
    // The name travels in the query, where clients percent-encode it.
    const QString name = QUrl::fromPercentEncoding(parameters.value(u"Printer").toUtf8());
    const PrinterRef printer = m_catalog.printer(name);
    if (!printer) {
        respond(error(QStringLiteral("Printer Not Connected")));
        return;
    }
    if (!m_check) {
        respond(printerStatusReply({}));
        return;
    }
    m_check(printer->queueName(), this,
            [respond = std::move(respond)](const PrinterCondition& condition) {
                respond(printerStatusReply(condition));
            });
}

void PrintApi::print(const HttpParameters& parameters, const QByteArray& body,
                     HttpRespond respond) {
    if (QByteArray refused = tokenError(parameters); !refused.isEmpty()) {
        respond(refused);
        return;
    }
    const auto object = parseObject(body);
    if (!object) {
        respond(error(NotAnObject));
        return;
    }
    auto work = std::make_shared<PrintWork>();
    if (!claimKey(*object, respond, work->mayRetry))
        return;
    work->respond = std::move(respond);
    if (object->contains(QStringLiteral("Notify")))
        work->notifyTitle = memberText(*object, QStringLiteral("Notify"));
    if (object->contains(QStringLiteral("Sender")))
        work->sender = memberText(*object, QStringLiteral("Sender"));
    takeOverTitles(*work);

    // Without "Printer" the dispatch gets no printer and the printer choice decides.
    if (object->contains(QStringLiteral("Printer"))) {
        work->printerName = memberText(*object, QStringLiteral("Printer"));
        work->printer = m_catalog.printer(work->printerName);
        if (!work->printer) {
            work->respond(error(QStringLiteral("Printer Not Connected")));
            return;
        }
    }

    // The size travels with this request's file only; the batch's size stays as it is.
    if (QByteArray refused = namedSize(*object, work->printerName, work->size);
        !refused.isEmpty()) {
        work->respond(refused);
        return;
    }

    // Inline data wins over an address, so the address is not fetched at all then.
    if (object->contains(QStringLiteral("Data"))) {
        if (!object->contains(QStringLiteral("ContentType"))) {
            work->respond(error(QStringLiteral("No ContentType For Data")));
            return;
        }
        work->name = WebJobName::ofInlineLabel(parameters.value(u"Origin"));
        handOver(work, m_downloader.folder().saveData(
                           memberText(*object, QStringLiteral("Data")).toUtf8(),
                           memberText(*object, QStringLiteral("ContentType"))));
        return;
    }
    if (object->contains(QStringLiteral("URL"))) {
        const QString address = memberText(*object, QStringLiteral("URL"));
        work->name = WebJobName::ofAddress(address);
        fetch(work, address);
        return;
    }
    handOver(work, FileItem());
}

QByteArray PrintApi::namedSize(const QJsonObject& object, const QString& printerName,
                               PaperSizeRef& size) const {
    if (!object.contains(QStringLiteral("PaperSize")))
        return {};
    const auto sizes = m_catalog.paperSizes(printerName);
    if (!sizes)
        return error(QStringLiteral("No Sizes Found"));
    const QString wanted = memberText(object, QStringLiteral("PaperSize"));
    for (const PaperSizeRef& candidate : *sizes) {
        if (TextRules::equalsNoCase(candidate->name(), wanted))
            size = candidate;
    }
    return size ? QByteArray() : error(QStringLiteral("Size Not Found"));
}

QByteArray PrintApi::preview(const HttpParameters& parameters, const QByteArray& body) const {
    if (QByteArray refused = tokenError(parameters); !refused.isEmpty())
        return refused;
    const auto object = parseObject(body);
    if (!object)
        return error(NotAnObject);
    // Without "Printer", the printer of the settings: the one a print without it goes to when
    // nobody is asked.
    const QString printerKey = QStringLiteral("Printer");
    const QString printerName = object->contains(printerKey) ? memberText(*object, printerKey)
                                                             : m_settings.selectedPrinter();
    const PrinterRef printer = m_catalog.printer(printerName);
    if (!printer) {
        return error(object->contains(printerKey) ? QStringLiteral("Printer Not Connected")
                                                  : QStringLiteral("No Printer Specified"));
    }
    PaperSizeRef size;
    if (QByteArray refused = namedSize(*object, printerName, size); !refused.isEmpty())
        return refused;
    if (!size)
        size = sizeFor(printerName);
    const QString dataKey = QStringLiteral("Data");
    if (!object->contains(dataKey)) {
        // Fetching would hold the answer for the length of a download.
        return error(object->contains(QStringLiteral("URL"))
                         ? QStringLiteral("Preview Needs Data: An Address Is Not Fetched")
                         : QStringLiteral("File does not exist"));
    }
    const QString typeKey = QStringLiteral("ContentType");
    if (!object->contains(typeKey))
        return error(QStringLiteral("No ContentType For Data"));
    if (DownloadFolder::typeExtension(memberText(*object, typeKey)) != QLatin1String("zpl"))
        return error(QStringLiteral("Only ZPL Labels Can Be Previewed"));
    if (!m_drawer)
        return error(QStringLiteral("Preview Not Available"));

    const QByteArray data = memberText(*object, dataKey).toUtf8();
    if (data.size() > MaxPreviewBytes) {
        return error(
            QStringLiteral("Labels Over %1 MB Are Not Previewed").arg(MaxPreviewBytes >> 20));
    }
    const PrintTarget target{printer, size};
    const QByteArray zpl = Zpl::forPrinter(data, m_settings, target);
    // Drawn in the printer's dots: ZPL places everything in dots, so the density only chooses
    // the defaults of a few bar codes.
    const int dpi = printer->dotsPerInch() > 0 ? printer->dotsPerInch() : 203;
    RenderOptions options;
    options.dotsPerMm = RenderOptions::dotsPerMmFor(dpi);
    if (size) {
        options.widthMm = double(Zpl::dots(size->widthInches(), dpi)) / options.dotsPerMm;
        options.heightMm = double(Zpl::dots(size->heightInches(), dpi)) / options.dotsPerMm;
    }
    const LabelPictures pictures = m_drawer(zpl, options);
    if (!pictures.error.isEmpty())
        return error(pictures.error);
    QJsonArray labels;
    for (const QByteArray& png : pictures.pngs)
        labels.append(QString::fromLatin1("data:image/png;base64," + png.toBase64()));
    return toJson({{StatusKey, QStringLiteral("Success")},
                   {QStringLiteral("Labels"), labels},
                   {QStringLiteral("Skipped"), QJsonArray::fromStringList(pictures.skipped)}});
}

bool PrintApi::claimKey(const QJsonObject& object, HttpRespond& respond,
                        const std::shared_ptr<bool>& mayRetry) {
    const QString member = QStringLiteral("Key");
    if (!object.contains(member))
        return true;
    const QString key = memberText(object, member);
    if (key.size() > PrintKeys::MaxKeyLength) {
        respond(
            error(QStringLiteral("Key Longer Than %1 Characters").arg(PrintKeys::MaxKeyLength)));
        return false;
    }
    // An empty key would make every client that sends one share it.
    if (key.isEmpty() || !m_keys)
        return true;
    switch (m_keys->claim(key, respond)) {
    case PrintKeys::Claim::Repeated:
        return false;
    case PrintKeys::Claim::Interrupted:
        respond(error(QStringLiteral("Request With This Key Was Interrupted")));
        return false;
    case PrintKeys::Claim::New:
        break;
    }
    respond = [self = QPointer<PrintApi>(this), key, mayRetry,
               first = std::move(respond)](const QByteArray& reply) {
        first(reply);
        // Repeats that waited are answered after the request they repeat.
        if (self)
            self->m_keys->settle(key, reply, !*mayRetry);
    };
    return true;
}

void PrintApi::fetch(const WorkRef& work, const QString& url) {
    if (m_downloading >= MaxDownloading) {
        *work->mayRetry = true;
        work->respond(error(QStringLiteral("Error getting url: %1 downloads are already running; "
                                           "try again when they have finished.")
                                .arg(MaxDownloading)));
        return;
    }
    // JSON carries the address as it is: decoding it would change the "%2B" of a signed address.
    const QString& address = url;
    // The download folder makes an extension that is missing or cannot stand in a name "zpl".
    Download* download = m_downloader.create(address, DownloadFolder::addressExtension(address),
                                             {.deadlineMs = DownloadTimeoutMs}, this);
    ++m_downloading;
    connect(download, &Download::finished, this,
            [this, download, work](const FileItem& file, const QString& problem) {
                download->deleteLater();
                --m_downloading;
                if (problem.isEmpty())
                    handOver(work, file);
                else
                    work->respond(error(QStringLiteral("Error getting url: ") + problem));
            });
    download->start();
}

void PrintApi::handOver(const WorkRef& work, const FileItem& file) {
    if (file.isNull()) {
        work->respond(error(QStringLiteral("File does not exist")));
        return;
    }
    if (!file.exists()) {
        work->respond(error(QStringLiteral("File does not exist at path ") + file.nativePath()));
        return;
    }
    if (file.isFolder()) {
        work->respond(error(file.nativePath() + QStringLiteral(" is a folder.")));
        return;
    }
    // Again now: a batch that ended while the file downloaded has dropped the request's title.
    takeOverTitles(*work);
    std::optional<PrintTarget> target;
    if (work->printer)
        target = PrintTarget{work->printer, work->size ? work->size : sizeFor(work->printerName)};
    QPointer<PrintApi> self(this);
    const QString path = file.nativePath();
    m_queue.enqueue({file, PrintOrigin::WebRequest, target,
                     [self, work, path](const DispatchResult& result) {
                         // The file is ours, made for this request alone.
                         QFile::remove(path);
                         if (self)
                             self->dispatchDone(*work, result);
                     },
                     work->name});
}

// The size a request that names its printer but no size prints on: the size of the settings
// when that printer has it, since another request's size may be in force in the batch just now.
PaperSizeRef PrintApi::sizeFor(const QString& printerName) const {
    if (m_settings.hasSelectedSize()) {
        if (PaperSizeRef size = m_catalog.sizeByKeyword(printerName, m_settings.selectedSize()))
            return size;
    }
    return m_queue.batch().selection().size();
}

void PrintApi::takeOverTitles(const PrintWork& work) {
    Batch& batch = m_queue.batch();
    if (work.notifyTitle)
        batch.setNotifyTitle(*work.notifyTitle);
    if (work.sender)
        batch.setSender(*work.sender);
}

QByteArray PrintApi::printed(const QList<int>& jobs) const {
    QJsonArray entries;
    for (const int key : jobs) {
        const auto job = m_tracker ? m_tracker->job(key) : std::nullopt;
        if (job && job->id > 0) {
            entries.append(QJsonObject{{QStringLiteral("Id"), job->id},
                                       {QStringLiteral("Printer"), job->queue},
                                       {QStringLiteral("File"), job->file}});
        }
    }
    return toJson({{StatusKey, QStringLiteral("Success")}, {QStringLiteral("Jobs"), entries}});
}

void PrintApi::dispatchDone(const PrintWork& work, const DispatchResult& result) {
    // Back to the size of the settings for the printer of this request.
    const auto sizes = m_catalog.paperSizes(work.printerName);
    if (m_settings.hasSelectedSize() && sizes) {
        const QString wanted = m_settings.selectedSize();
        for (const PaperSizeRef& size : *sizes) {
            if (TextRules::equalsNoCase(size->keyword(), wanted))
                m_queue.batch().selection().setSize(size);
        }
    }
    // "Success" only for work that reached CUPS; otherwise the client hears why, as the user
    // did.
    if (result.handedOver > 0 && m_tracker) {
        // The reply names CUPS's jobs, which the tracker learns from its first reading.
        m_tracker->whenKnown(result.jobs, this, [this, respond = work.respond, jobs = result.jobs] {
            respond(printed(jobs));
        });
    } else if (result.handedOver > 0)
        work.respond(printed({}));
    else if (result.cancelled)
        work.respond(error(QStringLiteral("Print Cancelled")));
    else
        work.respond(error(result.problems.isEmpty() ? QStringLiteral("No Printable File")
                                                     : result.problems.constFirst()));
}
