// The 设置 buttons: write one register of the sensor at station 250.
#include <QLineEdit>
#include <algorithm>

#include "frmmain.h"
#include "input_number.h"

namespace {

// "2400,4800,9600或19200": the rates the sensor takes, for the refusal.
QString rateChoices()
{
    QString text;
    for (std::size_t i = 0; i < ht7250::Rates.size(); ++i) {
        if (i > 0)
            text += i + 1 == ht7250::Rates.size() ? QStringLiteral("或") : QStringLiteral(",");
        text += QString::number(ht7250::Rates[i]);
    }
    return text;
}

} // namespace

void frmMain::cmdSet_Click(int index)
{
    if (index < 0 || index >= ht7250::ParameterButtons)
        return;
    const int row = index + 2; // 设置 n writes the value of row n + 2
    QLineEdit *field = txtValue[std::size_t(row)];
    const auto entry = input::parseSingle(field->text().toStdString());
    if (!entry)
        return showMessage(tr("你输入的值有误，请输入0-9的数据，不能含字母！"));

    // The working value is single precision at every step; beyond float's
    // range it is an infinity, which the register check below refuses.
    float v = *entry;
    const bool offset = row == ht7250::TempOffset || row == ht7250::HumOffset;
    if (offset && (v > ht7250::OffsetLimit || v < -ht7250::OffsetLimit))
        return showMessage(tr("你输入的值有误，正确的值范围为-10到10!"));
    if (row == ht7250::BaudRate
        && std::none_of(ht7250::Rates.begin(), ht7250::Rates.end(), [v](int rate) { return v == float(rate); }))
        return showMessage(tr("你输入的值有误，正确的值范围为%1!").arg(rateChoices()));
    if (offset)
        v = v * float(ht7250::Scale);
    const bool negative = v < 0.0f;
    if (negative)
        v = v + 65536.0f;
    // Below -65536 even the two's complement is negative: no register holds it.
    if (v < 0.0f)
        return showMessage(tr("你输入的值有误，超出了寄存器的范围0-65535!"));

    double value = input::roundHalfEven(double(v));
    // A negative value this close to 0 is the two's complement of 0.
    if (negative && value == 65536.0)
        value = 0.0;
    const auto reg = input::wholeInRange(value, 0, 65535);
    if (!reg)
        return showMessage(tr("你输入的值有误，超出了寄存器的范围0-65535!"));

    // The entry is taken: from here on the replies may write the field again.
    // A refused one stays, to be put right.
    holds_.release(field);
    sendRequest(modbus::parameterWriteRequest(index, std::uint16_t(*reg)),
                {Kind::Service, ht7250::reply::Address, modbus::ServiceReplyThreshold});
}
