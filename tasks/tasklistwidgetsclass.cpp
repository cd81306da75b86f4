#include "tasks/tasklistwidgetsclass.h"

TaskListWidgetsClass::TaskListWidgetsClass(QWidget *parent)
    : QWidget(parent)
{
}

void TaskListWidgetsClass::stopAll()
{
}
