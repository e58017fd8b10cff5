#pragma once
// The check screen's gtest fixture: a CheckDesk logged in at a fresh stationd of the demo day
// (station), with the screen closed before the server stops, and the station's database at hand.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTest>

#include "support/checkdesk.h"
#include "support/stationd_fixture.h"

namespace kiosk::test {

// The station comes first among the bases: it stops after the desk has closed its connections.
struct StationOfTheDesk {
    stationd::test::Stationd station;
};

class CheckScreen : public testing::Test, public StationOfTheDesk, public CheckDesk {
protected:
    void SetUp() override { ASSERT_NO_THROW(SetServer(station.URLHost())); }
    void TearDown() override { Close(); }

    // Changes the station's data behind its back.
    void Sql(const std::string& sql) const
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(station.Database().c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }
    void SetParameter(const std::string& code, const std::string& value) const
    {
        Sql("UPDATE parameter SET value = '" + value + "' WHERE code = '" + code + "'");
    }
};

} // namespace kiosk::test
