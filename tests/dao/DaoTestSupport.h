#pragma once

#include "dao/Database.h"
#include "support/TestSupport.h"
#include "vb/VbError.h"

#include <gtest/gtest.h>

using testsupport::errorNumberOf;

// A scratch dataset in memory with one table of every column kind.
inline std::shared_ptr<dao::Database> kindsDatabase()
{
    auto db = dao::Database::openInMemory();
    db->execute("CREATE TABLE Kinds (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT(10) COLLATE NOCASE, "
                "Note MEMO COLLATE NOCASE, Flag YESNO DEFAULT 0, Small INTEGER16, Big LONG, Ratio DOUBLE, "
                "Amount CURRENCY, Day DATE, Stamp DATETIME, UNIQUE (Name))");
    return db;
}
