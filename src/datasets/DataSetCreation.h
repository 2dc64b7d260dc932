#pragma once

#include "dao/PlainFiles.h"

#include <QByteArray>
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

// The data template as a new dataset is made of it: bytes, read once from the very file judged, only
// where this account or root made it and no other account may write it (vey::WhyNotTrusted: another
// account's template would make this account's dataset), opened as the program folder's fixed
// files are (a link only where no other account could have put it there; nothing beside it looked
// at), and where it is a dataset with a version column (CFVerNo or CFDataVerNo, exact spelling) at
// data version 5.0.0 or later.
struct DataTemplate {
    QByteArray bytes;   // empty when the template is not taken
    dao::Descriptor fd; // the file they were read from, to copy them
    // Why it is not taken where what stands at its name is refused (another account's, one other
    // accounts may write, another account's link, no plain file): its path, then why.
    QString refusal;
};
DataTemplate ReadDataTemplate();

// True when the data template may be taken (ReadDataTemplate).
bool DataTemplateUsable();

// Writes the data template (ReadDataTemplate) to "<folder>/<new name>.CDF", a new file of this
// account's alone. False (nothing made) when the template is not taken, the user declines, or a dataset of the base name exists and refuseIfExists is set
// (then refused and exists are set True). The copy's failure is raised.
bool CreateNewDataSet(const CreateNewDataSetArgs &args, QString &newName, bool &refused, bool &exists);

} // namespace datasets
