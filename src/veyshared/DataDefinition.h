#pragma once

#include "veyshared/LibraryObject.h"

#include <QString>
#include <optional>
#include <vector>

namespace vey {

// What a failed conversion step or data check hands back: the error to raise.
struct DataDefinitionError {
    long Number = 0;
    QString Source;
    QString Description;
};

// The dataset definition ("g.c_DataDefinition"): the conversion steps that bring a dataset of an
// older data version up to this program's, and the data check run after every full open.
//
// Datasets of this program are SQLite files made from the data template. A step migrates what
// changed in the template at its version; a step with nothing to migrate only moves the version
// on (the caller stamps the final version once every step has run).
class DataDefinition : public LibraryObject {
public:
    struct Step {
        const char *name;      // "CheckVerNo10p0p050" ...
        const char *threshold; // the step runs for comparable data versions below this
        bool takesStepOption;  // the step is handed the caller's step option
    };

    // The conversion steps in the order they run.
    static const std::vector<Step> &steps();

    // Runs one step on the open dataset (g.DBDll). True when done; False with the error filled.
    virtual bool RunStep(const QString &name, bool *stepOption, std::optional<DataDefinitionError> &error);

    // The data check: True when the open dataset's data pass, else False with the error filled.
    virtual bool CheckVerNo10p6p050(std::optional<DataDefinitionError> &error);
};

// The program's dataset definition, made on first use when g has none.
DataDefinition &dataDefinition();

} // namespace vey
