#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

class QObject;

namespace vey {

// Message-box style numbers and answers of the platform the program was written for.
namespace mb {
constexpr long OKOnly = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5;
constexpr long Critical = 16, Question = 32, Exclamation = 48, Information = 64;
constexpr long DefaultButton2 = 256, DefaultButton3 = 512;
constexpr long AnsOK = 1, AnsCancel = 2, AnsAbort = 3, AnsRetry = 4, AnsIgnore = 5, AnsYes = 6, AnsNo = 7;
} // namespace mb

// Shows a message and returns the answer number. "[BREAK]" in a prompt stands for a line break.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual long show(const QString &prompt, long buttons, const QString &title, QObject *owner) = 0;
};

// Answers queued in advance; every message shown is recorded for assertions. When the queue is
// empty the answer is the first button of the style (OK, Yes, Abort or Retry).
class ScriptedMessageService : public MessageService {
public:
    struct Shown {
        QString prompt; // as passed, "[BREAK]" markers included
        long buttons = 0;
        QString title;
    };

    long show(const QString &prompt, long buttons, const QString &title, QObject *owner) override;

    void queueAnswer(long answer) { m_answers.push_back(answer); }
    const std::vector<Shown> &shown() const { return m_shown; }
    QStringList prompts() const;
    void clear();

private:
    std::deque<long> m_answers;
    std::vector<Shown> m_shown;
};

// The service every message goes through. The program installs a dialog-based one at start-up;
// until then (and in tests that install nothing) a scripted one answers.
MessageService &messageService();
void setMessageService(std::shared_ptr<MessageService> service);

} // namespace vey
