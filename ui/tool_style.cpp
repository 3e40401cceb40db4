#include "tool_style.h"

#include <QApplication>
#include <QStyleFactory>

void useToolStyle()
{
    // One look on every desktop, the classic one of a bench tool; the window
    // sets its own palette. (Fusion shades group-box insides off the grey.)
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
}
