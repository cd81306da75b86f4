#pragma once
// What the engine chooser shows of one engine.

#include <QIcon>
#include <QString>

struct EngineInfo
{
    QString name;
    int engineType = 0;  // an enumIdentification_engine value; 0 for none
    QIcon icon;
};
