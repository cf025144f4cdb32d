// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/HttpMessage.h"

#include "platform/TextRules.h"

namespace Http {

namespace {
const QString CrLf = QStringLiteral("\r\n");

void storeQuery(const QString& query, HttpParameters& parameters) {
    const QString amp = QStringLiteral("&");
    const QString eq = QStringLiteral("=");
    for (const QString& piece : query.split(amp))
        parameters.set(TextRules::field(piece, eq, 1), TextRules::field(piece, eq, 2));
}
} // namespace

HttpRequestHead processHeaders(QStringView headerBlock) {
    HttpRequestHead head;
    const QString block = headerBlock.toString();
    const QStringList lines = block.split(CrLf);
    const QString space = QStringLiteral(" ");
    const QString question = QStringLiteral("?");

    const QString& requestLine = lines.first();
    head.type = TextRules::field(requestLine, space, 1);
    const QString target = TextRules::field(requestLine, space, 2);
    head.path = TextRules::field(target, question, 1).mid(1);
    storeQuery(TextRules::field(target, question, 2), head.parameters);

    const QString colon = QStringLiteral(": ");
    for (qsizetype i = 1; i < lines.size(); ++i)
        head.parameters.set(TextRules::field(lines[i], colon, 1),
                            TextRules::field(lines[i], colon, 2));
    return head;
}

QString contentLengthField(QStringView headerBlock) {
    const QString colon = QStringLiteral(": ");
    const QStringList lines = headerBlock.toString().split(CrLf);
    QString value;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (TextRules::equalsNoCase(TextRules::field(lines[i], colon, 1), u"Content-Length"))
            value = TextRules::field(lines[i], colon, 2);
    }
    return value;
}

namespace {
// Digits only; anything else announces no body. A number beyond `limit` comes back as limit + 1.
qsizetype announcedBodyLength(QStringView field, qsizetype limit) {
    const QStringView digits = field.trimmed();
    if (digits.isEmpty())
        return 0;
    qsizetype length = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
        length = length * 10 + (c.unicode() - u'0');
        if (length > limit)
            return limit + 1;
    }
    return length;
}
} // namespace

HttpFrame frameRequest(QByteArrayView received, const HttpFrameLimits& limits,
                       qsizetype searchFrom) {
    HttpFrame frame;
    // The blank line may have begun in the bytes already searched.
    const qsizetype from = std::max<qsizetype>(0, searchFrom - 3);
    const qsizetype blank = received.indexOf(QByteArrayView("\r\n\r\n"), from);
    if (blank < 0) {
        frame.state = received.size() > limits.headerBytes ? HttpFrameState::HeaderTooLarge
                                                           : HttpFrameState::Incomplete;
        return frame;
    }
    frame.headerLength = blank;
    if (blank > limits.headerBytes) {
        frame.state = HttpFrameState::HeaderTooLarge;
        return frame;
    }
    const QString headerBlock = QString::fromUtf8(received.first(blank));
    frame.bodyLength = announcedBodyLength(contentLengthField(headerBlock), limits.bodyBytes);
    if (frame.bodyLength > limits.bodyBytes) {
        frame.state = HttpFrameState::BodyTooLarge;
        return frame;
    }
    frame.state = received.size() - (blank + 4) >= frame.bodyLength ? HttpFrameState::Complete
                                                                    : HttpFrameState::Incomplete;
    return frame;
}

QByteArray preflightFields(const HttpRequestHead& head) {
    QByteArray fields;
    if (TextRules::equalsNoCase(head.type, u"OPTIONS"))
        fields.append("Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n");
    // Chrome asks this before a page from the network may reach a loopback address.
    if (TextRules::equalsNoCase(
            head.parameters.value(u"Access-Control-Request-Private-Network").trimmed(), u"true"))
        fields.append("Access-Control-Allow-Private-Network: true\r\n");
    return fields;
}

QByteArray replyFrame(QByteArrayView body, QByteArrayView extraFields) {
    QByteArray reply;
    reply.reserve(200 + extraFields.size() + body.size());
    reply.append("HTTP/1.1 200 OK\r\n"
                 "Access-Control-Allow-Origin: *\r\n"
                 "Access-Control-Allow-Headers: *\r\n");
    reply.append(extraFields);
    reply.append("Content-Type: application/json\r\n"
                 "Content-Length: ");
    reply.append(QByteArray::number(body.size()));
    reply.append("\r\nConnection: close\r\n\r\n");
    reply.append(body);
    return reply;
}

} // namespace Http
