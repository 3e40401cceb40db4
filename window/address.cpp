// The device-address group: read the address, and the hidden change.
#include "frmmain.h"
#include "value_rules.h"

void frmMain::cmdReadAdd_Click()
{
    sendRequest(modbus::addressReadRequest(),
                {Kind::Service, ht7250::reply::Address, modbus::ServiceReplyThreshold});
}

void frmMain::cmdChangeID_Click()
{
    using ht7250::EntryError;
    const ht7250::AddressChangeEntries entries =
        ht7250::addressChangeEntries(view_.entry(form::Entry::OldAddress).toStdString(),
                                     view_.entry(form::Entry::NewAddress).toStdString());
    if (entries.error == EntryError::OldNotNumber)
        return showMessage(tr("你输入的原设备地址格式有误!"));
    if (entries.error == EntryError::NewNotNumber)
        return showMessage(tr("你输入的目标设备地址格式有误!"));
    CmdText.clear();
    if (entries.error == EntryError::AddressZero)
        return showMessage(tr("请指定正确的设备地址，正确值范围为1-250"));
    if (entries.error != EntryError::None)
        return showMessage(tr("请指定正确的设备地址，正确值范围为1-250!"));
    ReplyLength = modbus::ServiceReplyThreshold;
    sendRequest(modbus::addressChangeRequest(entries.oldAddress, entries.newAddress),
                {Kind::Service, ht7250::reply::AddressChange, ReplyLength});
}
