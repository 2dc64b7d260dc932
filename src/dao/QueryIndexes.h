#pragma once

// The indexes the herd reports' and the import's queries lean on: usages and movements by animal,
// usages by item, animals by ear tag.
// (Milk recordings by animal and date have theirs in the table's UNIQUE (MALSID, MADate).) The
// data template is built with them; a dataset made before they were added gets them when it is
// loaded.
//
// Plain C++ on purpose: the template builder includes this header too.

namespace dao {

class Database;

struct QueryIndex {
    const char *table;
    const char *sql; // CREATE INDEX IF NOT EXISTS ...
};

inline constexpr QueryIndex kQueryIndexes[] = {
    {"Usage", "CREATE INDEX IF NOT EXISTS idxUsageUseLSID ON Usage (UseLSID)"},
    {"Usage", "CREATE INDEX IF NOT EXISTS idxUsageUseDSID ON Usage (UseDSID)"},
    {"Movements", "CREATE INDEX IF NOT EXISTS idxMovementsAnimal ON Movements (MoveLSID, MoveDate)"},
    // The batch routine's per-animal reads: the invoice document, its payments, the group moves.
    {"Invoice", "CREATE INDEX IF NOT EXISTS idxInvoiceDocument ON Invoice (InvNAID, InvDate, InvRef)"},
    {"Payments", "CREATE INDEX IF NOT EXISTS idxPaymentsInvoice ON Payments (PayInvID)"},
    {"GroupMove", "CREATE INDEX IF NOT EXISTS idxGroupMoveAnimal ON GroupMove (GPMLSID, GPMDate)"},
    // An import looks for every new animal by its ear tag before it writes it.
    {"Livestock", "CREATE INDEX IF NOT EXISTS idxLivestockEarTag ON Livestock (LSEarTag)"},
};

// Adds the indexes the dataset lacks, on the tables it has. Database errors reach the caller.
void addQueryIndexes(Database &db);

} // namespace dao
