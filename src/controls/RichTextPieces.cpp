/*
 * Turns a small set of RTF control words into HTML in one pass from left to right. Plain
 * characters collect in a run; a control word first closes that run with the formatting in force
 * so far, then changes the formatting for what follows. Runs become spans of the current
 * paragraph, and paragraphs join the result at paragraph marks and once more at the end.
 */
#include "controls/RichTextPieces.h"

#include <QRegularExpression>

namespace controls {

QString richTextToHtml(const QString &rtfIn)
{
    QString rtf = rtfIn;
    // The colour table has to go before the scan: braces are merely skipped there, so the table's
    // semicolons would show up as text.
    rtf.remove(QRegularExpression(QStringLiteral("\\{\\\\colortbl[^}]*\\}")));
    static const char *colours[] = {"#000000", "#ff0000", "#0000ff"};
    QString align = QStringLiteral("left");
    int colour = 0, size = 12;
    bool bold = false, underline = false;
    QString html, paragraph;
    auto flushParagraph = [&] {
        // An empty paragraph gets a non-breaking space so that it keeps its height as a blank
        // line. Both values go in through one arg call, so a "%1" in the text itself is not
        // replaced.
        html += QStringLiteral("<p align=\"%1\" style=\"margin:0\">%2</p>").arg(align, paragraph.isEmpty() ? QStringLiteral("&nbsp;") : paragraph);
        paragraph.clear();
    };
    auto addText = [&](const QString &text) {
        if (text.isEmpty())
            return;
        QString style = QStringLiteral("color:%1;font-size:%2pt;").arg(QLatin1String(colours[colour % 3])).arg(size);
        if (bold)
            style += QStringLiteral("font-weight:bold;");
        if (underline)
            style += QStringLiteral("text-decoration:underline;");
        paragraph += QStringLiteral("<span style=\"%1\">%2</span>").arg(style, text.toHtmlEscaped());
    };
    // The optional space at the end is the word's delimiter and is consumed with it, not shown.
    static const QRegularExpression word(QStringLiteral("^\\\\([a-z]+)(-?\\d+)? ?"));
    QString text;
    bool started = false;
    for (int i = 0; i < rtf.size();) {
        const QChar c = rtf.at(i);
        if (c == QLatin1Char('{') || c == QLatin1Char('}')) {
            ++i;
            continue;
        }
        if (c != QLatin1Char('\\')) {
            text += c;
            ++i;
            continue;
        }
        const auto m = word.match(QStringView(rtf).mid(i));
        if (!m.hasMatch()) {
            // A backslash with no lower-case word after it stands for the next character, so \{
            // gives a plain brace.
            text += rtf.at(i + 1 < rtf.size() ? i + 1 : i);
            i += 2;
            continue;
        }
        addText(text);
        text.clear();
        const QString name = m.captured(1);
        const int arg = m.captured(2).isEmpty() ? -1 : m.captured(2).toInt();
        if (name == QLatin1String("par")) {
            // The first \par closes nothing; without this check the page would start with an empty
            // paragraph.
            if (started)
                flushParagraph();
            started = true;
        } else if (name == QLatin1String("qc")) {
            align = QStringLiteral("center");
        } else if (name == QLatin1String("ql")) {
            align = QStringLiteral("left");
        } else if (name == QLatin1String("cf")) {
            colour = std::max(arg, 0);
        } else if (name == QLatin1String("fs")) {
            // Sizes come in half-points: \fs24 gives 12pt.
            size = arg > 0 ? arg / 2 : 12;
        } else if (name == QLatin1String("b")) {
            // A bare \b has arg -1 and turns bold on, while \b0 has arg 0 and turns it off.
            bold = arg != 0;
        } else if (name == QLatin1String("ul")) {
            underline = arg != 0;
        } else if (name == QLatin1String("ul0")) {
            underline = false;
        } else if (name == QLatin1String("b0")) {
            bold = false;
        }
        i += static_cast<int>(m.capturedLength());
    }
    addText(text);
    flushParagraph();
    return html;
}

} // namespace controls
