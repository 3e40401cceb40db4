// The load steps, run once before the window is first shown.
#include "frmmain.h"

void frmMain::Form_Load()
{
    using form::Entry;
    using form::List;
    view_.setEntry(Entry::Station, QStringLiteral("1"));
    QStringList rates;
    for (int rate : ht7250::Rates)
        rates << QString::number(rate);
    view_.setItems(List::Rate, rates);
    CommNum = 1;
    view_.setEntry(Entry::Length, QStringLiteral("5"));
    CommRate = ht7250::DefaultRate;
    choose(List::Rate, view_.find(List::Rate, QString::number(ht7250::DefaultRate)));

    MSComm1.setCommPort(1);
    MSComm1.setInputMode(1);
    MSComm1.setInputLen(0);
    MSComm1.setInBufferCount(0);
    MSComm1.setOutBufferCount(0);
    MSComm1.setSThreshold(0);
    MSComm1.setRThreshold(1);
    MSComm1.setSettings(settingsText());

    choose(List::Port, view_.find(List::Port, QStringLiteral("COM") + QString::number(CommNum)));
    PollEnabled = true;
}
