#pragma once
// The user page of the main window. (Placeholder of the page's interface, filled in with the
// page itself.)

#include <QWidget>

class UserMainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit UserMainWindow(QWidget *parent = nullptr);

    // Makes the page's tab with that index current.
    void setCurrentTab(int index);
};
