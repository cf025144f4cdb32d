// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/StationRoles.h"

#include <gtest/gtest.h>

namespace {

// One parse case. When problem is non-empty, parse must refuse the text with exactly that message.
// Otherwise the text must read as roles, and format must write formatted back. A formatted left at
// its default is a null QString, which means the text itself.
struct RolesCase {
    const char* name;
    QString text;
    QList<StationRole> roles; // what it reads as, when it is taken
    QString problem = {};     // otherwise: why not
    // What format() writes for the roles; empty: the text as given.
    QString formatted = {};
};
// Gives GoogleTest the case name to print on failure, instead of a byte dump of the struct.
void PrintTo(const RolesCase& c, std::ostream* os) {
    *os << c.name;
}

class StationRolesCases : public ::testing::TestWithParam<RolesCase> {};

TEST_P(StationRolesCases, parseTakesOrRefusesAndFormatWritesItBack) {
    const RolesCase& c = GetParam();
    QString problem;
    const std::optional<QList<StationRole>> roles = StationRoles::parse(c.text, &problem);
    // A refused case returns here, so format is only run on texts that parse accepted.
    if (!c.problem.isEmpty()) {
        EXPECT_FALSE(roles.has_value());
        EXPECT_EQ(problem, c.problem);
        return;
    }
    ASSERT_TRUE(roles.has_value()) << qPrintable(problem);
    EXPECT_EQ(*roles, c.roles);
    const QString formatted = StationRoles::format(*roles);
    // Uses isNull rather than isEmpty, because an omitted formatted is null. For
    // spacesAndEmptyEntriesAside the spaces and empty entries drop out, so the expected output is
    // the compact form.
    EXPECT_EQ(formatted, c.formatted.isNull() ? c.text : c.formatted);
    // Round trip: parsing the written form must give the same roles again.
    EXPECT_EQ(StationRoles::parse(formatted), roles);
}

const StationRole Shipping{QStringLiteral("shipping-4x6"), QStringLiteral("Zebra_GK420d"),
                           QStringLiteral("4.00x6.00")};
// The size part is left empty, which format writes as ROLE=QUEUE with no comma.
const StationRole Returns{QStringLiteral("returns"), QStringLiteral("Zebra_ZD420"), {}};

// Each case's name becomes its test name, so names must stay letters and digits. The 64 and 65
// letter roles sit on either side of the length limit. noRoleName fails the same 1 to 64 rule with
// an empty role. The repeated role is caught regardless of letter case, and the message quotes the
// later spelling.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationRolesCases,
    ::testing::Values(
        RolesCase{"none", QString(), {}},
        RolesCase{
            "oneWithASize", QStringLiteral("shipping-4x6=Zebra_GK420d,4.00x6.00"), {Shipping}},
        RolesCase{"twoWithAndWithoutASize",
                  QStringLiteral("shipping-4x6=Zebra_GK420d,4.00x6.00;returns=Zebra_ZD420"),
                  {Shipping, Returns}},
        RolesCase{
            "spacesAndEmptyEntriesAside",
            QStringLiteral(" shipping-4x6 = Zebra_GK420d , 4.00x6.00 ;; returns=Zebra_ZD420;"),
            {Shipping, Returns},
            {},
            QStringLiteral("shipping-4x6=Zebra_GK420d,4.00x6.00;returns=Zebra_ZD420")},
        RolesCase{"aRoleOf64Letters",
                  QString(64, u'r') + QStringLiteral("=q"),
                  {{QString(64, u'r'), QStringLiteral("q"), {}}}},
        RolesCase{"aRepeatedRoleInAnotherCase",
                  QStringLiteral("returns=Zebra_ZD420;RETURNS=Desk203"),
                  {},
                  QStringLiteral("the role \"RETURNS\" is given twice")},
        RolesCase{"aRoleOf65Letters",
                  QString(65, u'r') + QStringLiteral("=q"),
                  {},
                  QStringLiteral("the role \"%1\" takes 1 to 64 letters A to Z, digits, \"_\" or "
                                 "\"-\"")
                      .arg(QString(65, u'r'))},
        RolesCase{"aRoleWithATopicWildcard",
                  QStringLiteral("pack/+=Desk203"),
                  {},
                  QStringLiteral("the role \"pack/+\" takes 1 to 64 letters A to Z, digits, \"_\" "
                                 "or \"-\"")},
        RolesCase{"noRoleName",
                  QStringLiteral("=Desk203"),
                  {},
                  QStringLiteral("the role \"\" takes 1 to 64 letters A to Z, digits, \"_\" or "
                                 "\"-\"")},
        RolesCase{"aMissingQueue",
                  QStringLiteral("returns=,4.00x6.00"),
                  {},
                  QStringLiteral("the role \"returns\" names no printer")},
        RolesCase{"noEquals",
                  QStringLiteral("returns=Zebra_ZD420;shipping"),
                  {},
                  QStringLiteral("\"shipping\" is not ROLE=QUEUE or ROLE=QUEUE,SIZE")}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// find ignores letter case but needs the whole name. "shipping" is only a prefix of
// "shipping-4x6", so it finds nothing, and an empty list finds nothing either.
TEST(StationRoles, findMatchesARoleInAnyLetterCase) {
    const QList<StationRole> roles = {Shipping, Returns};
    EXPECT_EQ(StationRoles::find(roles, QStringLiteral("Returns")), Returns);
    EXPECT_EQ(StationRoles::find(roles, QStringLiteral("SHIPPING-4X6")), Shipping);
    EXPECT_EQ(StationRoles::find(roles, QStringLiteral("shipping")), std::nullopt);
    EXPECT_EQ(StationRoles::find({}, QStringLiteral("returns")), std::nullopt);
}

} // namespace
