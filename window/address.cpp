// The device-address group: read the address, and the hidden change.
#include <QLineEdit>

#include "field_number.h"
#include "frmmain.h"

void frmMain::cmdReadAdd_Click()
{
    sendRequest(modbus::addressReadRequest(),
                {Kind::Service, ht7250::reply::Address, modbus::ServiceReplyThreshold});
}

void frmMain::cmdChangeID_Click()
{
    const auto oldEntry = fieldNumber(txtSetID[0]->text());
    if (!oldEntry)
        return showMessage(tr("你输入的原设备地址格式有误!"));
    const auto newEntry = fieldNumber(txtSetID[1]->text());
    if (!newEntry)
        return showMessage(tr("你输入的目标设备地址格式有误!"));
    CmdText.clear();
    const double oldAddress = input::roundDown(*oldEntry);
    const double newAddress = input::roundDown(*newEntry);
    if (oldAddress == 0 || newAddress == 0)
        return showMessage(tr("请指定正确的设备地址，正确值范围为1-250"));
    // Besides the upper bound of the new address, nothing that misses the
    // address byte may go out.
    const auto oldByte = input::wholeInRange(oldAddress, ht7250::MinAddress, 255);
    const auto newByte = input::wholeInRange(newAddress, ht7250::MinAddress, ht7250::MaxAddress);
    if (!oldByte || !newByte)
        return showMessage(tr("请指定正确的设备地址，正确值范围为1-250!"));
    ReplyLength = modbus::ServiceReplyThreshold;
    sendRequest(modbus::addressChangeRequest(std::uint8_t(*oldByte), std::uint8_t(*newByte)),
                {Kind::Service, ht7250::reply::AddressChange, ReplyLength});
}
