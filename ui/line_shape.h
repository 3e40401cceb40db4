#pragma once

#include <QWidget>

// A 1-px line drawn corner to corner across its own geometry, for the form's
// separators: the slash between the counters and the rule above the polling row.
class LineShape : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(Direction direction READ direction WRITE setDirection)

public:
    enum Direction {
        Falling,    // top left to bottom right
        Rising,     // bottom left to top right
        Horizontal  // along the top row
    };
    Q_ENUM(Direction)

    explicit LineShape(QWidget *parent = nullptr);

    Direction direction() const { return m_direction; }
    void setDirection(Direction direction);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Direction m_direction = Horizontal;
};
