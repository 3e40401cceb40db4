// The 设置 buttons: write one register of the sensor at station 250.
#include "frmmain.h"
#include "value_rules.h"

namespace {

// "2400,4800,9600或19200": the rates the sensor takes, for the refusal.
QString rateChoices()
{
    QString text;
    for (std::size_t i = 0; i < ht7250::Rates.size(); ++i) {
        if (i > 0)
            text += i + 1 == ht7250::Rates.size() ? frmMain::tr("或", "between the last two of the rates") : QStringLiteral(",");
        text += QString::number(ht7250::Rates[i]);
    }
    return text;
}

} // namespace

void frmMain::cmdSet_Click(int index)
{
    if (index < 0 || index >= ht7250::ParameterButtons)
        return;
    const ht7250::Register &reg = ht7250::writtenBy(index);
    const int row = reg.row;
    const ht7250::RegisterEntry entry = ht7250::parameterEntry(index, view_.value(row).toStdString());
    switch (entry.error) {
    case ht7250::EntryError::None:
        break;
    case ht7250::EntryError::NotNumber:
        return showMessage(tr("你输入的值有误，请输入0-9的数据，不能含字母！"));
    case ht7250::EntryError::OffsetRange:
        return showMessage(tr("你输入的值有误，正确的值范围为%1到%2!").arg(double(reg.lowest)).arg(double(reg.highest)));
    case ht7250::EntryError::RateChoice:
        return showMessage(tr("你输入的值有误，正确的值范围为%1!").arg(rateChoices()));
    default:
        return showMessage(tr("你输入的值有误，超出了寄存器的范围0-65535!"));
    }
    // The entry is taken: from here on the replies may write the field again.
    // A refused one stays, to be put right.
    view_.takeValue(row);
    sendRequest(modbus::parameterWriteRequest(index, entry.value),
                {Kind::Service, ht7250::reply::Address, modbus::ServiceReplyThreshold});
}
