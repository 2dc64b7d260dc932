#pragma once

#include <QString>

namespace datasets {

struct CreateNewDataSetArgs {
    QString baseName;              // first part of the new name; defaultName when empty
    bool noConfirmation = false;   // create without asking
    bool refuseIfExists = false;   // give up when a dataset of the base name is in the folder
    QString defaultName;
    QString folder;                // target folder; the program folder when empty
};

// The next free dataset name in the folder: the base when no "<base>*.CDF" exists, else the base
// followed by one above the highest number in use (a non-numeric suffix counts as 0).
QString NextDataSetName(const QString &folder, const QString &base);

// Where the data template is looked for: the program folder.
QString DataTemplatePath();

// True when the data template in the program folder opens, has a version column (CFVerNo or
// CFDataVerNo, exact spelling) and is at data version 5.0.0 or later.
bool DataTemplateUsable();

// Copies the data template to "<folder>/<new name>.CDF". False (nothing made) when the template
// is unusable, the user declines, or a dataset of the base name exists and refuseIfExists is set
// (then refused and exists are set True). The copy's failure is raised.
bool CreateNewDataSet(const CreateNewDataSetArgs &args, QString &newName, bool &refused, bool &exists);

} // namespace datasets
