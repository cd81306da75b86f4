#pragma once
// The task list page: the start page of the main window. (Placeholder of the page's interface,
// filled in with the page itself.)

#include <QWidget>

class TaskListWidgetsClass : public QWidget
{
    Q_OBJECT
public:
    explicit TaskListWidgetsClass(QWidget *parent = nullptr);

    // Presses the stop button, exactly as the user would. GUI thread.
    void stopAll();

    bool running = false;  // a batch is running
};
