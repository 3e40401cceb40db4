#include "message_boxes.h"

#include <QCoreApplication>
#include <QMessageBox>

QtMessageBoxes::QtMessageBoxes() : appTitle_(QCoreApplication::translate("frmMain", "HT7250 传感器工具")) {}

void QtMessageBoxes::show(QWidget *parent, const QString &text, const QString &title, Icon icon)
{
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    title.isEmpty() ? appTitle_ : title, text,
                    QMessageBox::Ok, parent);
    box.exec();
}
