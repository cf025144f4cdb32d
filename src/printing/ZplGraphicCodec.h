// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

class ByteWriter;

// The text forms of ZPL graphic data: ASCII hex with the compression letters (G-Y, g-z repeat
// counts, "," and "!" filling the rest of a row, ":" repeating the row above), and the ZB64
// forms ":B64:data:crc" and ":Z64:data:crc" (zlib before Base64). Decoding is bounded by the
// size the command declares, whatever the data.
namespace ZplGraphicCodec {

enum class Form : quint8 { Hex, B64, Z64 };

// The form the data is written in, by its header.
Form formOf(const char* data, const char* end);

// `totalBytes` bytes of image (short hex data leaves zeros, the rest is ignored); nullopt when
// ZB64 data does not decode to exactly `totalBytes` or its CRC is wrong.
std::optional<QByteArray> decode(const char* data, const char* end, qsizetype rowBytes,
                                 qsizetype totalBytes);
// The same into `out`, which holds `totalBytes` zeros; false when ZB64 data is not whole.
bool decodeInto(const char* data, const char* end, qsizetype rowBytes, uchar* out,
                qsizetype totalBytes);

// `bytes` (rows of `rowBytes`) written in `form`, compressed where the form allows.
QByteArray encode(const QByteArray& bytes, qsizetype rowBytes, Form form);
// The same for `size` bytes at `bytes`, appended to `out`.
void encodeTo(ByteWriter& out, const uchar* bytes, qsizetype size, qsizetype rowBytes, Form form);

// The CRC ZB64 data carries: CRC-16/CCITT (polynomial 0x1021, start 0) of the Base64 text.
quint16 crc16(const char* data, qsizetype size);

} // namespace ZplGraphicCodec
