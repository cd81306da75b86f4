#include "app/settingspanelqtwidgetsclass.h"

#include <QDebug>

void SettingSpanelQtWidgetsClass::openSettingsTab(int kind)
{
    // The main window and its settings panel are not part of the program yet; until they are,
    // the request is only recorded.
    qDebug() << "openSettingsTab" << kind;
}
