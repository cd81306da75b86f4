#include "account/usermainwindow.h"

UserMainWindow::UserMainWindow(QWidget *parent)
    : QWidget(parent)
{
}

void UserMainWindow::setCurrentTab(int index)
{
    Q_UNUSED(index);
}
