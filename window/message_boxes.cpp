#include "message_boxes.h"

#include <QMessageBox>

void QtMessageBoxes::show(QWidget *parent, const QString &text, const QString &title, Icon icon)
{
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    title.isEmpty() ? appTitle_ : title, text,
                    QMessageBox::Ok, parent);
    box.exec();
}
