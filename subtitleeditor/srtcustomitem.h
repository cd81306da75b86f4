#pragma once
// One row of the subtitle list editor: start and end time, text and translation of one subtitle,
// identified by its uuid. Every edit looks the subtitle up again by uuid; when it is gone the
// edit does nothing.
//
// GUI thread only. The task and the video window are not owned (guarded pointers).

#include <QPointer>
#include <QString>
#include <QWidget>

class QLineEdit;
class QRegularExpressionValidator;
class My_video_subORC;
class PlayerFrameSource;

QT_BEGIN_NAMESPACE
namespace Ui {
class SRTCustomItemClass;
}
QT_END_NAMESPACE

class SRTCustomItem : public QWidget
{
    Q_OBJECT
public:
    SRTCustomItem(My_video_subORC *task, QString uuid);
    ~SRTCustomItem() override;

    // The window that plays the task; the row asks it through PlayerFrameSource.
    void setVideoWindow(QWidget *window);
    // Shows the row's current position in the task's results.
    void refreshIndex();

    QString uuid = QStringLiteral("-1");
    qint64 lastPosition = 0;  // player position taken by the last "insert current time", ms

    Ui::SRTCustomItemClass *form() const { return m_ui; }

signals:
    void setVideoPosition(qlonglong time);
    void del_obj(QString uuid);
    void add_obj(QString uuid);
    // The subtitle's start time was changed through this row.
    void startTimeChanged(QString uuid);

private slots:
    void applyStartTime();
    void applyEndTime();
    void applyText();
    void applyTranslation();
    void seekToMiddle();

private:
    // Parses the field and writes the time into intime or outtime; a start at or beyond the end
    // moves the end by the subtitle's length. A refused value (no valid "hh:mm:ss,zzz", an end not
    // after the start, an end past 99:59:59,999) puts the stored time back into the field, with a red border
    // and the reason as its tool tip.
    void applyTime(QLineEdit *field, bool start);
    void insertCurrentTime(QLineEdit *field);
    void insertRecognizedText();
    void showTimeMenu(QLineEdit *field, const QPoint &pos);
    void showTextMenu(const QPoint &pos);
    // The video window while it is there and shown, else null.
    PlayerFrameSource *shownPlayer() const;

    Ui::SRTCustomItemClass *m_ui = nullptr;
    QPointer<My_video_subORC> task;
    QPointer<QWidget> videoWindow;
    QString translationLanguage;  // fixed when the row is made; empty: no translation field
};
