// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

// One piece of a label program: the text before the first command, or one command from its
// prefix to the next command. The pieces of a text, joined, are the text again.
struct ZplToken {
    enum class Kind : quint8 {
        Text,    // bytes before the first prefix
        Format,  // a command after the format prefix (^ unless changed)
        Control, // a command after the control prefix (~ unless changed)
    };
    Kind kind = Kind::Text;
    const char* begin = nullptr; // the prefix
    const char* end = nullptr;
    // The first two bytes after the prefix, upper-cased; '\0' where there are none.
    char name[2] = {'\0', '\0'};

    // What follows the two-byte name (empty when the command is shorter).
    const char* parameters() const { return end - begin >= 3 ? begin + 3 : end; }
};

// Splits a label program into commands at its prefixes, following ^CC/~CC and ^CT/~CT. Field
// data (^FD, ^FV) and comments (^FX) run to the next format prefix, so their control prefixes
// stay data; binary graphic data (^GFB, ^GFC) runs for its byte count. One pass.
class ZplTokenizer {
public:
    explicit ZplTokenizer(const QByteArray& zpl);

    // The next piece; false at the end of the text.
    bool next(ZplToken& token);

private:
    const char* findPrefix(const char* from, bool formatOnly);
    const char* nextOf(char prefix, const char* from, const char*& cached);
    const char* binaryGraphicEnd(const char* parameters, const char* commandEnd);
    void followPrefixChange(const ZplToken& token);

    const char* m_pos;
    const char* m_end;
    char m_format = '^';
    char m_control = '~';
    // Where each prefix occurs next (from the last search on), so that a text with many of one
    // and none of the other is not searched to its end once per command.
    const char* m_nextFormat = nullptr;
    const char* m_nextControl = nullptr;
};
