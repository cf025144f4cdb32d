// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Random texts for web-service tokens, drawn from the system's secure random source.
namespace RandomText {

struct Alphabet {
    bool lowerCase = true;
    bool upperCase = true;
    bool digits = true;
    bool hyphen = true;
    bool symbols = false;
};

// The letters of the groups switched on, in the order lower, upper, digits ("1234567890"),
// "-", "!@#$%^&*()_+".
QString letters(const Alphabet& alphabet);
// A length drawn from minLength to maxLength inclusive, each character drawn from the alphabet.
// Empty when the alphabet is empty or the length below 1.
QString make(int minLength, int maxLength, const Alphabet& alphabet);
// A web-service token: 22 characters over a-z, A-Z, 0-9 and "-".
QString token();

} // namespace RandomText
