// The load steps, run once before the window is first shown.
#include <QComboBox>

#include "frmmain.h"
#include "ui_frmmain.h"

void frmMain::Form_Load()
{
    ui->txtStationID->setText(QStringLiteral("1"));
    ui->Combo2->clear();
    for (int rate : ht7250::Rates)
        ui->Combo2->addItem(QString::number(rate));
    CommNum = 1;
    ui->txtDataLength->setText(QStringLiteral("5"));
    CommRate = ht7250::DefaultRate;
    chooseItem(ui->Combo2, ui->Combo2->findText(QString::number(ht7250::DefaultRate)));

    MSComm1.setCommPort(1);
    MSComm1.setInputMode(1);
    MSComm1.setInputLen(0);
    MSComm1.setInBufferCount(0);
    MSComm1.setOutBufferCount(0);
    MSComm1.setSThreshold(0);
    MSComm1.setRThreshold(1);
    MSComm1.setSettings(settingsText());

    chooseItem(ui->Combo1, ui->Combo1->findText(QStringLiteral("COM") + QString::number(CommNum)));
    PollEnabled = true;
}
