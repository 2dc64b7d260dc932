/*
 * Holds the process-wide message, file dialog and clock services, reached through accessors and
 * replaced through setters. Until replaced, messages and dialogs are scripted: a call is recorded,
 * then answered from the front of a queue, or with a fallback once that is empty. The clock starts
 * as the system's.
 */
#include "veyshared/Clock.h"
#include "veyshared/FileDialogService.h"
#include "veyshared/MessageService.h"

#include <QThread>

namespace vey {

long ScriptedMessageService::show(const QString &prompt, long buttons, const QString &title, QObject *)
{
    m_shown.push_back({prompt, buttons, title});
    if (!m_answers.empty()) {
        const long answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    // The low three bits select the button set, so icon flags do not change the fallback: 52 & 7
    // is 4.
    switch (buttons & 7) {
    case mb::AbortRetryIgnore: return mb::AnsAbort;
    case mb::YesNoCancel:
    case mb::YesNo: return mb::AnsYes;
    case mb::RetryCancel: return mb::AnsRetry;
    default: return mb::AnsOK;
    }
}

QStringList ScriptedMessageService::prompts() const
{
    QStringList result;
    for (const auto &s : m_shown)
        result << s.prompt;
    return result;
}

void ScriptedMessageService::clear()
{
    m_answers.clear();
    m_shown.clear();
}

QStringList ScriptedFileDialogService::choose(const FileDialogRequest &request, QObject *)
{
    m_requests.push_back(request);
    if (m_answers.empty())
        return {};
    QStringList answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

void SystemClock::sleep(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

namespace {
std::shared_ptr<MessageService> g_messages = std::make_shared<ScriptedMessageService>();
std::shared_ptr<FileDialogService> g_fileDialogs = std::make_shared<ScriptedFileDialogService>();
std::shared_ptr<Clock> g_clock = std::make_shared<SystemClock>();
} // namespace

MessageService &messageService() { return *g_messages; }
// The old service is destroyed here unless something else shares it, so a reference from
// messageService() must not be kept across this call. The new one must not be null, since the
// accessor dereferences it.
void setMessageService(std::shared_ptr<MessageService> service) { g_messages = std::move(service); }
FileDialogService &fileDialogService() { return *g_fileDialogs; }
void setFileDialogService(std::shared_ptr<FileDialogService> service) { g_fileDialogs = std::move(service); }
Clock &clock() { return *g_clock; }
void setClock(std::shared_ptr<Clock> clock) { g_clock = std::move(clock); }

} // namespace vey
