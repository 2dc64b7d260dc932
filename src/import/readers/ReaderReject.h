#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace import::readers {

// A line a reader could not use: where it was, what it said and why it was refused.
struct ReaderReject {
    std::int32_t lineNumber = 0; // 1 is the file's first line
    QString text;
    QString reason;

    bool operator==(const ReaderReject &) const = default;
};

using ReaderRejects = std::vector<ReaderReject>;

// The rejected line as the logs of rejected lines show it: "Line 12: <text> - <reason>".
QString rejectLogLine(const ReaderReject &reject);

} // namespace import::readers
