#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace lakvora::sys {

// Outside text (a typed name, a store's message, a field's value) made fit for one log line: control and
// line-breaking characters written as escapes, so that it can never end the line or start one of its own,
// and at most `limit` characters, ending in a mark that says how long it was.
QString forLog(QStringView text, qsizetype limit = 200);

// The bound of a whole line, the last guard of every line that leaves the program whatever its parts were.
constexpr qsizetype lineLimit = 2000;

// Makes every diagnostic one line: Qt's messages (ours and the toolkit's) pass through forLog() with
// lineLimit before the handler that was installed before. Into the journal, each line carries its priority.
void keepDiagnosticsOnOneLine();

// Whether the descriptor writes into the systemd journal (a service's standard output or error).
bool writesToJournal(int fd);
// The journal's priority prefix of a kind of message: "<3>" for an error, "<4>" for a warning, ...
QByteArray journalPriority(QtMsgType type);
// "lakvora: TEXT" on standard error, for what stops the program: an error in the journal.
void startupError(const QString &text);

} // namespace lakvora::sys
