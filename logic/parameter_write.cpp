// The 设置 buttons: write one register of the sensor at station 250.
#include <QLineEdit>

#include "frmmain.h"
#include "number.h"

void frmMain::cmdSet_Click(int index)
{
    if (index < 0 || index > 5)
        return;
    QLineEdit *field = txtValue[std::size_t(index) + 2];
    const auto entry = modbus::parseSingle(field->text().toStdString());
    // The entry is taken: from here on the replies may write the field again.
    holds_.release(field);
    if (!entry)
        return showMessage(tr("你输入的值有误，请输入0-9的数据，不能含字母！"));

    // The working value is single precision at every step; beyond float's
    // range it is an infinity, which the register check below refuses.
    float v = *entry;
    if (index <= 1 && (v > 10.0f || v < -10.0f))
        return showMessage(tr("你输入的值有误，正确的值范围为-10到10!"));
    if (index == 2 && v != 2400.0f && v != 4800.0f && v != 9600.0f && v != 19200.0f)
        return showMessage(tr("你输入的值有误，正确的值范围为2400,4800,9600或19200!"));
    if (index <= 1)
        v = v * 100.0f;
    const bool negative = v < 0.0f;
    if (negative)
        v = v + 65536.0f;
    // Below -65536 even the two's complement is negative: no register holds it.
    if (v < 0.0f)
        return showMessage(tr("你输入的值有误，超出了寄存器的范围0-65535!"));

    double value = modbus::roundHalfEven(double(v));
    // A negative value this close to 0 is the two's complement of 0.
    if (negative && value == 65536.0)
        value = 0.0;
    const auto reg = modbus::wholeInRange(value, 0, 65535);
    if (!reg)
        return showMessage(tr("你输入的值有误，超出了寄存器的范围0-65535!"));

    sendServiceRequest(6, modbus::parameterWriteRequest(index, std::uint16_t(*reg)), false);
}
