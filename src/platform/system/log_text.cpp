#include "log_text.h"

#include <QtGlobal>

namespace lakvora::sys {

namespace {

bool breaksALine(char32_t c)
{
    // C0 and C1 controls, DEL, and the line and paragraph separators that some viewers break on.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

void appendEscaped(QString &out, char32_t c)
{
    switch (c) {
    case '\n': out += QStringLiteral("\\n"); return;
    case '\r': out += QStringLiteral("\\r"); return;
    case '\t': out += QStringLiteral("\\t"); return;
    default:
        out += c < 0x100 ? QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'))
                         : QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
}

} // namespace

QString forLog(QStringView text, qsizetype limit)
{
    QString out;
    out.reserve(std::min(text.size(), limit) + 16);
    qsizetype i = 0;
    while (i < text.size()) {
        // Whole characters only: a surrogate pair is never cut in two.
        const qsizetype step = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const char32_t c = step == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const qsizetype before = out.size();
        if (breaksALine(c))
            appendEscaped(out, c);
        else
            out += text.mid(i, step);
        if (out.size() > limit) {
            out.truncate(before);
            break;
        }
        i += step;
    }
    if (i < text.size())
        out += QStringLiteral("…[cut, %1 characters in all]").arg(text.size());
    return out;
}

namespace {

QtMessageHandler previousHandler = nullptr;

void oneLineHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString line = forLog(message, lineLimit);
    if (previousHandler)
        previousHandler(type, context, line);
}

} // namespace

void keepDiagnosticsOnOneLine()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    previousHandler = qInstallMessageHandler(oneLineHandler);
}

} // namespace lakvora::sys
