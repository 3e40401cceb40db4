// The single read behind 单次, also run by every polling tick.
#include "field_number.h"
#include "frmmain.h"

void frmMain::comDoOnce_Click() { singleRead(false); }

void frmMain::singleRead(bool fromTick)
{
    CmdText.clear();

    // A tick shows a refusal once, or its box would come back at every tick
    // and lock the window; the ticks go on, and read once the field is right.
    auto refuse = [&](const QString &message) {
        if (fromTick && message == tickRefusal_)
            return;
        if (fromTick)
            tickRefusal_ = message;
        showMessage(message);
    };
    // The numeric tests in their order: the register count before the start.
    // Each message is translated only when it is shown.
    enum { Station, Function, Length, Start };
    const std::pair<form::Entry, const char *> fields[] = {
        {form::Entry::Station, QT_TR_NOOP("你输入的设备地址格式有误!")},
        {form::Entry::Function, QT_TR_NOOP("你输入的功能码格式有误!")},
        {form::Entry::Length, QT_TR_NOOP("你输入的数据长度格式有误!")},
        {form::Entry::Start, QT_TR_NOOP("你输入的起始地址格式有误!")},
    };
    double entry[std::size(fields)];
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const auto number = fieldNumber(view_.entry(fields[i].first));
        if (!number)
            return refuse(tr(fields[i].second));
        entry[i] = *number;
    }
    const auto count = input::wholeInRange(input::roundDown(entry[Length]), ht7250::MinRegisters,
                                           ht7250::MaxRegisters);
    if (!count)
        return refuse(tr("你输入的数据长度格式有误,正确的值应该为1-8!"));
    // A value that does not fit its byte is refused with its field's message,
    // never sent as 0. Station 0 (from 0, -0 or .5 too) is refused as well:
    // it is the broadcast, which no sensor answers.
    struct Byte {
        int field;
        double whole;
        int lowest;
    };
    const Byte bytes[] = {
        {Station, input::roundDown(entry[Station]), ht7250::BroadcastStation + 1},
        {Function, input::roundHalfEven(entry[Function]), 0},
        {Start, input::roundDown(entry[Start]), 0},
    };
    std::uint8_t byte[std::size(fields)] = {};
    for (const auto &[field, whole, lowest] : bytes) {
        const auto fits = input::wholeInRange(whole, lowest, 255);
        if (!fits)
            return refuse(tr(fields[field].second));
        byte[field] = std::uint8_t(*fits);
    }

    if (fromTick)
        tickRefusal_.clear();
    view_.emptyReply();
    const qint64 requests = view_.requestCount() + 1;
    view_.setRequestCount(requests);
    if (view_.eventCount() > requests)
        return;

    if (!MSComm1.portOpen()) {
        showMessage(tr("打开串口出错，请确定串口是否已被占用"));
        setLamp(Lamp::Red);
        PollEnabled = false;
        return;
    }
    setLamp(Lamp::Yellow);
    ReplyLength = std::int16_t(modbus::readReplyLength(*count));
    sendRequest(modbus::readRequest(byte[Station], byte[Function], byte[Start], std::uint8_t(*count)),
                {Kind::SingleRead, ht7250::reply::Data, ReplyLength});
}
