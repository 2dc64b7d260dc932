#pragma once

#include "veyshared/MessageService.h"

namespace app {

// Message boxes of the program: the style number chooses buttons, icon and default button;
// "[BREAK]" in a prompt becomes a line break.
class QtMessageService : public vey::MessageService {
public:
    long show(const QString &prompt, long buttons, const QString &title, QObject *owner) override;
    // The prompt as shown.
    static QString displayText(const QString &prompt);
};

} // namespace app
