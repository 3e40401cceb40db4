/*
 * Redraws one status line in place by returning to column 0, with width_ telling how many columns
 * the next call must cover.
 */
#include "progress_line.h"

#include "console.h"

namespace cli {

void ProgressLine::show(const QString &text)
{
    if (!stderrIsTerminal())
        return;
    printErrRaw(QLatin1Char('\r') + text.leftJustified(width_));
    // At least 1, so that keep() and clear() still act after an empty text.
    width_ = std::max(1, int(text.size()));
}

void ProgressLine::keep()
{
    if (width_ > 0)
        printErrRaw(QStringLiteral("\n"));
    width_ = 0;
}

void ProgressLine::clear()
{
    if (width_ > 0)
        printErrRaw(QLatin1Char('\r') + QString(width_, QLatin1Char(' ')) + QLatin1Char('\r'));
    width_ = 0;
}

} // namespace cli
