// The window's port handling: open, close, port and rate choice.
#include "frmmain.h"

void frmMain::cmdCom_Click()
{
    bool ok = true;
    if (!MSComm1.portOpen()) {
        ok = MSComm1.setSettings(settingsText());
        if (ok)
            setLamp(Lamp::Green);
    } else {
        setLamp(Lamp::Green);
        ok = MSComm1.setPortOpen(false);
    }
    if (ok)
        ok = MSComm1.setPortOpen(true);
    if (!ok) {
        setLamp(Lamp::Red);
        showOpenFailed();
    }
}

void frmMain::showOpenFailed()
{
    showMessage(tr("串口已打开或被占用！"), tr("出错提示"), MessageBoxes::Icon::Warning);
}

void frmMain::Command1_Click()
{
    setLamp(Lamp::Red);
    if (MSComm1.portOpen())
        MSComm1.setPortOpen(false);
}

void frmMain::Combo1_Click()
{
    // Each step's failure is passed over; the next step runs.
    if (MSComm1.portOpen())
        MSComm1.setPortOpen(false);
    const int chosen = view_.chosen(form::List::Port);
    if (chosen < 0) {
        showMessage(tr("请选择端口"));
        return;
    }
    MSComm1.setCommPort(chosen + 1);
    CommNum = std::int16_t(MSComm1.commPort());
    MSComm1.setSettings(settingsText());
    if (MSComm1.portOpen())
        return;
    MSComm1.setPortOpen(true);
    OpenOnComm();
    PollEnabled = true;
}

void frmMain::Combo2_Click()
{
    const int chosen = view_.chosen(form::List::Rate);
    if (chosen < 0)
        return;
    CommRate = std::int16_t(view_.itemText(form::List::Rate, chosen).toInt());
    if (MSComm1.portOpen()) {
        MSComm1.setPortOpen(false);
        MSComm1.setSettings(settingsText());
        // Left closed by a failed reopen: say so, as the open button does.
        if (!MSComm1.setPortOpen(true)) {
            setLamp(Lamp::Red);
            showOpenFailed();
        }
    } else {
        MSComm1.setSettings(settingsText());
    }
}

QString frmMain::settingsText() const { return QString::number(CommRate) + QStringLiteral(",N,8,1"); }

void frmMain::OpenOnComm()
{
    armReceive(1);
    MSComm1.setInputMode(1);
}
