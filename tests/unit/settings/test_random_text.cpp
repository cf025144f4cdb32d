// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RandomText.h"

#include <gtest/gtest.h>

namespace {

// Length is drawn at random, so 200 draws probe that both inclusive bounds hold: every text has
// from 5 to 8 characters.
TEST(RandomText, lengthsAndLettersStayInTheirRanges) {
    for (int i = 0; i < 200; ++i) {
        const QString text = RandomText::make(5, 8, RandomText::Alphabet{});
        EXPECT_GE(text.size(), 5);
        EXPECT_LE(text.size(), 8);
    }
    // A default Alphabet gives 63 letters; one with only its third and fifth switches set gives
    // exactly these 22 characters, in this order.
    EXPECT_EQ(RandomText::letters(RandomText::Alphabet{}).size(), 63);
    EXPECT_EQ(RandomText::letters({false, false, true, false, true}),
              QStringLiteral("1234567890!@#$%^&*()_+"));
    // With no letters to draw from, or a range of 0 to 0, make returns an empty text.
    EXPECT_EQ(RandomText::make(3, 5, {false, false, false, false, false}), QString());
    EXPECT_EQ(RandomText::make(0, 0, RandomText::Alphabet{}), QString());
}

} // namespace
