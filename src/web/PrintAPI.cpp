// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/PrintAPI.h"

#include "intake/Dispatch.h"
#include "platform/TextRules.h"
#include "printers/PaperSizes.h"
#include "printers/PrinterTable.h"
#include "printing/BatchState.h"
#include "printing/Downloads.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>
#include <QVariant>

namespace Web {
bool tokenMatches(QStringView given, QStringView configured) {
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
} // namespace Web

namespace {
const QString StatusKey = QStringLiteral("Status");

QByteArray toJson(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray error(const QString& description) {
    return toJson(
        {{StatusKey, QStringLiteral("Error")}, {QStringLiteral("ErrorDescription"), description}});
}

QByteArray success() {
    return toJson({{StatusKey, QStringLiteral("Success")}});
}

QJsonObject printerEntry(const QuillmerePrinter& printer) {
    return {{QStringLiteral("PrinterName"), printer.InternalName},
            {QStringLiteral("DisplayName"), printer.ExternalName}};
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

PrintAPI::PrintAPI(PrefsSource prefs, QObject* parent)
    : QObject(parent), m_prefs(std::move(prefs)) {}

PrintAPI::~PrintAPI() = default;

void PrintAPI::handle(const Web::Request& request, Web::Respond respond) {
    const auto is = [&request](QStringView type, QStringView path) {
        return TextRules::equalsNoCase(request.type, type) &&
               TextRules::equalsNoCase(request.path, path);
    };
    if (is(u"GET", u"ListPrinters"))
        respond(ListPrinters());
    else if (is(u"GET", u"SelectedPrinter"))
        respond(SelectedPrinter());
    else if (is(u"POST", u"PaperSizes"))
        respond(PaperSizes(request.body));
    else if (is(u"POST", u"PrinterConnected"))
        respond(error(QStringLiteral("Function Not Found")));
    else if (is(u"POST", u"Print"))
        Print(request.parameters, request.body, std::move(respond));
    else
        respond(QByteArray());
}

QByteArray PrintAPI::ListPrinters() const {
    // Records never change once made, so the same records give the same reply: web pages poll
    // this, and the table is only rebuilt when printers are listed again.
    const QList<PrinterRef>& printers = Printers::AvailablePrinters().printers();
    if (m_listedPrinters && *m_listedPrinters == printers)
        return m_listReply;
    QJsonArray entries;
    for (const PrinterRef& printer : printers) {
        if (printer->QuillmereDriver)
            entries.append(printerEntry(*printer));
    }
    m_listedPrinters = printers;
    m_listReply = QJsonDocument(entries).toJson(QJsonDocument::Compact);
    return m_listReply;
}

QByteArray PrintAPI::SelectedPrinter() const {
    const QString wanted = m_prefs().text(QStringLiteral("SelectedPrinter"));
    for (const PrinterRef& printer : Printers::AvailablePrinters().printers()) {
        if (printer->QuillmereDriver && TextRules::equalsNoCase(printer->ExternalName, wanted)) {
            QJsonObject entry = printerEntry(*printer);
            entry.insert(StatusKey, QStringLiteral("Success"));
            return toJson(entry);
        }
    }
    return toJson({{QStringLiteral("PrinterName"), QStringLiteral("Not Set")},
                   {QStringLiteral("DisplayName"), QStringLiteral("Not Set")},
                   {StatusKey, QStringLiteral("Success")}});
}

QByteArray PrintAPI::PaperSizes(const QByteArray& body) const {
    const auto object = parseObject(body);
    if (!object)
        return error(NotAnObject);
    const QString printerKey = QStringLiteral("Printer");
    if (!object->contains(printerKey))
        return error(QStringLiteral("No Printer Specified"));
    const QString printer = memberText(*object, printerKey);
    if (!Printers::AvailablePrinters().contains(printer))
        return error(QStringLiteral("Printer Not Found"));
    const auto sizes = Printers::GetPaperSizes(printer);
    if (!sizes)
        return error(QStringLiteral("No Sizes Found"));
    QJsonArray entries;
    for (const PaperSizeRef& size : *sizes) {
        entries.append(QJsonObject{{QStringLiteral("DisplayName"), size->Name},
                                   {QStringLiteral("InternalName"), size->InternalName}});
    }
    return QJsonDocument(entries).toJson(QJsonDocument::Compact);
}

void PrintAPI::Print(const Web::Parameters& parameters, const QByteArray& body,
                     Web::Respond respond) {
    const QString token = parameters.value(u"Auth-Token");
    if (token.isEmpty()) {
        respond(error(QStringLiteral("No Auth Token")));
        return;
    }
    if (!Web::tokenMatches(token, m_prefs().text(QStringLiteral("WebService_Token")))) {
        respond(error(QStringLiteral("Invalid Auth Token")));
        return;
    }
    auto object = parseObject(body);
    if (!object) {
        respond(error(NotAnObject));
        return;
    }
    m_waiting.push_back(PrintWork{std::move(*object), std::move(respond), {}, {}});
    startNext();
}

void PrintAPI::startNext() {
    if (m_printing || m_waiting.empty())
        return;
    m_printing = true;
    beginPrint();
}

void PrintAPI::beginPrint() {
    PrintWork& work = m_waiting.front();
    const QJsonObject& body = work.body;
    Printing::BatchState& batch = Printing::state();

    if (body.contains(QStringLiteral("Notify")))
        batch.notifyTitle = memberText(body, QStringLiteral("Notify"));
    if (body.contains(QStringLiteral("Sender")))
        batch.sender = memberText(body, QStringLiteral("Sender"));

    // Without "Printer" the dispatch gets no printer and the printer choice decides.
    if (body.contains(QStringLiteral("Printer"))) {
        work.printerName = memberText(body, QStringLiteral("Printer"));
        // The record is kept: the table may be rebuilt while the file downloads.
        work.printer = Printers::AvailablePrinters().value(work.printerName);
        if (!work.printer) {
            endPrint(error(QStringLiteral("Printer Not Connected")));
            return;
        }
    }

    if (body.contains(QStringLiteral("PaperSize"))) {
        const auto sizes = Printers::GetPaperSizes(work.printerName);
        if (!sizes) {
            endPrint(error(QStringLiteral("No Sizes Found")));
            return;
        }
        const QString wanted = memberText(body, QStringLiteral("PaperSize"));
        bool found = false;
        for (const PaperSizeRef& size : *sizes) {
            if (TextRules::equalsNoCase(size->Name, wanted)) {
                batch.selectedSize = size;
                found = true;
            }
        }
        if (!found) {
            endPrint(error(QStringLiteral("Size Not Found")));
            return;
        }
    }

    // Inline data wins over an address, so the address is not fetched at all then.
    if (body.contains(QStringLiteral("Data"))) {
        if (!body.contains(QStringLiteral("ContentType"))) {
            endPrint(error(QStringLiteral("No ContentType For Data")));
            return;
        }
        dispatchFile(FileHandling::SaveData(memberText(body, QStringLiteral("Data")).toUtf8(),
                                            memberText(body, QStringLiteral("ContentType"))));
        return;
    }
    if (body.contains(QStringLiteral("URL"))) {
        QPointer<PrintAPI> self(this);
        FileHandling::SaveURL(memberText(body, QStringLiteral("URL")),
                              [self](const FileItem& file) {
                                  // A download that failed leaves an empty file; answering
                                  // "Success" for it would hide the failure, so the empty file goes
                                  // and the client hears the file is missing.
                                  if (!file.isNull() && file.exists() && !file.isFolder() &&
                                      QFileInfo(file.nativePath()).size() == 0)
                                      QFile::remove(file.nativePath());
                                  if (self)
                                      self->dispatchFile(file);
                              });
        return;
    }
    dispatchFile(FileItem());
}

void PrintAPI::dispatchFile(const FileItem& file) {
    if (file.isNull()) {
        endPrint(error(QStringLiteral("File does not exist")));
        return;
    }
    if (!file.exists()) {
        endPrint(error(QStringLiteral("File does not exist at path ") + file.nativePath()));
        return;
    }
    if (file.isFolder()) {
        endPrint(error(file.nativePath() + QStringLiteral(" is a folder.")));
        return;
    }
    QPointer<PrintAPI> self(this);
    FileHandling::handleFiles(file, PrintFrom::WebRequest, m_waiting.front().printer, [self] {
        if (!self)
            return;
        // Back to the size of the settings for the printer of this request.
        const Prefs& prefs = self->m_prefs();
        const auto sizes = Printers::GetPaperSizes(self->m_waiting.front().printerName);
        if (prefs.contains(QStringLiteral("SelectedSize")) && sizes) {
            const QString wanted = prefs.text(QStringLiteral("SelectedSize"));
            for (const PaperSizeRef& size : *sizes) {
                if (TextRules::equalsNoCase(size->InternalName, wanted))
                    Printing::state().selectedSize = size;
            }
        }
        self->endPrint(success());
    });
}

void PrintAPI::endPrint(const QByteArray& reply) {
    const Web::Respond respond = std::move(m_waiting.front().respond);
    m_waiting.pop_front();
    m_printing = false;
    respond(reply);
    startNext();
}
