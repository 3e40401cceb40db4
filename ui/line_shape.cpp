#include "line_shape.h"

#include <QPainter>

LineShape::LineShape(QWidget *parent)
    : QWidget(parent)
{
    // Pure decoration: clicks reach whatever lies beneath.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineShape::setDirection(Direction direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    update();
}

void LineShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 0));
    // The geometry includes both end points, so the far corner is (w-1, h-1).
    const int right = width() - 1;
    const int bottom = height() - 1;
    switch (m_direction) {
    case Falling:
        painter.drawLine(0, 0, right, bottom);
        break;
    case Rising:
        painter.drawLine(0, bottom, right, 0);
        break;
    case Horizontal:
        painter.drawLine(0, 0, right, 0);
        break;
    }
}
