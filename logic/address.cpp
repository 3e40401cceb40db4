// The device-address group: read the address, and the hidden change.
#include <QLineEdit>

#include "field_number.h"
#include "frmmain.h"

void frmMain::cmdReadAdd_Click() { sendServiceRequest(6, modbus::addressReadRequest(), false); }

void frmMain::cmdChangeID_Click()
{
    const auto oldEntry = fieldNumber(txtSetID[0]->text());
    if (!oldEntry)
        return showMessage(tr("你输入的原设备地址格式有误!"));
    const auto newEntry = fieldNumber(txtSetID[1]->text());
    if (!newEntry)
        return showMessage(tr("你输入的目标设备地址格式有误!"));
    CmdText.clear();
    const double oldAddress = modbus::roundDown(*oldEntry);
    const double newAddress = modbus::roundDown(*newEntry);
    if (oldAddress == 0 || newAddress == 0)
        return showMessage(tr("请指定正确的设备地址，正确值范围为1-250"));
    // Besides the upper bound of the new address, nothing that misses the
    // address byte may go out.
    const auto oldByte = modbus::wholeInRange(oldAddress, 1, 255);
    const auto newByte = modbus::wholeInRange(newAddress, 1, 250);
    if (!oldByte || !newByte)
        return showMessage(tr("请指定正确的设备地址，正确值范围为1-250!"));
    sendServiceRequest(5, modbus::addressChangeRequest(std::uint8_t(*oldByte), std::uint8_t(*newByte)),
                       true);
}
